#pragma once

#include "core/data/SqlStatement.h"

#include <QSqlDatabase>
#include <QString>

// One division row of a sub-project (GCL rows of sheet kind 0, levels 0 to 9).
struct DivisionRow {
    int id = 0;
    QString ZLID;  // "HF" and two digits per level; a prefix of every descendant's code
    QString FLID;  // the parent's code (a top row's own code)
    QString BH;    // the shown number, "1", "1.2", ...
    QString XM;
    int SJLB = 0;
    bool HFDC = false; // a leaf: quota rows hang under it
    bool HFTJ = false; // repeatable: may be duplicated, renamed and deleted
    int HFPX = 0;
};

// The outcome of a change of the tree: the order of the row to show next, or why nothing changed.
struct DivisionChange {
    bool ok = false;
    QString message;
    int HFPX = 0;
};

// The division tree of one sheet of a sub-project and the has-rows flags HFSJ1 to HFSJ3.
class DivisionTree
{
public:
    DivisionTree(QSqlDatabase database, int GCID, int ZLB);

    // The tree's rows in order, the sheet's flag as HFSJ; only flagged divisions (and the top
    // rows) when onlyWithRows.
    BoundStatement treeStatement(bool onlyWithRows) const;
    // The rows of the quota grid under a division: the division, its sub-divisions and their
    // quota rows of this sheet (the whole sheet under a top row), ordered within their parent
    // by ZPX.
    BoundStatement gridStatement(const DivisionRow &division, bool onlyWithRows) const;

    // The division row with this ID; false when there is none.
    bool read(int id, DivisionRow *row) const;

    // Duplicates a repeatable item after itself: a leaf alone, a group with its sub-items.
    DivisionChange duplicate(int id);
    // Deletes a repeatable item that holds no rows on any sheet, renumbering the following ones.
    DivisionChange remove(int id);
    // Renames a repeatable item; false with the reason.
    bool rename(int id, const QString &name, QString *error);
    // Brings the sheet's flags in step with its priced rows: for the division with this code and
    // its ancestors, or for every division when the code is empty. The top rows are flagged when
    // the sheet has any priced row.
    bool refreshItemDataFlags(const QString &code, QString *error);

    // The next and the previous number of an item: the last part of "1.9" counts on to "1.10";
    // depth picks the part (0 the first). A number whose part is not a whole number stays.
    static QString stepNumber(const QString &number, int depth, int step);

private:
    QString flagColumn() const;

    QSqlDatabase m_database;
    int m_GCID;
    int m_ZLB;
};
