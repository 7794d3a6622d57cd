#include "app/startup/ProjectHandOver.h"

#include "app/frame/Main.h"

#include <utility>

void ProjectHandOver::hand(const QString &path)
{
    if (m_frame)
        m_frame->openHandedProject(path);
    else
        m_waiting.append(path);
}

void ProjectHandOver::setFrame(TfrmMain *frame)
{
    m_frame = frame;
    if (!m_frame)
        return;
    for (const QString &path : std::exchange(m_waiting, {}))
        m_frame->openHandedProject(path);
}
