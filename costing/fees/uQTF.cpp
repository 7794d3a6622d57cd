/*
 * The other-costs page holds two CostTreePage tabs over one sub-project: QTF other-cost lines,
 * with template import and export and sub-lines, and BZJC price-difference lines whose header
 * lines are locked. Only the current tab holds lines. A tab change first clears the page left,
 * through pcQTFChanging with the index kept in m_shownPage, and then opens the page reached,
 * through pcQTFChange. Each change sets Tag to 7, which close hands back. Formula changes,
 * deletions, imports and refreshes also run calculation steps through runSteps.
 */
#include "costing/fees/uQTF.h"

#include "costing/fees/CostLines.h"
#include "costing/fees/CostTemplateFile.h"
#include "costing/fees/CostTreePage.h"
#include "costing/fees/uCKBL.h"
#include "core/data/uDM.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const TemplateWords OtherCostWords = {u"其他费文件"_s, u"其他费"_s, u"技改检修其他费文件(*.btf)"_s};

} // namespace

TfrmQTF::TfrmQTF(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"frmQTF"_s);
    setWindowTitle(u"其他费用"_s);
    m_pcQTF = new QTabWidget(this);
    m_pcQTF->setObjectName(u"pcQTF"_s);
    createOtherCostPage();
    createPriceDifferencePage();
    connect(m_pcQTF, &QTabWidget::currentChanged, this, [this](int page) {
        // std::exchange stores the new index and gives back the old one; e.g. going from other
        // costs to price differences clears m_qtf before m_bzjc opens.
        pcQTFChanging(std::exchange(m_shownPage, page));
        pcQTFChange();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pcQTF);
}

TfrmQTF::~TfrmQTF() = default;

void TfrmQTF::createOtherCostPage()
{
    // Other costs show the explanation panel and keep standard formulas limited to lines with bzFY
    // on.
    m_qtf = new CostTreePage({u"QTF"_s, true, true}, m_pcQTF);
    QToolButton *import = m_qtf->addToolButton(u"btImport"_s, u"导入"_s);
    m_btExport = m_qtf->addToolButton(u"btExport"_s, u"导出"_s);
    QToolButton *variables = m_qtf->addToolButton(u"btVariables"_s, u"查看变量"_s);
    m_lbQTFBBM = new QLabel(m_qtf);
    m_lbQTFBBM->setObjectName(u"lbQTFBBM"_s);
    m_qtf->toolbar()->insertWidget(m_qtf->toolbar()->count() - 1, m_lbQTFBBM);
    connect(import, &QToolButton::clicked, this, &TfrmQTF::importTemplate);
    connect(m_btExport, &QToolButton::clicked, this, &TfrmQTF::exportTemplate);
    connect(variables, &QToolButton::clicked, this, &TfrmQTF::showVariables);
    connect(m_qtf->addMenuAction(u"插入"_s, QKeySequence(u"Ctrl+I"_s)), &QAction::triggered, this,
            [this] { insertLine(false); });
    connect(m_qtf->addMenuAction(u"插入子项"_s), &QAction::triggered, this, [this] { insertLine(true); });
    m_acDelete = m_qtf->addMenuAction(u"删除"_s, QKeySequence(u"Ctrl+D"_s));
    connect(m_acDelete, &QAction::triggered, this, &TfrmQTF::deleteLine);
    connect(m_qtf->addMenuAction(u"导入"_s), &QAction::triggered, this, &TfrmQTF::importTemplate);
    m_acExport = m_qtf->addMenuAction(u"导出"_s);
    connect(m_acExport, &QAction::triggered, this, &TfrmQTF::exportTemplate);
    connect(m_qtf->addMenuAction(u"刷新合价"_s), &QAction::triggered, this, [this] {
        CalcOtherFees();
        m_qtf->requery();
    });
    connect(m_qtf, &CostTreePage::formulaEdited, this,
            [this](int id, const QString &formula) { changeOtherCost(id, formula); });
    connect(m_qtf, &CostTreePage::restoreRequested, this, [this](int id) { changeOtherCost(id, std::nullopt); });
    // An edit of another field only marks the page changed; it recalculates nothing.
    connect(m_qtf, &CostTreePage::fieldEdited, this, [this] { Tag = 7; });
    connect(m_qtf, &CostTreePage::editFailed, this, [](const QString &error) { DM->ShowMessage(error); });
    m_pcQTF->addTab(m_qtf, u"其他费用"_s);
}

