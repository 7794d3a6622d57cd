/*
 * Shows the project register as a tree: each top row is a project read from the glXMGL table
 * through GridTreeModel, with its sub-projects as children. The toolbar, folder and filter panels
 * and the batch menu act on that tree. RefreshRegister re-runs the current statement, sorted when
 * a header was clicked, and keeps the focus on the same ZLID. The selection drives the SZ marks,
 * and m_selecting keeps a change made by code from marking rows again or saving the system
 * database row by row. Opening a row hands its path and a RegisterEntry to m_opener.
 */
#include "app/register/uXMGL.h"

#include "core/gridkit/GridKitWidgets.h"
#include "core/gridkit/GridKit.h"
#include "app/frame/Main.h"
#include "core/data/uDM.h"
#include "workbench/project/BasicInfoPage.h"
#include "workbench/project/uDGXM.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QSqlQuery>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The same colour as the tree's selection background, so a marked row looks selected even when it
// is not.
const QColor HighlightColour(0xb8, 0xdf, 0xf2);
// A non-zero value in this field is a project's mark; it is the field of the check column.
const QString MarkField = QStringLiteral("SZ");

// The register tree: "选择" exists only on project rows, and a batch edit reaches the project
// file first, so that the next save of the project does not bring the old batch back.
class RegisterTreeModel : public GridTreeModel
{
public:
    using GridTreeModel::GridTreeModel;

    // Sub-project cells in the mark column lose the check flag here and their check state in data,
    // so no box shows there and none can be ticked.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags base = GridTreeModel::flags(index);
        if (isMarkOfSubProject(index))
            base &= ~Qt::ItemIsUserCheckable;
        return base;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::CheckStateRole && isMarkOfSubProject(index))
            return {};
        return GridTreeModel::data(index, role);
    }

    bool setData(const QModelIndex &index, const QVariant &newValue, int role) override
    {
        // Example: a batch edit on a sub-project row writes to the file named by its parent's
        // XMLJ, with the jbxx id from its own ZLID; on a project row both come from that row.
        if (index.isValid() && role == Qt::EditRole && index.column() == BatchColumn) {
            const bool subProject = index.parent().isValid();
            const QString path = value(subProject ? index.parent() : index, QStringLiteral("XMLJ")).toString();
            const int jbxxId = ProjectRegister::jbxxIdOfKey(value(index, QStringLiteral("ZLID")).toString());
            QString error;
            if (!ProjectRegister::writeBatchToProject(*DM, path, jbxxId, newValue, &error)) {
                DM->ShowMessage(QStringLiteral("工程批次写入工程文件失败，请检查。\r\n") + error);
                // Returning false before the base call leaves the register holding the old batch,
                // matching the file.
                return false;
            }
            if (!subProject)
                showBatchInOpenWindow(path, newValue.toString());
        }
        return GridTreeModel::setData(index, newValue, role);
    }

private:
    // An open window of the project shows the new batch, so that its next save keeps it.
    static void showBatchInOpenWindow(const QString &path, const QString &batch)
    {
        // With no main window, or no tab for the converted path, the index is -1 and nothing
        // changes.
        const int tab = frmMain != nullptr ? frmMain->FindItemWindow(TDM::XDToZD(path)) : -1;
        QMdiSubWindow *child = tab >= 0 ? frmMain->childOfTab(tab) : nullptr;
        auto *window = child != nullptr ? qobject_cast<TfrmDGXM *>(child->widget()) : nullptr;
        if (window == nullptr)
            return;
        // The header is copied whole and set back with only the batch changed, so its other fields
        // stay as the page holds them.
        HeaderFields header = window->basicInfoPage()->header();
        header.batch = batch;
        window->basicInfoPage()->setHeader(header);
    }

    bool isMarkOfSubProject(const QModelIndex &index) const
    {
        return index.isValid() && index.parent().isValid() && index.column() == MarkColumn;
    }

