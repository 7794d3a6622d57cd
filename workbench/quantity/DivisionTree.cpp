/*
 * Keeps the division tree of a project's quantity sheets: GCL rows with SJLB 0 to 9, each mirrored
 * by a ZCSB row with the same ZLID, DH and MC standing for BH and XM. A ZLID adds two digits per
 * level, FLID holds the parent's code, BH the dotted number and HFPX one order shared by both
 * tables. duplicate and remove open or close HFPX gaps with shiftOrders, rewrite numbers with
 * stepNumber, then call alignRowOrders so quota and material rows follow their leaf again. The
 * sheet's HFSJ column marks divisions holding priced quota rows.
 */
#include "workbench/quantity/DivisionTree.h"

#include "core/data/uDM.h"
#include "core/data/SheetStatements.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Codes take two digits per level, so a parent holds at most 99 items.
constexpr int MaxSiblings = 99;

const QString DivisionLevels = u" and (SJLB between 0 and 9)"_s;

QString labelOf(const DivisionRow &row)
{
    return row.BH + u" "_s + row.XM;
}

// The copy's name: "××" in place of what stands before the marker ("110kV线路" gives "××kV线路").
QString copyName(const QString &name, const QString &marker)
{
    const qsizetype at = name.indexOf(marker);
    return at < 0 ? name : u"××"_s + name.mid(at);
}

// The parent part of a code that its siblings share: the code less its last two digits.
QString siblingPrefix(const QString &code)
{
    // "010203" gives "0102"; a two-digit code gives an empty prefix, which matches every code.
    return code.left(code.size() - 2);
}

// A code for a new sibling of the item: one above the highest code of the same level under the
// same parent in either table, so it never meets an existing code.
QString freeSiblingCode(SheetStatements &sql, int gcid, const QString &code)
{
    const QString prefix = siblingPrefix(code);
    // Both %1 take the division filter, one per table. Siblings 0101, 0102 and 0105 of code 0102
    // give highest 5 and the code 0106; with no match the max is null, toInt gives 0 and the code
    // ends in 01.
    const QVariant highest = sql.value(
        u"select max(cast(substr(ZLID,?) as integer)) from (select ZLID from GCL where GCID=?%1 "
        "union all select ZLID from ZCSB where GCID=?%1) where length(ZLID)=? and substr(ZLID,1,?)=?"_s.arg(
            DivisionLevels),
        {prefix.size() + 1, gcid, gcid, code.size(), prefix.size(), prefix});
    const int next = highest.toInt() + 1;
    // Past 99 no two digits are left, so it throws with a message for the user instead of
    // returning a code.
    if (next > MaxSiblings)
        throw DatabaseError(u"同级项目已有%1项，不能再添加。"_s.arg(MaxSiblings).toStdString());
    return prefix + u"%1"_s.arg(next, 2, 10, QLatin1Char('0'));
}

// Quota and material rows take the order of the leaf they stand under.
void alignRowOrders(SheetStatements &sql, int gcid)
{
    // A quota row (SJLB 33) takes the HFPX of the leaf division (HFDC not 0) whose ZLID is its
    // FLID; only differing rows are written, and ZCSB does the same from its own rows.
    sql.exec(u"update GCL set HFPX=b.HFPX from GCL b where b.GCID=GCL.GCID and GCL.GCID=? and GCL.SJLB=33 and "
             "b.HFDC<>0 and b.SJLB between 0 and 9 and GCL.FLID=b.ZLID and GCL.HFPX<>b.HFPX"_s,
             {gcid});
    sql.exec(u"update ZCSB set HFPX=b.HFPX from ZCSB b where b.GCID=ZCSB.GCID and ZCSB.GCID=? and ZCSB.SJLB in "
             "(33,43) and b.HFDC<>0 and b.SJLB between 0 and 9 and ZCSB.FLID=b.ZLID and ZCSB.HFPX<>b.HFPX"_s,
             {gcid});
}

void shiftOrders(SheetStatements &sql, int gcid, int from, int by)
{
    // Every row of the project at or after from moves by by in both tables; from 5 by 1 turns 5
    // and 6 into 6 and 7 and frees 5.
    for (const QString &table : {u"GCL"_s, u"ZCSB"_s})
        sql.exec(u"update %1 set HFPX=HFPX+? where GCID=? and HFPX>=?"_s.arg(table), {by, gcid, from});
}

