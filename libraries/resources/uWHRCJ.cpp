/*
 * Implements the resource library editor and its grid model. The constructor opens the library
 * working copy, fills the version box and the category tree, and lists the resources of the
 * current category for the chosen book's keyword. Searches, the price filter and the Excel import
 * all replace the grid's rows through showRows. allowChanges ties the model's editable flag, the
 * views' edit triggers and the menu actions to the 允许修改 box. done commits any open editor and
 * closes the copy, and the dialog stays open when saving fails.
 */
#include "libraries/resources/uWHRCJ.h"

#include "core/data/uDM.h"
#include "core/gridkit/GridKitWidgets.h"
#include "core/gridkit/GridTableModel.h"
#include "core/gridkit/GridTreeModel.h"
#include "costing/excelimport/uReadXLS.h"
#include "libraries/resources/ResourceLibraryQueries.h"
#include "core/data/LibrarySearch.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One width for each column of resourceColumns. openLibrary indexes this array up to columnCount,
// so both lists must keep the same length.
const int ColumnWidths[] = {70, 270, 180, 50, 70, 70, 200};

// The columns given true, SCJG and BeiZhu, are the two that the class comment names as changeable.
QList<GridColumn> resourceColumns()
{
    GridColumn unit = GridColumn::text(u"DW"_s, u"单位"_s);
    unit.alignment = Qt::AlignCenter;
    return {GridColumn::text(u"DH"_s, u"编号"_s),
            GridColumn::text(u"MC"_s, u"名称"_s),
            GridColumn::text(u"GG"_s, u"规格"_s),
            unit,
            GridColumn::number(u"JG"_s, u"预算价"_s, u"0.00;;  "_s),
            GridColumn::number(u"SCJG"_s, u"市场价"_s, u"0.00;;  "_s, true),
            GridColumn::text(u"BeiZhu"_s, u"备注"_s, true)};
}

} // namespace

// The grid is keyed by ID, the key that marketPricesImported uses to find its row again after a
// reselect.
ResourceGridModel::ResourceGridModel(const QSqlDatabase &database, QObject *parent)
    : GridTableModel(database, resourceColumns(), u"deRCJ"_s, u"ID"_s, parent)
{
}

void ResourceGridModel::allowChanges(bool allowed)
{
    m_changesAllowed = allowed;
}

// Removing the editable bit while changes are locked stops editing at the model, not only in the
// views; m_changesAllowed starts false.
Qt::ItemFlags ResourceGridModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags flags = GridTableModel::flags(index);
    return m_changesAllowed ? flags : flags & ~Qt::ItemIsEditable;
}

// A new UUID makes each dialog's session name unique. allowChanges(false) must run after
// createMenu, because it enables or disables acFilterPrices and acExcelPrices, which are null
// before then.
TfrmWHRCJ::TfrmWHRCJ(QWidget *parent)
    : QDialog(parent)
    , cbDEBB(new QComboBox(this))
    , beTXBH(new QLineEdit(this))
    , beTXXM(new QLineEdit(this))
    , ckYXXG(new QCheckBox(u"允许修改"_s, this))
    , btnClose(new QToolButton(this))
    , dtBM(new QTreeView(this))
    , ehRCJ(new QTreeView(this))
    , pmRCJ(new QMenu(this))
    , acFilterPrices(nullptr)
    , acExcelPrices(nullptr)
    , m_library(*DM, u"resource-library-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    setWindowTitle(u"维护定额人材机库"_s);
    createControls();
    createMenu();
    openLibrary();
    allowChanges(false);
    ehRCJ->setFocus();
}

