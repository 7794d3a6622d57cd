/*
 * Provides the dialog that edits equipment-material libraries. The top bar picks a library,
 * filters by category (ZL) or transport class (YSFL), and searches names. The grid shows SCB rows
 * through the proxy, and a context menu carries the commands. Each row command follows the same
 * path: write the pending edit, call an EquipmentLibraryRecords function on the session's
 * connection, show any error, and reread with the last statement kept in m_rows. It then restores
 * a current cell, by PX or by ID, since positions change. Sorting and the box filters are local to
 * the proxy, and every reread clears them. Closing the dialog packs the library back, and the
 * dialog stays open if that fails.
 */
#include "libraries/equipment/uWHSBCL.h"

#include "core/data/uDM.h"
#include "core/frame/uJDT.h"
#include "core/gridkit/GridKitWidgets.h"
#include "libraries/equipment/EquipmentLibraryRecords.h"
#include "workbench/pickers/EquipmentSearch.h"

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;
namespace Records = EquipmentLibraryRecords;

namespace {

// The combo text that means no filter; filterBy and setFilterBoxes use it.
const QString All = u"全部"_s;
// Background tint of the market price (SCJG) column.
const QColor PriceTint(0xDB, 0xE0, 0xEC);

// Column widths of the grid, in the order of its columns.
const int ColumnWidths[] = {70, 200, 180, 50, 32, 75, 70, 60, 90, 60, 50, 180, 200};

} // namespace

TfrmWHSBCL::TfrmWHSBCL(QWidget *parent)
    : QDialog(parent)
    , m_session(*DM, AppPath + u"设备材料库/"_s)
    , m_proxy(new EquipmentLibraryProxy(this))
{
    setObjectName(u"frmWHSBCL"_s);
    setWindowTitle(u"维护设备材料库"_s);
    resize(1000, 640); // the size it restores to from maximised
    setWindowState(Qt::WindowMaximized);
    // Controls come before the menu, because addCommand attaches each action to the grid;
    // libraries are filled last, because choosing one shows it in the grid.
    createControls();
    createMenu();
    fillLibraries();
    ehSBCL->setFocus();
}

TfrmWHSBCL::~TfrmWHSBCL()
{
    // Detaches the proxy from the view before the dialog's children are destroyed.
    ehSBCL->setModel(nullptr);
}

