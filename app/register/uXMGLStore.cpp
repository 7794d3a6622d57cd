/*
 * Runs the store commands of the project register window: copy, delete, delete marked, import
 * packages or project files, export marked projects, write a statistics workbook, tidy the work
 * folder, and sort by a column. Each command is an action wired through connectCommand, which
 * keeps a JobCaption with the action's text alive while the command runs. A command reads the
 * focused or marked projects from the system database through DM and hands the work to
 * ProjectStore, ProjectPackages or statistics. It then shows any outcome message and refreshes the
 * register. Deleting and tidying receive isOpenInWindow, which tests whether an open project
 * window holds a file.
 */
#include "app/register/uXMGL.h"

#include "core/data/ExportedMessage.h"
#include "core/jobs/JobCaption.h"
#include "app/frame/Main.h"
#include "core/data/FileNames.h"
#include "core/data/uDM.h"
#include "core/frame/DesktopPrograms.h"
#include "core/gridkit/GridKit.h"
#include "core/store/ProjectPackages.h"
#include "core/store/ProjectStore.h"
#include "core/store/uCopyItem.h"
#include "core/store/uDRXM.h"
#include "core/store/uDelItem.h"
#include "workbench/statistics/StatisticsWorkbook.h"

#include <QAction>
#include <QDate>
#include <QFileInfo>
#include <QHeaderView>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>

namespace {

const QString PackageFilter = QStringLiteral("Ostrel格式-压缩文件(*.rar)");
const QString ProjectFilter = QStringLiteral("Ostrel技改检修工程文件(*.kova)");

// Whether a project window has the file open; its caption is the file's absolute path.
bool isOpenInWindow(const QString &file)
{
    // Tries the path as given and then its canonical form, so the same file written another way
    // still matches a window caption. With no main frame, no file counts as open.
    return frmMain != nullptr
        && (frmMain->FindItemWindow(file) >= 0 || frmMain->FindItemWindow(FileNames::canonicalPath(file)) >= 0);
}

} // namespace

// The command runs with its caption as the title of the progress windows of its long work.
void TfrmXMGL::connectCommand(QAction *action, void (TfrmXMGL::*command)())
{
    // The action and the member pointer are captured by value. The caption object is destroyed
    // when the command returns, so its title covers only that run.
    connect(action, &QAction::triggered, this, [this, action, command] {
        const JobCaption caption(action->text());
        (this->*command)();
    });
}

void TfrmXMGL::createStoreActions(QToolBar *bar)
{
    // Each call adds a toolbar button with a standard style icon and returns the action the
    // toolbar created.
    const auto add = [&](const QString &caption, const QString &hint, QStyle::StandardPixmap icon) {
        QAction *action = bar->addAction(style()->standardIcon(icon), caption);
        action->setToolTip(hint);
        return action;
    };
    actCopy = add(QStringLiteral("复制"), QStringLiteral("复制当前工程"), QStyle::SP_FileDialogNewFolder);
    connectCommand(actCopy, &TfrmXMGL::copyProject);
    actDelete = add(QStringLiteral("删除"), QStringLiteral("删除当前工程"), QStyle::SP_TrashIcon);
    connectCommand(actDelete, &TfrmXMGL::deleteProject);
    actImport = add(QStringLiteral("导入"), QStringLiteral("导入工程"), QStyle::SP_ArrowDown);
    connectCommand(actImport, &TfrmXMGL::importPackages);
    actExport = add(QStringLiteral("导出"), QStringLiteral("导出工程"), QStyle::SP_ArrowUp);
    connectCommand(actExport, &TfrmXMGL::exportProjects);
    actStatistics = add(QStringLiteral("统计分析"), QStringLiteral("选择工程进行统计分析"), QStyle::SP_FileDialogDetailedView);
    connectCommand(actStatistics, &TfrmXMGL::writeStatistics);
    // These three actions get no toolbar button and are parented to the window. enableCommands
    // does not touch them, so they stay enabled even when the register is empty.
    actDeleteMarked = new QAction(QStringLiteral("删除选择工程"), this);
    connectCommand(actDeleteMarked, &TfrmXMGL::deleteMarkedProjects);
    actImportFiles = new QAction(QStringLiteral("导入工程文件"), this);
    connectCommand(actImportFiles, &TfrmXMGL::importProjectFiles);
    actTidy = new QAction(QStringLiteral("整理当前工作目录"), this);
    connectCommand(actTidy, &TfrmXMGL::tidyWorkFolder);
}

