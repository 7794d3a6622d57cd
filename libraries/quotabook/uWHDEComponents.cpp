// The quota-book editor's component grid: the labour, materials and machines of the current
// quota, whose priced sums are the quota's costs.
#include "libraries/quotabook/uWHDE.h"

#include "core/gridkit/GridKitWidgets.h"
#include "core/data/AttachedWorkingCopy.h"
#include "core/data/uDM.h"
#include "core/gridkit/GridKit.h"
#include "workbench/pickers/uDERCJ.h"
#include "workbench/quantity/QuotaComponents.h"
#include "core/data/SheetStatements.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Only the consumption is typed; it goes through BookComponents so that the quota's costs follow.
class ComponentGridModel : public GridTableModel
{
public:
    // The rows come from deRCJF through the seven columns of columns(); they are filled later,
    // when loadComponents selects the statement that BookComponents builds for the current quota.
    explicit ComponentGridModel(const QSqlDatabase &database)
        : GridTableModel(database, columns(), u"deRCJF"_s)
    {
    }

    // An edit is accepted only in the edit role and only while a handler is set. The text is
    // trimmed and must parse as a number: " 1.5 " gives 1.5, while "" or "abc" is refused and
    // false goes back to the view. The column is not checked here. The row's key and the number go
    // to onConsumption, and its result is what setData returns.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole || !onConsumption)
            return false;
        bool number = false;
        const double consumption = value.toString().trimmed().toDouble(&number);
        if (!number)
            return false;
        return onConsumption(key(index.row()).toLongLong(), consumption);
    }

    // Set by openComponents to write through BookComponents. It receives the component's key and
    // the parsed consumption and returns whether the write succeeded; while it is unset, every
    // edit is refused.
    std::function<bool(qint64, double)> onConsumption;

private:
    // The order here must match ComponentColumn (kind 0, code 1, name 2, model 3, unit 4,
    // consumption 5, price 6), because markComponent, the width settings and the double-click
    // branches address cells by those positions.
    static QList<GridColumn> columns()
    {
        GridColumn kind = GridColumn::text(u"CJLB"_s, u"类型"_s);
        kind.alignment = Qt::AlignCenter;
        GridColumn unit = GridColumn::text(u"DW"_s, u"单位"_s);
        unit.alignment = Qt::AlignCenter;
        return {kind,
                GridColumn::text(u"DH"_s, u"编号"_s),
                GridColumn::text(u"MC"_s, u"名称"_s),
                GridColumn::text(u"GG"_s, u"规格"_s),
                unit,
                GridColumn::number(u"DWYL"_s, u"数量"_s, u"0.0000;;  "_s, true),
                GridColumn::number(u"JG"_s, u"预算价"_s, u"0.00;;  "_s)};
    }
};

// These positions index the list built by columns(); changing one list without the other misaligns
// the colours, tooltips, widths and double-click handling.
enum ComponentColumn { ColumnKind, ColumnCode, ColumnName, ColumnModel, ColumnUnit, ColumnConsumption, ColumnPrice };

// The background of every kind cell, whatever its row.
const QColor KindColour(0xC4, 0xE1, 0xE1);
// Quantities and prices take at least this width, and more where a value needs it.
const int NumberWidth = 68;
// Marks both the names of non-standard components and the consumptions that differ from the book's
// standard.
const QColor NonStandardColour(0xFF, 0xFF, 0x9D);

} // namespace

// The view and its three actions are made here, but the model is attached later by openComponents.
// The actions belong to the view, so they make up its menu only while updateComponentCommands sets
// Qt::ActionsContextMenu.
void TfrmWHDE::buildComponentGrid()
{
    ehZMCJ = new QTableView(this);
    ehZMCJ->setSelectionBehavior(QAbstractItemView::SelectRows);
    ehZMCJ->setSelectionMode(QAbstractItemView::SingleSelection);
    ehZMCJ->setWordWrap(false);
    ehZMCJ->verticalHeader()->hide();
    acAddResource = new QAction(u"添加人材机"_s, ehZMCJ);
    acDeleteResource = new QAction(u"删除人材机"_s, ehZMCJ);
    acReplaceResource = new QAction(u"替换人材机"_s, ehZMCJ);
    ehZMCJ->addActions({acAddResource, acDeleteResource, acReplaceResource});
    connect(acAddResource, &QAction::triggered, this, &TfrmWHDE::AddResource);
    connect(acDeleteResource, &QAction::triggered, this, &TfrmWHDE::DeleteResource);
    connect(acReplaceResource, &QAction::triggered, this, &TfrmWHDE::ReplaceResource);
    connect(ehZMCJ, &QTableView::doubleClicked, this, &TfrmWHDE::componentDoubleClicked);
}

