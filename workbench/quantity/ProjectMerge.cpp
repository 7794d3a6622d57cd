/*
 * Copies the rows of one sub-project of another project file into this sub-project's sheet. open
 * must run first: it attaches the other file's working copy under the alias and lists its
 * sub-projects. merge then checks that both sub-projects share a GCMC, appends the source rows
 * after the sheet's last PX, copies their ZMCJ lines, gives the new rows their own ZLID and
 * refreshes the division flags, all in one runInTransaction call.
 */
#include "workbench/quantity/ProjectMerge.h"

#include "core/data/AttachedWorkingCopy.h"
#include "core/data/SheetStatements.h"
#include "workbench/quantity/DivisionTree.h"

using namespace Qt::StringLiterals;

namespace {

const QString Alias = u"mergeSource"_s;
const QString SheetFilter = u"GCID=? and ZLB=? and SJLB=33"_s;

// The source rows of the sheet kind whose division is a leaf division here; they take the order
// of this sub-project's division so that they sort under it.
const QString InsertRows =
    u"insert into GCL(GCID,ZLB,SJLB,FLID,BH,XM,DW,YCFY,DELX,JSS,SL,HJ,JJ,RG,CL,JX,bzJJ,bzRG,bzCL,bzJX,HFPX,PX,XH) "
    "select ?,a.ZLB,a.SJLB,a.FLID,a.BH,a.XM,a.DW,a.YCFY,a.DELX,a.JSS,a.SL,a.HJ,a.JJ,a.RG,a.CL,a.JX,a.bzJJ,a.bzRG,"
    "a.bzCL,a.bzJX,b.HFPX,?+a.PX,a.ID from mergeSource.GCL a "
    "join main.GCL b on b.GCID=? and b.ZLB=0 and b.HFDC<>0 and b.ZLID=a.FLID "
    "where a.GCID=? and a.ZLB=? and a.SJLB=33 order by a.PX"_s;

// The lines of the merged rows, attached to them by the source ID they carry; rows that were
// here before (IDs up to the mark) never take a line.
const QString InsertLines =
    u"insert into ZMCJ(GCID,DEID,DH,MC,GG,DW,DWYL,JG,SCJG,CJLB,LY,BeiZhu,BZ,DEPX,PX,bzDWYL) "
    "select ?,b.ID,a.DH,a.MC,a.GG,a.DW,a.DWYL,a.JG,a.SCJG,a.CJLB,a.LY,a.BeiZhu,a.BZ,b.PX,a.PX,a.bzDWYL "
    "from mergeSource.ZMCJ a join main.GCL b on b.XH=cast(a.DEID as text) and b.ID>? and b.GCID=? and b.ZLB=? "
    "and b.SJLB=33 where a.GCID=? order by a.DEID,a.PX"_s;

} // namespace

ProjectMerge::ProjectMerge(const TDM &dm, QSqlDatabase database, int GCID, int ZLB)
    : m_dm(dm)
    , m_database(std::move(database))
    , m_GCID(GCID)
    , m_ZLB(ZLB)
{
}

ProjectMerge::~ProjectMerge() = default;

bool ProjectMerge::open(const QString &file, QString *error)
{
    // Cleared first, so a failed open leaves no sources from an earlier file.
    m_sources.clear();
    m_copy = std::make_unique<AttachedWorkingCopy>(m_dm, m_database, file, Alias);
    if (!m_copy->attached()) {
        *error = m_copy->error();
        m_copy.reset();
        return false;
    }
    SheetStatements sql(m_database);
    try {
        for (const QVariantList &row :
             sql.rows(u"select ID,GCMC,GCLX from mergeSource.JBXX where not XM order by PX,ID"_s, {}))
            m_sources.append({row.at(0).toInt(), row.at(1).toString(), row.at(2).toString()});
    } catch (const DatabaseError &) {
        // A file without a readable JBXX table makes the query throw, and it is then reported like
        // a file with no sub-project.
        m_sources.clear();
    }
    if (m_sources.isEmpty()) {
        *error = u"［%1］不是工程文件，或其中没有工程。"_s.arg(file);
        m_copy.reset();
        return false;
    }
    return true;
}

RowOutcome ProjectMerge::merge(int sourceId)
{
    RowOutcome outcome;
    if (!m_copy) {
        outcome.message = u"没有打开要合并的工程文件。"_s;
        return outcome;
    }
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        const QVariant ownKind = sql.value(u"select GCMC from JBXX where ID=?"_s, {m_GCID});
        const QVariant otherKind = sql.value(u"select GCMC from mergeSource.JBXX where ID=?"_s, {sourceId});
        if (ownKind.toString() != otherKind.toString())
            throw DatabaseError(u"［%1］与当前工程的类型不同，不能合并。"_s.arg(otherKind.toString()).toStdString());
        // Source orders are added to the sheet's largest PX, so a source PX of 3 on a sheet ending
        // at 40 becomes 43 and every merged row sorts after the existing ones.
        const qint64 base = sql.value(u"select coalesce(max(PX),0) from GCL where "_s + SheetFilter, {m_GCID, m_ZLB})
                                .toLongLong();
        // Taken before any insert: merged rows are told apart from old ones by IDs above this
        // mark, across the whole table.
        const qint64 mark = sql.value(u"select coalesce(max(ID),0) from GCL"_s).toLongLong();
        sql.exec(InsertRows, {m_GCID, base, m_GCID, sourceId, m_ZLB});
        // Must run while XH still holds each merged row's source ID, since the lines find their
        // row through it.
        sql.exec(InsertLines, {m_GCID, mark, m_GCID, m_ZLB, sourceId});
        // XH is reset only after the lines are copied; ZLID becomes the row's own ID padded to
        // five digits, 123 giving "00123".
        sql.exec(u"update GCL set XH='0',ZLID=printf('%05d',ID) where "_s + SheetFilter + u" and ID>?"_s,
                 {m_GCID, m_ZLB, mark});
        outcome.rowId = sql.value(u"select coalesce(min(ID),0) from GCL where "_s + SheetFilter + u" and ID>?"_s,
                                  {m_GCID, m_ZLB, mark})
                            .toInt();
        // An empty code refreshes every division, as any leaf may have received rows.
        DivisionTree(m_database, m_GCID, m_ZLB).refreshItemDataFlagsOrThrow({});
    }, &outcome.message);
    return outcome;
}
