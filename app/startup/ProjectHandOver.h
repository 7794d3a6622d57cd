#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class TfrmMain;

// Project files handed to the program, on its command line or by a later start, go to the main
// window one at a time, from the event loop: those handed before it is there (while the login
// shows), while a modal window is open or while another one opens wait their turn.
class ProjectHandOver : public QObject
{
    Q_OBJECT

public:
    explicit ProjectHandOver(QObject *parent = nullptr);

    void hand(const QString &path);
    // The main window, before it is first shown.
    void setFrame(TfrmMain *frame);

private:
    void openWaiting();

    QPointer<TfrmMain> m_frame;
    QStringList m_waiting;
    QTimer m_turn;
    bool m_opening = false;
};