void TfrmWHRCJ::createControls()
{
    beTXBH->setPlaceholderText(u"输入编号"_s);
    beTXXM->setPlaceholderText(u"输入名称或字母关键字"_s);
    // setText is called only when the case actually changes, so typing that is already upper case
    // is left as it is.
    connect(beTXBH, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text != text.toUpper())
            beTXBH->setText(text.toUpper());
    });
    connect(beTXBH, &QLineEdit::returnPressed, this, &TfrmWHRCJ::search);
    connect(beTXXM, &QLineEdit::returnPressed, this, &TfrmWHRCJ::search);
    // A trailing icon in the name box runs the same search as Return.
    QAction *find = beTXXM->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    find->setToolTip(u"查找"_s);
    connect(find, &QAction::triggered, this, &TfrmWHRCJ::search);
    // Both boxes are watched by eventFilter, which clears the other box on focus, lists everything
    // on a double click and sends Tab to the grid.
    beTXBH->installEventFilter(this);
    beTXXM->installEventFilter(this);
    connect(ckYXXG, &QCheckBox::toggled, this, &TfrmWHRCJ::allowChanges);
    btnClose->setText(u"关 闭"_s);
    connect(btnClose, &QToolButton::clicked, this, &QDialog::reject);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(u"定额版本"_s, this));
    bar->addWidget(cbDEBB);
    bar->addWidget(new QLabel(u"查找编号"_s, this));
    bar->addWidget(beTXBH);
    bar->addWidget(new QLabel(u"查找名称"_s, this));
    bar->addWidget(beTXXM, 1);
    bar->addWidget(ckYXXG);
    bar->addWidget(btnClose);

    ehRCJ->setRootIsDecorated(false);
    ehRCJ->setUniformRowHeights(true);
    ehRCJ->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens only while the box is ticked; allowChanges also disables its actions.
    connect(ehRCJ, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        if (ckYXXG->isChecked())
            pmRCJ->popup(ehRCJ->viewport()->mapToGlobal(point));
    });
    dtBM->setHeaderHidden(false);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(dtBM);
    splitter->addWidget(ehRCJ);
    splitter->setStretchFactor(1, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(splitter, 1);
    resize(1000, 700);
}

void TfrmWHRCJ::createMenu()
{
    // Each entry passes its match mode to importMarketPrices; the submenu's own action is kept so
    // allowChanges can disable the whole submenu at once.
    QMenu *excel = pmRCJ->addMenu(u"根据Excel文件更新市场价"_s);
    excel->addAction(u"按(名称、规格、单位)相同更新"_s, this, [this] { importMarketPrices(1); });
    excel->addAction(u"按(编号)相同更新"_s, this, [this] { importMarketPrices(2); });
    acExcelPrices = excel->menuAction();
    acFilterPrices = pmRCJ->addAction(u"筛选预算价<>市场价材机"_s, this, &TfrmWHRCJ::filterDifferingPrices);
}

void TfrmWHRCJ::openLibrary()
{
    QString error;
    // On failure the search and change controls are disabled and both models stay null; the null
    // checks in loadCategory, search, showAll and importMarketPrices rely on that.
    if (!m_library.open(RCJLibFile, &error)) {
        DM->ShowMessage(u"连接定额材机库失败，请检查。"_s);
        cbDEBB->setEnabled(false);
        beTXBH->setEnabled(false);
        beTXXM->setEnabled(false);
        ckYXXG->setEnabled(false);
        return;
    }
    m_categories = new GridTreeModel(m_library.database(), {GridColumn::text(u"XM"_s, u"类别名称"_s)}, u"rcjBM"_s,
                                     {u"FLID"_s, u"ZLID"_s, u"PX"_s}, this);
    m_resources = new ResourceGridModel(m_library.database(), this);
    connect(m_resources, &GridModel::writeFailed, this, [](const QString &text) { DM->ShowMessage(text); });
    dtBM->setModel(m_categories);
    ehRCJ->setModel(m_resources);
    ehRCJ->header()->setStretchLastSection(false);
    // The widths are set before the frozen column is made, so it starts from them.
    for (int column = 0; column < m_resources->columnCount(); ++column)
        ehRCJ->setColumnWidth(column, ColumnWidths[column]);
    // Code and name stay in sight while the grid scrolls right to the remarks.
    m_frozen = new FrozenFirstColumn(ehRCJ, 2);
    // The versions are added before currentIndexChanged is connected, so filling the box does not
    // trigger loadCategory.
    fillVersions();
    if (!m_categories->select(u"select * from rcjBM order by PX"_s))
        DM->ShowMessage(m_categories->lastError());
    dtBM->expandAll();
    connect(dtBM->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrmWHRCJ::loadCategory);
    connect(cbDEBB, &QComboBox::currentIndexChanged, this, &TfrmWHRCJ::loadCategory);
    // Choosing the category whose CJLB is 3 triggers loadCategory through the connection; the
    // direct call covers the case where nothing is emitted, such as when no such category exists.
    dtBM->setCurrentIndex(m_categories->indexOfValue(u"CJLB"_s, 3));
    loadCategory();
}