public:
    // These must stay equal to the positions of the SZ and GCPC columns in registerColumns, the
    // ninth and tenth.
    static constexpr int MarkColumn = 8;
    static constexpr int BatchColumn = 9;
};

QString amountFormat()
{
    // Example: with AmountDecimals 2 the format is "0.00;;  ", and with 0 it is "0;;  ".
    return AmountDecimals > 0 ? QStringLiteral("0.") + QString(AmountDecimals, QLatin1Char('0')) + QStringLiteral(";;  ")
                              : QStringLiteral("0;;  ");
}

QList<GridColumn> registerColumns()
{
    GridColumn type = GridColumn::text(QStringLiteral("YSLX"), QStringLiteral("预算类型"));
    GridColumn compiler = GridColumn::text(QStringLiteral("BZR"), QStringLiteral("编制人员"));
    GridColumn date = GridColumn::text(QStringLiteral("BZRQ"), QStringLiteral("编制日期"));
    for (GridColumn *centred : {&type, &compiler, &date})
        centred->alignment = Qt::AlignCenter;
    // The list order fixes each column's index: 0 number, 4 amount, 7 date, 8 mark and 9 batch are
    // used by index elsewhere in this file.
    return {GridColumn::text(QStringLiteral("GCBH"), QStringLiteral("编号")),
            GridColumn::text(QStringLiteral("GCMC"), QStringLiteral("名称")),
            GridColumn::text(QStringLiteral("GCLX"), QStringLiteral("工程类型")),
            type,
            GridColumn::number(QStringLiteral("GCZJ"), QStringLiteral("工程造价"), amountFormat()),
            GridColumn::text(QStringLiteral("BZDW"), QStringLiteral("编制单位")),
            compiler,
            date,
            GridColumn::check(MarkField, QStringLiteral("选择")),
            GridColumn::text(QStringLiteral("GCPC"), QStringLiteral("工程批次"), true)};
}

// One width per column, in the order of registerColumns; columnWidth adds the tree indentation to
// column 0.
const QList<int> ColumnWidths = {90, 260, 70, 55, 80, 180, 65, 85, 35, 160};

} // namespace

TfrmXMGL::TfrmXMGL(QWidget *parent)
    : QWidget(parent)
{
    frmXMGL = this;
    registerView = this;
    setObjectName(QStringLiteral("frmXMGL"));
    setWindowTitle(QStringLiteral("工程管理"));
    m_opener = [](const QString &path, const RegisterEntry &entry) {
        return frmMain != nullptr && frmMain->OpenItem(path, entry);
    };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The toolbar is made before the tree, because createRegisterTree connects actExpandAll and
    // actCollapseAll, which createToolBar creates.
    layout->addWidget(createToolBar());
    layout->addWidget(createFolderPanel());
    layout->addWidget(createFilterPanel());
    createRegisterTree();
    pmBatch = createBatchMenu();
    layout->addWidget(dtXMGL, 1);
    pDir->hide();
    pFind->hide();

    QString error;
    // A failure of clearMarks is shown, but the window still opens and reads the register.
    if (!ProjectRegister::clearMarks(*DM, &error))
        showError(error);
    m_statement = {ProjectRegister::registerSql(), {}};
    // The first read has no focus key, so it focuses the first row; focusLastOpened then moves the
    // focus to the last opened row when there is one.
    openRegister(m_statement, {});
    focusLastOpened();
    filterKindChanged(static_cast<int>(RegisterFilterKind::EngineeringKind));
    dpKS->setDate(QDate::currentDate().addDays(-29));
    dpJS->setDate(QDate::currentDate());
}

TfrmXMGL::~TfrmXMGL()
{
    // Each global is cleared only while it still points at this window, so a later register window
    // keeps its own.
    if (frmXMGL == this)
        frmXMGL = nullptr;
    if (registerView == this)
        registerView = nullptr;
}

