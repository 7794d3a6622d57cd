#pragma once

#include <QString>

// While it lives, the jobs run are those of the command the user gave under this caption: their
// progress window is titled with it. Held by the window's handler of the command.
class JobCaption
{
public:
    explicit JobCaption(const QString &caption);
    ~JobCaption();
    JobCaption(const JobCaption &) = delete;
    JobCaption &operator=(const JobCaption &) = delete;

    // The caption of the innermost command running; empty outside any.
    static QString current();

private:
    QString m_outer;
};
