#include "workbench/pickers/uTHZS.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int RecordRole = Qt::UserRole + 1; // index into the loaded records, on the first column
constexpr int SortRole = Qt::UserRole + 2;

const QString AllItems = u"全部"_s;
const QString SearchHint = u"输入名称或字母关键字"_s;

struct ColumnSpec {
    const char16_t *title;
    const char16_t *field;
    int decimals; // -1: text; otherwise a number shown blank when zero
    bool centred;
};

constexpr ColumnSpec Columns[TfrmTHZS::ColumnCount] = {
    {u"编号", u"DH", -1, false},     {u"名称", u"MC", -1, false},      {u"规格", u"GG", -1, false},
    {u"单位", u"DW", -1, true},      {u"设备", u"SB", -1, true},       {u"数量", u"SL", 3, false},
    {u"市场价格", u"SCJG", 2, false}, {u"单重", u"DZ", 2, false},       {u"包装系数", u"BZXS", 2, false},
    {u"运输分类", u"YSFL", -1, false}, {u"损耗(%)", u"XHXS", 2, false}, {u"供给方", u"LY", -1, true},
    {u"总类", u"ZL", -1, false},     {u"备注", u"BeiZhu", -1, false},
};

QString numberText(double value, int decimals)
{
    return value == 0.0 ? QString() : QString::number(value, 'f', decimals);
}

QString fieldName(int column)
{
    return QString::fromUtf16(Columns[column].field);
}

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
    connect(qrSBCL, &QStandardItemModel::itemChanged, this, &TfrmTHZS::quantityTyped);
    connect(ehSBCL->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmTHZS::sortByColumn);
    beSXCL->installEventFilter(this);
    ehSBCL->installEventFilter(this);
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
    qrSBCL = new QStandardItemModel(0, ColumnCount, this);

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
    for (int column = 0; column < ColumnCount; ++column)
        qrSBCL->setHeaderData(column, Qt::Horizontal, QString::fromUtf16(Columns[column].title));
    qrSBCL->setSortRole(SortRole);
    ehSBCL->setModel(qrSBCL);
    ehSBCL->setToolTip(u"双击进行操作"_s);
    ehSBCL->setAlternatingRowColors(true);
    ehSBCL->setWordWrap(false);
    ehSBCL->setSelectionBehavior(QAbstractItemView::SelectRows);
    ehSBCL->setSelectionMode(QAbstractItemView::SingleSelection);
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
    return qrSBCL->rowCount();
}

int TfrmTHZS::currentRow() const
{
    return ehSBCL->currentIndex().row();
}

void TfrmTHZS::setVisible(bool visible)
{
    if (visible && Mode == 3 && !m_shown) {
        setWindowFlag(Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_DeleteOnClose);
    }
    QDialog::setVisible(visible);
}

void TfrmTHZS::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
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
    cbZL->addItems(EquipmentSearch::categories(m_connection));
    m_filter = EquipmentFilter{};
    m_filter.equipmentOnly = Mode == 2;
    reload();
    locate();
    ehSBCL->setFocus();
    const bool adding = Mode == 3;
    ehSBCL->setColumnHidden(ColSL, !adding);
    if (adding) {
        ehSBCL->setSelectionBehavior(QAbstractItemView::SelectItems);
        ehSBCL->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
        ehSBCL->setToolTip(QString());
        ehSBCL->setCurrentIndex(qrSBCL->index(qMax(currentRow(), 0), ColSL));
    }
}

void TfrmTHZS::reload()
{
    const BoundStatement statement = EquipmentSearch::rowsStatement(m_filter);
    QSqlQuery query(m_connection);
    query.setForwardOnly(true);
    QString error;
    const bool ok = runStatement(query, statement, &error);
    m_records.clear();
    m_filling = true;
    qrSBCL->setRowCount(0);
    while (ok && query.next()) {
        m_records << query.record();
        fillRow(qrSBCL->rowCount(), m_records.last());
    }
    m_filling = false;
    if (!ok)
        inform(error);
    if (rowCount() > 0)
        ehSBCL->setCurrentIndex(qrSBCL->index(0, Mode == 3 ? ColSL : 0));
}