// Builds a hidden floating panel over the form: a code is typed in edSimilar, OK or Return runs
// CopySimilar, and Cancel only hides the panel. acSimilar must already exist, because its
// triggered signal is connected here.
void TfrmWHDE::buildSimilarPanel()
{
    pnSimilar = new QFrame(this);
    pnSimilar->setFrameShape(QFrame::Panel);
    pnSimilar->setAutoFillBackground(true);
    edSimilar = new QLineEdit(pnSimilar);
    btSimilarOK = new QPushButton(u"确定"_s, pnSimilar);
    btSimilarCancel = new QPushButton(u"取消"_s, pnSimilar);
    btSimilarOK->setAutoDefault(false);
    btSimilarCancel->setAutoDefault(false);
    auto *layout = new QHBoxLayout(pnSimilar);
    layout->addWidget(new QLabel(u"定额编号"_s, pnSimilar));
    layout->addWidget(edSimilar);
    layout->addWidget(btSimilarOK);
    layout->addWidget(btSimilarCancel);
    pnSimilar->hide();
    // textEdited fires only for the user's typing, not for setText, so forcing upper case here
    // does not call itself again.
    connect(edSimilar, &QLineEdit::textEdited, this, [this](const QString &text) { edSimilar->setText(text.toUpper()); });
    connect(edSimilar, &QLineEdit::returnPressed, this, &TfrmWHDE::CopySimilar);
    connect(btSimilarOK, &QPushButton::clicked, this, &TfrmWHDE::CopySimilar);
    connect(btSimilarCancel, &QPushButton::clicked, pnSimilar, &QWidget::hide);
    connect(acSimilar, &QAction::triggered, this, &TfrmWHDE::ShowSimilar);
}

// Does nothing while acSimilar is disabled, so a direct call follows the same state as the action.
// The panel is sized to its layout and then placed 200 pixels right and down from ehWHDE's corner,
// in the form's coordinates.
void TfrmWHDE::ShowSimilar()
{
    if (!acSimilar->isEnabled())
        return;
    pnSimilar->adjustSize();
    pnSimilar->move(ehWHDE->mapTo(this, QPoint(200, 200)));
    pnSimilar->raise();
    pnSimilar->show();
    edSimilar->setFocus();
}

// An empty code, no open components or no current quota only closes the panel. Otherwise the
// current quota's BH and the typed code go to copySimilar. On failure the message is shown and the
// panel stays open so the code can be corrected; on success both grids are refreshed.
void TfrmWHDE::CopySimilar()
{
    // The trimmed text is written back, so the box shows exactly the code that is used.
    edSimilar->setText(edSimilar->text().trimmed());
    const QModelIndex current = ehWHDE->currentIndex();
    if (edSimilar->text().isEmpty() || !m_components || !current.isValid()) {
        pnSimilar->hide();
        return;
    }
    const BookComponentOutcome outcome =
        m_components->copySimilar(m_quotas->value(current.row(), u"BH"_s).toString(), edSimilar->text());
    if (!outcome.ok) {
        DM->ShowMessage(outcome.message);
        return;
    }
    pnSimilar->hide();
    afterComponentChange(outcome);
}

