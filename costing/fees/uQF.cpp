/*
 * Shows the fee table (QFB) of one sub-project and one sheet kind ZLB 1 to 3, with one tab each,
 * in a CostTreePage. The page's signals become edits through CostLineEditor, and template files
 * are handled through CostTemplateFile. load copies the input and runs InitForm, which picks a tab
 * while Busy is set, so tcQFChange runs once at its end. tcQFChange posts any open edit, takes ZLB
 * from the tab and opens that sheet kind's lines. Each change adds ZLB to ChangedZLB, which close
 * hands back joined by commas.
 */
#include "costing/fees/uQF.h"

#include "costing/fees/CostLines.h"
#include "costing/fees/CostTemplateFile.h"
#include "costing/fees/CostTreePage.h"
#include "costing/fees/uCKBL.h"
#include "core/data/uDM.h"

#include <QAction>
#include <QLabel>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const TemplateWords FeeWords = {u"取费文件"_s, u"取费"_s, u"技改检修取费文件(*.bqf)"_s};

} // namespace

TfrmQF::TfrmQF(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"frmQF"_s);
    setWindowTitle(u"取费表"_s);
    m_tcQF = new QTabBar(this);
    m_tcQF->setObjectName(u"tcQF"_s);
    for (const QString &caption : {u"建筑取费表"_s, u"安装取费表"_s, u"拆除取费表"_s})
        m_tcQF->addTab(caption);
    // The page uses table QFB with the explanation panel and the bzFY limit on standard formulas;
    // the other options keep their defaults: amounts shown, no automatic column, no explanation
    // column.
    m_page = new CostTreePage({u"QFB"_s, true, true}, this);
    m_btImport = m_page->addToolButton(u"btImport"_s, u"导入"_s);
    m_btExport = m_page->addToolButton(u"btExport"_s, u"导出"_s);
    QToolButton *variables = m_page->addToolButton(u"btVariables"_s, u"查看变量"_s);
    m_lbQFBBM = new QLabel(this);
    m_lbQFBBM->setObjectName(u"lbQFBBM"_s);
    // The label goes in before the toolbar's last item rather than after it.
    m_page->toolbar()->insertWidget(m_page->toolbar()->count() - 1, m_lbQFBBM);
    connect(m_btImport, &QToolButton::clicked, this, &TfrmQF::importTemplate);
    connect(m_btExport, &QToolButton::clicked, this, &TfrmQF::exportTemplate);
    connect(variables, &QToolButton::clicked, this, &TfrmQF::showVariables);
    connect(m_page->addMenuAction(u"插入"_s, QKeySequence(u"Ctrl+I"_s)), &QAction::triggered, this,
            &TfrmQF::insertLine);
    m_acDelete = m_page->addMenuAction(u"删除"_s, QKeySequence(u"Ctrl+D"_s));
    connect(m_acDelete, &QAction::triggered, this, &TfrmQF::deleteLine);
    connect(m_page->addMenuAction(u"导入"_s), &QAction::triggered, this, &TfrmQF::importTemplate);
    m_acExport = m_page->addMenuAction(u"导出"_s);
    connect(m_acExport, &QAction::triggered, this, &TfrmQF::exportTemplate);
    connect(m_page->addMenuAction(u"刷新合价"_s), &QAction::triggered, this, &TfrmQF::refreshAmounts);
    connect(m_page, &CostTreePage::formulaEdited, this,
            [this](int id, const QString &formula) { changeFormula(id, formula); });
    // Restoring is a formula change with no typed text, which writeFormula takes as putting the
    // standard formula back.
    connect(m_page, &CostTreePage::restoreRequested, this, [this](int id) { changeFormula(id, std::nullopt); });
    connect(m_page, &CostTreePage::fieldEdited, this, &TfrmQF::markChanged);
    connect(m_page, &CostTreePage::editFailed, this, [](const QString &error) { DM->ShowMessage(error); });
    connect(m_tcQF, &QTabBar::currentChanged, this, &TfrmQF::tcQFChange);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tcQF);
    layout->addWidget(m_page, 1);
}

TfrmQF::~TfrmQF() = default;

void TfrmQF::load(const PageFormInput &input)
{
    m_input = input;
    FXMC = input.projectKind;
    GCID = input.GCID;
    JYLJ = input.JYLJ;
    LastZLB = input.LastZLB;
    ChangedZLB.clear();
    InitForm();
}

PageFormChanges TfrmQF::close()
{
    // An edit still open is written first, so its fieldEdited can record the sheet kind before the
    // list is taken; e.g. ChangedZLB ["2","1"] hands back "2,1".
    m_page->postPendingEdit();
    m_page->clear();
    return {0, false, ChangedZLB.join(u','), LastZLB};
}