// Inserts the copy of one division row into GCL and ZCSB.
void insertCopy(SheetStatements &sql, int sourceId, const QString &code, const QString &parent,
                const QString &number, const QString &name, int orderOffset)
{
    const QVariantList values = {code, parent, number, name, orderOffset, sourceId};
    // Both inserts select from the GCL source row, so the ZCSB mirror copies GCL's columns; HFPX
    // is the source's order, read after any shift, plus orderOffset.
    sql.exec(u"insert into GCL(GCID,ZLID,FLID,BH,XM,BeiZhu,DW,SJLB,HFDC,HFTJ,HFPX) select GCID,?,?,?,?,BeiZhu,DW,"
             "SJLB,HFDC,HFTJ,HFPX+? from GCL where ID=?"_s,
             values);
    sql.exec(u"insert into ZCSB(GCID,ZLID,FLID,DH,MC,BeiZhu,DW,SJLB,HFDC,HFTJ,HFPX) select GCID,?,?,?,?,BeiZhu,DW,"
             "SJLB,HFDC,HFTJ,HFPX+? from GCL where ID=?"_s,
             values);
}

int depthOf(const QString &number)
{
    // The index of the last part: "2.3" gives 1, "3" gives 0.
    return static_cast<int>(number.count(QLatin1Char('.')));
}

} // namespace

DivisionTree::DivisionTree(QSqlDatabase database, int GCID, int ZLB)
    : m_database(std::move(database))
    , m_GCID(GCID)
    , m_ZLB(ZLB)
{
}

QString DivisionTree::flagColumn() const
{
    return u"HFSJ%1"_s.arg(m_ZLB);
}

BoundStatement DivisionTree::treeStatement(bool onlyWithRows) const
{
    // Level-0 rows always stay; other divisions only when the sheet's flag is set, aliased HFSJ
    // for any sheet.
    const QString extra = onlyWithRows ? u" and (SJLB=0 or %1<>0)"_s.arg(flagColumn()) : QString();
    return {u"select ID,ZLID,FLID,BH,XM,BeiZhu,DW,SJLB,HFDC,HFTJ,%1 as HFSJ,HFPX from GCL where GCID=?%2%3 "
            "order by HFPX"_s.arg(flagColumn(), DivisionLevels, extra),
            {m_GCID}};
}

BoundStatement DivisionTree::gridStatement(const DivisionRow &division, bool onlyWithRows) const
{
    // Rows sort by division order, then by their order in the sheet.
    BoundStatement statement{u"select *,HFPX*1000000000+PX as ZPX from GCL where GCID=? and ZLB in (0,?)"_s,
                             {m_GCID, m_ZLB}};
    // A level-0 division stands for the whole project and filters nothing; any other keeps itself
    // and every row whose FLID begins with its code.
    if (division.SJLB > 0) {
        statement.sql += u" and (ZLID=? or substr(FLID,1,?)=?)"_s;
        statement.values << division.ZLID << division.ZLID.size() << division.ZLID;
    }
    if (onlyWithRows)
        statement.sql += u" and (SJLB not between 1 and 9 or %1<>0)"_s.arg(flagColumn());
    return statement;
}

bool DivisionTree::read(int id, DivisionRow *row) const
{
    SheetStatements sql(m_database);
    try {
        const auto rows = sql.rows(u"select ID,ZLID,FLID,BH,XM,SJLB,HFDC,HFTJ,HFPX from GCL where ID=? and GCID=?%1"_s.arg(
                                       DivisionLevels),
                                   {id, m_GCID});
        if (rows.empty())
            return false;
        const QVariantList &v = rows.front();
        *row = {v.at(0).toInt(), v.at(1).toString(), v.at(2).toString(), v.at(3).toString(), v.at(4).toString(),
                v.at(5).toInt(), storedFlag(v.at(6)), storedFlag(v.at(7)), v.at(8).toInt()};
        return true;
    } catch (const DatabaseError &) {
        return false;
    }
}