void TfrmWHSBCL::createControls()
{
    auto *bar = new QHBoxLayout;
    cbZCBB = new QComboBox(this);
    cbZCBB->setObjectName(u"cbZCBB"_s);
    cbZCBB->setMinimumWidth(200);
    cbZCBB->setStyleSheet(u"QComboBox { color: blue; }"_s);
    cbFL = new QComboBox(this);
    cbFL->setObjectName(u"cbFL"_s);
    cbFL->addItems(EquipmentSearch::transportClasses());
    cbZL = new QComboBox(this);
    cbZL->setObjectName(u"cbZL"_s);
    cbZL->setMinimumWidth(120);
    beSXCL = new QLineEdit(this);
    beSXCL->setObjectName(u"beSXCL"_s);
    beSXCL->setPlaceholderText(u"输入名称或字母关键字"_s);
    beSXCL->setClearButtonEnabled(true);
    // The trailing icon in the filter box runs the same search as Return.
    QAction *find = beSXCL->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    btnClose = new QToolButton(this);
    btnClose->setObjectName(u"btnClose"_s);
    btnClose->setText(u"关 闭"_s);
    btnClose->setToolTip(u"关闭"_s);
    bar->addWidget(new QLabel(u"主材版本"_s, this));
    bar->addWidget(cbZCBB);
    bar->addWidget(new QLabel(u"运输分类"_s, this));
    bar->addWidget(cbFL);
    bar->addWidget(new QLabel(u"总类"_s, this));
    bar->addWidget(cbZL);
    bar->addWidget(new QLabel(u"筛选"_s, this));
    bar->addWidget(beSXCL, 1);
    bar->addWidget(btnClose);

    ehSBCL = new EquipmentLibraryView(this);
    ehSBCL->setObjectName(u"ehSBCL"_s);
    bindGridView(ehSBCL, m_proxy);
    // The proxy sorts on the grid kit's raw values rather than on the displayed text.
    m_proxy->setSortRole(GridRole::RawValueRole);
    ehSBCL->horizontalHeader()->setSectionsClickable(true);
    ehSBCL->horizontalHeader()->setSortIndicatorShown(true);
    ehSBCL->setWordWrap(false);
    ehSBCL->setContextMenuPolicy(Qt::CustomContextMenu);
    // Enter follows nextCellAfterEnter.
    new EnterMovesToNextCell(ehSBCL, [this](const QModelIndex &current) { return nextCellAfterEnter(current); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(ehSBCL, 1);
    setTabOrder(beSXCL, ehSBCL);

    // activated fires only on a user's choice, so setCurrentText calls elsewhere do not reopen a
    // library.
    connect(cbZCBB, &QComboBox::activated, this, [this] { chooseLibrary(cbZCBB->currentText()); });
    connect(cbZL, &QComboBox::activated, this, [this] { filterBy(u"ZL"_s, cbZL->currentText()); });
    connect(cbFL, &QComboBox::activated, this, [this] { filterBy(u"YSFL"_s, cbFL->currentText()); });
    connect(find, &QAction::triggered, this, &TfrmWHSBCL::search);
    connect(beSXCL, &QLineEdit::returnPressed, this, &TfrmWHSBCL::search);
    connect(btnClose, &QToolButton::clicked, this, &QDialog::accept);
    connect(ehSBCL->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmWHSBCL::sortByTitle);
    connect(ehSBCL, &EquipmentLibraryView::rowsDropped, this, &TfrmWHSBCL::moveSelectedRows);
    connect(ehSBCL, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmSBCL->popup(ehSBCL->viewport()->mapToGlobal(at)); });
}

// The action sits both in the menu and on the grid, so its shortcut works while the grid or its
// editor has focus.
QAction *TfrmWHSBCL::addCommand(const QString &caption, void (TfrmWHSBCL::*slot)(), const QKeySequence &shortcut)
{
    QAction *action = pmSBCL->addAction(caption);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ehSBCL->addAction(action);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

void TfrmWHSBCL::createMenu()
{
    pmSBCL = new QMenu(this);
    pmSBCL->setObjectName(u"pmSBCL"_s);
    addCommand(u"插入"_s, &TfrmWHSBCL::insertBlankRow, QKeySequence(u"Ctrl+I"_s));
    addCommand(u"插入相同项"_s, &TfrmWHSBCL::insertCopiedRow);
    addCommand(u"删除"_s, &TfrmWHSBCL::deleteRow, QKeySequence(u"Ctrl+D"_s));
    pmSBCL->addSeparator();
    addCommand(u"删除本期材料库"_s, &TfrmWHSBCL::deleteLibrary);
    addCommand(u"导出材料库"_s, &TfrmWHSBCL::exportLibraryArchive);
    addCommand(u"导入材料库"_s, &TfrmWHSBCL::importLibraryArchive);
    addCommand(u"生成新材料库-按照当前库"_s, &TfrmWHSBCL::copyToNewLibrary);
    addCommand(u"导出Excel"_s, &TfrmWHSBCL::exportWorkbook);
    addCommand(u"导入Excel"_s, &TfrmWHSBCL::importWorkbookRows);
    QMenu *prices = pmSBCL->addMenu(u"导入市场价"_s);
    // The mode number, 1 or 2, is passed on to importMarketPrices along with its caption.
    const std::pair<int, QString> matchModes[] = {{1, u"按（名称、规格、单位）对应"_s}, {2, u"按（编号）对应"_s}};
    for (const auto &[matchMode, caption] : matchModes)
        connect(prices->addAction(caption), &QAction::triggered, this,
                [this, matchMode, caption] { importMarketPrices(matchMode, caption); });
    addCommand(u"市场价格清零"_s, &TfrmWHSBCL::clearMarketPrices);
    pmSBCL->addSeparator();
    addCommand(u"整理拼音助记符"_s, &TfrmWHSBCL::tidyInitials);
    addCommand(u"多选统一设置成当前值"_s, &TfrmWHSBCL::setSelectedToCurrentValue);
}

void TfrmWHSBCL::fillLibraries()
{
    const QStringList names = m_session.libraryNames();
    cbZCBB->addItems(names);
    if (names.isEmpty()) {
        // With no library files, an empty grid is still set up so later calls find a model.
        showLibrary();
        return;
    }
    // DefEquipLib is preferred when its file exists; otherwise the first name in sorted order is
    // used.
    const QString chosen = names.contains(DefEquipLib) ? DefEquipLib : names.first();
    cbZCBB->setCurrentText(chosen);
    chooseLibrary(chosen);
}

void TfrmWHSBCL::chooseLibrary(const QString &name)
{
    // Choosing the library already open does nothing.
    if (m_session.isOpen() && name == m_session.name())
        return;
    // The open edit is written first, because open packs the current library.
    ehSBCL->postPendingEdit();
    QString error;
    const bool opened = m_session.open(name, &error);
    // Three outcomes: opened; the old library could not be packed and stays shown; or it was
    // packed but name failed, leaving nothing open and an empty grid.
    if (!opened && m_session.isOpen()) {
        // The open library could not be saved: it stays, with its edits.
        DM->ShowMessage(error);
        // Puts the combo back on the library that is still open.
        cbZCBB->setCurrentText(m_session.name());
        return;
    }
    showLibrary();
    if (!opened)
        DM->ShowMessage(error);
}

void TfrmWHSBCL::showLibrary()
{
    // A new model is built for each library, since the connection changes. The old one is deleted
    // only after the proxy points at the new one.
    auto *model = new EquipmentLibraryModel(m_session.connection(), this);
    connect(model, &GridModel::writeFailed, this, [](const QString &error) { DM->ShowMessage(error); });
    const int price = model->columnOf(u"SCJG"_s);
    model->setRoleHook([price](const QModelIndex &index, int role) {
        return role == Qt::BackgroundRole && index.column() == price ? QVariant(PriceTint) : QVariant();
    });
    m_proxy->setSourceModel(model);
    bindGridView(ehSBCL, m_proxy);
    delete m_model;
    m_model = model;
    setFilterBoxes(All, All);
    beSXCL->clear();
    // With nothing open the grid stays empty and no rows are read.
    if (!m_session.isOpen())
        return;
    readRows(Records::rowsStatement({}));
    for (int column = 0; column < int(std::size(ColumnWidths)); ++column)
        ehSBCL->setColumnWidth(column, ColumnWidths[column]);
    refillCategories();
}

void TfrmWHSBCL::showAllRows()
{
    refillCategories();
    setFilterBoxes(All, All);
    beSXCL->clear();
    readRows(Records::rowsStatement({}));
}

void TfrmWHSBCL::refillCategories()
{
    cbZL->clear();
    cbZL->addItems(EquipmentSearch::categories(m_session.connection()));
}

void TfrmWHSBCL::setFilterBoxes(const QString &category, const QString &transportClass)
{
    cbZL->setCurrentText(category);
    cbFL->setCurrentText(transportClass);
    // Column -1 with an empty text clears the proxy filter.
    m_proxy->setExactFilter(-1, {});
}

void TfrmWHSBCL::filterBy(const QString &field, const QString &text)
{
    const bool category = field == u"ZL"_s;
    // Only one box filters at a time: choosing a category sets the transport box to All, and the
    // reverse.
    setFilterBoxes(category ? text : All, category ? All : text);
    beSXCL->clear();
    // The filter was already cleared by setFilterBoxes, so choosing All shows every row.
    if (text != All)
        m_proxy->setExactFilter(m_model->columnOf(field), text);
}

void TfrmWHSBCL::search()
{
    if (!m_session.isOpen())
        return;
    const QString text = beSXCL->text().trimmed();
    setFilterBoxes(All, All);
    // A text of only blanks empties the box as well.
    if (text.isEmpty())
        beSXCL->clear();
    // Searching rereads from the database; it is not a proxy filter.
    readRows(Records::rowsStatement(text));
    ehSBCL->setFocus();
}

void TfrmWHSBCL::sortByTitle(int column)
{
    QHeaderView *header = ehSBCL->horizontalHeader();
    // The model column (规格) does not sort.
    if (m_model->column(column).field == u"GG"_s) {
        header->setSortIndicator(m_proxy->sortColumn(), m_proxy->sortOrder());
        return;
    }
    // A second click on an ascending column sorts it descending; any other click sorts ascending.
    const Qt::SortOrder order = m_proxy->sortColumn() == column && m_proxy->sortOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    m_proxy->sort(column, order);
    header->setSortIndicator(column, order);
}

// Rows read again come in library order, as a reopened list does.
void TfrmWHSBCL::readRows(const BoundStatement &statement)
{
    // Kept, so reread repeats the last search.
    m_rows = statement;
    // sort(-1) returns the proxy to source order, i.e. PX, ID from the statement.
    m_proxy->sort(-1);
    ehSBCL->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    if (!m_model->select(m_rows.sql, m_rows.values))
        DM->ShowMessage(m_model->lastError());
}

void TfrmWHSBCL::reread()
{
    readRows(m_rows);
}

int TfrmWHSBCL::currentSourceRow() const
{
    const QModelIndex current = ehSBCL->currentIndex();
    // -1 when there is no current cell.
    return current.isValid() ? m_proxy->mapToSource(current).row() : -1;
}

std::optional<qint64> TfrmWHSBCL::currentValue(const QString &field) const
{
    const int row = currentSourceRow();
    if (row < 0)
        return std::nullopt;
    // Read as an integer; callers use it for PX and ID.
    return m_model->value(row, field).toLongLong();
}

qint64 TfrmWHSBCL::pxOfShownRow(int row) const
{
    return m_model->value(m_proxy->mapToSource(m_proxy->index(row, 0)).row(), u"PX"_s).toLongLong();
}

int TfrmWHSBCL::sourceRowOfPx(qint64 px) const
{
    // Linear scan; -1 when no row has px, and makeCurrent then finds no valid cell.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->value(row, u"PX"_s).toLongLong() == px)
            return row;
    }
    return -1;
}

void TfrmWHSBCL::makeCurrent(int sourceRow, int column)
{
    // Column -1 (no current cell before) falls back to the first column; a source row the proxy
    // hides is skipped.
    const QModelIndex shown = m_proxy->mapFromSource(m_model->index(sourceRow, std::max(column, 0)));
    if (shown.isValid())
        ehSBCL->setCurrentIndex(shown);
}

void TfrmWHSBCL::reportFailure(bool ok, const QString &error)
{
    if (!ok)
        DM->ShowMessage(error);
}

QList<qint64> TfrmWHSBCL::selectedIds() const
{
    QList<qint64> ids;
    for (const QModelIndex &index : ehSBCL->selectionModel()->selectedIndexes()) {
        // selectedIndexes gives one index per cell, so each row's ID is kept once.
        const qint64 id = m_model->key(m_proxy->mapToSource(index).row()).toLongLong();
        if (!ids.contains(id))
            ids << id;
    }
    return ids;
}

void TfrmWHSBCL::insertBlankRow()
{
    insertRow([this](QString *error) {
        // The blank row goes at the current row's PX, or at the end with no current row.
        return Records::insertBlank(m_session.connection(), currentValue(u"PX"_s), error);
    });
}

void TfrmWHSBCL::insertCopiedRow()
{
    insertRow([this](QString *error) {
        // The copy goes in front of the current row, or a blank row is appended with none.
        return Records::insertCopy(m_session.connection(), currentValue(u"ID"_s), error);
    });
}

void TfrmWHSBCL::insertRow(const std::function<std::optional<qint64>(QString *error)> &insert)
{
    if (!m_session.isOpen())
        return;
    ehSBCL->postPendingEdit();
    const int column = ehSBCL->currentIndex().column();
    QString error;
    const std::optional<qint64> px = insert(&error);
    reportFailure(px.has_value(), error);
    // Rereads even after a failure, so the grid matches the database; the new row is found again
    // by its PX, in the same column.
    reread();
    if (px)
        makeCurrent(sourceRowOfPx(*px), column);
}

void TfrmWHSBCL::deleteRow()
{
    // Without a current cell nothing is deleted.
    const std::optional<qint64> id = currentValue(u"ID"_s);
    if (!id)
        return;
    const QModelIndex current = ehSBCL->currentIndex();
    QString error;
    reportFailure(Records::deleteRow(m_session.connection(), *id, &error), error);
    reread();
    const int rows = m_proxy->rowCount();
    // The same shown position stays current, clamped to the last row: deleting row 4 of 5 makes
    // row 3 current.
    if (rows > 0)
        ehSBCL->setCurrentIndex(m_proxy->index(std::min(current.row(), rows - 1), current.column()));
}

void TfrmWHSBCL::moveSelectedRows(int targetRow)
{
    const QList<qint64> ids = selectedIds();
    const int current = ehSBCL->currentIndex().row();
    if (ids.isEmpty() || targetRow < 0 || targetRow >= m_proxy->rowCount())
        return;
    // Moving down puts the rows behind the target (behind the last row when it is the last),
    // moving up in front of it.
    const int shownRows = m_proxy->rowCount();
    qint64 beforePx = pxOfShownRow(targetRow);
    // Example: shown PX 1 to 5 and a drag from row 1 down to row 3. beforePx is then the PX of row
    // 4, i.e. 5. Dropping on the last row gives 5 + 1, the end. Dragging up uses the target's own
    // PX.
    if (current < targetRow)
        beforePx = targetRow + 1 < shownRows ? pxOfShownRow(targetRow + 1) : beforePx + 1;
    // The last selected row is found again by key after the reread, since its PX changed.
    const qint64 lastId = ids.last();
    QString error;
    reportFailure(Records::moveRows(m_session.connection(), ids, beforePx, &error), error);
    ehSBCL->clearSelection();
    reread();
    makeCurrent(m_model->rowOfKey(lastId), 0);
}

void TfrmWHSBCL::setSelectedToCurrentValue()
{
    const QModelIndex current = ehSBCL->currentIndex();
    if (!m_session.isOpen() || !current.isValid())
        return;
    ehSBCL->postPendingEdit();
    const QString title = m_model->headerData(current.column(), Qt::Horizontal).toString();
    const QString shown = current.data(Qt::DisplayRole).toString();
    if (!DM->prompter().askYesNo(u"是否把选中材料的「"_s + title + u"」设置成〖"_s + shown + u"〗吗？"_s))
        return;
    const QString field = m_model->column(current.column()).field;
    // The stored value, not the shown text, is written. A null becomes an empty text, which
    // setField turns back into null for numeric fields.
    const QVariant value = m_model->value(m_proxy->mapToSource(current).row(), field);
    const QList<qint64> ids = selectedIds();
    // The current row's key, to make it current again after the reread.
    const qint64 currentId = m_model->key(m_proxy->mapToSource(current).row()).toLongLong();
    QString error;
    reportFailure(Records::setField(m_session.connection(), ids, field, value.isNull() ? u""_s : value.toString(),
                                    &error),
                  error);
    reread();
    makeCurrent(m_model->rowOfKey(currentId), current.column());
}

void TfrmWHSBCL::tidyInitials()
{
    if (!m_session.isOpen() || m_model->rowCount() == 0)
        return;
    ehSBCL->postPendingEdit();
    const QModelIndex current = ehSBCL->currentIndex();
    auto *progress = new TfrmJDT(this);
    progress->Label1->setText(u"正在整理拼音助记符，请稍等..."_s);
    // The bar's total is the row count of the current read.
    progress->setTotalParts(m_model->rowCount());
    progress->show();
    QString error;
    const bool done = Records::tidyInitials(m_session.connection(),
                                            [progress](int rows, int) { progress->setPartsComplete(rows); }, &error);
    progress->close();
    reportFailure(done, error);
    reread();
    // Restores the current cell by shown position when that row still exists.
    if (current.isValid() && current.row() < m_proxy->rowCount())
        ehSBCL->setCurrentIndex(m_proxy->index(current.row(), current.column()));
}

QModelIndex TfrmWHSBCL::nextCellAfterEnter(const QModelIndex &current) const
{
    // Enter on a price moves down in the same column, and Enter on ZL moves to the first column of
    // the next row. Past the last row both give an invalid index. In other columns an empty index
    // is returned.
    const QString field = m_model ? m_model->column(current.column()).field : QString();
    if (field == u"SCJG"_s)
        return current.siblingAtRow(current.row() + 1);
    if (field == u"ZL"_s)
        return current.sibling(current.row() + 1, 0);
    return {};
}

void TfrmWHSBCL::done(int result)
{
    ehSBCL->postPendingEdit();
    QString error;
    // If the library cannot be packed the dialog stays open with its edits, so saving can be tried
    // again.
    if (!m_session.close(&error)) {
        DM->ShowMessage(error);
        return;
    }
    QDialog::done(result);
}
