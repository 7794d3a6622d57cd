/*
 * Lets the user pick a row of the library table SCB, filtered by transport class, category or
 * search words, and shown through a sort proxy over a GridTableModel. Each filter change rewrites
 * m_filter and calls reload, which selects again with EquipmentSearch::rowsStatement and makes the
 * first row current. In modes other than 3, OK or a double click copies every field of the current
 * row into m_picked and accepts. In mode 3 the quantity column is shown and editable, and OK, a
 * double click or a typed number passes the row and a quantity to addLibraryRowToMainMaterials and
 * reports the result to Owner. Grid rows and model rows differ once the list is sorted, so
 * libraryRow maps between them.
 */
#include "workbench/pickers/uTHZS.h"

#include "core/gridkit/GridKit.h"
#include "core/gridkit/GridKitWidgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSqlField>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString AllItems = u"全部"_s;
const QString SearchHint = u"输入名称或字母关键字"_s;

GridColumn centred(GridColumn column)
{
    column.alignment = Qt::AlignCenter;
    return column;
}

QList<GridColumn> libraryColumns()
{
    const QString money = u"0.00;;"_s; // zero shows blank
    return {GridColumn::text(u"DH"_s, u"编号"_s),          GridColumn::text(u"MC"_s, u"名称"_s),
            GridColumn::text(u"GG"_s, u"规格"_s),          centred(GridColumn::text(u"DW"_s, u"单位"_s)),
            centred(GridColumn::text(u"SB"_s, u"设备"_s)), GridColumn::number(u"SL"_s, u"数量"_s, u"0.000;;"_s, true),
            GridColumn::number(u"SCJG"_s, u"市场价格"_s, money), GridColumn::number(u"DZ"_s, u"单重"_s, money),
            GridColumn::number(u"BZXS"_s, u"包装系数"_s, money), GridColumn::text(u"YSFL"_s, u"运输分类"_s),
            GridColumn::number(u"XHXS"_s, u"损耗(%)"_s, money),  centred(GridColumn::text(u"LY"_s, u"供给方"_s)),
            GridColumn::text(u"ZL"_s, u"总类"_s),          GridColumn::text(u"BeiZhu"_s, u"备注"_s)};
}

// The library rows. The quantity column is not the library's: what is typed there stays in the
// list, a number is handed on and anything else leaves the cell blank.
class LibraryRows : public GridTableModel
{
public:
    using QuantityTyped = std::function<void(const QModelIndex &index, double quantity)>;

    LibraryRows(const QSqlDatabase &connection, QuantityTyped typed, QObject *parent)
        : GridTableModel(connection, libraryColumns(), u"SCB"_s, u"ID"_s, parent), m_typed(std::move(typed))
    {
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only the display and edit text of the quantity column come from m_quantities; every
        // other cell and role goes to the library model. A row with no typed number reads as 0.0.
        if (index.column() != TfrmTHZS::ColSL || (role != Qt::DisplayRole && role != Qt::EditRole))
            return GridTableModel::data(index, role);
        // Edited as text, so that the editor takes any number.
        return column(TfrmTHZS::ColSL).displayText(m_quantities.value(index.row(), 0.0));
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (index.column() != TfrmTHZS::ColSL || role != Qt::EditRole)
            return GridTableModel::setData(index, value, role);
        bool isNumber = false;
        // Parsing uses the C locale, so the decimal separator is always '.'; for example, "1.5" is
        // a number and "1,5" is not. Any text that fails to parse removes the row's entry.
        const double quantity = QLocale::c().toDouble(value.toString().trimmed(), &isNumber);
        if (isNumber)
            m_quantities.insert(index.row(), quantity);
        else
            m_quantities.remove(index.row());
        // dataChanged is emitted before m_typed runs, so the view repaints the new value before
        // the add starts. True is returned even for text that is not a number, so the editor
        // closes either way.
        emit dataChanged(index, index);
        if (isNumber)
            m_typed(index, quantity);
        return true;
    }

protected:
    // A new select discards every typed quantity, because row numbers no longer refer to the same
    // library rows.
    void rowsRead() override { m_quantities.clear(); }

private:
    QuantityTyped m_typed;
    QHash<int, double> m_quantities;
};

} // namespace