// The row opened last gets the focus and, when it is a project row, the mark.
void TfrmXMGL::focusLastOpened()
{
    QSqlQuery query(DM->acSys());
    QString error;
    // The first row with a non-zero ZHDK in PX, FXPX order is taken. A failed query, or no such
    // row, leaves the focus where openRegister put it.
    if (!runStatement(query, QStringLiteral("select ZLID from glXMGL where ZHDK<>0 order by PX,FXPX"), {}, &error)
        || !query.next())
        return;
    const QString zlid = query.value(0).toString();
    query.finish();
    LocateRegisterRow(zlid);
    // Selecting outside m_selecting lets selectionChanged mark the row's project and save the
    // system database.
    dtXMGL->clearSelection();
    dtXMGL->selectionModel()->select(dtXMGL->currentIndex(),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QString TfrmXMGL::helpTopic() const
{
    return QStringLiteral("工程管理/工程管理介绍.html");
}

bool TfrmXMGL::closeForExit()
{
    QWidget *window = parentWidget() != nullptr ? parentWidget() : this;
    return window->close();
}

QToolBar *TfrmXMGL::createToolBar()
{
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const auto add = [&](const QString &caption, const QString &hint, QStyle::StandardPixmap icon) {
        QAction *action = bar->addAction(style()->standardIcon(icon), caption);
        action->setToolTip(hint);
        return action;
    };
    actFolders = add(QStringLiteral("切换工作目录"), QStringLiteral("切换工作目录"), QStyle::SP_DirIcon);
    actFolders->setCheckable(true);
    connect(actFolders, &QAction::toggled, this, &TfrmXMGL::showFolders);
    createStoreActions(bar);
    actFilter = add(QStringLiteral("筛选工程"), QStringLiteral("筛选工程"), QStyle::SP_FileDialogContentsView);
    actFilter->setCheckable(true);
    connect(actFilter, &QAction::toggled, this, &TfrmXMGL::showFilter);
    actMoveUp = add(QStringLiteral("上移"), QStringLiteral("上移一项当前工程"), QStyle::SP_ArrowUp);
    connect(actMoveUp, &QAction::triggered, this, [this] { moveProject(true); });
    actMoveDown = add(QStringLiteral("下移"), QStringLiteral("下移一项当前工程"), QStyle::SP_ArrowDown);
    connect(actMoveDown, &QAction::triggered, this, [this] { moveProject(false); });

    actSelectAll = new QAction(QStringLiteral("全选"), this);
    actSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    // The shortcut works only while the focus is inside this window, and only because the action
    // is added to the widget.
    actSelectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(actSelectAll);
    connect(actSelectAll, &QAction::triggered, this, &TfrmXMGL::selectAllProjects);
    actExpandAll = new QAction(QStringLiteral("全部展出"), this);
    actCollapseAll = new QAction(QStringLiteral("全部折叠"), this);
    return bar;
}

void TfrmXMGL::createRegisterTree()
{
    dtXMGL = new QTreeView(this);
    dtXMGL->setObjectName(QStringLiteral("dtXMGL"));
    m_register = new RegisterTreeModel(DM->acSys(), registerColumns(), QStringLiteral("glXMGL"),
                                       {QStringLiteral("ZLID"), QStringLiteral("TreeParent"), QString()}, this);
    m_register->setRoleHook([this](const QModelIndex &index, int role) { return registerRole(index, role); });
    dtXMGL->setModel(m_register);
    dtXMGL->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Double-click is left out of the edit triggers because it opens the project.
    dtXMGL->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    CellEditGestures::of(dtXMGL);
    dtXMGL->setUniformRowHeights(true);
    dtXMGL->setAlternatingRowColors(false);
    dtXMGL->setStyleSheet(QStringLiteral("QTreeView { background: #F9F9F9; selection-background-color: #B8DFF2;"
                                         " selection-color: black; }"
                                         " QHeaderView::section { background: #E7E7E7; }"));
    dtXMGL->setContextMenuPolicy(Qt::CustomContextMenu);
    for (int column = 0; column < ColumnWidths.size(); ++column)
        dtXMGL->setColumnWidth(column, columnWidth(column));
    widenColumns();
    connect(dtXMGL, &QTreeView::doubleClicked, this, [this] { openFocusedProject(); });
    connect(dtXMGL, &QWidget::customContextMenuRequested, this, &TfrmXMGL::showPopup);
    connect(dtXMGL->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrmXMGL::focusedRowChanged);
    connect(dtXMGL->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfrmXMGL::selectionChanged);
    // Every model change saves the system database, except under m_selecting, where
    // selectionChanged saves once at the end.
    connect(m_register, &QAbstractItemModel::dataChanged, this, [this] {
        if (!m_selecting)
            DM->SaveSystemDatabaseIfChanged();
    });
    connect(m_register, &GridTreeModel::writeFailed, this, &TfrmXMGL::showError);
    dtXMGL->header()->setSectionsClickable(true);
    connect(dtXMGL->header(), &QHeaderView::sectionClicked, this, &TfrmXMGL::sortByColumn);
    connect(actExpandAll, &QAction::triggered, dtXMGL, &QTreeView::expandAll);
    connect(actCollapseAll, &QAction::triggered, dtXMGL, &QTreeView::collapseAll);
}

// The tree indents sub-project rows inside "编号": the column is wider by that indent, so that a
// sub-project's number shows as whole as its project's.
int TfrmXMGL::columnWidth(int column) const
{
    return ColumnWidths.at(column) + (column == 0 ? dtXMGL->indentation() : 0);
}

// On a wide screen the columns grow and "名称" takes the room the others leave.
void TfrmXMGL::widenColumns()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || screen->size().width() <= 1024)
        return;
    const QList<int> extra = {5, 0, 5, 5, 5, 35, 5, 5, 5, 20};
    int others = 0;
    for (int column = 0; column < extra.size(); ++column) {
        dtXMGL->setColumnWidth(column, columnWidth(column) + extra.at(column));
        if (column != 1)
            others += dtXMGL->columnWidth(column);
    }
    // Example: on a 1920-pixel screen the other nine columns take 910 pixels plus the indentation,
    // so 名称 gets 960 less the indentation, but never less than its base 260.
    dtXMGL->setColumnWidth(1, std::max(ColumnWidths.at(1), screen->size().width() - others - 50));
}