// Only the four actions that need a focused or marked project are switched. Import and the
// menu-only actions stay available with an empty register.
void TfrmXMGL::enableCommands(bool any)
{
    for (QAction *action : {actCopy, actDelete, actExport, actStatistics})
        action->setEnabled(any);
}

// Maps the current cell to its project row and reads that row's ID. The result is 0 when no
// project row is focused.
int TfrmXMGL::focusedProjectId() const
{
    const QModelIndex project = projectIndexOf(dtXMGL->currentIndex());
    return project.isValid() ? m_register->value(project, QStringLiteral("ID")).toInt() : 0;
}

// An empty message means there is nothing to report, so no box appears.
void TfrmXMGL::showOutcome(const QString &message) const
{
    if (!message.isEmpty())
        DM->ShowMessage(message);
}

// Refreshes the register, then moves to the first row whose SZ is nonzero, found by its ZLID. For
// example, with SZ values 0, 1, 1 the second row is located and the loop stops there.
void TfrmXMGL::locateMarkedProject()
{
    RefreshRegister();
    for (int row = 0; row < m_register->rowCount(); ++row) {
        const QModelIndex index = m_register->index(row, 0);
        if (m_register->value(index, QStringLiteral("SZ")).toInt() != 0) {
            LocateRegisterRow(m_register->value(index, QStringLiteral("ZLID")).toString());
            break;
        }
    }
    dtXMGL->clearSelection();
    dtXMGL->setFocus();
}