void TfrmTHZS::fillRow(int row, const QSqlRecord &record)
{
    QList<QStandardItem *> items;
    for (int column = 0; column < ColumnCount; ++column) {
        const QVariant value = record.value(fieldName(column));
        auto *item = new QStandardItem;
        if (column == ColSB)
            item->setText(value.toInt() != 0 ? u"√"_s : QString());
        else if (Columns[column].decimals >= 0)
            item->setText(numberText(value.toDouble(), Columns[column].decimals));
        else
            item->setText(value.toString());
        item->setData(Columns[column].decimals >= 0 ? QVariant(value.toDouble()) : value, SortRole);
        if (Columns[column].centred)
            item->setTextAlignment(Qt::AlignCenter);
        item->setEditable(column == ColSL);
        items << item;
    }
    items[0]->setData(row, RecordRole);
    QFont bold = items[ColSL]->font();
    bold.setBold(true);
    items[ColSL]->setFont(bold);
    items[ColSL]->setForeground(Qt::red);
    items[ColSL]->setBackground(QColor(0xDB, 0xE2, 0xEC));
    qrSBCL->appendRow(items);
}

const QSqlRecord *TfrmTHZS::recordAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    const int index = qrSBCL->item(row, 0)->data(RecordRole).toInt();
    return &m_records.at(index);
}

void TfrmTHZS::locate()
{
    if (LocateMC.isEmpty() && LocateGG.isEmpty())
        return;
    for (int row = 0; row < rowCount(); ++row) {
        const QSqlRecord *record = recordAt(row);
        if (record->value(u"MC"_s).toString() == LocateMC
            && (LocateGG.isEmpty() || record->value(u"GG"_s).toString() == LocateGG)) {
            ehSBCL->setCurrentIndex(qrSBCL->index(row, 0));
            return;
        }
    }
}

void TfrmTHZS::cbFLChange()
{
    cbZL->setCurrentIndex(0);
    beSXCL->clear();
    m_filter.words.clear();
    m_filter.category.clear();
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
    const QSqlRecord *record = recordAt(currentRow());
    if (record == nullptr) {
        inform(u"没有要操作的"_s + ItemWord + u"。"_s);
        return;
    }
    if (Mode != 3) {
        m_picked = *record;
        accept();
        return;
    }
    addCurrentRow(0);
}

void TfrmTHZS::quantityTyped(QStandardItem *item)
{
    if (m_filling || item->column() != ColSL)
        return;
    bool isNumber = false;
    const double quantity = QLocale::c().toDouble(item->text().trimmed(), &isNumber);
    m_filling = true;
    item->setText(isNumber ? numberText(quantity, 3) : QString());
    m_filling = false;
    if (isNumber) {
        ehSBCL->setCurrentIndex(item->index());
        addCurrentRow(quantity);
    }
}

void TfrmTHZS::addCurrentRow(double quantity)
{
    const QSqlRecord *record = recordAt(currentRow());
    if (record == nullptr || Owner == nullptr)
        return;
    const MainMaterialTarget target{Owner->subProjectId(), ZLB, ParentID, Owner->currentQuotaOrder()};
    QString error;
    const std::optional<AddedMainMaterial> added = addLibraryRowToMainMaterials(
        m_connection, target, record->value(u"ID"_s).toLongLong(), quantity, &error);
    if (!added)
        inform(error);
    Owner->mainMaterialsAdded(added);
}

void TfrmTHZS::sortByColumn(int column)
{
    if (column == ColGG)
        return;
    const bool again = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder;
    m_sortOrder = again ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sortColumn = column;
    qrSBCL->sort(column, m_sortOrder);
    ehSBCL->horizontalHeader()->setSortIndicator(column, m_sortOrder);
}

bool TfrmTHZS::eventFilter(QObject *watched, QEvent *event)
{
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

// Tab goes back to an empty search box; Enter moves on, in the add mode to the quantity.
bool TfrmTHZS::gridKey(int key)
{
    if (key == Qt::Key_Tab) {
        beSXCL->clear();
        beSXCL->setFocus();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    const QModelIndex current = ehSBCL->currentIndex();
    if (current.column() == ColSL || current.column() == ColSCJG) {
        if (current.row() + 1 < rowCount())
            ehSBCL->setCurrentIndex(qrSBCL->index(current.row() + 1, current.column()));
    } else if (Mode == 3) {
        ehSBCL->setCurrentIndex(qrSBCL->index(qMax(current.row(), 0), ColSL));
    }
    return true;
}

void TfrmTHZS::inform(const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Information, u"提示"_s, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
