#pragma once

// The help: HTML pages under the help folder shown in one window at a time, in front of the
// window it was asked from (also a modal one, whose input it would otherwise be blocked by), and
// F1 in every window of the program asks for that window's page.

#include <QString>

class QObject;
class QWidget;

// A window that has a page of its own in the help, as a path under the help folder.
class HelpTopicOwner
{
public:
    virtual ~HelpTopicOwner() = default;
    virtual QString helpTopic() const = 0;
};

namespace help {

// The page every window without one of its own opens on.
inline const QString Introduction = QStringLiteral("软件介绍.html");

// Shows the topic's page (the introduction when the topic is empty or has no page) in front of
// asker's window; without a help folder it says "帮助文件不存在！".
void showTopic(QWidget *asker, const QString &topic);
// Shows a file of the help folder or another one (release notes, documents) the same way.
void showFile(QWidget *asker, const QString &file, bool markdown = false);
// The help window while it is shown, else null.
QWidget *window();
// Makes F1 in any window of the application show that window's page.
void installKey(QObject *application);

} // namespace help
