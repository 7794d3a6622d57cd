#pragma once

#include "core/data/UserPrompter.h"

#include <QList>
#include <QStringList>

#include <functional>

// Answers the program's questions for a test and records them. Answers and chosen paths are
// taken from queues in turn; once a queue is empty, every further question gets the standing
// answer or path. A Cancel given to a yes/no question is a No; an empty path is a cancelled
// dialog. A path chosen to save gets the filter's extension, as the save dialog adds it.
class RecordingPrompter : public UserPrompter
{
public:
    // A file or folder dialog as the program showed it.
    struct Dialog {
        QString title;
        QString path;    // the proposed file or the starting folder
        QString filter;  // empty for a folder
    };

    using UserPrompter::askYesNo;
    // Records how the question was put in askings.
    bool askYesNo(const QString &question, const Asking &asking) override;
    Answer askYesNoCancel(const QString &question) override;
    QString chooseFileToOpen(const QString &title, const QString &folder, const QString &filter) override;
    // The next of fileLists, else the one path chooseFileToOpen would give (none when empty).
    QStringList chooseFilesToOpen(const QString &title, const QString &folder, const QString &filter) override;
    QString chooseFileToSave(const QString &title, const QString &proposed, const QString &filter,
                             Overwrite overwrite) override;
    QString chooseFolder(const QString &title, const QString &folder) override;
    // Records the dialog with the title alone and answers with printerAnswer, which sets up
    // the printer; without one the dialog is cancelled.
    bool choosePrinter(const QString &title, QPrinter &printer) override;

    QList<Answer> answers;
    Answer standingAnswer = Answer::Yes;
    QStringList paths;
    QList<QStringList> fileLists;
    QString standingPath;
    std::function<bool(QPrinter &printer)> printerAnswer;

    QStringList questions;
    QList<Asking> askings; // of the yes/no questions
    QList<Dialog> dialogs;

private:
    QString choose(const Dialog &dialog);
};
