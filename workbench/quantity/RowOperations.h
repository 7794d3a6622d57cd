#pragma once

#include "workbench/quantity/QuotaRows.h"

#include <QList>
#include <QSqlDatabase>

// Changes of several quota rows of one sheet at once: deleting, deleting the rows without a
// quantity, pasting copied rows and moving a row among its division's rows. Each keeps the
// row order PX, the component lines and the division flags in step, in one transaction.
class RowOperations
{
public:
    RowOperations(QSqlDatabase database, int GCID, int ZLB);

    // Deletes these quota rows of the sheet with their lines (other IDs are skipped); the rows
    // after each close up.
    RowOutcome deleteRows(const QList<int> &ids);
    // Deletes the row when it is blank and nothing was typed into it: its code at most the
    // chapter prefix a new row starts with, no name, unit, formula, quantity or remark. rowId is
    // the deleted row, 0 when the row stays.
    RowOutcome deleteUntouchedBlankRow(int id);
    // Deletes the sheet's rows whose quantity is 0 (blank rows too) with their lines.
    RowOutcome deleteZeroQuantityRows();
    // Copies these priced or lump-sum rows, with formulas, quantities, amounts and lines: before
    // the current quota row, under its division, or at the end of the current leaf division.
    // rowId is the last row pasted.
    RowOutcome pasteRows(int currentId, const QList<int> &copied);
    // Swaps the row's place with the previous (up) or next row of its division.
    RowOutcome moveRow(int id, bool up);

private:
    QSqlDatabase m_database;
    int m_GCID;
    int m_ZLB;
};
