#include "app/frame/Main.h"

#include "core/data/uDM.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

void TfrmMain::AddRecentItem(const QString &path)
{
    m_recent.add(path);
    refreshRecentMenu();
}

// Choosing an entry opens it, and the opening puts it first again: the old entries go later,
// so that the one chosen outlives the signal it is sending.
void TfrmMain::refreshRecentMenu()
{
    for (QAction *action : m_recentMenu->actions()) {
        m_recentMenu->removeAction(action);
        action->deleteLater();
    }
    for (const QString &entry : m_recent.entries())
        connect(m_recentMenu->addAction(entry), &QAction::triggered, this, [this, entry] { openRecentItem(entry); });
    const bool any = !m_recent.entries().isEmpty();
    m_recentMenu->setEnabled(any);
    m_recentEntry->setEnabled(any);
    m_recentEntry->setToolTip(any ? m_recentEntry->text() : QStringLiteral("还没有最近打开的工程。"));
}

// A file deleted or moved outside the program since it was opened leaves the list with a word.
void TfrmMain::openRecentItem(const QString &path)
{
    if (QFileInfo::exists(path)) {
        OpenItem(path);
        return;
    }
    m_recent.dropMissing();
    refreshRecentMenu();
    DM->ShowMessage(QStringLiteral("工程文件［%1］已不存在（已被删除或移走），已从最近打开的工程中去掉。")
                        .arg(QDir::toNativeSeparators(path)));
}
