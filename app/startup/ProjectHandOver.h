#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class TfrmMain;

// Project files handed to the program, on its command line or by a later start, go to the main
// window; those handed before it is there (while the login shows) wait for it.
class ProjectHandOver : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void hand(const QString &path);
    void setFrame(TfrmMain *frame);

private:
    QPointer<TfrmMain> m_frame;
    QStringList m_waiting;
};
