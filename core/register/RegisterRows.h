#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class QSqlQuery;
struct sqlite3;

// The rows one project file gives the register: its header row and its sub-project rows, each
// with the JBXX columns the register copies under the same names.
namespace RegisterRows {

// The copied columns, in the order of ItemRow::values.
const QStringList &copiedColumns();

// One JBXX row: its ID, order (FXPX in the register) and the copied columns.
struct ItemRow {
    int id = 0;
    QVariant px;
    QVariantList values;

    QVariant value(const QString &column) const;
    void setValue(const QString &column, const QVariant &value);
};

// A project file as the register keeps it: its stored path, header row and sub-project rows.
struct ItemFile {
    QString storedPath;
    ItemRow header;
    QList<ItemRow> subProjects;
};

// A row with every copied column null.
ItemRow emptyRow(int id, const QVariant &px);

// Reads the JBXX rows of a project database reached on connection as prefix + "JBXX" (an
// attached alias with its dot, or nothing on a connection of the copy's own); false when it
// holds no header row or cannot be read.
bool readItemFile(const QSqlDatabase &connection, const QString &prefix, ItemFile *item);
// The same on a connection of the C API.
bool readItemFile(sqlite3 *db, const QString &prefix, ItemFile *item);

// Inserts one project's rows with order px: the project row under a provisional key first,
// then keyed by its new ID, then the sub-project rows under that key. Run inside a transaction;
// the new project row's ID in newId (when given).
bool insertProject(QSqlQuery &query, const ItemFile &item, int px, QString *error, int *newId = nullptr);

} // namespace RegisterRows