TfrmTHZS::TfrmTHZS(const QSqlDatabase &connection, QWidget *parent)
    : QDialog(parent), m_connection(connection)
{
    setWindowTitle(u"替换主设"_s);
    buildLayout();
    setUpGrid();
    connect(cbFL, &QComboBox::activated, this, &TfrmTHZS::cbFLChange);
    connect(cbZL, &QComboBox::activated, this, &TfrmTHZS::cbZLChange);
    connect(beSXCL, &QLineEdit::returnPressed, this, &TfrmTHZS::beSXCLButtonClick);
    connect(RzBB_OK, &QPushButton::clicked, this, &TfrmTHZS::RzBB_OKClick);
    connect(RzBB_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ehSBCL, &QTableView::doubleClicked, this, &TfrmTHZS::RzBB_OKClick);
    connect(ehSBCL->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmTHZS::sortByColumn);
    beSXCL->installEventFilter(this);
    ehSBCL->installEventFilter(this);
    // Enter commits a typed quantity first, then moves on without opening the next editor.
    new EnterMovesToNextCell(ehSBCL, [this](const QModelIndex &current) {
        ehSBCL->setCurrentIndex(cellAfterEnter(current));
        return current;
    });
}

void TfrmTHZS::buildLayout()
{
    lbHint = new QLabel(this);
    lbHint->setWordWrap(true);
    cbFL = new QComboBox(this);
    cbFL->addItems(EquipmentSearch::transportClasses());
    cbZL = new QComboBox(this);
    beSXCL = new QLineEdit(this);
    beSXCL->setPlaceholderText(SearchHint);
    RzBB_OK = new QPushButton(u"确 定"_s, this);
    RzBB_Cancel = new QPushButton(u"取 消"_s, this);
    ehSBCL = new QTableView(this);
    // The model calls back into quantityTyped, so a number typed in mode 3 goes straight to the
    // add path.
    qrSBCL = new LibraryRows(
        m_connection, [this](const QModelIndex &index, double quantity) { quantityTyped(index, quantity); }, this);
    m_sorted = new QSortFilterProxyModel(this);

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(u"运输分类"_s, this));
    filters->addWidget(cbFL);
    filters->addWidget(new QLabel(u"总类"_s, this));
    filters->addWidget(cbZL);
    filters->addWidget(new QLabel(u"筛选"_s, this));
    filters->addWidget(beSXCL, 1);
    filters->addWidget(RzBB_OK);
    filters->addWidget(RzBB_Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbHint);
    layout->addLayout(filters);
    layout->addWidget(ehSBCL, 1);
    resize(900, 520);
}

void TfrmTHZS::setUpGrid()
{
    qrSBCL->setRoleHook([this](const QModelIndex &index, int role) -> QVariant {
        // The SB flag shows as a check mark for any non-zero value and as blank for zero. The
        // quantity column is drawn bold and red on a blue-grey background.
        if (index.column() == ColSB && role == Qt::DisplayRole)
            return qrSBCL->value(index.row(), u"SB"_s).toInt() != 0 ? u"√"_s : QString();
        if (index.column() != ColSL)
            return {};
        if (role == Qt::FontRole) {
            QFont bold = ehSBCL->font();
            bold.setBold(true);
            return bold;
        }
        if (role == Qt::ForegroundRole)
            return QColor(Qt::red);
        if (role == Qt::BackgroundRole)
            return QColor(0xDB, 0xE2, 0xEC);
        return {};
    });
    // A title click sorts the rows shown; typing a quantity does not move its row.
    m_sorted->setSourceModel(qrSBCL);
    m_sorted->setSortRole(GridRole::RawValueRole);
    m_sorted->setDynamicSortFilter(false);
    ehSBCL->setModel(m_sorted);
    ehSBCL->setToolTip(u"双击进行操作"_s);
    ehSBCL->setAlternatingRowColors(true);
    ehSBCL->setWordWrap(false);
    ehSBCL->setSelectionBehavior(QAbstractItemView::SelectRows);
    ehSBCL->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts switched off; FormShow turns it on in mode 3 only.
    ehSBCL->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ehSBCL->horizontalHeader()->setSortIndicatorShown(true);
    ehSBCL->verticalHeader()->hide();
}

QSqlRecord TfrmTHZS::pickedRow() const
{
    return m_picked;
}

int TfrmTHZS::rowCount() const
{
    return m_sorted->rowCount();
}

