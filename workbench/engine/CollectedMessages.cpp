/*
 * Installs itself as the data module's notifier for as long as it lives, keeping each distinct
 * message text once, in arrival order. The caption is dropped. Wait windows pass straight to the
 * previous notifier. The destructor puts the previous notifier back first, so that the one joined
 * box goes to it.
 */
#include "workbench/engine/CollectedMessages.h"

CollectedMessages::CollectedMessages(TDM &dm)
    : m_dm(dm)
    , m_outer(dm.notifier())
{
    m_dm.setNotifier(this);
}

CollectedMessages::~CollectedMessages()
{
    m_dm.setNotifier(m_outer);
    if (!m_messages.isEmpty())
        m_dm.ShowMessage(m_messages.join(QLatin1Char('\n')));
}

void CollectedMessages::showMessage(const QString &text, const QString &)
{
    if (!m_messages.contains(text))
        m_messages.append(text);
}

void CollectedMessages::showWait(const QString &text)
{
    if (m_outer != nullptr)
        m_outer->showWait(text);
}

void CollectedMessages::closeWait()
{
    if (m_outer != nullptr)
        m_outer->closeWait();
}