// The resource library is attached to the book's connection, where the components find their
// prices; without it the grid stays empty and its commands disabled.
void TfrmWHDE::openComponents()
{
    // When attaching fails, the copy is dropped and m_components and m_componentRows stay null;
    // the null checks in loadComponents, pickResource and updateComponentCommands then keep the
    // grid empty and the commands off.
    m_resources = std::make_unique<AttachedWorkingCopy>(*DM, m_book.database(), TDM::XDToZD(RCJLibFile), u"rcjlib"_s);
    if (!m_resources->attached()) {
        showError(u"人材机库无法使用："_s + m_resources->error());
        m_resources.reset();
        return;
    }
    // The components work on the same book connection with the keyword of the book at m_bookIndex.
    m_components = std::make_unique<BookComponents>(m_book.database(), m_keywords.value(m_bookIndex));
    auto rows = std::make_unique<ComponentGridModel>(m_book.database());
    // A typed consumption is written, then only the affected rows are refreshed; returning
    // outcome.ok lets setData report whether the write succeeded.
    rows->onConsumption = [this](qint64 id, double consumption) {
        const BookComponentOutcome outcome = m_components->setConsumption(id, consumption);
        afterConsumptionChange(outcome);
        return outcome.ok;
    };
    // markComponent supplies the kind text, the colours and the tooltips that columns() does not.
    rows->setRoleHook([this](const QModelIndex &cell, int role) { return markComponent(cell, role); });
    bindGridView(ehZMCJ, rows.get());
    // Moving the unique_ptr keeps the same object, so the pointer handed to bindGridView stays
    // valid until closeComponents resets it.
    m_componentRows = std::move(rows);
    // Code, name, model and unit get fixed widths; consumption and price start at NumberWidth, and
    // loadComponents widens them to their values.
    for (const auto &[column, width] :
         {std::pair{1, 73}, {2, 200}, {3, 180}, {4, 50}, {int(ColumnConsumption), NumberWidth}, {int(ColumnPrice), NumberWidth}})
        ehZMCJ->setColumnWidth(column, width);
    // The kind column fits its longest name and its title, which would otherwise show as "…".
    const int textMargins = 2 * (ehZMCJ->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ehZMCJ) + 1) + 1;
    // The header's own hint is the lower bound, so the title fits. Each of the six kind names is
    // then measured with padding; with a focus-frame margin of 1 the padding is 2*(1+1)+1 = 5
    // pixels, so a 40-pixel name needs 45.
    int kindWidth = ehZMCJ->horizontalHeader()->sectionSizeHint(ColumnKind);
    for (int kind = 1; kind <= 6; ++kind)
        kindWidth = std::max(kindWidth,
                             ehZMCJ->fontMetrics().horizontalAdvance(QuotaComponents::categoryName(kind)) + textMargins);
    ehZMCJ->setColumnWidth(ColumnKind, kindWidth);
    // Connected only after binding, since the selection model to watch is the one belonging to the
    // model just set.
    connect(ehZMCJ->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrmWHDE::updateComponentCommands);
}

void TfrmWHDE::closeComponents()
{
    // The view drops the model before the model is destroyed, so it never refers to a deleted one.
    // The attached library goes last, after the objects that read through it.
    ehZMCJ->setModel(nullptr);
    m_componentRows.reset();
    m_components.reset();
    m_resources.reset();
}

// Does nothing before openComponents has succeeded. Without a current quota the code is empty and
// listStatement receives that empty code. A failed select is reported, but widths and commands are
// still updated.
void TfrmWHDE::loadComponents(qint64 currentId)
{
    if (!m_componentRows)
        return;
    const QModelIndex quota = ehWHDE->currentIndex();
    const QString code = quota.isValid() ? m_quotas->value(quota.row(), u"BH"_s).toString() : QString();
    const BoundStatement list = m_components->listStatement(code);
    if (!m_componentRows->select(list.sql, list.values))
        showError(m_componentRows->lastError());
    const QAbstractItemView *cells = ehZMCJ; // where the widest value is public
    // Each number column takes the width of its widest value, but never less than 68 pixels.
    for (const int column : {ColumnConsumption, ColumnPrice})
        ehZMCJ->setColumnWidth(column, std::max(NumberWidth, cells->sizeHintForColumn(column)));
    // An id of 0 picks the first row. A key that is not in the list gives a row outside the range,
    // so no row is made current; the same happens when the list is empty.
    const int row = currentId != 0 ? m_componentRows->rowOfKey(currentId) : 0;
    if (row >= 0 && row < m_componentRows->rowCount()) {
        // Typing goes to the quantity, but the row shows from its kind and code on.
        ehZMCJ->setAutoScroll(false);
        ehZMCJ->setCurrentIndex(m_componentRows->index(row, ColumnConsumption));
        // Auto-scroll is restored right after, so keyboard movement scrolls as usual.
        ehZMCJ->setAutoScroll(true);
        ehZMCJ->scrollTo(m_componentRows->index(row, ColumnKind));
    }
    updateComponentCommands();
}

