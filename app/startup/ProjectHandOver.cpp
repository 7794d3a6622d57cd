#include "app/startup/ProjectHandOver.h"

#include "app/frame/Main.h"

#include <QApplication>

#include <utility>

namespace {

// How often files held back by a modal window look again whether it is closed.
constexpr int ModalPollMilliseconds = 200;

} // namespace

ProjectHandOver::ProjectHandOver(QObject *parent)
    : QObject(parent)
{
    m_turn.setSingleShot(true);
    connect(&m_turn, &QTimer::timeout, this, &ProjectHandOver::openWaiting);
}

void ProjectHandOver::hand(const QString &path)
{
    m_waiting.append(path);
    m_turn.start(0);
}

// Given before the frame is first shown, which opens the files handed until then.
void ProjectHandOver::setFrame(TfrmMain *frame)
{
    m_frame = frame;
    if (!m_frame)
        return;
    for (const QString &path : std::exchange(m_waiting, {}))
        m_frame->openHandedProject(path);
}

// A modal window (the settings dialog, a question) may hold the databases a project's opening
// writes, and a project opened behind it could not be seen.
void ProjectHandOver::openWaiting()
{
    if (!m_frame || m_opening || m_waiting.isEmpty())
        return;
    if (QApplication::activeModalWidget() != nullptr) {
        m_turn.start(ModalPollMilliseconds);
        return;
    }
    m_opening = true;
    m_frame->openHandedProject(m_waiting.takeFirst());
    m_opening = false;
    if (!m_waiting.isEmpty())
        m_turn.start(0);
}
