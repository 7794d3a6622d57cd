/*
 * Makes, changes and reads packed project files by way of a working copy: DecDataFile unpacks a
 * file to a database, statements run on it through an OpenedDatabase, and EncDataFile packs it
 * into the target file. The error of each statement is gathered instead of stopping at the first
 * one. Empty texts, from statements that ran, are dropped before the check.
 */
#include "ProjectFiles.h"

#include "TestRows.h"
#include "core/data/uDM.h"

#include <QFile>

bool makeProjectFile(TDM &dm, const QString &file, const QList<TestItemRow> &rows)
{
    const QString copy = dm.DecDataFile(AppPath + QStringLiteral("BZ/XM.bxm"));
    if (copy.isEmpty())
        return false;
    QStringList failures;
    {
        const OpenedDatabase project(copy);
        failures << statementError(project.connection(), QStringLiteral("delete from JBXX"));
        for (const TestItemRow &row : rows)
            failures << statementError(project.connection(),
                                       QStringLiteral("insert into JBXX(ID,XM,GCMC,GCLX,GCPC,BZRQ,PX,YSLX,WJBB2) "
                                                      "values(?,?,?,?,?,?,?,'预算',?)"),
                                       {row.id, row.header ? 1 : 0, row.name, row.kind, row.batch, row.compiledOn,
                                        row.px, row.version});
    }
    failures.removeAll(QString());
    return failures.isEmpty() && dm.EncDataFile(copy, file, true);
}

bool changeProjectFile(TDM &dm, const QString &file, const QStringList &statements)
{
    const QString copy = dm.DecDataFile(file);
    if (copy.isEmpty())
        return false;
    QStringList failures;
    {
        const OpenedDatabase project(copy);
        for (const QString &statement : statements)
            failures << statementError(project.connection(), statement);
    }
    failures.removeAll(QString());
    if (!failures.isEmpty()) {
        // On failure the unpacked copy is removed and file is not packed again.
        QFile::remove(copy);
        return false;
    }
    return dm.EncDataFile(copy, file, true);
}

QStringList linesInFile(TDM &dm, const QString &file, const QString &sql)
{
    const QString copy = dm.DecDataFile(file);
    // A file that cannot be unpacked yields a single line that starts with "failed:".
    if (copy.isEmpty())
        return {QStringLiteral("failed: cannot extract ") + file};
    // The OpenedDatabase lasts only to the end of this statement, so the copy is let go before it
    // is removed.
    const QStringList lines = readLines(OpenedDatabase(copy).connection(), sql);
    QFile::remove(copy);
    return lines;
}
