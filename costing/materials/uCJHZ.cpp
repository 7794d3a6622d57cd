// The material summary: layout, set-up, the sheet-kind tabs and pages, the division tree and
// closing with its write-back.
#include "costing/materials/uCJHZ.h"

#include "core/data/AttachedWorkingCopy.h"
#include "core/data/uDM.h"
#include "core/gridkit/GridKitWidgets.h"
#include "core/settings/IniFile.h"
#include "costing/materials/MainMaterialList.h"
#include "costing/materials/SummaryDivisions.h"
#include "workbench/project/ProjectDocument.h"
#include "workbench/quantity/SheetGridModel.h"
#include "core/data/SheetStatements.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString SettingsSection = u"综合设置"_s;

} // namespace

TfrmCJHZ::TfrmCJHZ(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"frmCJHZ"_s);
    setWindowTitle(u"材机汇总"_s);
    // m_lists[0] backs the main-material page and m_lists[1] the equipment page, matching the tab
    // order below.
    m_lists[0].itemKind = 33;
    m_lists[1].itemKind = 43;
    auto *main = new QSplitter(Qt::Horizontal, this);
    main->addWidget(createDivisionPane());
    pcCJHZ = new QTabWidget(main);
    pcCJHZ->setObjectName(u"pcCJHZ"_s);
    pcCJHZ->addTab(createListPage(m_lists[0]), u"主材汇总"_s);
    pcCJHZ->addTab(createListPage(m_lists[1]), u"设备汇总"_s);
    pcCJHZ->addTab(createPricePage(3), u"材料汇总"_s);
    pcCJHZ->addTab(createPricePage(5), u"机械汇总"_s);
    connect(pcCJHZ, &QTabWidget::currentChanged, this, [this](int page) {
        // std::exchange records the new page even while Busy, so a later change still hands
        // pcCJHZChanging the page actually being left.
        const int left = std::exchange(m_shownPage, page);
        if (Busy)
            return;
        pcCJHZChanging(left);
        pcCJHZChange();
    });
    main->setStretchFactor(0, 1);
    main->setStretchFactor(1, 3);
    main->setSizes({260, 780});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(main);
    // Settings are read once every list page exists, since they set a checkbox on each page.
    readSettings();
}

TfrmCJHZ::~TfrmCJHZ() = default;

// Background of a division that is not a bottom division, by depth.
QColor TfrmCJHZ::divisionColour(int level)
{
    // The level is the row's SJLB. Levels 1 to 3 get stepped shades, and any other level gets the
    // lightest.
    switch (level) {
    case 1:
        return QColor(153, 193, 193);
    case 2:
        return QColor(180, 209, 209);
    case 3:
        return QColor(202, 223, 223);
    default:
        return QColor(217, 232, 232);
    }
}

QAction *TfrmCJHZ::addCommand(QWidget *view, QToolBar *bar, const QString &caption, const QString &objectName,
                              const QKeySequence &shortcut)
{
    auto *action = new QAction(caption, view);
    action->setObjectName(objectName);
    action->setShortcut(shortcut);
    // With this context, the shortcut fires only while the focus is in the view or one of its
    // children.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    view->addAction(action);
    // The view's context menu lists the same actions as the toolbar.
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    bar->addAction(action);
    // The toolbar button gets the action's object name, so either can be found by that name.
    bar->widgetForAction(action)->setObjectName(objectName);
    return action;
}

