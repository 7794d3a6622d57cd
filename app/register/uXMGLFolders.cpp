/*
 * The work-folder panel below the register: a table over glGZML listing each folder with its note
 * and default flag, plus buttons that add and delete folders. Showing the panel refreshes the
 * folders' exists flags and reloads the rows, while hiding it selects no rows at all. A click on a
 * folder's path opens it with the desktop, and a double click on the default column switches the
 * default folder. Switching empties the register and reloads it from that folder's project files.
 * Each change to the model's data saves the system database.
 */
#include "app/register/uXMGL.h"

#include "core/gridkit/GridKitWidgets.h"
#include "core/gridkit/GridKit.h"
#include "core/data/uDM.h"
#include "app/frame/Main.h"
#include "core/frame/uJDT.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// These indices follow the order of folderColumns; the role hook and the click handlers depend on
// them.
constexpr int FolderColumn = 0;
constexpr int NoteColumn = 1;
constexpr int DefaultColumn = 2;

// The folder list: the note of the system folder (PX 1) cannot be edited, and the default
// flag changes only through its double click.
class FolderModel : public GridTableModel
{
public:
    using GridTableModel::GridTableModel;

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags base = GridTableModel::flags(index);
        // The note of the row whose PX is 1 cannot be edited; every other cell keeps the base
        // model's flags.
        if (index.column() == NoteColumn && value(index.row(), QStringLiteral("PX")).toInt() == 1)
            base &= ~Qt::ItemIsEditable;
        return base;
    }
};

QList<GridColumn> folderColumns()
{
    return {GridColumn::text(QStringLiteral("ML"), QStringLiteral("目录")),
            GridColumn::text(QStringLiteral("BZ"), QStringLiteral("备注"), true),
            GridColumn::check(QStringLiteral("MR"), QStringLiteral("默认"), false)};
}

} // namespace

QWidget *TfrmXMGL::createFolderPanel()
{
    pDir = new QWidget(this);
    pDir->setObjectName(QStringLiteral("pDir"));
    dtGZML = new QTableView(pDir);
    dtGZML->setObjectName(QStringLiteral("dtGZML"));
    m_folders = new FolderModel(DM->acSys(), folderColumns(), QStringLiteral("glGZML"), QStringLiteral("ID"), this);
    // Folders whose YX is 0 are grey in every column. That test comes first, so a missing folder's
    // path shows grey instead of blue. Paths are shown converted by XDToZD from the form in which
    // they are stored.
    m_folders->setRoleHook([this](const QModelIndex &index, int role) -> QVariant {
        if (role == Qt::DisplayRole && index.column() == FolderColumn)
            return TDM::XDToZD(m_folders->value(index.row(), QStringLiteral("ML")).toString());
        if (role == Qt::ForegroundRole && m_folders->value(index.row(), QStringLiteral("YX")).toInt() == 0)
            return QColor(0x80, 0x80, 0x80);
        if (role == Qt::ForegroundRole && index.column() == FolderColumn)
            return QColor(Qt::blue);
        return {};
    });
    dtGZML->setModel(m_folders);
    dtGZML->setSelectionBehavior(QAbstractItemView::SelectRows);
    dtGZML->setSelectionMode(QAbstractItemView::SingleSelection);
    CellEditGestures::of(dtGZML);
    dtGZML->verticalHeader()->hide();
    dtGZML->setColumnWidth(FolderColumn, 390);
    dtGZML->setColumnWidth(NoteColumn, 280);
    dtGZML->setColumnWidth(DefaultColumn, 45);
    connect(dtGZML, &QTableView::clicked, this, &TfrmXMGL::folderClicked);
    connect(dtGZML, &QTableView::doubleClicked, this, &TfrmXMGL::folderDoubleClicked);
    // Each edit that reaches the model, such as a note, is saved to the system database at once.
    connect(m_folders, &QAbstractItemModel::dataChanged, this, [] { DM->SaveSystemDatabaseIfChanged(); });
    connect(m_folders, &GridTableModel::writeFailed, this, &TfrmXMGL::showError);

    btnAddDir = new QPushButton(QStringLiteral("添加目录"), pDir);
    btnDeleteDir = new QPushButton(QStringLiteral("删除目录"), pDir);
    connect(btnAddDir, &QPushButton::clicked, this, &TfrmXMGL::addFolder);
    connect(btnDeleteDir, &QPushButton::clicked, this, &TfrmXMGL::deleteFolder);
    auto *note = new QLabel(QStringLiteral("注：双击“默认”列进行切换。"), pDir);
    note->setStyleSheet(QStringLiteral("color: grey;"));
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(btnAddDir);
    buttons->addWidget(btnDeleteDir);
    buttons->addWidget(note);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(pDir);
    layout->addWidget(dtGZML, 1);
    layout->addLayout(buttons);
    pDir->setFixedHeight(140);
    return pDir;
}

void TfrmXMGL::showFolders(bool visible)
{
    pDir->setVisible(visible);
    if (visible) {
        reloadFolders(0);
        dtGZML->setFocus();
    } else {
        // The condition "where 0" matches no row, so the hidden panel holds no folder rows until
        // it is shown again.
        m_folders->select(QStringLiteral("select * from glGZML where 0"));
    }
}