// Each book's name is shown, and its keyword is stored as item data for keyword(). When reading
// fails, the box stays empty at index -1, which loadCategory and search refuse.
void TfrmWHRCJ::fillVersions()
{
    QString error;
    const auto versions = ResourceLibraryQueries::quotaVersions(DM->acSys(), &error);
    if (!versions) {
        DM->ShowMessage(error);
        return;
    }
    for (const auto &version : *versions)
        cbDEBB->addItem(version.name, version.keyword);
    cbDEBB->setCurrentIndex(0);
}

QString TfrmWHRCJ::keyword() const
{
    return cbDEBB->currentData().toString();
}

void TfrmWHRCJ::loadCategory()
{
    // Changing the category or the book clears both search boxes before the category's resources
    // are listed.
    if (m_resources == nullptr || cbDEBB->currentIndex() < 0)
        return;
    beTXBH->clear();
    beTXXM->clear();
    const QModelIndex category = dtBM->currentIndex();
    const int kind = category.isValid() ? m_categories->value(category, u"CJLB"_s).toInt() : 0;
    showRows(LibrarySearch::resourcesOfKind(keyword(), kind));
}

// A failed select is reported, but if rows remain, the first one is still made current so the
// keyboard has a place in the grid.
void TfrmWHRCJ::showRows(const BoundStatement &statement)
{
    if (!m_resources->select(statement.sql, statement.values))
        DM->ShowMessage(m_resources->lastError());
    if (m_resources->rowCount() > 0)
        ehRCJ->setCurrentIndex(m_resources->index(0, 0));
}

// A name in the name box takes precedence over a code in the code box. With both boxes blank,
// nothing is listed and the focus stays where it is.
void TfrmWHRCJ::search()
{
    if (m_resources == nullptr || cbDEBB->currentIndex() < 0)
        return;
    if (!beTXXM->text().trimmed().isEmpty())
        showRows(LibrarySearch::resourcesMatching(keyword(), beTXXM->text()));
    else if (!beTXBH->text().trimmed().isEmpty())
        findCode(beTXBH->text().trimmed());
    else
        return;
    ehRCJ->setFocus();
}

// The whole book is listed, then the first row whose DH equals the found code becomes current.
// When no code contains the text, the text itself is looked for, so "A1" then selects a row only
// if that exact code exists; otherwise the first row from showRows stays current.
void TfrmWHRCJ::findCode(const QString &text)
{
    QString error;
    const auto code = ResourceLibraryQueries::codeContaining(m_library.database(), keyword(), text, &error);
    if (!code) {
        DM->ShowMessage(error);
        return;
    }
    showRows(LibrarySearch::resourcesOfBook(keyword()));
    for (int row = 0; row < m_resources->rowCount(); ++row) {
        if (m_resources->value(row, u"DH"_s).toString() == *code) {
            ehRCJ->setCurrentIndex(m_resources->index(row, 0));
            return;
        }
    }
}

