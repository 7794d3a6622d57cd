#include "app/frame/Main.h"

#include <QAction>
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
        connect(m_recentMenu->addAction(entry), &QAction::triggered, this, [this, entry] { OpenItem(entry); });
    m_recentMenu->setEnabled(!m_recent.entries().isEmpty());
}
