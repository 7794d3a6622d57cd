#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class ExcelImportSession;

// Where the rows of an Excel import go, as the caller sets it: the sub-project and sheet kind
// (kinds 1, 2, 3, 6), the division code and order written into new rows (kinds 1, 6) and the
// keyword of the quota version whose components new quota rows take (kind 1).
struct ExcelImportTarget {
    QString GCID;
    int ZLB = 0;
    QString ParentID;
    int HFPX = 0;
    QString GJZ;
    int amountDecimals = 0;
    int priceDecimals = 2;
};

// What an import did. A refused import (a required role without a column) wrote nothing and
// leaves the window as it was; a failed one wrote nothing either and says why; a cancelled one
// wrote nothing and has nothing to say.
struct ExcelImportOutcome {
    bool written = false;
    bool refused = false;
    bool cancelled = false;
    QString message;
    // Kinds 1 and 6: the order PX of the first new row; kind 5: the library's former last PX.
    qint64 position = 0;
    // Kinds 2, 3, 4 and 7: the rows that took a price; kind 5: the rows added.
    qint64 count = 0;
    // Kind 1: the new rows with a price but no labour, material or machine cost (their code is
    // no quota of the book), whose amounts the fee table does not take in unless they become
    // lump sums; their IDs and their row numbers on the Excel sheet.
    QList<qint64> priceOnlyIds;
    QStringList priceOnlyRows;
};

// Makes the rows with these IDs lump-sum rows of their sheet, whose amounts the fee table takes
// in as 一笔性费用; false with the reason when the statement fails.
bool makeLumpSums(const QSqlDatabase &database, const QList<qint64> &ids, QString *error);

// What the user is told when an import of kind has been written; "" for the kinds whose new
// rows the window shows at once.
QString writtenMessage(int kind, const ExcelImportOutcome &outcome);

// The role of each sheet column from its title; when two columns have the same role, the later
// one counts. Keys are role words, values column letters.
QHash<QString, QString> columnsByRole(const QStringList &letters, const QStringList &titles);

// Writes the rows of the session's scratch table into the database of the session's target
// connection by its import kind, in one transaction: only the rows with these IDs when more than
// one is given. It runs on the background job, on a connection of the job's own with the files
// attached to the target connection attached as there, reporting progress over the rows; a
// cancel between rows rolls everything back. The target connection sees the rows once it is
// back. The scratch table itself is left as it was.
ExcelImportOutcome writeExcelImport(const ExcelImportSession &session, const ExcelImportTarget &target,
                                    const QList<qint64> &selectedIds);
