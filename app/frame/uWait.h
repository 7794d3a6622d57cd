#pragma once

#include "core/data/uDM.h"

#include <QDialog>
#include <QPointer>

class QLabel;

// The stay-on-top wait window shown around long work.
class TfrmWait : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmWait(QWidget *parent = nullptr);

    // The text, widening the window when it needs more room.
    void setText(const QString &text);
    QString text() const;
    void centre();

private:
    QLabel *m_lbWait;
    QPointer<QWidget> m_owner; // the window it waits for
};

// Hides the wait window, when one is up, for as long as the object lives: a message box or a
// question shown meanwhile would sit under the stay-on-top window.
class WaitWindowAside
{
public:
    explicit WaitWindowAside(TfrmWait *window);
    ~WaitWindowAside();
    WaitWindowAside(const WaitWindowAside &) = delete;
    WaitWindowAside &operator=(const WaitWindowAside &) = delete;

private:
    QPointer<TfrmWait> m_window;
    bool m_hidden;
};

// The window a message or question belongs to, which its box is centred over: the active
// window, else the modal window waiting for an answer (a window manager may not have activated
// it yet), else none (the box is centred on the screen).
QWidget *messageOwner();

// Shows the data module's messages in message boxes and its waits in the wait window.
class WidgetNotifier : public UserNotifier
{
public:
    void showMessage(const QString &text, const QString &caption) override;
    void showWait(const QString &text) override;
    void closeWait() override;

    TfrmWait *waitWindow() const { return m_frmWait; }

private:
    QPointer<TfrmWait> m_frmWait;
};