void TfrmWHDE::updateComponentCommands()
{
    // Changes need the 允许修改 box ticked and open components. The rowCount call sits behind the null
    // check in allow, so it never runs on a null model.
    const bool allow = ckYXXG->isChecked() && m_componentRows != nullptr;
    const bool shown = allow && m_componentRows->rowCount() > 0;
    const QModelIndex current = ehZMCJ->currentIndex();
    // Only a current row whose BZ flag is false (a non-standard component) can be deleted or
    // replaced; adding needs only a non-empty list.
    const bool nonStandard = shown && current.isValid() && !storedFlag(m_componentRows->value(current, u"BZ"_s));
    acAddResource->setEnabled(shown);
    acDeleteResource->setEnabled(nonStandard);
    acReplaceResource->setEnabled(nonStandard);
    // The edit triggers and the context menu follow the same tick, so a locked grid can neither be
    // typed into nor offer its actions.
    ehZMCJ->setEditTriggers(allow ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                        QAbstractItemView::AnyKeyPressed
                                  : QAbstractItemView::NoEditTriggers);
    ehZMCJ->setContextMenuPolicy(allow ? Qt::ActionsContextMenu : Qt::NoContextMenu);
}

// In the kind column, the background is always KindColour. The name is shown only where the kind
// differs from the row above: kinds 1, 1, 2 show name, blank, name. Other columns answer only
// background and tooltip. Non-standard names are yellow with a tooltip. A changed consumption is
// yellow, and its tooltip gives the standard in shortest form (0.5 shows as "0.5"), with the
// restore hint only while the box is ticked, the same condition componentDoubleClicked checks.
QVariant TfrmWHDE::markComponent(const QModelIndex &index, int role) const
{
    const int kind = m_componentRows->value(index, u"CJLB"_s).toInt();
    if (index.column() == ColumnKind) {
        if (role == Qt::BackgroundRole)
            return KindColour;
        if (role != Qt::DisplayRole)
            return {};
        const bool repeated =
            index.row() > 0 && m_componentRows->value(index.row() - 1, u"CJLB"_s).toInt() == kind;
        return repeated ? QString() : QuotaComponents::categoryName(kind);
    }
    if (role != Qt::BackgroundRole && role != Qt::ToolTipRole)
        return {};
    if (index.column() == ColumnName && !storedFlag(m_componentRows->value(index, u"BZ"_s)))
        return role == Qt::BackgroundRole ? QVariant(NonStandardColour) : QVariant(u"非标准材机"_s);
    if (index.column() != ColumnConsumption || !consumptionChanged(index))
        return {};
    if (role == Qt::BackgroundRole)
        return NonStandardColour;
    const double normal = m_componentRows->value(index, u"bzDWYL"_s).toDouble();
    QString hint = u"标准："_s + QString::number(normal, 'g', QLocale::FloatingPointShortest);
    if (ckYXXG->isChecked())
        hint += u"\n提示：双击则还原成标准。"_s;
    return hint;
}

// Works only while changes are allowed. A double click on the name or model column asks for a
// replacement, which ReplaceResource still refuses for standard components. On a changed
// consumption it restores the book's standard value through restoreConsumption.
void TfrmWHDE::componentDoubleClicked(const QModelIndex &index)
{
    if (!ckYXXG->isChecked() || !m_componentRows || !index.isValid())
        return;
    if (index.column() == ColumnName || index.column() == ColumnModel) {
        ReplaceResource();
        return;
    }
    // A consumption as the book has it is edited by the double click instead.
    if (index.column() == ColumnConsumption && consumptionChanged(index))
        afterComponentChange(m_components->restoreConsumption(m_componentRows->key(index.row()).toLongLong()));
}

