// The quantity sheet's quota grid: rows of the chosen division, their editing and commands.
#include "workbench/quantity/uGCL.h"

#include "core/data/uDM.h"
#include "core/formula/DisplayFormats.h"
#include "core/gridkit/GridKitWidgets.h"
#include "workbench/quantity/SheetGridModel.h"
#include "core/data/SheetStatements.h"
#include "workbench/quantity/uJSS.h"

#include <QApplication>
#include <QBrush>
#include <QSet>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// $BBGGRR colours of the layouts.
const QColor ChangedPrice(0xFF, 0xFF, 0x9D);
const QColor LevelColours[] = {QColor(0x99, 0xC1, 0xC1), QColor(0xB4, 0xD1, 0xD1), QColor(0xCA, 0xDF, 0xDF),
                               QColor(0xD9, 0xE8, 0xE8)};
const QColor QuantityColumn(0xDB, 0xE1, 0xEC);

const QString Fields[] = {u"BH"_s, u"XM"_s, u"DW"_s, u"JSS"_s, u"SL"_s, u"JJ"_s,
                          u"HJ"_s, u"RG"_s, u"CL"_s, u"JX"_s, u"BeiZhu"_s};

} // namespace

QColor TfrmGCL::changedPriceColour()
{
    return ChangedPrice;
}

QColor TfrmGCL::divisionLevelColour(int level)
{
    return LevelColours[std::clamp(level, 0, 3)];
}

QWidget *TfrmGCL::createQuotaPane()
{
    auto *pane = new QWidget(this);
    auto *bar = new QVBoxLayout;
    bar->setSpacing(0);
    dtDE = new QTreeView(pane);
    dtDE->setObjectName(u"dtDE"_s);
    // A double click is a row command here, so editing starts from the keyboard.
    dtDE->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    dtDE->setToolTip(u"输入内容、按F2或回车开始编辑，编辑中回车移到下一格。\n双击编号：还原；双击项目：替换；双击数量至机械费：调整定额。"_s);
    dtDE->setUniformRowHeights(true);
    dtDE->setHeader(new TwoRowHeaderView(dtDE));
    dtDE->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *formula = new ButtonLineDelegate(u"编辑计算式"_s, dtDE);
    dtDE->setItemDelegateForColumn(ColJSS, formula);
    connect(formula, &ButtonLineDelegate::buttonClicked, this, &TfrmGCL::N25Click, Qt::QueuedConnection);
    createRowCommands(pane, bar);
    new EnterMovesToNextCell(dtDE, [this](const QModelIndex &current) { return nextCellOnEnter(current); });

    // The result view of the computed budget table takes this place when it is shown.
    m_upperStack = new QStackedWidget(pane);
    m_upperStack->addWidget(dtDE);
    m_upperStack->addWidget(createResultGrid(m_upperStack));

    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(m_upperStack);
    return pane;
}