QWidget *TfrmCJHZ::createDivisionPane()
{
    auto *pane = new QWidget(this);
    tcGCLX = new QTabBar(pane);
    tcGCLX->setObjectName(u"tcGCLX"_s);
    for (const QString &caption : {u"建筑工程"_s, u"安装工程"_s, u"拆除工程"_s})
        tcGCLX->addTab(caption);
    connect(tcGCLX, &QTabBar::currentChanged, this, [this] { tcGCLXChange(); });
    dtXMHF = new QTreeView(pane);
    dtXMHF->setObjectName(u"dtXMHF"_s);
    dtXMHF->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dtXMHF->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    auto *bar = new QToolBar(pane);
    btAddItem = addCommand(dtXMHF, bar, u"添加项目"_s, u"btAddItem"_s);
    btDeleteItem = addCommand(dtXMHF, bar, u"删除项目"_s, u"btDeleteItem"_s);
    QAction *expand = addCommand(dtXMHF, bar, u"全部展开"_s, u"btExpand"_s);
    QAction *collapse = addCommand(dtXMHF, bar, u"全部折叠"_s, u"btCollapse"_s);
    ckShowCJ = new QCheckBox(u"显有主材的项目"_s, pane);
    ckShowCJ->setObjectName(u"ckShowCJ"_s);

    connect(btAddItem, &QAction::triggered, this, &TfrmCJHZ::N1Click);
    connect(btDeleteItem, &QAction::triggered, this, &TfrmCJHZ::N2Click);
    connect(expand, &QAction::triggered, dtXMHF, &QTreeView::expandAll);
    connect(collapse, &QAction::triggered, dtXMHF, &QTreeView::collapseAll);
    connect(ckShowCJ, &QCheckBox::toggled, this, [this] { ckShowCJClick(); });
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tcGCLX);
    layout->addWidget(bar);
    layout->addWidget(ckShowCJ);
    layout->addWidget(dtXMHF);
    // The splitter never squeezes the sheet-kind tabs behind scroll arrows, nor the commands
    // behind the bar's overflow button, on a small screen.
    pane->setMinimumWidth(std::max(tcGCLX->sizeHint().width(), bar->sizeHint().width()));
    return pane;
}

void TfrmCJHZ::load(const PageFormInput &input)
{
    // These inputs must be in place before InitForm, which reads all of them.
    m_db = input.connection;
    FXMC = input.projectKind;
    GCID = input.GCID;
    JYLJ = input.JYLJ;
    SBCLK = input.SBCLK;
    LastZLB = input.LastZLB;
    {
        // The tabs are chosen by InitForm; hiding the current one must not load it before that.
        const QSignalBlocker blocker(tcGCLX);
        tcGCLX->setTabVisible(0, input.buildingShown);
        tcGCLX->setTabVisible(2, input.demolitionShown);
    }
    InitForm();
}

void TfrmCJHZ::InitForm()
{
    WaitScope wait(*DM, u"正在初始窗体，请稍候..."_s);
    Busy = true;
    qrXMHF = new SheetGridModel(m_db,
                                {GridColumn::text(u"DH"_s, u"编号"_s), GridColumn::text(u"MC"_s, u"项目名称"_s),
                                 GridColumn::text(u"BeiZhu"_s, u"内容及说明"_s),
                                 GridColumn::text(u"DW"_s, u"指标单位"_s)},
                                u"ZCSB"_s, {u"ZLID"_s, u"FLID"_s, u"HFPX"_s}, this);
    // Only the name and remark columns (1 and 2) of a repeatable division (HFTJ set) accept edits.
    qrXMHF->setEditableRule([this](const QModelIndex &index) {
        return (index.column() == 1 || index.column() == 2) && storedFlag(qrXMHF->value(index, u"HFTJ"_s));
    });
    qrXMHF->setEditHandler([this](const QModelIndex &index, const QVariant &value) { editDivision(index, value); });
    // Non-bottom divisions (HFDC unset) are shaded by level. Column 0 shows a dark green mark when
    // the current page's has-rows flag is set, and light grey otherwise.
    qrXMHF->setRoleHook([this](const QModelIndex &index, int role) -> QVariant {
        if (role == Qt::BackgroundRole && !storedFlag(qrXMHF->value(index, u"HFDC"_s)))
            return divisionColour(qrXMHF->value(index, u"SJLB"_s).toInt());
        if (role == Qt::DecorationRole && index.column() == 0)
            return storedFlag(qrXMHF->value(index, u"HFSJ"_s)) ? QColor(Qt::darkGreen) : QColor(Qt::lightGray);
        return {};
    });
    bindGridView(dtXMHF, qrXMHF);
    createPriceModel(3);
    createPriceModel(5);
    for (ListPage &page : m_lists)
        createListModels(page);
    connect(dtXMHF->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmCJHZ::dtXMHFChangeNode);
    connect(qrXMHF, &GridModel::writeFailed, this, &TfrmCJHZ::showMessage);

    // LastZLB runs from 1 to 3 and the tabs from 0 to 2. Without a remembered sheet, openingSheet
    // chooses one.
    tcGCLX->setCurrentIndex(LastZLB > 0 ? LastZLB - 1 : openingSheet() - 1);
    if (!tcGCLX->isTabVisible(tcGCLX->currentIndex()))
        tcGCLX->setCurrentIndex(1);
    if (FXMC == 1) {
        tcGCLX->setTabText(1, u"检修工程"_s);
        pcCJHZ->setTabText(PageSBHZ, u"配件汇总"_s);
        pcCJHZ->setCurrentIndex(PageSBHZ);
        m_lists[1].lower->setTabText(SubPageLibrary, u"挑选配件"_s);
        m_lists[1].lower->setTabText(SubPageAdjustments, u"配件调整"_s);
        SetMenuCaptions(m_lists[1], u"配件"_s);
    }
    for (ListPage &page : m_lists)
        page.library->addItems(ProjectDocument::equipmentLibraries(*DM, AppPath));
    // findText returns -1 for a missing library, which leaves the combo with no selection.
    for (ListPage &page : m_lists)
        page.library->setCurrentIndex(page.library->findText(SBCLK));
    // Both lists were filled with the same names, so checking the first list is enough.
    if (!SBCLK.isEmpty() && m_lists[0].library->currentIndex() < 0)
        showMessage(u"没有找到设备材料库［%1］，请选择一个设备材料库。"_s.arg(SBCLK));
    cbCLKChange(false);

    QString error;
    const SupplyOptions options = MaterialSummary(m_db, GCID.toInt()).readSupplyOptions(&error);
    showMessage(error);
    for (ListPage &page : m_lists) {
        page.split->setChecked(options.split);
        page.feeBase->setChecked(options.ownerInFeeBase);
        // The fee-base option is only enabled when split is on.
        page.feeBase->setEnabled(options.split);
    }
    // Busy is cleared first, because tcGCLXChange returns at once while it is set.
    Busy = false;
    tcGCLXChange();
}