void TfrmQF::InitForm()
{
    // Busy keeps tcQFChange from reading while tabs are shown, hidden and selected, since each
    // step may emit currentChanged; it runs once below.
    Busy = true;
    m_tcQF->setTabVisible(0, m_input.buildingShown);
    m_tcQF->setTabVisible(2, m_input.demolitionShown);
    m_tcQF->setTabText(1, FXMC == 1 ? u"检修取费表"_s : u"安装取费表"_s);
    // LastZLB 1 to 3 picks tab 0 to 2, anything else tab 1; e.g. LastZLB 3 with demolition hidden
    // falls back to tab 1, which is never hidden here.
    int tab = LastZLB >= 1 && LastZLB <= 3 ? LastZLB - 1 : 1;
    if (!m_tcQF->isTabVisible(tab))
        tab = 1;
    m_tcQF->setCurrentIndex(tab);
    Busy = false;
    tcQFChange();
    m_page->tree()->setFocus();
}

void TfrmQF::tcQFChange()
{
    if (Busy)
        return;
    // The edit is posted while ZLB still names the sheet kind it belongs to, so markChanged
    // records the right one.
    m_page->postPendingEdit();
    // Tab 0 to 2 becomes ZLB "1" to "3", which the scope, the query and ChangedZLB all use.
    ZLB = QString::number(m_tcQF->currentIndex() + 1);
    const CostTemplateFile file(*DM, m_input.connection, scope());
    const QString name = file.templateName();
    m_lbQFBBM->setText(name.isEmpty() ? QString() : u"取费模板："_s + name);
    m_page->open(m_input.connection, u"select * from QFB where GCID=? and ZLB=?"_s, {GCID.toInt(), ZLB.toInt()});
    refreshCommands();
}

void TfrmQF::markChanged()
{
    // Each sheet kind is listed once, in the order it was first changed.
    if (!ChangedZLB.contains(ZLB))
        ChangedZLB.append(ZLB);
}

void TfrmQF::CalcFees()
{
    // Without runSteps nothing is recalculated, but the change is still recorded.
    if (m_input.runSteps)
        m_input.runSteps({{CalculationStep::Fees, ZLB.toInt()}});
}

void TfrmQF::refreshCommands()
{
    const bool lines = m_page->hasLines();
    m_acDelete->setEnabled(lines);
    m_acExport->setEnabled(lines);
    m_btExport->setEnabled(lines);
}

CostLineScope TfrmQF::scope() const
{
    // The scope is built on each call, so it follows the tab now shown.
    return {CostLineScope::Table::Fees, GCID.toInt(), ZLB.toInt()};
}

CostLineEditor TfrmQF::editor() const
{
    return CostLineEditor(m_input.connection, scope());
}

void TfrmQF::changeFormula(int id, const std::optional<QString> &typed)
{
    // writeFormula shows its own error; a failed write records and recalculates nothing.
    if (!writeFormula(editor(), id, typed))
        return;
    markChanged();
    CalcFees();
    // Reading again with the ID brings the cursor back to the edited line.
    m_page->requery(id);
}

void TfrmQF::refreshAmounts()
{
    markChanged();
    CalcFees();
    m_page->requery();
}

void TfrmQF::insertLine()
{
    m_page->postPendingEdit();
    CostLineEditor lines = editor();
    // The current line's ID, or none on an empty sheet, goes to insertLine; a failure is shown and
    // nothing is recorded, and an insertion runs no CalcFees.
    if (!m_page->showOutcome(lines.insertLine(m_page->currentId())))
        return;
    markChanged();
    refreshCommands();
}

// The last line of a sheet kind recalculates too, so that its amounts do not linger.
void TfrmQF::deleteLine()
{
    CostLineEditor lines = editor();
    // Nothing comes back when the user declines, when the line has sub-lines or when the delete
    // fails; those cases record nothing.
    const std::optional<CostLineOutcome> outcome = m_page->deleteCurrentLine(lines);
    if (!outcome)
        return;
    markChanged();
    CalcFees();
    m_page->showOutcome(*outcome);
    refreshCommands();
}

void TfrmQF::importTemplate()
{
    m_page->postPendingEdit();
    const CostTemplateFile file(*DM, m_input.connection, scope());
    const std::optional<QString> name = importTemplateFile(file, FeeWords);
    if (!name)
        return;
    // The label takes the name the import gave back; the template is not read again.
    m_lbQFBBM->setText(u"取费模板："_s + *name);
    markChanged();
    CalcFees();
    m_page->requery();
    refreshCommands();
}

void TfrmQF::exportTemplate()
{
    m_page->postPendingEdit();
    // Export needs lines; this check holds even when the disabled commands are bypassed.
    if (!m_page->hasLines())
        return;
    exportTemplateFile(CostTemplateFile(*DM, m_input.connection, scope()), FeeWords);
}

void TfrmQF::showVariables()
{
    // The dialog lives on the stack, and exec blocks until it is closed.
    TfrmCKBL dialog(m_input.connection, GCID, this);
    dialog.hideTab(TfrmCKBL::TabSummary);
    dialog.hideTab(TfrmCKBL::TabOtherCosts);
    dialog.showTab(TfrmCKBL::TabMaterials);
    dialog.exec();
}