void TfrmGCL::createQuotaModel()
{
    const QString amount = blankZeroFormat(AmountDecimals);
    qrDE = new SheetGridModel(m_db,
                              {GridColumn::code(Fields[ColBH], u"编号"_s), GridColumn::text(Fields[ColXM], u"项目"_s),
                               GridColumn::text(Fields[ColDW], u"单位"_s), GridColumn::text(Fields[ColJSS], u"计算式"_s),
                               GridColumn::number(Fields[ColSL], u"数量"_s, u"0.000;;  "_s),
                               GridColumn::number(Fields[ColJJ], u"单价"_s, u"0.00;;  "_s),
                               GridColumn::number(Fields[ColHJ], u"合价"_s, amount),
                               GridColumn::number(Fields[ColRG], u"人工费"_s, u"0.00;;  "_s),
                               GridColumn::number(Fields[ColCL], u"材料费"_s, u"0.00;;  "_s),
                               GridColumn::number(Fields[ColJX], u"机械费"_s, u"0.00;;  "_s),
                               GridColumn::text(Fields[ColBeiZhu], u"备注"_s)},
                              u"GCL"_s, {u"ZLID"_s, u"FLID"_s, u"ZPX"_s}, this);
    qrDE->setEditableRule([this](const QModelIndex &index) {
        if (qrDE->value(index, u"SJLB"_s).toInt() != 33)
            return false;
        switch (index.column()) {
        case ColHJ:
        case ColRG:
        case ColCL:
        case ColJX:
            return false;
        case ColJJ:
            return storedFlag(qrDE->value(index, u"YCFY"_s));
        default:
            return true;
        }
    });
    qrDE->setEditHandler([this](const QModelIndex &index, const QVariant &value) { editQuotaCell(index, value); });
    qrDE->setRoleHook([this](const QModelIndex &index, int role) { return quotaCellRole(index, role); });
    bindGridView(dtDE, qrDE);
    sizeQuotaColumns();
    m_frozen = new FrozenFirstColumn(dtDE);
    new ArrowsMoveByCell(dtDE);
    watchEscapes(m_frozen->frozenView()->itemDelegateForColumn(ColBH));
    dtDE->viewport()->installEventFilter(this);
    m_frozen->frozenView()->viewport()->installEventFilter(this);
    new RowRangeSelection(dtDE, m_frozen->frozenView(), [this] { N21->trigger(); });
    // Seen before the grid's Enter handling, which moves on from an open editor.
    dtDE->installEventFilter(this);
    connect(m_frozen->frozenView(), &QTreeView::doubleClicked, this, &TfrmGCL::dtDEDblClick);
    connect(dtDE->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmGCL::followCurrentRow);
}

void TfrmGCL::followCurrentRow()
{
    updateRowCommands();
    if (pcDEFS->isVisible() && pcDEFS->currentIndex() == TabZMCJ)
        loadComponents();
    else if (pcDEFS->isVisible() && pcDEFS->currentIndex() == TabXMZS)
        loadMaterials();
    if (ckAutoGotoDEK->isChecked())
        ckAutoGotoDEKClick();
}

// Codes such as JD10-120 fit beside the tree's indentation (three levels of divisions above
// a quota row); the name takes the width the other columns leave.
void TfrmGCL::sizeQuotaColumns()
{
    dtDE->setIndentation(12);
    const QFontMetrics metrics = dtDE->fontMetrics();
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    dtDE->setColumnWidth(ColBH, metrics.horizontalAdvance(u"JD10-120"_s) + 4 * dtDE->indentation() + 2 * digit);
    dtDE->setColumnWidth(ColDW, 7 * digit);
    dtDE->setColumnWidth(ColJSS, 16 * digit);
    for (const int column : {ColSL, ColJJ, ColRG, ColCL, ColJX})
        dtDE->setColumnWidth(column, 10 * digit);
    dtDE->setColumnWidth(ColHJ, 12 * digit);
    dtDE->header()->setStretchLastSection(false);
    dtDE->header()->setSectionResizeMode(ColXM, QHeaderView::Stretch);
}

void TfrmGCL::loadGrid()
{
    DivisionRow division;
    if (!m_tree->read(currentDivisionId(), &division)) {
        qrDE->select(u"select *,0 as ZPX from GCL where 0"_s);
        updateRowCommands();
        return;
    }
    const BoundStatement statement = m_tree->gridStatement(division, ckShowDEXM->isChecked());
    if (!qrDE->select(statement.sql, statement.values))
        showMessage(qrDE->lastError());
    dtDE->expandAll();
    m_frozen->refresh();
    dtDE->setCurrentIndex(qrDE->index(0, 0));
    updateRowCommands();
}

int TfrmGCL::currentRowId() const
{
    return currentField(u"ID"_s).toInt();
}

QVariant TfrmGCL::currentField(const QString &field) const
{
    return qrDE == nullptr ? QVariant() : qrDE->value(dtDE->currentIndex(), field);
}

