/*
 * A scripted UserPrompter for tests: every call is appended to a list, then answered from a queue
 * or the standing value.
 */
#include "RecordingPrompter.h"

#include "core/data/FileNames.h"

bool RecordingPrompter::askYesNo(const QString &question, const Asking &asking)
{
    askings.append(asking);
    // Delegating records the question as well, and turns both No and Cancel into false.
    return askYesNoCancel(question) == Answer::Yes;
}

UserPrompter::Answer RecordingPrompter::askYesNoCancel(const QString &question)
{
    questions.append(question);
    return answers.isEmpty() ? standingAnswer : answers.takeFirst();
}

QString RecordingPrompter::chooseFileToOpen(const QString &title, const QString &folder, const QString &filter)
{
    return choose({title, folder, filter});
}

QStringList RecordingPrompter::chooseFilesToOpen(const QString &title, const QString &folder, const QString &filter)
{
    // A queued file list wins and leaves the paths queue untouched. The dialog is recorded either
    // way.
    if (!fileLists.isEmpty()) {
        dialogs.append({title, folder, filter});
        return fileLists.takeFirst();
    }
    const QString chosen = choose({title, folder, filter});
    return chosen.isEmpty() ? QStringList() : QStringList{chosen};
}

QString RecordingPrompter::chooseFileToSave(const QString &title, const QString &proposed, const QString &filter,
                                            Overwrite)
{
    const QString chosen = choose({title, proposed, filter});
    // An empty choice stays empty as a cancel. Overwrite is ignored.
    return chosen.isEmpty() ? chosen : FileNames::withExtension(chosen, FileNames::filterExtension(filter));
}

QString RecordingPrompter::chooseFolder(const QString &title, const QString &folder)
{
    return choose({title, folder, {}});
}

bool RecordingPrompter::choosePrinter(const QString &title, QPrinter &printer)
{
    dialogs.append({title, {}, {}});
    return printerAnswer && printerAnswer(printer);
}

QString RecordingPrompter::choose(const Dialog &dialog)
{
    // The dialog is recorded before answering, so cancelled dialogs appear in dialogs too.
    dialogs.append(dialog);
    return paths.isEmpty() ? standingPath : paths.takeFirst();
}