QVariant TfrmXMGL::registerRole(const QModelIndex &index, int role) const
{
    const QModelIndex project = index.parent();
    // Example: the third sub-project of project A12 shows A12-03. A project with an empty number
    // gives its sub-projects nothing from this hook in column 0.
    if (role == Qt::DisplayRole && index.column() == 0 && project.isValid()) {
        const QString projectNumber = m_register->value(project, QStringLiteral("GCBH")).toString();
        if (!projectNumber.isEmpty())
            return QString(projectNumber + QStringLiteral("-%1").arg(index.row() + 1, 2, 10, QLatin1Char('0')));
    }
    if (role == Qt::DisplayRole && index.column() == 7)
        return m_register->value(index, QStringLiteral("BZRQ")).toString().left(10);
    if (role == Qt::BackgroundRole && m_register->value(index, MarkField).toInt() != 0)
        return HighlightColour;
    if (index.column() == 4 && role == Qt::ForegroundRole)
        return QColor(Qt::blue);
    if (index.column() == 4 && role == Qt::FontRole) {
        QFont font = dtXMGL->font();
        font.setBold(true);
        return font;
    }
    return {};
}

void TfrmXMGL::openRegister(const BoundStatement &statement, const QVariant &focusKey)
{
    // A failed select is reported, but the rest still runs, so the buttons and the focus follow
    // whatever rows the model holds.
    if (!m_register->select(statement.sql, statement.values))
        showError(m_register->lastError());
    const bool any = m_register->rowCount() > 0;
    // A checked filter stays enabled even when it leaves no rows, so the user can still switch it
    // off.
    actFilter->setEnabled(any || actFilter->isChecked());
    enableCommands(any);
    QModelIndex focus = m_register->indexOfKey(focusKey);
    // A focus key that is not found, or none at all, falls back to the first row.
    if (!focus.isValid() && any)
        focus = m_register->index(0, 0);
    if (focus.isValid()) {
        m_selecting = true;
        focusRow(focus);
        m_selecting = false;
    }
    // Called directly so the move buttons are updated even when no row gets the focus.
    focusedRowChanged();
}