void TfrmGCL::editQuotaCell(const QModelIndex &index, const QVariant &value)
{
    const int id = qrDE->value(index, u"ID"_s).toInt();
    RowOutcome outcome;
    switch (index.column()) {
    case ColBH:
        outcome = m_rows->enterCode(id, value.toString(), &m_prefix);
        break;
    case ColJSS:
        outcome = m_rows->setFormula(id, value.toString());
        break;
    case ColSL:
        outcome = m_rows->setQuantity(id, value.toDouble());
        break;
    case ColJJ:
        outcome = m_rows->setPrice(id, value.toDouble());
        break;
    default: {
        QString error;
        outcome.ok = writeGridField(m_db, u"GCL"_s, u"ID"_s, id, Fields[index.column()], value, &error);
        outcome.message = error;
        break;
    }
    }
    outcome.rowId = id;
    // A message box may let the grid change before the row is shown again.
    const QPersistentModelIndex row = index.siblingAtColumn(0);
    showOutcome(outcome, index.column() == ColJSS || index.column() == ColSL || index.column() == ColJJ);
    // The whole grid is read once the editor being committed has closed: read at once, it would
    // take the editor away under its own commit.
    if (!refreshEditedRow(row, id, index.column() == ColBH))
        QMetaObject::invokeMethod(this, [this, id, column = index.column()] { requeryGrid(id, column); },
                                  Qt::QueuedConnection);
}

// An edit of a cell changes its own row only; a code also the row's component lines and the
// has-rows flags of the divisions above it. Reading the whole grid again would cost as much as
// the sheet is long.
bool TfrmGCL::refreshEditedRow(const QModelIndex &row, int rowId, bool code)
{
    if (!row.isValid() || qrDE->value(row, u"ID"_s).toInt() != rowId)
        return false;
    const QString division = qrDE->value(row, u"FLID"_s).toString();
    // Where only divisions with rows are shown, the first priced row brings its division into sight.
    if (code && ckShowDEXM->isChecked() && !qrXMHF->indexOfValue(u"ZLID"_s, division).isValid())
        return false;
    if (!qrDE->rereadRows({row}, u"ID"_s))
        return false;
    if (code) {
        refreshDivisionFlags(division);
        followCurrentRow();
    } else {
        updateRowCommands();
    }
    return true;
}

// The flags of the division's chain, and of the top rows (which flag any priced row of the
// sheet), read again in the tree.
void TfrmGCL::refreshDivisionFlags(const QString &division)
{
    QModelIndexList rows;
    for (QModelIndex i = qrXMHF->indexOfValue(u"ZLID"_s, division); i.isValid(); i = i.parent())
        rows.append(i);
    for (int top = 0; top < qrXMHF->rowCount(); ++top) {
        if (!rows.contains(qrXMHF->index(top, 0)))
            rows.append(qrXMHF->index(top, 0));
    }
    if (!qrXMHF->rereadRows(rows, u"ID"_s))
        requeryDivisionTree();
}

void TfrmGCL::showOutcome(const RowOutcome &outcome, bool rowOnly)
{
    if (outcome.ok && rowOnly) {
        Tag = 7;
        m_edits.rowEdited(outcome.rowId);
    } else if (outcome.ok) {
        markSheetChanged();
    }
    if (outcome.message == u"无此定额编号！"_s) {
        // The library list filtered by the typed code already shows what the book holds.
        if (m_listFilteredByCode && qrBZDE->rowCount() > 0)
            return;
        // Said briefly, in the wait window, so that typing goes on.
        DM->ShowWaite(outcome.message);
        QTimer::singleShot(500, this, [] { DM->CloseWaite(); });
        return;
    }
    showMessage(outcome.message);
}

// Reads the grid again and comes back to the row and column; the division flags follow too.
void TfrmGCL::requeryGrid(int rowId, int column)
{
    // A row outside the chosen division (rows merged under another one) leaves the cursor where it
    // was: on no row at all, every row command would be disabled.
    const int previousId = currentRowId();
    qrDE->reselect();
    dtDE->expandAll();
    m_frozen->refresh();
    QModelIndex row = qrDE->indexOfValue(u"ID"_s, rowId);
    if (!row.isValid())
        row = qrDE->indexOfValue(u"ID"_s, previousId);
    if (row.isValid()) {
        dtDE->setCurrentIndex(row.siblingAtColumn(column));
        dtDE->scrollTo(row);
    }
    requeryDivisionTree();
    updateRowCommands();
}

