#pragma once

// Project files for register tests, made from the built project template.

#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"

#include <QFile>
#include <QSqlQuery>
#include <QStringList>

// One JBXX row of a test project; the header row has XM set.
struct TestItemRow {
    int id = 0;
    bool header = false;
    QString name;
    QString kind;       // GCLX
    QString batch;      // GCPC
    QString compiledOn; // BZRQ
    int px = 0;
};

// Packs the template with exactly these JBXX rows into file; false when any step fails.
inline bool makeProjectFile(TDM &dm, const QString &file, const QList<TestItemRow> &rows)
{
    const QString copy = dm.DecDataFile(AppPath + QStringLiteral("BZ/XM.bxm"));
    if (copy.isEmpty())
        return false;
    bool done = true;
    {
        QString error;
        QSqlDatabase database = openSqliteConnection(QStringLiteral("make_project"), copy, &error);
        QSqlQuery query(database);
        done = query.exec(QStringLiteral("delete from JBXX"));
        for (const TestItemRow &row : rows) {
            query.prepare(QStringLiteral("insert into JBXX(ID,XM,GCMC,GCLX,GCPC,BZRQ,PX,YSLX,WJBB2) "
                                         "values(?,?,?,?,?,?,?,'预算','1.0.0.0')"));
            for (const QVariant &value : QVariantList{row.id, row.header ? 1 : 0, row.name, row.kind, row.batch,
                                                      row.compiledOn, row.px})
                query.addBindValue(value);
            done = done && query.exec();
        }
    }
    closeSqliteConnection(QStringLiteral("make_project"));
    return done && dm.EncDataFile(copy, file, true);
}

// The GCPC values of a project file's JBXX rows, "ID:GCPC" in ID order.
inline QStringList batchesInFile(TDM &dm, const QString &file)
{
    const QString copy = dm.DecDataFile(file);
    QStringList batches;
    {
        QString error;
        QSqlDatabase database = openSqliteConnection(QStringLiteral("read_project"), copy, &error);
        QSqlQuery query(database);
        query.exec(QStringLiteral("select ID,GCPC from JBXX order by ID"));
        while (query.next())
            batches.append(query.value(0).toString() + QLatin1Char(':') + query.value(1).toString());
    }
    closeSqliteConnection(QStringLiteral("read_project"));
    QFile::remove(copy);
    return batches;
}
