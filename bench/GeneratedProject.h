#pragma once

// A generated project for the benchmarks: one sub-project of many quota rows under divisions,
// with components, mixes, main materials and the fee templates of a 技改 变电工程, priced from
// a generated labour/material/machine library. Divisions, components, mixes and main materials
// grow with the rows; the library does not.
#include "workbench/engine/StepRunner.h"

#include "OpenProjectFixture.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

struct sqlite3;

// What was generated: the calculation's context of the sub-project and its sizes.
struct GeneratedSubProject {
    CalculationContext context;
    int divisions = 0;
    int mainMaterials = 0;
};

// Stops the benchmark with a reason.
[[noreturn]] void stop(const QString &what);
// Runs one statement with its values; stops on failure.
void exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
// Runs statements separated by ";" through SQLite's C API; stops on failure.
void runScript(sqlite3 *handle, const QString &sql);
// A source file of the tree, read whole; stops when it cannot be read.
QByteArray readSource(const QString &relative);

// The number of quota rows the first argument asks for, or fallback without one; stops with
// the usage when it is below 500.
int quotaRowsArgument(int argc, char **argv, int fallback, const char *usage);

// Creates the project in the fixture's document and writes a sub-project of quotaRows quota
// rows (not yet calculated).
GeneratedSubProject generateSubProject(OpenProjectFixture &project, int quotaRows);
// The same sub-project, calculated in full as the project window calculates it.
GeneratedSubProject generateCalculatedSubProject(OpenProjectFixture &project, int quotaRows);
// A project of count such sub-projects of quotaRows quota rows each, in the project's order.
QList<GeneratedSubProject> generateSubProjects(OpenProjectFixture &project, int count, int quotaRows);
QList<GeneratedSubProject> generateCalculatedSubProjects(OpenProjectFixture &project, int count, int quotaRows);
