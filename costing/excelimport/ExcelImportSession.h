#pragma once

#include "costing/excelimport/ColumnRoles.h"
#include "costing/excelimport/ExcelWorkbook.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The read side of an Excel import on the caller's connection: one sheet copied into the
// scratch table temReadXLS (ID in reading order, XH the sheet row number, one text column per
// sheet column named by its letters; empty cells are null), the columns' titles with their
// roles, and the kind's scheme file. The table is a temporary one: it lives with the
// connection and never reaches the caller's file.
class ExcelImportSession
{
public:
    static inline const QString tableName = QStringLiteral("temReadXLS");

    ExcelImportSession(QSqlDatabase connection, ImportKind kind, QString schemeFolder);
    ~ExcelImportSession();
    ExcelImportSession(const ExcelImportSession &) = delete;
    ExcelImportSession &operator=(const ExcelImportSession &) = delete;

    const ImportKind &kind() const { return m_kind; }
    QString schemePath() const;
    bool hasScheme() const;

    // Replaces the scratch table by the rows of the sheet at 0-based index of the workbook at
    // path, streamed in batches inside one transaction, and gives every column the title of no
    // role; false with the reason, and no table then (a cancelled read leaves none either).
    bool load(const QString &path, int index, ExcelSheetRead &read, QString *error);
    // Drops the scratch table when there is one.
    void dropTable();
    bool hasTable() const { return !m_letters.isEmpty(); }

    // The roles from the scheme file: each line naming a sheet column becomes its title, and the
    // rows above the first data row go. False with a message when the file's last line is no row
    // number or a statement fails; the titles read stay.
    bool applyScheme(QString *message);
    // The roles from the header cells in the scratch table (no rows deleted).
    void detectRoles();

    QStringList letters() const { return m_letters; }
    QStringList titles() const { return m_titles; }
    // Sets the role of the 0-based sheet column; an empty role removes it.
    void setRole(int column, const QString &role);

    // Writes the titles of the columns with a role and the XH of the first remaining row to the
    // scheme file; false with the reason.
    bool saveScheme(QString *error) const;
    // Deletes the rows with these IDs; false with the database's reason.
    bool deleteRows(const QList<qint64> &ids, QString *error);

private:
    bool createTable(QString *error);

    QSqlDatabase m_connection;
    ImportKind m_kind;
    QString m_schemeFolder;
    QStringList m_letters;
    QStringList m_titles;
};
