#pragma once

#include <QList>
#include <QSet>

// What the edits on a quantity page reached since its sheet was last computed: quota rows of
// which only a value with a local effect changed (the quantity, its formula, a lump sum's
// price), or anything else on the sheet, which the page leave computes in full.
class SheetEdits
{
public:
    void rowEdited(int quotaRowId) { m_rows.insert(quotaRowId); }
    void sheetChanged() { m_wholeSheet = true; }
    void clear() { *this = {}; }

    // Only such values of the rows() changed.
    bool onlyRows() const { return !m_wholeSheet && !m_rows.isEmpty(); }
    QList<int> rows() const { return {m_rows.begin(), m_rows.end()}; }

private:
    QSet<int> m_rows;
    bool m_wholeSheet = false;
};