// Without a sheet left last, the installation sheet, unless only another shown sheet holds
// quota rows: an empty list would greet the user while the rows are a tab away.
int TfrmCJHZ::openingSheet() const
{
    QString error;
    const QList<int> sheets = MaterialSummary(m_db, GCID.toInt()).sheetsWithQuotas(&error);
    showMessage(error);
    // Example: quota rows only on sheets 1 and 3, with the building tab hidden. Sheet 1 is skipped
    // and sheet 3 opens if its tab is shown; otherwise the result is 2.
    if (sheets.isEmpty() || sheets.contains(2))
        return 2;
    for (const int sheet : sheets) {
        if (tcGCLX->isTabVisible(sheet - 1))
            return sheet;
    }
    return 2;
}

void TfrmCJHZ::tcGCLXChange()
{
    if (Busy)
        return;
    Busy = true;
    ZLB = QString::number(tcGCLX->currentIndex() + 1);
    // The main-material page shows only when the project kind is 0 and the sheet is not 3. The
    // equipment page is hidden on sheet 3.
    pcCJHZ->setTabVisible(PageZCHZ, FXMC == 0 && ZLB != u"3"_s);
    pcCJHZ->setTabVisible(PageSBHZ, ZLB != u"3"_s);
    // When the current page has just been hidden, the material page takes over.
    if (!pcCJHZ->isTabVisible(pcCJHZ->currentIndex()))
        pcCJHZ->setCurrentIndex(PageCLHZ);
    // Records the shown page even when no tab change signal fired, so the next switch reports the
    // correct page as left.
    m_shownPage = pcCJHZ->currentIndex();
    Busy = false;
    // The page is loaded only after Busy is cleared, since pcCJHZChange would otherwise return at
    // once.
    pcCJHZChange();
}

int TfrmCJHZ::currentPage() const
{
    return pcCJHZ->currentIndex();
}

void TfrmCJHZ::pcCJHZChange()
{
    if (Busy)
        return;
    // Any other index is the machine page.
    switch (currentPage()) {
    case PageZCHZ:
        ItemWord = u"主材"_s;
        ckShowCJ->setText(u"显有主材的项目"_s);
        pcZCFSChange(m_lists[0]);
        break;
    case PageSBHZ:
        ItemWord = FXMC == 1 ? u"配件"_s : u"设备"_s;
        ckShowCJ->setText(u"显有%1的项目"_s.arg(ItemWord));
        pcZCFSChange(m_lists[1]);
        break;
    case PageCLHZ:
        ckShowCJ->setText(u"显有材料的项目"_s);
        openPriceList(3);
        break;
    default:
        ckShowCJ->setText(u"显有机械的项目"_s);
        openPriceList(5);
        break;
    }
    // The tree statement depends on the page, so the tree is rebuilt after every page switch.
    ckShowCJClick();
}