// The name box is cleared so that a later search does not filter the full list again.
void TfrmWHRCJ::showAll()
{
    beTXXM->clear();
    if (m_resources != nullptr && cbDEBB->currentIndex() >= 0)
        showRows(LibrarySearch::resourcesOfBook(keyword()));
}

void TfrmWHRCJ::filterDifferingPrices()
{
    // The check repeats the enabled state of acFilterPrices for direct calls.
    if (m_resources == nullptr || !ckYXXG->isChecked())
        return;
    showRows(ResourceLibraryQueries::differingPrices(keyword()));
    ehRCJ->setFocus();
}

void TfrmWHRCJ::allowChanges(bool allowed)
{
    // The frozen view exists only after the library opened, and it must follow the same edit
    // triggers, or the code and name cells could still be edited there.
    QList<QTreeView *> views{ehRCJ};
    if (m_frozen != nullptr)
        views.append(m_frozen->frozenView());
    for (QTreeView *view : views) {
        view->setEditTriggers(allowed ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                            | QAbstractItemView::AnyKeyPressed
                                      : QAbstractItemView::NoEditTriggers);
        // Cell selection while editing lets a single price or remark be current; row selection is
        // used while viewing.
        view->setSelectionBehavior(allowed ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    }
    const QString colour = allowed ? u"#FFAFB0"_s : u"#E7E7E7"_s;
    ehRCJ->setStyleSheet(u"QHeaderView::section { background-color: "_s + colour + u"; }"_s);
    acFilterPrices->setEnabled(allowed);
    acExcelPrices->setEnabled(allowed);
    if (m_resources != nullptr)
        m_resources->allowChanges(allowed);
}

void TfrmWHRCJ::importMarketPrices(int matchMode)
{
    if (m_resources == nullptr)
        return;
    TfrmReadXLS *window = createExcelImport(this, m_library.database(), 7);
    window->setWindowTitle(u"导入市场价_人材机"_s);
    window->MatchMode = matchMode;
    // The QPointer turns a callback that arrives after the dialog is destroyed into a no-op.
    const QPointer<TfrmWHRCJ> editor(this);
    window->imported = [editor](const ExcelImportOutcome &) {
        if (editor)
            editor->marketPricesImported();
    };
    startExcelImport(*window);
}

void TfrmWHRCJ::marketPricesImported()
{
    // The current row is remembered by its ID, because the reselect can reorder rows. Its column
    // is kept, and -1 becomes 0; an ID no longer listed leaves the selection to the reselect.
    const QModelIndex current = ehRCJ->currentIndex();
    const QVariant id = current.isValid() ? m_resources->value(current, u"ID"_s) : QVariant();
    m_resources->reselect();
    const int row = m_resources->rowOfKey(id);
    if (row >= 0)
        ehRCJ->setCurrentIndex(m_resources->index(row, std::max(current.column(), 0)));
}

bool TfrmWHRCJ::eventFilter(QObject *watched, QEvent *event)
{
    // Focusing one box clears the other, so search(), which prefers the name, acts on the box last
    // used. A double click in the name box lists the whole book. Tab in the name box moves to the
    // grid and is consumed there.
    if (event->type() == QEvent::FocusIn && watched == beTXBH)
        beTXXM->clear();
    else if (event->type() == QEvent::FocusIn && watched == beTXXM)
        beTXBH->clear();
    else if (event->type() == QEvent::MouseButtonDblClick && watched == beTXXM)
        showAll();
    else if (event->type() == QEvent::KeyPress && watched == beTXXM
             && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab) {
        ehRCJ->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmWHRCJ::done(int result)
{
    // Moving the current cell away commits the editor still open on it.
    ehRCJ->setCurrentIndex(QModelIndex());
    QString error;
    // The dialog stays open when packing the copy back fails, so the edits are not lost with it.
    if (!m_library.close(&error)) {
        DM->ShowMessage(u"保存定额材机库失败："_s + error);
        return;
    }
    QDialog::done(result);
}
