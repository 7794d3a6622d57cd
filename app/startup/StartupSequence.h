#pragma once

#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>
#include <utility>

class TDM;
class TemporaryFileRecord;

// Why the start cannot go on: the message, its caption and whether it is a warning.
struct StartupFailure {
    QString message;
    QString caption;
    bool warning = false;
};

// The program's own folder, or the per-user copy an installed program works in.
enum class ProgramFolderKind { Own, PerUserCopy };

// The preparation of a start, before the login: program and per-user folders, the system
// database's container, the working copies of the system and software-information databases
// and the removal of what earlier runs left in the per-user folder and, of interrupted saves,
// beside the saved files. From the start on, the sequence keeps the record of the temporary files
// made in folders the user chose for as long as it lives: the program keeps it for the whole run.
class StartupSequence
{
public:
    explicit StartupSequence(TDM &dm);
    ~StartupSequence();
    StartupSequence(const StartupSequence &) = delete;
    StartupSequence &operator=(const StartupSequence &) = delete;

    // Runs every step in order with the program folder and the user's documents folder;
    // sets the process-wide paths and version; nothing when the start may go on. A program
    // folder that cannot be written is said once and the run keeps nothing in it; a per-user
    // copy keeps the user's files (the default work folder among them) in a visible folder
    // among the documents.
    std::optional<StartupFailure> run(const QString &appPath, const QString &documentsPath,
                                      ProgramFolderKind kind = ProgramFolderKind::Own);

    // What the start has to tell the user though it went on, in the order it arose; the list
    // starts empty again.
    QStringList takeMessages() { return std::exchange(m_messages, {}); }

private:
    std::optional<StartupFailure> createProgramFolders();
    void checkProgramFolderWritable();
    std::optional<StartupFailure> createUserFolders(const QString &documentsPath);
    void moveWorkFolderOut();
    void copyMissingTemplates();
    std::optional<StartupFailure> openSystemDatabases();
    // Deletes lock files and the working copies that no open project names, and the
    // open-project rows whose working copy is gone.
    void removeLeftovers();
    void removeGoneRows(const QVariantList &rows);
    // Deletes the temporary files of saves and exports that were cut short: in the program
    // folder and the per-user folder and every folder below them, in the work folders, and those
    // the record of the last run names; then starts this run's record.
    void removeInterruptedSaves();
    bool keepUnsavedSystemDatabase();
    QString freshWorkingCopy(const QString &container, const QString &fixedName);

    TDM &m_dm;
    QString m_appPath;       // with a trailing "/"
    QString m_userDataPath;  // with a trailing "/"
    QString m_companyPath;   // the documents' folder of the program's files, with a trailing "/"
    QStringList m_messages;
    bool m_systemDatabaseKept = false; // the working copy an earlier run could not pack
    bool m_systemDatabaseRead = false; // a working copy extracted from the register's file
    std::unique_ptr<TemporaryFileRecord> m_temporaryFiles;
};