// Brings the exists flags up to date and lists the folders, focusing focusId (the first row
// when 0 or absent, the last row when -1).
void TfrmXMGL::reloadFolders(int focusId)
{
    QString error;
    // This call is made for its refresh of the exists flags; its result is not used, and an error
    // is shown but the folders are still listed.
    ProjectRegister::workFolders(*DM, &error);
    if (!error.isEmpty())
        showError(error);
    if (!m_folders->select(QStringLiteral("select * from glGZML order by ID")))
        showError(m_folders->lastError());
    // For example, with three rows a focusId of -1 gives row 2, and an id that is not found falls
    // back to row 0. With an empty table the row stays negative and no current index is set.
    int row = focusId == -1 ? m_folders->rowCount() - 1 : m_folders->rowOfKey(focusId);
    if (row < 0 && m_folders->rowCount() > 0)
        row = 0;
    if (row >= 0)
        dtGZML->setCurrentIndex(m_folders->index(row, FolderColumn));
}

WorkFolder TfrmXMGL::currentFolder() const
{
    const int row = dtGZML->currentIndex().row();
    if (row < 0)
        return {};
    const auto field = [&](const char *name) { return m_folders->value(row, QLatin1String(name)); };
    // The brace list fills WorkFolder in its member order, so these fields must stay in this
    // order.
    return {field("ID").toInt(),       field("ML").toString(),       field("BZ").toString(),
            field("MR").toInt() != 0, field("YX").toInt() != 0, field("PX").toInt()};
}

void TfrmXMGL::folderClicked(const QModelIndex &index)
{
    // Only the folder column opens anything; clicks on the note and default columns are left to
    // the table's editing.
    if (index.column() == FolderColumn)
        QDesktopServices::openUrl(
            QUrl::fromLocalFile(TDM::XDToZD(m_folders->value(index.row(), QStringLiteral("ML")).toString())));
}

void TfrmXMGL::folderDoubleClicked(const QModelIndex &index)
{
    if (index.column() == DefaultColumn)
        switchDefaultFolder();
}

void TfrmXMGL::addFolder()
{
    // Whatever the dialog returns goes to addWorkFolder. A refusal stops here without a reload,
    // while an error is shown and the list is still reloaded.
    const QString folder = DM->prompter().chooseFolder(QStringLiteral("选择文件目录"), TDM::XDToZD(DefWorkPath));
    QString error;
    const QString refusal = ProjectRegister::addWorkFolder(*DM, folder, &error);
    if (!refusal.isEmpty()) {
        DM->ShowMessage(refusal);
        return;
    }
    if (!error.isEmpty())
        showError(error);
    // Focuses the last row of the ID-ordered list.
    reloadFolders(-1);
}

void TfrmXMGL::deleteFolder()
{
    const WorkFolder folder = currentFolder();
    if (folder.id == 0)
        return;
    // The refusal is checked before the question, so a folder that cannot be deleted is never
    // offered for deletion.
    const QString refusal = ProjectRegister::deleteRefusal(folder);
    if (!refusal.isEmpty()) {
        DM->ShowMessage(refusal);
        return;
    }
    if (!DM->prompter().askYesNo(QStringLiteral("确实要删除目录［%1］吗？").arg(TDM::XDToZD(folder.path))))
        return;
    QString error;
    if (!ProjectRegister::deleteWorkFolder(*DM, folder.id, &error))
        showError(error);
    reloadFolders(0);
}

// Makes the focused folder the default one and loads the register from its project files.
void TfrmXMGL::switchDefaultFolder()
{
    const WorkFolder folder = currentFolder();
    if (folder.id == 0)
        return;
    const QString refusal = ProjectRegister::switchRefusal(folder);
    if (!refusal.isEmpty()) {
        DM->ShowMessage(refusal);
        return;
    }
    // The reload empties the register under the open projects, whose saves would then write
    // rows for projects that are no longer there.
    if (frmMain != nullptr && frmMain->hasProjectWindows()) {
        DM->ShowMessage(QStringLiteral("请先关闭所有工程。"));
        return;
    }
    // Named as the list shows it, not as the register stores it.
    const QString shown = TDM::XDToZD(folder.path);
    if (!DM->prompter().askYesNo(QStringLiteral("确实要把［%1］设为默认目录吗？\r\n注：切换目录会清空工程管理记录，重新加载设定目录下的所有工程。")
                     .arg(shown)))
        return;
    // WA_DeleteOnClose makes the close after the switch also free the window.
    auto *progress = new TfrmJDT(this);
    progress->setWindowTitle(QStringLiteral("加载目录［%1］下所有工程").arg(shown));
    progress->setAttribute(Qt::WA_DeleteOnClose);
    // The callback's number counts from 1: for project 3 of 10, two parts are complete and the
    // label names the third. The window is first shown by the first callback, so a folder with no
    // projects never shows it.
    const ReloadResult result = ProjectRegister::switchDefaultFolder(*DM, folder.id, [progress](int number, int count) {
        progress->setTotalParts(count);
        progress->setPartsComplete(number - 1);
        progress->Label1->setText(QStringLiteral("共有%1个工程，正在加载第%2个工程...").arg(count).arg(number));
        progress->show();
        progress->repaint();
    });
    progress->close();
    // A failed switch shows only its error; otherwise any files that could not be read are listed
    // in one message.
    if (!result.done)
        showError(result.error);
    else if (!result.skipped.isEmpty())
        DM->ShowMessage(QStringLiteral("以下工程文件无法读取，未加载：\r\n") + result.skipped.join(QStringLiteral("\r\n")));
    // The list is reloaded with focus on the folder just made the default, so its new flag is in
    // view.
    reloadFolders(folder.id);
    // The filter toggle is turned off and the register is reopened with the unfiltered statement,
    // so the reloaded projects all show.
    actFilter->setChecked(false);
    m_statement = {ProjectRegister::registerSql(), {}};
    openRegister(m_statement, {});
}