void TfrmXMGL::RefreshRegister()
{
    const QModelIndex current = dtXMGL->currentIndex();
    // After a header click the saved statement is sorted by that column's field; -1 keeps the
    // register order.
    const BoundStatement statement = m_sortColumn < 0
        ? m_statement
        : ProjectRegister::sortedStatement(m_statement, m_register->column(m_sortColumn).field, m_sortDescending);
    // The focused row's ZLID is the focus key, so the same row is focused after the refresh if it
    // is still there.
    openRegister(statement, current.isValid() ? m_register->value(current, QStringLiteral("ZLID")) : QVariant());
}

void TfrmXMGL::LocateRegisterRow(const QString &zlid)
{
    const QModelIndex index = m_register->indexOfKey(zlid);
    if (index.isValid())
        focusRow(index);
}

// The row is selected alone whatever keys are held: a project window's Ctrl+S refreshes the
// register while Ctrl is still down, which would otherwise add the row to the selection and mark
// every project selected before.
void TfrmXMGL::focusRow(const QModelIndex &index)
{
    dtXMGL->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    dtXMGL->scrollTo(index);
}

QModelIndex TfrmXMGL::projectIndexOf(const QModelIndex &index) const
{
    // Any cell maps to column 0 of its project row: a project row gives itself, and a sub-project
    // row gives its parent.
    if (!index.isValid())
        return {};
    const QModelIndex first = index.siblingAtColumn(0);
    return first.parent().isValid() ? first.parent() : first;
}

void TfrmXMGL::focusedRowChanged()
{
    const QModelIndex project = projectIndexOf(dtXMGL->currentIndex());
    // Moving swaps register order, which a sorted tree does not show.
    const bool inOrder = m_sortColumn < 0;
    // Example: with five projects, row 0 cannot move up and row 4 cannot move down.
    actMoveUp->setEnabled(inOrder && project.isValid() && project.row() > 0);
    actMoveDown->setEnabled(inOrder && project.isValid() && project.row() + 1 < m_register->rowCount());
}

// The selection and the marks follow each other: one selected row marks its project alone,
// several selected rows mark every selected project.
void TfrmXMGL::selectionChanged()
{
    if (m_selecting)
        return;
    const QModelIndexList rows = dtXMGL->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    m_selecting = true;
    if (rows.size() == 1) {
        markFocusedProject(rows.first(), true);
    } else {
        for (const QModelIndex &row : rows)
            markFocusedProject(row, false);
    }
    m_selecting = false;
    // The marks set in the loop are saved once here, because m_selecting held back their own
    // dataChanged saves.
    DM->SaveSystemDatabaseIfChanged();
}

// Only project rows carry a mark: focusing a sub-project row alone leaves no project marked.
void TfrmXMGL::markFocusedProject(const QModelIndex &index, bool clearOthers)
{
    if (clearOthers) {
        // Only top-level rows are scanned, since only projects carry marks. The focused row's own
        // mark is kept, so it is not cleared and then set again.
        const QModelIndex focused = index.siblingAtColumn(RegisterTreeModel::MarkColumn);
        for (int row = 0; row < m_register->rowCount(); ++row) {
            const QModelIndex mark = m_register->index(row, RegisterTreeModel::MarkColumn);
            if (mark != focused && m_register->value(mark, MarkField).toInt() != 0)
                m_register->setData(mark, Qt::Unchecked, Qt::CheckStateRole);
        }
    }
    if (!index.parent().isValid() && m_register->value(index, MarkField).toInt() == 0)
        m_register->setData(index.siblingAtColumn(RegisterTreeModel::MarkColumn), Qt::Checked, Qt::CheckStateRole);
}