void TfrmQTF::createPriceDifferencePage()
{
    // Price differences have no explanation panel, and their standard formulas are not limited to
    // lines with bzFY on.
    m_bzjc = new CostTreePage({u"BZJC"_s, false, false}, m_pcQTF);
    m_bzjc->lockHeaderLines();
    QToolButton *variables = m_bzjc->addToolButton(u"btVariables"_s, u"查看变量"_s);
    QToolButton *refresh = m_bzjc->addToolButton(u"btRefresh"_s, u"刷新合价"_s);
    connect(variables, &QToolButton::clicked, this, &TfrmQTF::showVariables);
    connect(refresh, &QToolButton::clicked, this, &TfrmQTF::refreshPriceDifference);
    connect(m_bzjc, &CostTreePage::formulaEdited, this,
            [this](int id, const QString &formula) { changePriceDifference(id, formula); });
    connect(m_bzjc, &CostTreePage::restoreRequested, this,
            [this](int id) { changePriceDifference(id, std::nullopt); });
    // Double-clicking a remark goes back to the same page, which opens the policy document that
    // the remark names.
    connect(m_bzjc, &CostTreePage::remarkDoubleClicked, m_bzjc, &CostTreePage::showPolicyDocument);
    connect(m_bzjc, &CostTreePage::fieldEdited, this, [this] { Tag = 7; });
    connect(m_bzjc, &CostTreePage::editFailed, this, [](const QString &error) { DM->ShowMessage(error); });
    m_pcQTF->addTab(m_bzjc, u"编辑年价差"_s);
}

void TfrmQTF::load(const PageFormInput &input)
{
    m_input = input;
    FXMC = input.projectKind;
    GCID = input.GCID;
    // Tag starts from 0 on each load, so a new sub-project hands back no earlier changes.
    Tag = 0;
    InitForm();
}

PageFormChanges TfrmQTF::close()
{
    // Closing treats the current tab as the one left: its open edit is written, which may set Tag,
    // before Tag is returned.
    pcQTFChanging(m_pcQTF->currentIndex());
    return {Tag, false, {}, 0};
}

void TfrmQTF::InitForm()
{
    Busy = true;
    // Other-cost templates have no sheet kind, so the third value of the scope is 0.
    const CostTemplateFile file(*DM, m_input.connection, {CostLineScope::Table::OtherCosts, GCID.toInt(), 0});
    const QString name = file.templateName();
    m_lbQTFBBM->setText(name.isEmpty() ? QString() : u"其他费模板："_s + name);
    Busy = false;
    pcQTFChange();
    m_qtf->tree()->setFocus();
}

void TfrmQTF::pcQTFChange()
{
    if (Busy)
        return;
    // Only the current tab is read; the other page stays cleared until it is chosen.
    if (m_pcQTF->currentIndex() == PageQTF) {
        m_qtf->open(m_input.connection, u"select * from QTF where GCID=? order by PX"_s, {GCID.toInt()});
        // The delete and export commands belong to the other-cost page, so only that page
        // refreshes them.
        refreshCommands();
    } else {
        m_bzjc->open(m_input.connection, u"select * from BZJC where GCID=? order by PX"_s, {GCID.toInt()});
    }
}

void TfrmQTF::pcQTFChanging(int left)
{
    if (Busy)
        return;
    // Any index other than PageQTF is taken as the price-difference page.
    CostTreePage *page = left == PageQTF ? m_qtf : m_bzjc;
    page->postPendingEdit();
    page->clear();
}

void TfrmQTF::calculate(const StepList &steps)
{
    if (m_input.runSteps)
        m_input.runSteps(steps);
    // Tag is set even when no runSteps is given.
    Tag = 7;
}

void TfrmQTF::CalcOtherFees()
{
    calculate({{CalculationStep::OtherFees, 0}});
}