DivisionChange DivisionTree::duplicate(int id)
{
    DivisionRow r;
    if (!read(id, &r))
        return {false, u"项目不存在。"_s, 0};
    if (!r.HFTJ)
        return {false, u"项目［%1］不能添加。"_s.arg(labelOf(r)), 0};
    DivisionChange change;
    change.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        const QString code = freeSiblingCode(sql, m_GCID, r.ZLID);
        const int depth = depthOf(r.BH);
        // A leaf is copied alone into HFPX+1, which shiftOrders frees, its number stepped at its
        // own depth: "2.3" gives "2.4".
        if (r.HFDC) {
            change.HFPX = r.HFPX + 1;
            shiftOrders(sql, m_GCID, change.HFPX, 1);
            const QString parent = r.FLID == r.ZLID ? code : r.FLID;
            insertCopy(sql, r.id, code, parent, stepNumber(r.BH, depth, 1), copyName(r.XM, u"kV"_s), 1);
        } else {
            const auto subtree = sql.rows(u"select ID,ZLID,FLID,BH,XM,HFPX from GCL where GCID=?%1 and substr(ZLID,1,?)=? "
                                          "order by HFPX"_s.arg(DivisionLevels),
                                          {m_GCID, r.ZLID.size(), r.ZLID});
            // The copies go after the whole subtree: the item at 4 with children at 5 and 6 gives
            // HFPX 7 and offset 3, and rows from 7 move up by 3.
            int last = r.HFPX;
            for (const QVariantList &row : subtree)
                last = std::max(last, row.at(5).toInt());
            change.HFPX = last + 1;
            const int offset = change.HFPX - r.HFPX;
            shiftOrders(sql, m_GCID, change.HFPX, static_cast<int>(subtree.size()));
            for (const QVariantList &row : subtree) {
                const QString zlid = row.at(1).toString();
                const QString flid = row.at(2).toString();
                // Each code swaps the item's prefix for the new code: with 0102 copied as 0103,
                // 010201 becomes 010301.
                const QString newCode = code + zlid.mid(r.ZLID.size());
                // A parent inside the subtree is re-rooted the same way; the item's own parent,
                // outside it, is kept.
                const QString parent = flid == zlid ? newCode
                                       : flid.startsWith(r.ZLID) ? code + flid.mid(r.ZLID.size())
                                                                 : flid;
                // Only the copied item itself gets the ××-name; its descendants keep theirs.
                const QString name = row.at(0).toInt() == r.id ? copyName(r.XM, u"号"_s) : row.at(4).toString();
                insertCopy(sql, row.at(0).toInt(), newCode, parent, stepNumber(row.at(3).toString(), depth, 1), name,
                           offset);
            }
        }
        alignRowOrders(sql, m_GCID);
    }, &change.message);
    return change;
}

DivisionChange DivisionTree::remove(int id)
{
    DivisionRow r;
    if (!read(id, &r))
        return {false, u"项目不存在。"_s, 0};
    const QString label = labelOf(r);
    if (!r.HFTJ)
        return {false, u"项目［%1］不能删除。"_s.arg(label), 0};
    const QString prefix = siblingPrefix(r.ZLID);
    DivisionChange change;
    change.HFPX = r.HFPX;
    change.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        const QVariantList subtree = {m_GCID, r.ZLID.size(), r.ZLID};
        // Counts siblings with a lower HFPX; the first item of a level has none, and deleting it
        // is refused.
        const QVariant earlier = sql.value(
            u"select count(1) from GCL where GCID=?%1 and HFPX<? and length(ZLID)=? and substr(ZLID,1,?)=?"_s.arg(
                DivisionLevels),
            {m_GCID, r.HFPX, r.ZLID.size(), prefix.size(), prefix});
        if (earlier.toInt() == 0)
            throw DatabaseError(u"项目［%1］是第一项，不能删除。"_s.arg(label).toStdString());
        QString word;
        const QStringList sheetWords = {u"建筑工程量"_s, u"安装工程量"_s, u"拆除工程量"_s};
        // Checks sheets 1 to 3 for quota rows under the item, LS rows aside; the message names the
        // last sheet found.
        for (int z = 1; z <= 3; ++z) {
            if (sql.value(u"select count(1) from GCL where GCID=? and substr(FLID,1,?)=? and ZLB=? and SJLB=33 and "
                          "substr(ZLID,1,2)<>'LS'"_s,
                          subtree + QVariantList{z}).toInt() > 0)
                word = sheetWords.at(z - 1);
        }
        if (!word.isEmpty())
            throw DatabaseError(QString(word + u"项目［%1］下含有定额，不能删除。"_s.arg(label)).toStdString());
        const QStringList materialWords = {u"建筑主材"_s, u"安装主材"_s, u"建筑设备"_s, u"安装设备"_s};
        for (int flag = 1; flag <= 4; ++flag) {
            // flag 1 to 4 gives ZLB 1, 2, 1, 2 and SJLB 33, 33, 43, 43, matching the four words.
            if (sql.value(u"select count(1) from ZCSB where GCID=? and substr(FLID,1,?)=? and ZLB=? and SJLB=?"_s,
                          subtree + QVariantList{(flag - 1) % 2 + 1, flag <= 2 ? 33 : 43}).toInt() > 0)
                word = materialWords.at(flag - 1);
        }
        if (!word.isEmpty())
            throw DatabaseError(QString(word + u"项目［%1］下含有数据，不能删除。"_s.arg(label)).toStdString());

        const int count = sql.value(u"select count(1) from GCL where GCID=?%1 and substr(ZLID,1,?)=?"_s.arg(DivisionLevels),
                                    subtree).toInt();
        sql.exec(u"delete from GCL where GCID=? and substr(ZLID,1,?)=?%1"_s.arg(DivisionLevels), subtree);
        sql.exec(u"delete from ZCSB where GCID=? and substr(ZLID,1,?)=?%1"_s.arg(DivisionLevels), subtree);
        // Blank rows left under the item have nothing to stand under any more.
        sql.exec(u"delete from GCL where GCID=? and substr(FLID,1,?)=? and SJLB=33"_s, subtree);
        const int depth = depthOf(r.BH);
        // Later siblings and their descendants: division rows at or after the deleted HFPX that
        // share the parent prefix and are at least as long.
        const auto following = sql.rows(u"select ID,ZLID,BH from GCL where GCID=?%1 and HFPX>=? and "
                                        "length(ZLID)>=? and substr(ZLID,1,?)=?"_s.arg(DivisionLevels),
                                        {m_GCID, r.HFPX, r.ZLID.size(), prefix.size(), prefix});
        for (const QVariantList &row : following) {
            // Deleting "2.3" (depth 1) turns "2.4" into "2.3" and "2.4.1" into "2.3.1"; the ZCSB
            // mirror gets the same DH.
            const QString number = stepNumber(row.at(2).toString(), depth, -1);
            sql.exec(u"update GCL set BH=? where ID=?"_s, {number, row.at(0)});
            sql.exec(u"update ZCSB set DH=? where GCID=? and ZLID=?%1"_s.arg(DivisionLevels),
                     {number, m_GCID, row.at(1)});
        }
        // Deleting rows at 4, 5 and 6 gives count 3, so the row at 7 moves to 4.
        shiftOrders(sql, m_GCID, r.HFPX, -count);
        alignRowOrders(sql, m_GCID);
    }, &change.message);
    return change;
}

