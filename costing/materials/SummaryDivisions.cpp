/*
 * Serves the material summary's division tree for one sub-project. It builds the select statements
 * over ZCSB that the tree model runs, and writes cell edits back to ZCSB. Adding or removing an
 * item first finds the matching GCL row by division code, then hands its ID to DivisionTree, whose
 * DivisionChange goes back to the caller unchanged.
 */
#include "costing/materials/SummaryDivisions.h"

#include "core/gridkit/GridModel.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// Both tree statements select this same list and then HFSJ, so the model sees the same shape
// whichever statement it runs.
const QString TreeColumns = u"ID,ZLID,FLID,DH,MC,BeiZhu,DW,SJLB,HFDC,HFTJ,HFPX"_s;

} // namespace

SummaryDivisions::SummaryDivisions(QSqlDatabase database, int gcid)
    : m_database(std::move(database))
    , m_gcid(gcid)
{
}

BoundStatement SummaryDivisions::treeStatement(int flagIndex, bool onlyWithRows) const
{
    // Example: flagIndex 3 returns HFSJ3 as HFSJ. With onlyWithRows, only the top rows (SJLB 0)
    // and the rows whose HFSJ3 is non-zero are kept.
    const QString flag = u"HFSJ%1"_s.arg(flagIndex);
    const QString extra = onlyWithRows ? u" and (SJLB=0 or %1<>0)"_s.arg(flag) : QString();
    return {u"select %1,%2 as HFSJ from ZCSB where GCID=? and SJLB between 0 and 9%3 order by HFPX"_s.arg(
                TreeColumns, flag, extra),
            {m_gcid}};
}

BoundStatement SummaryDivisions::topRowsStatement(bool listHasRows) const
{
    // The flag is bound as a constant, so every top row carries the same HFSJ, 1 or 0.
    return {u"select %1,? as HFSJ from ZCSB where GCID=? and SJLB=0 order by HFPX"_s.arg(TreeColumns),
            {listHasRows ? 1 : 0, m_gcid}};
}

bool SummaryDivisions::setValue(const QVariant &id, const QString &field, const QVariant &value, QString *error)
{
    return writeGridField(m_database, u"ZCSB"_s, u"ID"_s, id, field, value, error);
}

int SummaryDivisions::quantitySheetId(const QString &division, QString *error) const
{
    QSqlQuery query(m_database);
    // A failed statement and a missing row both return 0 with error set, so callers treat 0 as
    // failure.
    if (!runStatement(query, u"select ID from GCL where GCID=? and ZLID=? and SJLB between 0 and 9"_s,
                      {m_gcid, division}, error))
        return 0;
    if (!query.next()) {
        *error = u"项目不存在。"_s;
        return 0;
    }
    return query.value(0).toInt();
}

DivisionChange SummaryDivisions::addItem(const QString &division)
{
    DivisionChange change;
    // The last item of the group: the sibling of the same code length and parent part with the
    // highest order.
    QSqlQuery query(m_database);
    // Example: division "010203" (length 6) matches codes of length 6 that start with "0102". The
    // highest HFPX comes first, and the limit keeps only that sibling.
    if (!runStatement(query,
                      u"select ZLID from GCL where GCID=? and SJLB between 0 and 9 and length(ZLID)=? and "
                      "substr(ZLID,1,?)=? order by HFPX desc limit 1"_s,
                      {m_gcid, division.size(), division.size() - 2, division.left(division.size() - 2)},
                      &change.message))
        return change;
    if (!query.next()) {
        change.message = u"项目不存在。"_s;
        return change;
    }
    const int last = quantitySheetId(query.value(0).toString(), &change.message);
    if (last == 0)
        return change;
    // The duplicate is made from the last sibling's GCL ID, not from the focused division's.
    return DivisionTree(m_database, m_gcid, 0).duplicate(last);
}

DivisionChange SummaryDivisions::removeItem(const QString &division)
{
    DivisionChange change;
    const int id = quantitySheetId(division, &change.message);
    if (id == 0)
        return change;
    return DivisionTree(m_database, m_gcid, 0).remove(id);
}
