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