bool DivisionTree::rename(int id, const QString &name, QString *error)
{
    DivisionRow r;
    if (!read(id, &r)) {
        *error = u"项目不存在。"_s;
        return false;
    }
    if (!r.HFTJ) {
        *error = u"项目［%1］不能改名。"_s.arg(labelOf(r));
        return false;
    }
    return runInTransaction(m_database, [&](SheetStatements &sql) {
        sql.exec(u"update GCL set XM=? where ID=?"_s, {name, id});
        sql.exec(u"update ZCSB set MC=? where GCID=? and ZLID=?%1"_s.arg(DivisionLevels), {name, m_GCID, r.ZLID});
    }, error);
}

bool DivisionTree::refreshItemDataFlags(const QString &code, QString *error)
{
    // These are the quota rows of this sheet, LS rows aside; values bind GCID and ZLB here, then
    // GCID for the outer update.
    const QString priced = u"select 1 from GCL q where q.GCID=? and q.ZLB=? and q.SJLB=33 and "
                           "substr(q.ZLID,1,2)<>'LS'"_s;
    return runInTransaction(m_database, [&](SheetStatements &sql) {
        // A division of level 1 to 9 is flagged when any such row stands under it, its FLID
        // beginning with the division's ZLID.
        QString divisions = u"update GCL set %1=exists(%2 and substr(q.FLID,1,length(GCL.ZLID))=GCL.ZLID) "
                            "where GCID=? and ZLB=0 and SJLB between 1 and 9"_s.arg(flagColumn(), priced);
        QVariantList values = {m_GCID, m_ZLB, m_GCID};
        // With a code, only divisions whose ZLID begins that code are refreshed: 010203 touches
        // 01, 0102 and 010203.
        if (!code.isEmpty()) {
            divisions += u" and substr(?,1,length(ZLID))=ZLID"_s;
            values.append(code);
        }
        sql.exec(divisions, values);
        // The level-0 row is always refreshed, flagged when the sheet has any such row at all.
        sql.exec(u"update GCL set %1=exists(%2) where GCID=? and ZLB=0 and SJLB=0"_s.arg(flagColumn(), priced),
                 {m_GCID, m_ZLB, m_GCID});
    }, error);
}

void DivisionTree::refreshItemDataFlagsOrThrow(const QString &code)
{
    QString error;
    if (!refreshItemDataFlags(code, &error))
        throw DatabaseError(error.toStdString());
}

QString DivisionTree::stepNumber(const QString &number, int depth, int step)
{
    QStringList parts = number.split(QLatin1Char('.'));
    // A depth past the parts, a part that is not a whole number, or a result below 0 leaves the
    // number as it was: ("2.0", 1, -1) stays "2.0".
    if (depth < 0 || depth >= parts.size())
        return number;
    bool whole = false;
    const int value = parts.at(depth).toInt(&whole);
    if (!whole || value + step < 0)
        return number;
    parts[depth] = QString::number(value + step);
    return parts.join(QLatin1Char('.'));
}
