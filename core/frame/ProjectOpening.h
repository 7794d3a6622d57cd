#pragma once

#include "core/data/WorkingCopySession.h"
#include "core/frame/FrameTags.h"
#include "core/register/RegisterEntry.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class TDM;
class UserPrompter;

// What the frame hands a project window it opens: the register key (or TabTag::Unregistered),
// the tab's caption, the sub-project to show first, the file as the register keeps it and the
// working copy to edit, and whether that copy was taken up from an earlier run.
struct OpenedProject {
    int number = TabTag::Unregistered;
    QString name;
    QString startItem;
    QString storedPath;
    QString workingCopy;
    bool recovered = false; // the working copy is one an earlier run left unsaved
    // What the file and the freshly extracted copy hold; empty for a recovered copy.
    PackedContent extracted;
};

// What opening a project needs to know of the running program.
struct OpeningContext {
    QString appPath;  // the program folder, with a trailing "/"
    QString version;  // the running release, which project files are converted to
};

// The decisions of opening a project file and of creating a new project: the register lookup,
// the offer of a working copy left unsaved, the conversion of an older file and the rows of
// the open-projects list. Unsaved edits are never thrown away: an offered working copy that
// is taken is converted itself when it is older, and one that is declined stays where it is.
// The offer is a question to the user; failures that do not stop the opening are collected
// for the window to show.
class ProjectOpening
{
public:
    static inline const QString NewProjectPrefix = QStringLiteral("新建工程");
    static inline const QString OpenFailed = QStringLiteral("打开工程失败，请检查。");

    ProjectOpening(TDM &dm, OpeningContext context, UserPrompter &prompter);

    // Prepares the opening of path (absolute or "./"-relative). Nothing with an empty error
    // when the file does not exist; nothing with the error to show when it cannot be opened.
    std::optional<OpenedProject> open(const QString &path, const std::optional<RegisterEntry> &fromManager,
                                      QString *error);

    // "新建工程" + (number of register projects + 1) as three digits.
    QString newProjectCaption();
    // A working copy of the project template, listed among the open projects; empty on failure.
    QString newProjectCopy();

    // The canonical absolute form of a project path (absolute or "./"-relative), also for a
    // file that does not exist yet.
    static QString canonicalProjectPath(const QString &path);
    static QString recoveryQuestion(const QString &name);

    // What went wrong on the way without stopping the opening, in the order it arose; the
    // list starts empty again.
    QStringList takeMessages() { return std::exchange(m_messages, {}); }

private:
    struct PendingCopy {
        int row = 0;
        QString workingCopy;
    };

    void lookUp(OpenedProject &project, const QString &absolutePath, std::optional<QString> *version);
    static void takeManagerEntry(OpenedProject &project, const RegisterEntry &entry,
                                 std::optional<QString> *version);
    std::optional<PendingCopy> pendingCopy(const QString &storedPath, const QString &absolutePath);
    std::optional<QString> headerVersion(const QString &workingCopy) const;
    QString freshCopy(const QString &absolutePath, const std::optional<QString> &registerVersion,
                      QString *error) const;
    QString convertedCopy(const PendingCopy &pending, QString *error) const;
    void recordOpening(const OpenedProject &project, const std::optional<PendingCopy> &pending);
    bool recordStatements(const OpenedProject &project, const std::optional<PendingCopy> &pending,
                          QString *error) const;

    TDM &m_dm;
    OpeningContext m_context;
    UserPrompter &m_prompter;
    QStringList m_messages;
};
