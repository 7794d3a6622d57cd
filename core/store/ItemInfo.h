#pragma once

#include "core/register/RegisterRows.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// "info.ini", the index of a package or a recycle-bin archive: one section per project,
// "工程" and its number in three digits, with the project's register values and, numbered
// 01, 02, ..., those of its sub-projects. Written in UTF-8; read in UTF-8 or GBK.
namespace ItemInfo {

inline const QString FileName = QStringLiteral("info.ini");

QString sectionName(int number);

// A project as an index names it: its file's name and its rows (sub-projects with their
// JBXX IDs, FXPX their number in the section).
struct IndexedProject {
    QString fileName;
    RegisterRows::ItemFile item;
};

// Writes the index of the projects, numbered in list order, to iniPath (replacing it).
bool write(const QList<IndexedProject> &projects, const QString &iniPath, QString *error);

// Writes the index for register rows: with whole, every row of the projects whose project
// rows are listed; otherwise the listed rows and the project rows of listed sub-project rows.
bool SaveItemInfo(const QSqlDatabase &system, const QList<int> &ids, bool whole, const QString &iniPath,
                  QString *error);

// The projects of folder's index whose files lie in folder, read up to the first missing
// section; an entry that names anything but a project file in folder, or a sub-project
// without a plain number, is left out and named in refused.
struct Index {
    bool found = false;
    QList<IndexedProject> projects;
    QStringList refused;
};
Index read(const QString &folder);

} // namespace ItemInfo
