#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TDM;

// What a store command is about to change, written down before it changes a file, so that a
// start after the command was stopped half-way (killed, power lost) finds the register and the
// files agreeing again:
// - a file the command puts into or takes out of a work folder stays only while the register
//   names it (an import or copy not registered is undone, a deletion registered is completed);
// - a project whose file the command changes has its register rows follow the file (removed
//   sub-projects, total, equipment-material library).
// Files are recorded as the register names them (or will), never resolved: a link stays known
// by its own name. The record is written once per step of a command, however many files the
// step takes, and removed when the command object goes, after the register was saved; failures
// the command meets itself it undoes itself.
class StoreJournal
{
public:
    StoreJournal() = default;
    ~StoreJournal();
    StoreJournal(const StoreJournal &) = delete;
    StoreJournal &operator=(const StoreJournal &) = delete;

    // Adds a file, as the register names it, that stays only while the register names it.
    void addFile(const QString &storedPath);
    // Adds a registered project (its key) whose register rows follow its file, as the register
    // names it.
    void addProject(const QString &projectKey, const QString &storedPath);
    // Writes the record as it now stands; false with the reason, and the command must not go
    // on to change the files added since the last save.
    bool save(QString *error);

    // The record in the program folder.
    static QString recordPath();
    // At start, once the system database is open: brings the register and the files of a
    // stopped command into agreement and removes the record; what the user is to be told. Only
    // a project file directly in a work folder, itself a regular file that no registered project
    // is (whatever the spelling), is ever removed; what else the record names is refused and
    // named, cut to a readable length. A record that could not be carried out stays
    // for the next start. Without a register read from its file (registerRead false: it was
    // missing or unreadable and starts empty) nothing is removed and the record is set aside,
    // as is anything at the record's path that is no readable record (or one too large to be).
    static QStringList recover(TDM &dm, bool registerRead);

    // Called between two changes of a command that a stop must not leave half-done. Tests stop
    // the program there through the hook; nothing happens without one.
    using StepHook = void (*)(const char *step);
    static void setStepHook(StepHook hook);
    static void reached(const char *step);

private:
    struct Project {
        QString key;
        QString file;
    };
    QStringList m_files;
    QList<Project> m_projects;
    bool m_written = false;
};