int TfrmTHZS::currentRow() const
{
    return ehSBCL->currentIndex().row();
}

void TfrmTHZS::setVisible(bool visible)
{
    // The flags are changed before the base setVisible, because setWindowFlag on a window that is
    // already visible hides it again. m_shown limits this to the first show.
    if (visible && Mode == 3 && !m_shown) {
        setWindowFlag(Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_DeleteOnClose);
    }
    QDialog::setVisible(visible);
}

void TfrmTHZS::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs only on the first show, so a window that is hidden and shown again keeps its
    // filter, sort and position.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmTHZS::FormShow()
{
    beSXCL->clear();
    cbFL->setCurrentIndex(0);
    cbZL->clear();
    // The category list is read from the connection again when the window is first shown.
    cbZL->addItems(EquipmentSearch::categories(m_connection));
    m_filter = EquipmentFilter{};
    // Mode 2 limits the rows to equipment; every other filter field starts empty.
    m_filter.equipmentOnly = Mode == 2;
    reload();
    // locate runs after reload so that it can move from row 0 to the row matching LocateMC and
    // LocateGG.
    locate();
    ehSBCL->setFocus();
    const bool adding = Mode == 3;
    // Outside mode 3 the quantity column is hidden. In mode 3 single cells are selected and any
    // key starts editing, beginning at the quantity cell of the current row, or of row 0 when
    // there is none.
    ehSBCL->setColumnHidden(ColSL, !adding);
    if (adding) {
        ehSBCL->setSelectionBehavior(QAbstractItemView::SelectItems);
        ehSBCL->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
        ehSBCL->setToolTip(QString());
        ehSBCL->setCurrentIndex(m_sorted->index(qMax(currentRow(), 0), ColSL));
    }
}

void TfrmTHZS::reload()
{
    const BoundStatement statement = EquipmentSearch::rowsStatement(m_filter);
    // A failed select shows the error without blocking and then carries on: whatever rows the
    // model holds get row 0 made current, in the quantity column in mode 3.
    if (!qrSBCL->select(statement.sql, statement.values))
        inform(qrSBCL->lastError());
    if (rowCount() > 0)
        ehSBCL->setCurrentIndex(m_sorted->index(0, Mode == 3 ? ColSL : 0));
}

int TfrmTHZS::libraryRow(int row) const
{
    // An out-of-range row, including -1 for no current row, gives -1, which callers treat as "no
    // row".
    if (row < 0 || row >= rowCount())
        return -1;
    return m_sorted->mapToSource(m_sorted->index(row, 0)).row();
}

void TfrmTHZS::locate()
{
    // With both names empty nothing is located. With only LocateGG empty, the name alone decides.
    // The search walks the grid's order and stops at the first match.
    if (LocateMC.isEmpty() && LocateGG.isEmpty())
        return;
    for (int row = 0; row < rowCount(); ++row) {
        const int shown = libraryRow(row);
        if (qrSBCL->value(shown, u"MC"_s).toString() == LocateMC
            && (LocateGG.isEmpty() || qrSBCL->value(shown, u"GG"_s).toString() == LocateGG)) {
            ehSBCL->setCurrentIndex(m_sorted->index(row, 0));
            return;
        }
    }
}

void TfrmTHZS::cbFLChange()
{
    // Only one criterion is active at a time: choosing a transport class resets the category box
    // and the words, and cbZLChange does the reverse.
    cbZL->setCurrentIndex(0);
    beSXCL->clear();
    m_filter.words.clear();
    m_filter.category.clear();
    // Choosing 全部 clears the class, which lists every class.
    m_filter.transportClass = cbFL->currentText() == AllItems ? QString() : cbFL->currentText();
    reload();
}

void TfrmTHZS::cbZLChange()
{
    cbFL->setCurrentIndex(0);
    beSXCL->clear();
    m_filter.words.clear();
    m_filter.transportClass.clear();
    m_filter.category = cbZL->currentText() == AllItems ? QString() : cbZL->currentText();
    reload();
}

void TfrmTHZS::beSXCLButtonClick()
{
    // An empty search box acts as a reset rather than a search for nothing.
    if (beSXCL->text().trimmed().isEmpty()) {
        resetSearch();
        return;
    }
    cbFL->setCurrentIndex(0);
    cbZL->setCurrentIndex(0);
    m_filter.transportClass.clear();
    m_filter.category.clear();
    m_filter.words = beSXCL->text();
    reload();
    ehSBCL->setFocus();
}

