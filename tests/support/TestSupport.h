#pragma once

#include "core/data/uDM.h"
#include "RecordingPrompter.h"

#include <QTemporaryDir>

#include <memory>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

// Passwords used by tests that make their own containers.
DataPasswords testPasswords();

// Records what the data module would show the user.
class RecordingNotifier : public UserNotifier
{
public:
    void showMessage(const QString &text, const QString &caption) override;
    void showWait(const QString &text) override;
    void closeWait() override;

    QStringList messages;
    QStringList captions;
    QString waitText;
    bool waitShown = false;
};

// A private program folder and per-user folder for one test: the built data files copied into
// a temporary folder, the process-wide paths pointing there, and a data module on them that
// shows to a recording notifier and asks a recording prompter.
class ProgramFolderFixture
{
public:
    ProgramFolderFixture();
    ~ProgramFolderFixture();

    QString appPath() const;       // with a trailing "/"
    QString documentsPath() const;
    QString userDataPath() const;  // documents + "/XQSoft/DEVARU/"
    TDM &dm() { return *m_dm; }

    // Runs start-up on these folders as the program does; false when it stops the start. As an
    // installed program's per-user copy when perUserCopy is set.
    bool start(bool perUserCopy = false);
    // A fresh working copy of the project template; empty when it cannot be made.
    QString projectTemplateCopy();
    // Copies the built quota books and templates into the program folder and points the
    // quota path there.
    bool addQuotaLibraries();
    RecordingNotifier &notifier() { return m_notifier; }
    RecordingPrompter &prompter() { return m_prompter; }

private:
    QTemporaryDir m_root;
    RecordingNotifier m_notifier;
    RecordingPrompter m_prompter;
    std::unique_ptr<TDM> m_dm;
};

// Copies the file-association templates the build installs beside the program into appPath.
void copyAssociationTemplates(const QString &appPath);

// Writes bytes to a file, creating its folder.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
// The file's inode (0 when there is none): writing a file anew and renaming it over the old one
// changes it, writing in place does not.
quint64 inodeOf(const QString &path);

// Qt's file dialog keeps its last folder in the user's configuration; a test that showed one
// removes it, so that it leaves nothing behind.
void removeFileDialogState();

// Makes an SQLite database at path by running the statements.
bool makeDatabase(const QString &path, const QStringList &statements);
