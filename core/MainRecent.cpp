#include "core/Main.h"

#include <QMenu>

void TfrmMain::AddRecentItem(const QString &path)
{
    m_recent.add(path);
    refreshRecentMenu();
}

// Opening a project belongs to the project window, so the entries only list the projects
// until it is there.
void TfrmMain::refreshRecentMenu()
{
    m_recentMenu->clear();
    for (const QString &entry : m_recent.entries())
        m_recentMenu->addAction(entry)->setEnabled(false);
    m_recentMenu->setEnabled(!m_recent.entries().isEmpty());
}