void TfrmXMGL::copyProject()
{
    QString error;
    // When the focused row yields no project, the command ends without a message.
    const std::optional<StoreProject> project = ProjectStore::projectOfRow(DM->acSys(), focusedProjectId(), &error);
    if (!project)
        return;
    TfrmCopyItem dialog(*project, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Copies only the sub-projects ticked in the dialog, under the new name. locateMarkedProject
    // then refreshes the register and moves to the marked row.
    const StoreOutcome outcome = ProjectStore::copyProject(*DM, *project, dialog.chosenSubProjects(), dialog.newName());
    showOutcome(outcome.message);
    locateMarkedProject();
}

void TfrmXMGL::deleteProject()
{
    QString error;
    const std::optional<StoreProject> project = ProjectStore::projectOfRow(DM->acSys(), focusedProjectId(), &error);
    if (!project)
        return;
    // The open check runs before the dialog is shown, so a project held by a window is refused at
    // once. The same check is passed on to the store for each file it removes.
    if (isOpenInWindow(project->file)) {
        DM->ShowMessage(QStringLiteral("工程［%1］正在打开，不能删除。").arg(project->name));
        return;
    }
    TfrmDelItem dialog(*project, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    showOutcome(ProjectStore::deleteProject(*DM, *project, dialog.chosenSubProjects(), isOpenInWindow).message);
    RefreshRegister();
    dtXMGL->clearSelection();
    dtXMGL->setFocus();
}

void TfrmXMGL::deleteMarkedProjects()
{
    const QString question = ProjectStore::deleteMarkedQuestion(*DM);
    // An empty question ends the command without asking. The caption given to the prompter is the
    // warning title.
    if (question.isEmpty() || !DM->prompter().askYesNo(question, {QStringLiteral("警告信息")}))
        return;
    showOutcome(ProjectStore::deleteMarkedProjects(*DM, isOpenInWindow).message);
    RefreshRegister();
    dtXMGL->clearSelection();
}

void TfrmXMGL::exportProjects()
{
    QString error;
    const QList<ProjectPackages::MarkedProject> marked = ProjectPackages::markedProjects(DM->acSys(), &error);
    if (marked.isEmpty()) {
        DM->ShowMessage(QStringLiteral("请选择要导出的工程。"));
        return;
    }
    // The name is built from the marked projects and today's date, under the desktop folder.
    const QString proposed = DesktopPath + QLatin1Char('/') + ProjectPackages::proposedName(marked, QDate::currentDate());
    // CallerAsks leaves the overwrite question to this method. packagePath may change the chosen
    // name, so the check below tests the file that will actually be written.
    const QString chosen = DM->prompter().chooseFileToSave(QStringLiteral("导出选择的工程"), proposed, PackageFilter,
                                                           UserPrompter::Overwrite::CallerAsks);
    if (chosen.isEmpty())
        return;
    const QString path = ProjectPackages::packagePath(chosen);
    if (QFileInfo::exists(path)
        && !DM->prompter().askYesNo(QStringLiteral("压缩文件重复，是否进行覆盖？\n") + path))
        return;
    // The package's name may differ from the one chosen: the file written is named.
    const StoreOutcome outcome = ProjectPackages::exportPackage(*DM, marked, path);
    // On success the message names outcome.archive, the file written. Otherwise the store's
    // message is shown, if it has one.
    if (outcome.done)
        DM->ShowMessage(exportedMessage(outcome.archive));
    else
        showOutcome(outcome.message);
}

void TfrmXMGL::writeStatistics()
{
    QString error;
    const QList<statistics::Project> projects = statistics::readMarkedProjects(DM->acSys(), &error);
    // The read error is checked before the empty list, so a failed read is not reported as
    // "nothing selected".
    if (!error.isEmpty()) {
        DM->ShowMessage(error);
        return;
    }
    if (projects.isEmpty()) {
        DM->ShowMessage(QStringLiteral("请选择要进行统计的项目。"));
        return;
    }
    const QString proposed = statistics::proposedFileName(DesktopPath, projects.size(), QDate::currentDate());
    // Here, unlike export, the prompter itself confirms overwriting an existing file.
    const QString chosen = DM->prompter().chooseFileToSave(
        QStringLiteral("生成统计分析"), proposed, QStringLiteral("Excel 文件(*.xlsx);;网页文件(*.htm *.html)"),
        UserPrompter::Overwrite::Confirm);
    if (chosen.isEmpty())
        return;
    // statisticsOpener, when set, replaces the desktop opener. When opening fails, the message
    // tells the user where the workbook was saved.
    const auto open = [this](const QString &file) {
        if (!(statisticsOpener ? statisticsOpener(file) : DesktopPrograms::openFile(file)))
            DM->ShowMessage(QStringLiteral("统计分析已保存到［") + file
                            + QStringLiteral("］。\n本机没有能打开它的程序，请用电子表格或网页浏览器打开。"));
    };
    // Only a Failed status is reported; any other status ends silently.
    if (statistics::writeStatisticsWorkbook(projects, chosen, &error, open) == JobStatus::Failed)
        DM->ShowMessage(error);
}

void TfrmXMGL::importPackages()
{
    const QStringList packages = DM->prompter().chooseFilesToOpen(QStringLiteral("导入工程(可多选)"), DesktopPath, PackageFilter);
    if (packages.isEmpty())
        return;
    // Packages are staged first. With two or more staged, TfrmDRXM asks which to take, and
    // followProjectChoice runs only when the user changed the choice. For example, a single
    // package skips the dialog. Cancelling the dialog drops the staged import.
    ProjectPackages::PackageImport import(*DM);
    QString error;
    if (!import.stage(packages, &error)) {
        DM->ShowMessage(QStringLiteral("导入工程失败：") + error);
        return;
    }
    if (import.stagedCount() >= 2) {
        TfrmDRXM dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        if (dialog.choiceChanged() && !import.followProjectChoice(&error)) {
            DM->ShowMessage(QStringLiteral("导入工程失败：") + error);
            return;
        }
    }
    showOutcome(import.importChosen().message);
    locateMarkedProject();
}

void TfrmXMGL::importProjectFiles()
{
    const QStringList files =
        DM->prompter().chooseFilesToOpen(QStringLiteral("导入工程文件(可多选)"), DesktopPath, ProjectFilter);
    if (files.isEmpty())
        return;
    // A non-empty refusal stops the command before any file is imported.
    const QString refusal = ProjectPackages::fileImportRefusal(files);
    if (!refusal.isEmpty()) {
        DM->ShowMessage(refusal);
        return;
    }
    showOutcome(ProjectPackages::importProjectFiles(*DM, files).message);
    locateMarkedProject();
}

void TfrmXMGL::tidyWorkFolder()
{
    if (!DM->prompter().askYesNo(ProjectStore::tidyQuestion()))
        return;
    showOutcome(ProjectStore::tidyWorkFolder(*DM, isOpenInWindow).message);
}

void TfrmXMGL::sortByColumn(int column)
{
    // A click on the check column marks every project instead of sorting.
    if (m_register->column(column).checkColumn) {
        selectAllProjects();
        return;
    }
    // The sort cycles through three states. A new column sorts ascending, a second click sorts
    // descending, and a third click clears sorting (-1). For example, clicking column 3 three
    // times gives 3 ascending, 3 descending, then unsorted.
    if (column != m_sortColumn) {
        m_sortColumn = column;
        m_sortDescending = false;
    } else if (!m_sortDescending) {
        m_sortDescending = true;
    } else {
        m_sortColumn = -1;
    }
    // The indicator is hidden while m_sortColumn is -1. RefreshRegister reloads the rows in the
    // order chosen.
    dtXMGL->header()->setSortIndicatorShown(m_sortColumn >= 0);
    dtXMGL->header()->setSortIndicator(m_sortColumn, m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    RefreshRegister();
}
