#pragma once

#include "costing/excelimport/ColumnRoles.h"
#include "costing/excelimport/ExcelWorkbook.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

class ScopedTemporaryPath;

// The read side of an Excel import: one sheet copied into the scratch table temReadXLS (ID in
// reading order, XH the sheet row number, one text column per sheet column named by its
// letters; empty cells are null), the columns' titles with their roles, and the kind's scheme
// file. The table lies in a scratch database of its own, a file in the scratch folder filled on
// the background job and removed with the table, so it never reaches the caller's file; the
// window reads it through scratch(), the import attaches the file to the connection it writes on.
class ExcelImportSession
{
public:
    static inline const QString tableName = QStringLiteral("temReadXLS");

    // target: the connection that holds what the import writes into.
    ExcelImportSession(QSqlDatabase target, ImportKind kind, QString schemeFolder, QString scratchFolder);
    ~ExcelImportSession();
    ExcelImportSession(const ExcelImportSession &) = delete;
    ExcelImportSession &operator=(const ExcelImportSession &) = delete;

    const ImportKind &kind() const { return m_kind; }
    QString schemePath() const;
    bool hasScheme() const;

    // Replaces the scratch table by the rows of the sheet at 0-based index of the workbook at
    // path, read on the background job (its progress shown, its cancel honoured besides
    // read.progress) and streamed in batches inside one transaction, and gives every column the
    // title of no role; false with the reason, and no table then (a cancelled read leaves none
    // either, read.cancelled set).
    bool load(const QString &path, int index, ExcelSheetRead &read, QString *error);
    // Removes the scratch table and its file when there is one.
    void dropTable();
    bool hasTable() const { return !m_letters.isEmpty(); }
    // The connection on the scratch database, for reading the rows; closed without a table.
    QSqlDatabase scratch() const;
    // The scratch database file, for attaching it where the import writes; empty without a table.
    QString scratchPath() const;
    const QSqlDatabase &target() const { return m_target; }

    // The roles from the scheme file: each line naming a sheet column becomes its title, and the
    // rows above the first data row go. False with a message when the file's last line is no row
    // number or a statement fails; the titles read stay.
    bool applyScheme(QString *message);
    // The roles from the header cells in the scratch table (no rows deleted), each role on one
    // column only.
    void detectRoles();

    QStringList letters() const { return m_letters; }
    QStringList titles() const { return m_titles; }
    // Sets the role of the 0-based sheet column, taking it from any other column that had it;
    // an empty role removes it.
    void setRole(int column, const QString &role);

    // Writes the titles of the columns with a role and the XH of the first remaining row to the
    // scheme file; false with the reason.
    bool saveScheme(QString *error) const;
    // Deletes the rows with these IDs; false with the database's reason.
    bool deleteRows(const QList<qint64> &ids, QString *error);

private:
    bool openScratch(QString *error);
    // The cells of the sheet row (1-based), empty when the table lacks it.
    QStringList rowCells(int sheetRow) const;

    QSqlDatabase m_target;
    ImportKind m_kind;
    QString m_schemeFolder;
    QString m_scratchFolder;
    QString m_scratchConnection;
    std::unique_ptr<ScopedTemporaryPath> m_scratchFile;
    QStringList m_letters;
    QStringList m_titles;
};