// Leaving a page posts the edit still open in it: an editor commits when it loses the focus.
void TfrmCJHZ::pcCJHZChanging(int page)
{
    if (Busy)
        return;
    // page is the index being left; clearing the focus inside it makes its open editor commit.
    QWidget *left = pcCJHZ->widget(page);
    QWidget *focus = QApplication::focusWidget();
    if (left != nullptr && focus != nullptr && left->isAncestorOf(focus))
        focus->clearFocus();
}

void TfrmCJHZ::markSheet()
{
    // std::array::at throws std::out_of_range for an index outside 0 to 2, for instance -1 when no
    // tab is current.
    m_marks.sheets.at(static_cast<std::size_t>(tcGCLX->currentIndex())) = true;
}

PageFormChanges TfrmCJHZ::close()
{
    // Pending edits are posted first, so that they reach the marks read below.
    if (QWidget *focus = QApplication::focusWidget(); focus != nullptr && isAncestorOf(focus))
        focus->clearFocus();
    // writeBack runs on every close. Each failing step's text is shown separately, and closing
    // goes on regardless.
    const QStringList errors = MaterialSummary(m_db, GCID.toInt()).writeBack(supplyOptions(), m_marks);
    for (const QString &error : errors)
        showMessage(error);
    LastZLB = tcGCLX->currentIndex() + 1;
    // When formTag gives 0, the Tag already set is kept.
    if (const int tag = MaterialSummary::formTag(m_marks); tag != 0)
        Tag = tag;
    m_library.reset();
    writeSettings();
    PageFormChanges changes;
    changes.tag = Tag;
    changes.changedZLB = ChangedZLB.join(QLatin1Char(','));
    changes.LastZLB = LastZLB;
    // Index 2 marks the third sheet kind, the demolition sheet.
    changes.demolitionChanged = m_marks.sheets[2];
    return changes;
}

// Marks that closing the page writes back or recomputes.
bool TfrmCJHZ::holdsChanges() const
{
    const bool marked = m_marks.divisionNames || m_marks.prices
                        || std::ranges::any_of(m_marks.sheets, [](bool sheet) { return sheet; });
    // Tag and ChangedZLB count as well as the marks, so changes recorded by other paths also keep
    // the page's changes.
    return Tag != 0 || !ChangedZLB.isEmpty() || marked;
}

void TfrmCJHZ::readSettings()
{
    IniFile config(AppPath + u"config.ini"_s);
    config.load();
    const QSignalBlocker blocker(ckShowCJ);
    ckShowCJ->setChecked(config.readBool(SettingsSection, u"ShowCJ"_s, false));
    const bool autoFind = config.readBool(SettingsSection, u"ZSAutoFind"_s, false);
    for (ListPage &page : m_lists) {
        const QSignalBlocker pageBlocker(page.autoFind);
        page.autoFind->setChecked(autoFind);
    }
}

void TfrmCJHZ::writeSettings() const
{
    IniFile config(AppPath + u"config.ini"_s);
    config.load();
    config.writeBool(SettingsSection, u"ShowCJ"_s, ckShowCJ->isChecked());
    // Only the first list's box is stored, because readSettings applies that one value to every
    // list page.
    config.writeBool(SettingsSection, u"ZSAutoFind"_s, m_lists[0].autoFind->isChecked());
    if (!config.save())
        showMessage(u"无法写入设置文件［%1］。"_s.arg(config.path()));
}

void TfrmCJHZ::showMessage(const QString &text) const
{
    if (!text.isEmpty())
        DM->ShowMessage(text);
}

void TfrmCJHZ::ckShowCJClick()
{
    // qrXMHF is null until InitForm has run.
    if (Busy || qrXMHF == nullptr)
        return;
    // The focused code is kept so the rebuilt tree returns to the same division, or to the first
    // row when it is gone.
    const QVariant focused = currentDivisionField(u"ZLID"_s);
    const SummaryDivisions divisions(m_db, GCID.toInt());
    BoundStatement statement;
    const int page = currentPage();
    if (page == PageZCHZ || page == PageSBHZ) {
        statement = divisions.treeStatement(currentList().flagIndex(), ckShowCJ->isChecked());
    } else {
        const PricePage &prices = m_prices.at(page == PageCLHZ ? 0 : 1);
        // More than one row means the list holds rows besides its subtotal row.
        statement = divisions.topRowsStatement(prices.model->rowCount() > 1);
    }
    if (!qrXMHF->select(statement.sql, statement.values))
        showMessage(qrXMHF->lastError());
    dtXMHF->expandAll();
    QModelIndex index = qrXMHF->indexOfKey(focused);
    if (!index.isValid())
        index = qrXMHF->index(0, 0);
    dtXMHF->setCurrentIndex(index);
    // The buttons and the list are brought in line with the new focus here.
    dtXMHFChangeNode();
}