void TfrmGCL::requeryDivisionTree()
{
    const QSignalBlocker blocker(dtXMHF->selectionModel());
    const int division = currentDivisionId();
    qrXMHF->reselect();
    dtXMHF->expandAll();
    dtXMHF->setCurrentIndex(qrXMHF->indexOfValue(u"ID"_s, division));
}

// Escape in an editor of the grid, or of its frozen code column, which closes its own editors.
void TfrmGCL::watchEscapes(QAbstractItemDelegate *frozen)
{
    QSet<QAbstractItemDelegate *> delegates{dtDE->itemDelegate(), frozen};
    for (int column = 0; column < qrDE->columnCount(); ++column) {
        if (QAbstractItemDelegate *delegate = dtDE->itemDelegateForColumn(column))
            delegates.insert(delegate);
    }
    for (QAbstractItemDelegate *delegate : std::as_const(delegates)) {
        connect(delegate, &QAbstractItemDelegate::closeEditor, this,
                [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                    // After the editor is gone, so that the grid can be read again.
                    if (hint == QAbstractItemDelegate::RevertModelCache)
                        QMetaObject::invokeMethod(this, &TfrmGCL::dropUntouchedRow, Qt::QueuedConnection);
                });
    }
}

void TfrmGCL::N15Click(bool lumpSum, bool atEnd)
{
    const RowOutcome outcome = m_rows->insertRow(currentRowId(), lumpSum, atEnd, &m_prefix);
    showOutcome(outcome);
    if (!outcome.ok)
        return;
    requeryGrid(outcome.rowId, lumpSum ? ColXM : ColBH);
    editVisibleCell(dtDE, dtDE->currentIndex());
}

void TfrmGCL::N25Click()
{
    const int id = currentRowId();
    if (currentField(u"SJLB"_s).toInt() != 33)
        return;
    const UnitDivisor divisor = unitDivisor(currentField(u"DW"_s).toString());
    const QString code = currentField(u"BH"_s).toString();
    const std::optional<ComposedFormula> composed = TfrmJSS::edit(
        this, u"编辑计算式［"_s + code + u"］"_s,
        QuotaRows::unwrapFormula(currentField(u"JSS"_s).toString(), divisor), currentField(u"JSSSM"_s).toString(), code);
    if (!composed)
        return;
    const QPersistentModelIndex row = dtDE->currentIndex().siblingAtColumn(0);
    const RowOutcome outcome = m_rows->setComposedFormula(id, *composed);
    showOutcome(outcome, true);
    if (!refreshEditedRow(row, id, false))
        requeryGrid(id, ColJSS);
}

// Enter on an editable cell without an open editor starts editing it.
bool TfrmGCL::enterStartsEdit()
{
    const QWidget *focus = QApplication::focusWidget();
    if (focus != dtDE && focus != m_frozen->frozenView())
        return false;
    const QModelIndex current = dtDE->currentIndex();
    if (!(qrDE->flags(current) & Qt::ItemIsEditable))
        return false;
    editVisibleCell(dtDE, current);
    return true;
}

