#pragma once

#include <QString>
#include <QStringList>

class QPrinter;

// The questions the program puts to the user: yes/no, yes/no/cancel, a file to open, a file to
// save, a folder, a printer. The windows install dialogs, tests a recorder. A chosen path is empty when the
// user cancelled. A filter names its kinds as "文本文档(*.txt)".
class UserPrompter
{
public:
    enum class Answer { Yes, No, Cancel };
    // Whether the save dialog itself asks before an existing file is chosen, or the caller asks
    // in words of its own.
    enum class Overwrite { Confirm, CallerAsks };

    // How a yes/no question is put: the caption of its box, and the exclamation sign in place of
    // the question mark.
    struct Asking {
        QString caption = QStringLiteral("提示");
        bool exclamation = false;
    };

    virtual ~UserPrompter() = default;

    // True for Yes; No is the default.
    bool askYesNo(const QString &question) { return askYesNo(question, Asking{}); }
    virtual bool askYesNo(const QString &question, const Asking &asking) = 0;
    // Cancel is the default, and the answer when the question is closed.
    virtual Answer askYesNoCancel(const QString &question) = 0;
    virtual QString chooseFileToOpen(const QString &title, const QString &folder, const QString &filter) = 0;
    // Several files to open at once; empty when the user cancelled.
    virtual QStringList chooseFilesToOpen(const QString &title, const QString &folder, const QString &filter) = 0;
    virtual QString chooseFileToSave(const QString &title, const QString &proposed, const QString &filter,
                                     Overwrite overwrite) = 0;
    virtual QString chooseFolder(const QString &title, const QString &folder) = 0;
    // The printer and its settings for documents whose pages are not known yet: a page range
    // chosen stays in the printer for the caller to take from each document; false when the user
    // cancelled.
    virtual bool choosePrinter(const QString &title, QPrinter &printer) = 0;
};