void TfrmTHZS::resetSearch()
{
    beSXCL->clear();
    ehSBCL->setFocus();
    m_filter.words.clear();
    reload();
}

void TfrmTHZS::RzBB_OKClick()
{
    // The grid's current row is mapped to the model row before any value is read, since the two
    // differ once the list is sorted.
    const int row = libraryRow(currentRow());
    if (row < 0) {
        inform(u"没有要操作的"_s + ItemWord + u"。"_s);
        return;
    }
    // Outside mode 3 the whole row is copied field by field under the model's field names, and the
    // dialog closes.
    if (Mode != 3) {
        QSqlRecord picked;
        for (const QString &field : qrSBCL->fields()) {
            QSqlField column(field);
            column.setValue(qrSBCL->value(row, field));
            picked.append(column);
        }
        m_picked = picked;
        accept();
        return;
    }
    // In mode 3, OK and a double click add the row with quantity 0 and leave the window open.
    addCurrentRow(0);
}

void TfrmTHZS::quantityTyped(const QModelIndex &index, double quantity)
{
    // The edited cell is made current first because addCurrentRow reads the current row;
    // mapFromSource turns the model index into the grid position.
    ehSBCL->setCurrentIndex(m_sorted->mapFromSource(index));
    addCurrentRow(quantity);
}

void TfrmTHZS::addCurrentRow(double quantity)
{
    const int row = libraryRow(currentRow());
    // Without an owner nothing is added. The owner's mainMaterialsAdded runs whether the add
    // worked or not, and after a failure it receives nullopt once the error has been shown.
    if (row < 0 || Owner == nullptr)
        return;
    const MainMaterialTarget target{Owner->subProjectId(), ZLB, ParentID};
    QString error;
    const std::optional<AddedMainMaterial> added = addLibraryRowToMainMaterials(
        m_connection, target, qrSBCL->key(row).toLongLong(), quantity, &error);
    if (!added)
        inform(error);
    Owner->mainMaterialsAdded(added);
}

void TfrmTHZS::sortByColumn(int column)
{
    // The GG column never sorts. A click on the column already sorted ascending sorts it
    // descending, and any other click sorts the clicked column ascending; for example, clicking MC
    // three times gives ascending, descending, then ascending again.
    if (column == ColGG)
        return;
    const bool again = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder;
    m_sortOrder = again ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sortColumn = column;
    m_sorted->sort(column, m_sortOrder);
    ehSBCL->horizontalHeader()->setSortIndicator(column, m_sortOrder);
}

bool TfrmTHZS::eventFilter(QObject *watched, QEvent *event)
{
    // A double click on the search box resets it. Tab in the search box jumps to the grid. Keys on
    // the grid go to gridKey, which consumes only Tab.
    if (watched == beSXCL && event->type() == QEvent::MouseButtonDblClick) {
        resetSearch();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (watched == beSXCL && key == Qt::Key_Tab) {
        ehSBCL->setFocus();
        return true;
    }
    if (watched == ehSBCL)
        return gridKey(key);
    return QDialog::eventFilter(watched, event);
}

// Tab goes back to an empty search box.
bool TfrmTHZS::gridKey(int key)
{
    if (key != Qt::Key_Tab)
        return false;
    beSXCL->clear();
    beSXCL->setFocus();
    return true;
}

// From the quantity or the price to the next row; elsewhere, in the add mode, to the quantity.
QModelIndex TfrmTHZS::cellAfterEnter(const QModelIndex &current) const
{
    // On the last row, or in other columns outside mode 3, the index comes back unchanged, so
    // Enter leaves the cell where it is.
    if (current.column() == ColSL || current.column() == ColSCJG) {
        if (current.row() + 1 < rowCount())
            return m_sorted->index(current.row() + 1, current.column());
    } else if (Mode == 3) {
        return m_sorted->index(qMax(current.row(), 0), ColSL);
    }
    return current;
}

void TfrmTHZS::inform(const QString &text)
{
    // open() shows the box window-modal and returns at once, and the box deletes itself on
    // closing, so the caller carries on without waiting.
    auto *box = new QMessageBox(QMessageBox::Information, u"提示"_s, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
