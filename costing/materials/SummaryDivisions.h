#pragma once

#include "core/data/SqlStatement.h"
#include "workbench/quantity/DivisionTree.h"

#include <QSqlDatabase>
#include <QString>

// The division tree of the material summary: the division rows of ZCSB, which mirror those of
// the quantity sheets (GCL). Adding and deleting items changes both tables.
class SummaryDivisions
{
public:
    SummaryDivisions(QSqlDatabase database, int gcid);

    // Every division with the has-rows flag n as HFSJ; with onlyWithRows only the flagged ones
    // and the top rows.
    BoundStatement treeStatement(int flagIndex, bool onlyWithRows) const;
    // The top rows alone, HFSJ telling whether the page's price list has rows.
    BoundStatement topRowsStatement(bool listHasRows) const;

    // Adds an item after the last item of the focused division's group, a copy of that last
    // item (a group with its sub-items). Its number follows the last one's ("1.10" after "1.9"),
    // its code is one no division uses.
    DivisionChange addItem(const QString &division);
    // Deletes a repeatable item that holds no rows on any sheet and is not the first of its group.
    DivisionChange removeItem(const QString &division);
    // Writes a value typed into a column of the division row id (its name or remark).
    bool setValue(const QVariant &id, const QString &field, const QVariant &value, QString *error);

private:
    int quantitySheetId(const QString &division, QString *error) const;

    QSqlDatabase m_database;
    int m_gcid;
};
