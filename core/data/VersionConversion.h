#pragma once

#include <QString>
#include <QStringList>

class TDM;

// The outcome of a conversion: on failure, what went wrong; the converted file is then as it was.
struct ConversionResult {
    bool ok = true;
    QString error;
};

// What the releases from a file's version up to the running one ask for.
struct ReleasePlan {
    QStringList codes;    // distinct conversion codes, in release order
    bool rebuild = false; // project files must be rebuilt (code 1)
};

// Carries project files and the system database into the structure of the running release:
// each table of the release's template receives the columns of the old table that have the
// same name and the same kind of type. The release list `Ver` says when a conversion is due.
class VersionConversion
{
public:
    // Kinds of declared column types by which old and new columns are matched.
    enum class ColumnKind { Counter, Integer, Double, Time, Blob, Text, Other };

    explicit VersionConversion(TDM &dm);

    // Rebuilds the project file (absolute or "./"-relative) on the project template when the
    // releases since the file's version ask for it, and marks its register rows with the running
    // version. The file is replaced only when the rebuilt copy is complete.
    ConversionResult upgradeItem(const QString &file);

    // Rebuilds the system database on the system template: the template's empty tables receive the
    // user's rows (the report catalogue always comes from the template), the user's register, users,
    // work folders and open working copies replace what the template seeds, passwords kept in the clear
    // are hashed, and the working copy is replaced in one transaction and packed. On failure the
    // working copy is as it was and stays open.
    ConversionResult upgradeManageDBA();

    // True when the codes of this release ask for a conversion of the system database.
    // Throws DatabaseError.
    bool systemConversionAsked(const QString &version);

    // Throws DatabaseError, also for a code that is not a number.
    ReleasePlan releasePlan(const QString &fileVersion);

    static ColumnKind columnKind(const QString &declaredType, bool rowidKey);

private:
    QString headerVersion(const QString &database);
    void rebuildItem(const QString &file, const QString &oldCopy);
    void replaceProjectFile(const QString &rebuilt, const QString &file);
    void fillFromCurrentSystem(const QString &copy);
    void replaceSystemDatabase(const QString &copy);

    TDM &m_dm;
};