// A standard component whose consumption differs from the book's standard.
bool TfrmWHDE::consumptionChanged(const QModelIndex &index) const
{
    // Non-standard rows never count. The two consumptions are compared exactly as doubles: 0.5
    // against 0.5 is unchanged, 0.5 against 0.4 is changed.
    return storedFlag(m_componentRows->value(index, u"BZ"_s)) &&
           m_componentRows->value(index, u"DWYL"_s).toDouble() != m_componentRows->value(index, u"bzDWYL"_s).toDouble();
}

void TfrmWHDE::AddResource()
{
    // The guards are all inside pickResource: open components and a current quota.
    pickResource(false);
}

void TfrmWHDE::ReplaceResource()
{
    // The enabled check matters because this is also reached by a double click, which does not go
    // through the action.
    if (acReplaceResource->isEnabled())
        pickResource(true);
}

// The current component's code and kind, or empty strings when there is none, are given to the
// picker as its starting point and appear in the caption when replacing. Cancelling or choosing an
// empty code changes nothing. Replacing is reached only through ReplaceResource, whose enabled
// action already requires a valid current row. Adding attaches the choice to the quota's BH.
void TfrmWHDE::pickResource(bool replace)
{
    if (!m_componentRows || !ehWHDE->currentIndex().isValid())
        return;
    const QModelIndex current = ehZMCJ->currentIndex();
    const QString code = current.isValid() ? m_componentRows->value(current, u"DH"_s).toString() : QString();
    const QString kind = current.isValid() ? m_componentRows->value(current, u"CJLB"_s).toString() : QString();
    const QString caption = replace ? u"替换定额人材机  ［"_s + code + u"］"_s : u"添加定额人材机"_s;
    const std::optional<QString> chosen = TfrmDERCJ::pick(this, caption, cbDEBB->currentText(),
                                                          m_resources->workingCopy(), m_keywords.value(m_bookIndex),
                                                          kind, code);
    if (!chosen || chosen->isEmpty())
        return;
    const QString quota = m_quotas->value(ehWHDE->currentIndex().row(), u"BH"_s).toString();
    afterComponentChange(replace
                             ? m_components->replaceResource(m_componentRows->key(current.row()).toLongLong(), *chosen)
                             : m_components->addResource(quota, *chosen));
}

void TfrmWHDE::DeleteResource()
{
    const QModelIndex current = ehZMCJ->currentIndex();
    // The conditions short-circuit, so the confirmation is asked only for an allowed, valid,
    // non-standard row.
    if (!acDeleteResource->isEnabled() || !current.isValid() ||
        !DM->prompter().askYesNo(u"确实要删除该材机［"_s + m_componentRows->value(current, u"DH"_s).toString() +
                                 u"］吗？"_s))
        return;
    afterComponentChange(m_components->removeComponent(m_componentRows->key(current.row()).toLongLong()));
}

// A typed consumption changes its line and the quota's costs alone: both rows are read again in
// place, since reading the lists again would take away the editor that is being committed.
void TfrmWHDE::afterConsumptionChange(const BookComponentOutcome &outcome)
{
    // The quota row is reread first; when it fails, the component row is not tried. A failed write
    // or either failed reread falls back to afterComponentChange, which shows the message or
    // reloads both lists.
    const bool shown = outcome.ok && m_quotas->rereadRow(ehWHDE->currentIndex().row()) &&
                       m_componentRows->rereadRow(m_componentRows->rowOfKey(outcome.componentId));
    if (!shown)
        afterComponentChange(outcome);
}

// The quota's costs in the quota grid follow; the components are read again with the changed one
// current.
void TfrmWHDE::afterComponentChange(const BookComponentOutcome &outcome)
{
    // A failed change only shows its message; the grids are left as they were.
    if (!outcome.ok) {
        DM->ShowMessage(outcome.message);
        return;
    }
    // The quota's id is taken before the reselect, because the reselect may move it to another
    // row; it is then looked up by key, and the current row is moved only when the quota is still
    // listed and its row changed.
    const qint64 quota = currentQuotaId();
    if (!m_quotas->reselect())
        showError(m_quotas->lastError());
    const int row = m_quotas->rowOfKey(quota);
    if (row >= 0 && row != ehWHDE->currentIndex().row())
        ehWHDE->setCurrentIndex(m_quotas->index(row, 0));
    // A componentId of 0 makes the first row current; an id no longer listed leaves no row
    // current.
    loadComponents(outcome.componentId);
}