void TfrmXMGL::selectAllProjects()
{
    QString error;
    if (!ProjectRegister::markAllProjects(*DM, &error)) {
        showError(error);
        return;
    }
    RefreshRegister();
    // Selecting all under m_selecting keeps selectionChanged from marking each row again, and
    // collapsing leaves only project rows in view.
    m_selecting = true;
    dtXMGL->selectAll();
    dtXMGL->collapseAll();
    m_selecting = false;
}

void TfrmXMGL::showPopup(const QPoint &position)
{
    const bool any = m_register->rowCount() > 0;
    QMenu menu(this);
    // Select-all, delete-marked, expand, collapse and the batch menu are disabled on an empty
    // register; import and tidy keep whatever state they have.
    for (QAction *action : {actSelectAll, actDeleteMarked}) {
        action->setEnabled(any);
        menu.addAction(action);
    }
    menu.addAction(actImportFiles);
    menu.addAction(actTidy);
    menu.addSeparator();
    for (QAction *action : {actExpandAll, actCollapseAll}) {
        action->setEnabled(any);
        menu.addAction(action);
    }
    pmBatch->setEnabled(any);
    menu.addMenu(pmBatch);
    // The menu position arrives in viewport coordinates, as for any scroll area, so it is mapped
    // from the viewport.
    menu.exec(dtXMGL->viewport()->mapToGlobal(position));
}

bool TfrmXMGL::openFocusedProject()
{
    const QModelIndex current = dtXMGL->currentIndex().siblingAtColumn(0);
    if (!current.isValid())
        return false;
    const QModelIndex project = projectIndexOf(current);
    const QString path = m_register->value(project, QStringLiteral("XMLJ")).toString();
    // The file is checked before anything is opened; a missing file is named in a message and the
    // method returns false.
    if (!QFileInfo::exists(TDM::XDToZD(path))) {
        DM->ShowMessage(QStringLiteral("找不到工程［%1］，请检查。").arg(path));
        return false;
    }
    // The sub-project to show first: the focused one, or for a project row its first one. A
    // project without sub-project rows names itself, never the project after it.
    QModelIndex start = current;
    if (!current.parent().isValid() && m_register->rowCount(current) > 0)
        start = m_register->index(0, 0, current);
    RegisterEntry entry;
    entry.id = m_register->value(project, QStringLiteral("ID")).toInt();
    entry.name = m_register->value(project, QStringLiteral("GCMC")).toString();
    // The start item combines the start row's ZLID with the PX of the focused row. The file
    // version also comes from the focused row, not from the project row.
    entry.startItem = ProjectRegister::startItem(m_register->value(start, QStringLiteral("ZLID")).toString(),
                                                 m_register->value(current, QStringLiteral("PX")).toString());
    entry.fileVersion = m_register->value(current, QStringLiteral("WJBB2")).toString();
    return m_opener(path, entry);
}

void TfrmXMGL::moveProject(bool up)
{
    const QModelIndex project = projectIndexOf(dtXMGL->currentIndex());
    const QModelIndex other = project.isValid() ? project.siblingAtRow(project.row() + (up ? -1 : 1)) : QModelIndex();
    if (!other.isValid())
        return;
    QString error;
    if (!ProjectRegister::swapProjects(*DM, m_register->value(project, QStringLiteral("FLID")).toString(),
                                       m_register->value(other, QStringLiteral("FLID")).toString(), &error))
        showError(error);
    // The register is read again even after a failed swap, so the tree shows the stored order.
    RefreshRegister();
}

void TfrmXMGL::showError(const QString &error) const
{
    DM->ShowMessage(error);
}
