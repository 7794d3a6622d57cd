#include "core/settings/ConfigSettings.h"
#include "core/frame/FrameChild.h"
#include "app/frame/FrameTabBar.h"
#include "core/settings/IniFile.h"
#include "app/frame/Main.h"
#include "core/data/SafeFileWrite.h"
#include "core/data/uDM.h"

#include <QCloseEvent>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

const QString ExitQuestion = QStringLiteral("确实要退出系统吗？\r\n注：退出前将关闭“工程管理”及所有工程。");

} // namespace

// The exit: the children close (saving or asking), then the recent list, the system database
// and the equipment-library setting are written back. A child that stays open stops it.
void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    if (!DM->prompter().askYesNo(ExitQuestion) || !closeChildrenForExit()) {
        event->ignore();
        return;
    }
    writeBackAtExit();
    m_closed = true;
    event->accept();
}

// Closes the child of the selected tab as often as there were children; removing a tab
// selects the next child to close.
bool TfrmMain::closeChildrenForExit()
{
    const qsizetype count = m_mdiArea->subWindowList().size();
    for (qsizetype pass = 0; pass < count; ++pass) {
        const int index = m_tcMain->currentIndex();
        QMdiSubWindow *subWindow = index >= 0 ? childOfTab(index) : nullptr;
        auto *child = subWindow != nullptr ? dynamic_cast<FrameChild *>(subWindow->widget()) : nullptr;
        if (child == nullptr)
            break;
        if (!child->closeForExit())
            return false;
    }
    return true;
}

// Into a program folder that cannot be written nothing goes: the start said so.
void TfrmMain::writeBackAtExit()
{
    const bool writable = DM->programFolderWritable();
    if (writable && !m_recent.save(RecentProjects::fileName(AppPath)))
        DM->ShowMessage(QStringLiteral("保存最近打开的工程列表失败。"));
    QString error;
    const bool packed = DM->SaveSystemDatabase(&error);
    DM->CloseSystemDatabases();
    QFile::remove(InfoDBFile);
    if (!packed)
        DM->ShowMessage(QStringLiteral("保存系统数据库失败，本次的修改保留在工作副本［") + SysDBFile
                        + QStringLiteral("］中，下次启动时将再次保存。\n") + error);
    else if (writable) // otherwise it was not packed, and may hold what an earlier run could not pack
        removeDatabaseFile(SysDBFile);
    if (!writable)
        return;
    IniFile config(ConfigSettings::filePath(AppPath));
    config.load();
    config.writeString(ConfigKeys::General, ConfigKeys::DefSBCLK, DefEquipLib);
    config.save();
}
