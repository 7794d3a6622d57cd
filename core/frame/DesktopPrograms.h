#pragma once

#include <QString>
#include <QStringList>

class QUrl;

// What this desktop offers the program's commands: the application it opens a kind of file
// with, and a calculator. Both are looked up in the desktop's own places (xdg-mime, the
// applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS, PATH), so that a command can say
// what is missing instead of doing nothing.
namespace DesktopPrograms {

// The desktop entry of the application that opens file's type, as xdg-mime reports it; empty
// when xdg-mime is not installed or names none.
QString defaultHandler(const QString &file);

// Opens file with the desktop's application for its type; false when the desktop has none or
// it could not be started.
bool openFile(const QString &file);

// Opens a mail address or a web address with the desktop's application for it; false when the
// desktop has none set up or it could not be started.
bool openLink(const QUrl &url);

// The command line that starts an installed calculator: a visible desktop entry of the
// Calculator category, else one of the common calculator programs on PATH; empty when none is
// installed.
QStringList calculatorCommand();

} // namespace DesktopPrograms
