#pragma once

#include <QFileDialog>

class UserPrompter;

// Qt's own save dialog. A typed path names its folder and file; the save-name rule turns what
// its last part holds that is unsafe in a file name (double quotes, which Qt would read as a list
// of names, among them) into "_", and the user confirms the resulting name before anything is
// written. The extension of the filter is added inside the dialog, so that the question before
// replacing a file names the file that will be written. A typed name of an existing folder
// opens that folder.
class SaveFileDialog : public QFileDialog
{
public:
    // proposed is a full path: its folder is shown and its name put into the name box. Questions
    // go to asker; askBeforeReplacing asks before an existing file is chosen.
    SaveFileDialog(QWidget *parent, const QString &title, const QString &proposed, const QString &filter,
                   UserPrompter &asker, bool askBeforeReplacing);

    // The file chosen; empty unless the dialog was accepted.
    const QString &chosenFile() const { return m_chosen; }

    void accept() override;

private:
    // The last part of a typed path, after opening the folder the path names; null, with the
    // user told, when that folder does not exist.
    QString typedName(const QString &typed);
    // Opens the folder name names, when it names one; false otherwise.
    bool openedFolder(const QString &name);

    UserPrompter &m_asker;
    QString m_extension;
    bool m_askBeforeReplacing;
    QString m_chosen;
};