void TfrmQTF::refreshCommands()
{
    const bool lines = m_qtf->hasLines();
    m_acDelete->setEnabled(lines);
    m_acExport->setEnabled(lines);
    m_btExport->setEnabled(lines);
}

CostLineEditor TfrmQTF::editor(CostLineScope::Table table) const
{
    return CostLineEditor(m_input.connection, {table, GCID.toInt(), 0});
}

void TfrmQTF::changeOtherCost(int id, const std::optional<QString> &typed)
{
    if (!writeFormula(editor(CostLineScope::Table::OtherCosts), id, typed))
        return;
    CalcOtherFees();
    m_qtf->requery(id);
}

void TfrmQTF::insertLine(bool subLine)
{
    m_qtf->postPendingEdit();
    CostLineEditor lines = editor(CostLineScope::Table::OtherCosts);
    const std::optional<int> focused = m_qtf->currentId();
    // A sub-line needs a parent, so without a current line nothing is inserted.
    if (subLine && !focused)
        return;
    if (!m_qtf->showOutcome(subLine ? lines.insertSubLine(*focused) : lines.insertLine(focused)))
        return;
    // An insertion is recorded but runs no calculation.
    Tag = 7;
    refreshCommands();
}

void TfrmQTF::deleteLine()
{
    CostLineEditor lines = editor(CostLineScope::Table::OtherCosts);
    const std::optional<CostLineOutcome> outcome = m_qtf->deleteCurrentLine(lines);
    if (!outcome)
        return;
    CalcOtherFees();
    m_qtf->showOutcome(*outcome);
    refreshCommands();
}

void TfrmQTF::importTemplate()
{
    m_qtf->postPendingEdit();
    const CostTemplateFile file(*DM, m_input.connection, {CostLineScope::Table::OtherCosts, GCID.toInt(), 0});
    const std::optional<QString> name = importTemplateFile(file, OtherCostWords);
    if (!name)
        return;
    m_lbQTFBBM->setText(u"其他费模板："_s + *name);
    CalcOtherFees();
    // The page reads the imported lines again with its own query, and focus comes back to the tree
    // after the file dialogs.
    m_qtf->open(m_input.connection, u"select * from QTF where GCID=? order by PX"_s, {GCID.toInt()});
    refreshCommands();
    m_qtf->tree()->setFocus();
}

void TfrmQTF::exportTemplate()
{
    m_qtf->postPendingEdit();
    if (!m_qtf->hasLines())
        return;
    exportTemplateFile(CostTemplateFile(*DM, m_input.connection, {CostLineScope::Table::OtherCosts, GCID.toInt(), 0}),
                       OtherCostWords);
}

void TfrmQTF::showVariables()
{
    TfrmCKBL dialog(m_input.connection, GCID, this);
    dialog.hideTab(TfrmCKBL::TabSummary);
    // Here all kinds but the summary stay visible, and the dialog opens on the fee variables.
    dialog.showTab(TfrmCKBL::TabFees);
    dialog.exec();
}

// A price-difference line recomputes its own sheet kind; the other costs read the sheet's total.
void TfrmQTF::changePriceDifference(int id, const std::optional<QString> &typed)
{
    if (!writeFormula(editor(CostLineScope::Table::PriceDifference), id, typed))
        return;
    // The ZLB of the current line picks the sheet kind; e.g. ZLB 3 runs {PriceDifference, 3} then
    // {OtherFees, 0}; without a current line the invalid value gives 0.
    const int zlb = m_bzjc->current(u"ZLB"_s).toInt();
    calculate({{CalculationStep::PriceDifference, zlb}, {CalculationStep::OtherFees, 0}});
    m_bzjc->requery(id);
}

void TfrmQTF::refreshPriceDifference()
{
    // All three sheet kinds are recomputed in order, and the other fees come last so they follow
    // the new price differences.
    calculate({{CalculationStep::PriceDifference, 1},
               {CalculationStep::PriceDifference, 2},
               {CalculationStep::PriceDifference, 3},
               {CalculationStep::OtherFees, 0}});
    m_bzjc->requery();
}