// Enter in the grid: back to the library list after a quota went in from a key typed there;
// from a quantity to the next row's quantity; from the code to the formula; from a lump-sum
// row's formula to its price; from the formula or
// remark to the next row of the same division, else (after a priced row) onto a new blank row of
// the division.
QModelIndex TfrmGCL::nextCellOnEnter(const QModelIndex &current)
{
    if (returnToLibraryList())
        return current;
    if (current.column() == ColSL) {
        const QModelIndex below = dtDE->indexBelow(current.siblingAtColumn(0));
        if (below.isValid())
            return below.siblingAtColumn(ColSL);
    }
    if (qrDE->value(current, u"SJLB"_s).toInt() != 33)
        return {};
    if (current.column() == ColBH)
        return current.siblingAtColumn(ColJSS);
    // A lump-sum row is priced by hand: its price follows its formula.
    if (current.column() == ColJSS && storedFlag(qrDE->value(current, u"YCFY"_s)))
        return current.siblingAtColumn(ColJJ);
    if (current.column() != ColJSS && current.column() != ColBeiZhu)
        return {};
    const QModelIndex below = dtDE->indexBelow(current.siblingAtColumn(0));
    if (below.isValid() && qrDE->value(below, u"FLID"_s) == qrDE->value(current, u"FLID"_s))
        return below.siblingAtColumn(current.column() == ColBeiZhu ? ColBH : ColJSS);
    if (qrDE->value(current, u"ZLID"_s).toString().startsWith(u"LS"_s))
        return below.isValid() ? below : QModelIndex();
    const RowOutcome outcome = m_rows->insertRow(qrDE->value(current, u"ID"_s).toInt(), false, true, &m_prefix);
    showOutcome(outcome);
    if (!outcome.ok)
        return {};
    requeryGrid(outcome.rowId, ColBH);
    return dtDE->currentIndex();
}

QVariant TfrmGCL::quotaCellRole(const QModelIndex &index, int role) const
{
    const int level = qrDE->value(index, u"SJLB"_s).toInt();
    if (level != 33) {
        if (role == Qt::BackgroundRole && index.column() == ColXM && !storedFlag(qrDE->value(index, u"HFDC"_s)))
            return QBrush(divisionLevelColour(level));
        return {};
    }
    const bool unresolved = unknownCode(index);
    const bool leftOut = !unresolved && priceOnly(index);
    if (role == Qt::ForegroundRole && (unresolved || leftOut || qrDE->value(index, u"SL"_s).toDouble() <= 0))
        return QBrush(Qt::red);
    if (unresolved && role == Qt::ToolTipRole)
        return u"无此定额编号，本行未计价。"_s;
    if (leftOut && role == Qt::ToolTipRole)
        return u"本行只有单价，没有人工费、材料费、机械费，合价不计入取费。"_s;
    if (index.column() == ColSL && role == Qt::BackgroundRole)
        return QBrush(QuantityColumn);
    if (storedFlag(qrDE->value(index, u"YCFY"_s)) || index.column() < ColJJ || index.column() == ColHJ ||
        index.column() > ColJX)
        return {};
    const QString field = Fields[index.column()];
    const QVariant standard = qrDE->value(index, u"bz"_s + field);
    if (qFuzzyCompare(1 + standard.toDouble(), 1 + qrDE->value(index, field).toDouble()))
        return {};
    if (role == Qt::BackgroundRole)
        return QBrush(ChangedPrice);
    if (role == Qt::ToolTipRole)
        return QString(u"标准："_s + formatDisplayNumber(standard.toDouble(), u"0.00"_s));
    return {};
}

// A priced row that is no lump sum and has no labour, material or machine cost: the fee table
// takes in only those and lump sums, so its amount reaches no total.
bool TfrmGCL::priceOnly(const QModelIndex &index) const
{
    if (storedFlag(qrDE->value(index, u"YCFY"_s)) || qrDE->value(index, u"JJ"_s).toDouble() == 0)
        return false;
    return std::ranges::all_of(std::array{u"RG"_s, u"CL"_s, u"JX"_s},
                               [this, &index](const QString &field) { return qrDE->value(index, field).toDouble() == 0; });
}

// An unpriced row whose code names no quota of the chosen book: a blank row with a typed code,
// or a row without a price under such a code. A row priced from an earlier book version keeps
// its prices and is not marked.
bool TfrmGCL::unknownCode(const QModelIndex &index) const
{
    const QString code = qrDE->value(index, u"BH"_s).toString();
    if (code.isEmpty() || code.endsWith(QLatin1Char('-')) || storedFlag(qrDE->value(index, u"YCFY"_s)))
        return false;
    if (qrDE->value(index, u"ZLID"_s).toString().startsWith(u"LS"_s))
        return true;
    return qrDE->value(index, u"JJ"_s).toDouble() == 0 && m_bookCodes && !m_bookCodes->contains(code.toUpper());
}
