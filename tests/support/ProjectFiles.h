#pragma once

// Packed project files for tests, made from the built project template.
#include <QList>
#include <QString>
#include <QStringList>

class TDM;

// One JBXX row of a test project; the header row has XM set.
struct TestItemRow {
    int id = 0;
    bool header = false;
    QString name;
    QString kind;       // GCLX
    QString batch;      // GCPC
    QString compiledOn; // BZRQ
    int px = 0;
    QString version = QStringLiteral("1.0.0.0"); // WJBB2
};

// Packs the template with exactly these JBXX rows into file; false when any step fails.
bool makeProjectFile(TDM &dm, const QString &file, const QList<TestItemRow> &rows);

// Runs the statements, in order, on the database packed in file and packs it again; false
// when any step fails.
bool changeProjectFile(TDM &dm, const QString &file, const QStringList &statements);

// What a statement reads from a packed database file, such as a project file, as the lines of
// readLines; the working copy made for it is removed.
QStringList linesInFile(TDM &dm, const QString &file, const QString &sql);