QVariant TfrmCJHZ::currentDivisionField(const QString &field) const
{
    const QModelIndex index = dtXMHF->currentIndex();
    return index.isValid() ? qrXMHF->value(index, field) : QVariant();
}

void TfrmCJHZ::dtXMHFChangeNode()
{
    // While refreshDivisionFlags reselects, focus moves are not allowed to reopen the list.
    if (m_refreshingDivisions)
        return;
    const QModelIndex index = dtXMHF->currentIndex();
    const bool repeatable = index.isValid() && storedFlag(qrXMHF->value(index, u"HFTJ"_s));
    btAddItem->setEnabled(repeatable);
    // Delete stays off on the tree's first row, even for a repeatable division.
    btDeleteItem->setEnabled(repeatable && index.row() > 0);
    if (currentPage() == PageZCHZ || currentPage() == PageSBHZ)
        openList();
}

void TfrmCJHZ::reloadTreeAt(const QString &field, const QVariant &value)
{
    ckShowCJClick();
    // The item is looked up by a field value (the change's HFPX, or the row ID), since its ZLID
    // may have changed or gone.
    const QModelIndex index = qrXMHF->indexOfValue(field, value);
    if (index.isValid())
        dtXMHF->setCurrentIndex(index);
}

// The has-rows marks of the divisions follow each change of the list. The list stays as it is,
// unless the focused division has left a tree that shows only divisions with rows.
void TfrmCJHZ::refreshDivisionFlags()
{
    const QVariant focused = currentDivisionField(u"ZLID"_s);
    m_refreshingDivisions = true;
    // reselect reruns the last statement, keeping the filter and the page's flag column.
    if (!qrXMHF->reselect())
        showMessage(qrXMHF->lastError());
    dtXMHF->expandAll();
    const QModelIndex index = qrXMHF->indexOfKey(focused);
    dtXMHF->setCurrentIndex(index);
    m_refreshingDivisions = false;
    // An invalid index means the focused division has left a filtered tree, so the tree is rebuilt
    // and refocused.
    if (!index.isValid())
        ckShowCJClick();
}

void TfrmCJHZ::N1Click()
{
    const QString division = currentDivisionField(u"ZLID"_s).toString();
    if (division.isEmpty())
        return;
    const DivisionChange change = SummaryDivisions(m_db, GCID.toInt()).addItem(division);
    if (!change.ok) {
        showMessage(change.message);
        return;
    }
    // Adding or removing an item marks the current sheet kind, so closing writes it back.
    markSheet();
    reloadTreeAt(u"HFPX"_s, change.HFPX);
}

void TfrmCJHZ::N2Click()
{
    const QString division = currentDivisionField(u"ZLID"_s).toString();
    if (division.isEmpty())
        return;
    const DivisionChange change = SummaryDivisions(m_db, GCID.toInt()).removeItem(division);
    if (!change.ok) {
        showMessage(change.message);
        return;
    }
    markSheet();
    reloadTreeAt(u"HFPX"_s, change.HFPX);
}

void TfrmCJHZ::editDivision(const QModelIndex &index, const QVariant &value)
{
    const QString field = qrXMHF->column(index.column()).field;
    const QVariant id = qrXMHF->value(index, u"ID"_s);
    QString error;
    if (!SummaryDivisions(m_db, GCID.toInt()).setValue(id, field, value, &error)) {
        showMessage(error);
        return;
    }
    // Both marks are needed: one copies names and remarks on close, the other flags the sheet for
    // formTag.
    m_marks.divisionNames = true;
    markSheet();
    // The reload is queued so it runs only after this edit handler and the view's commit have
    // returned, not while the edit is still in progress.
    QMetaObject::invokeMethod(this, [this, id] { reloadTreeAt(u"ID"_s, id); }, Qt::QueuedConnection);
}
