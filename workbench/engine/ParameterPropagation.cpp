// Template rows that a sub-project takes from the fee and other-cost templates, the division
// templates, the quota books and the price-difference template.
#include "workbench/engine/ParameterPropagation.h"

#include "core/data/AttachedWorkingCopy.h"
#include "core/data/FirstValue.h"
#include "core/data/SqlTransaction.h"
#include "core/formula/DisplayFormats.h"
#include "core/data/uDM.h"
#include "workbench/engine/KindChange.h"

#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

// Builds the bound values for an "in (...)" list whose placeholders come from placeholderList,
// keeping the numbers' order; an empty list gives an empty QVariantList.
QVariantList toValues(const QList<int> &numbers)
{
    QVariantList values;
    for (int number : numbers)
        values.append(number);
    return values;
}

} // namespace

// The bounded indices are worked out once here, so the .at() lookups by m_projectKind and
// m_engineering in the other methods stay inside FXMCItems and GCLXItems.
ParameterPropagation::ParameterPropagation(TDM &dm, QSqlDatabase project, PropagationInput input)
    : m_dm(dm), m_project(std::move(project)), m_input(std::move(input))
{
    // A kind outside its list counts as the list's first entry, as the page shows it.
    m_projectKind = boundedIndex(FXMCItems, m_input.fields.kind);
    m_engineering = boundedIndex(GCLXItems, m_input.fields.engineering);
}

// Mark 7 reloads every template, then forces the region, voltage, category and special-area rate
// passes, because the reloaded rows carry the templates' rates rather than the sub-project's. Mark
// 21 reloads only the fee tables and forces the passes that rewrite fee lines. Mark 22 reloads the
// other costs but keeps the "01" lines. Mark 23 reloads only the main-material adjustments. The
// rate passes run after the imports because they edit the rows the imports just wrote. Return
// values are dropped here, so failures show only in messages().
void ParameterPropagation::apply(const PropagationMarks &marks)
{
    // A copy, so the tag can widen the rate passes without touching the caller's marks.
    PropagationMarks todo = marks;
    switch (marks.engineeringTag) {
    case 7:
        importFeeTemplates();
        importOtherFeeTemplate(false);
        importDivision();
        importQuotaAdjustments();
        importMainMaterialAdjustments();
        rebuildPriceDifference();
        todo.region = todo.voltage = todo.category = todo.specialArea = true;
        break;
    case 21:
        importFeeTemplates();
        todo.region = todo.category = todo.specialArea = true;
        break;
    case 22:
        importOtherFeeTemplate(true);
        break;
    case 23:
        importMainMaterialAdjustments();
        break;
    default:
        break;
    }
    if (todo.region)
        applyWinterRate();
    if (todo.voltage)
        applyPriceDifferenceRates();
    if (todo.category)
        applyTaxRate();
    if (todo.specialArea)
        applySpecialRegion();
    if (todo.terrain)
        applyTerrain();
}

// A renovation (projectKind 0) gets one name per sheet kind from the row picked by engineering.
// Any other kind gets a single name at index 1 (sheet kind 2), with empty names around it. For
// example, renovation with engineering 1 gives no building name, so importFeeTemplates skips sheet
// kind 1.
QStringList ParameterPropagation::feeTemplateNames(int projectKind, int engineering)
{
    static const std::array<QStringList, 4> renovation = {
        QStringList{QStringLiteral("变电技改_变电工程_1建筑取费表"), QStringLiteral("变电技改_变电工程_2安装取费表"),
                    QStringLiteral("变电技改_变电工程_3拆除取费表")},
        QStringList{QString(), QStringLiteral("线路技改_架空_1架空取费表"), QStringLiteral("线路技改_架空_2拆除取费表")},
        QStringList{QString(), QStringLiteral("线路技改_电缆_1电缆取费表"), QStringLiteral("线路技改_电缆_2拆除取费表")},
        QStringList{QStringLiteral("变电技改_通信工程_1建筑取费表"), QStringLiteral("变电技改_通信工程_2安装取费表"),
                    QStringLiteral("变电技改_通信工程_3拆除取费表")}};
    static const QStringList maintenance = {QStringLiteral("变电检修_变电工程_取费表"),
                                            QStringLiteral("线路检修_架空_取费表"),
                                            QStringLiteral("线路检修_电缆_取费表"),
                                            QStringLiteral("变电检修_通信工程_取费表")};
    // Clamped so that an engineering index above 3 picks the last row instead of making at() fail;
    // a negative index picks row 0.
    const auto g = static_cast<size_t>(std::clamp(engineering, 0, 3));
    if (projectKind == 0)
        return renovation.at(g);
    return {QString(), maintenance.at(static_cast<qsizetype>(g)), QString()};
}

// Uses the same clamp and rows as feeTemplateNames, but every engineering kind has exactly one
// other-cost template.
QString ParameterPropagation::otherFeeTemplateName(int projectKind, int engineering)
{
    static const QStringList renovation = {QStringLiteral("变电技改_变电工程_其他费"),
                                           QStringLiteral("线路技改_架空_其他费"),
                                           QStringLiteral("线路技改_电缆_其他费"),
                                           QStringLiteral("变电技改_通信工程_其他费")};
    static const QStringList maintenance = {QStringLiteral("变电检修_变电工程_其他费"),
                                            QStringLiteral("线路检修_架空_其他费"),
                                            QStringLiteral("线路检修_电缆_其他费"),
                                            QStringLiteral("变电检修_通信工程_其他费")};
    const qsizetype g = std::clamp(engineering, 0, 3);
    return projectKind == 0 ? renovation.at(g) : maintenance.at(g);
}

// Errors are collected, not returned. The text is what followed by the error, and the callers here
// pass an empty what, so the message is the error alone. The lambda always returns true, so only a
// throw from work makes done false.
bool ParameterPropagation::inTransaction(const QString &what, const Work &work)
{
    QString error;
    const bool done = runInTransaction(m_project, [&] {
        QSqlQuery query(m_project);
        work(query);
        return true;
    }, &error);
    if (!done)
        m_messages.append(what + error);
    return done;
}

// Readers that run outside a transaction (leaf, found, rates) also go through here, on their own
// QSqlQuery objects.
void ParameterPropagation::exec(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    m_dm.OpenSql(query, sql, values);
}

// Delete-then-insert keeps one GCCS row per GCID and csName without relying on a unique key. Run
// inside the caller's transaction, either both statements apply or neither does.
void ParameterPropagation::saveParameter(QSqlQuery &query, const QString &name, const QString &value)
{
    exec(query, QStringLiteral("delete from GCCS where GCID=? and csName=?"), {m_input.gcid, name});
    exec(query, QStringLiteral("insert into GCCS(GCID,csName,csValue) values(?,?,?)"), {m_input.gcid, name, value});
}

// quotaLibPath ends in "/", so folder 取费文件, name N and extension .bqf give quotaLibPath +
// StdFeeName + "/取费文件/N.bqf".
QString ParameterPropagation::templatePath(const QString &folder, const QString &name, const QString &extension) const
{
    return m_input.quotaLibPath + StdFeeName + QLatin1Char('/') + folder + QLatin1Char('/') + name + extension;
}

// Sheet kind 2 is always listed; kinds 1 and 3 are listed only when the layout shows their pages.
// The result is ascending, for example {2, 3} for a layout without a building page.
QList<int> ParameterPropagation::shownSheetKinds() const
{
    const PageLayout layout = pageLayout(FXMCItems.at(m_projectKind), GCLXItems.at(m_engineering));
    QList<int> kinds;
    if (layout.buildingPage)
        kinds.append(1);
    kinds.append(2);
    if (layout.demolitionPage)
        kinds.append(3);
    return kinds;
}

// Works in two phases. First, every template is attached before anything is written, so an
// unreadable file is known in advance. Then one transaction runs. The delete spares only the kinds
// in kept, so a kind with no template name (for example kinds 1 and 3 of a maintenance project)
// loses its lines, while a kind whose file is missing keeps its old lines. Returns true only when
// the transaction succeeded and no template was missing.
bool ParameterPropagation::importFeeTemplates()
{
    const QStringList names = feeTemplateNames(m_projectKind, m_engineering);
    // The unique_ptrs keep each working copy attached until this function returns, which is after
    // the transaction has read from it.
    std::vector<std::pair<int, std::unique_ptr<AttachedWorkingCopy>>> loaded;
    QList<int> kept; // sheet kinds whose template is missing keep their lines
    for (int kind = 1; kind <= 3; ++kind) {
        const QString &name = names.at(kind - 1);
        if (name.isEmpty())
            continue;
        const QString path = templatePath(QStringLiteral("取费文件"), name, QStringLiteral(".bqf"));
        if (!QFileInfo(path).isFile()) {
            m_messages.append(QStringLiteral("取费文件［") + path + QStringLiteral("］不存在，请检查。"));
            kept.append(kind);
            continue;
        }
        // A separate alias per sheet kind (feetpl1 to feetpl3) lets all three templates be
        // attached at the same time.
        auto copy = std::make_unique<AttachedWorkingCopy>(m_dm, m_project, path, QStringLiteral("feetpl%1").arg(kind));
        if (!copy->attached()) {
            m_messages.append(copy->error());
            kept.append(kind);
            continue;
        }
        loaded.emplace_back(kind, std::move(copy));
    }
    // The delete and every insert share one transaction, so a failed insert restores the former
    // fee lines.
    const bool done = inTransaction(QString(), [&](QSqlQuery &query) {
        QVariantList values{m_input.gcid};
        values.append(toValues(kept));
        exec(query, QStringLiteral("delete from QFB where GCID=? and ZLB not in (%1)").arg(placeholderList(kept.size())),
             values);
        // ZLB comes from the loop's kind, not from the template. "order by PX" inserts the lines
        // in the template's order. qfBM<kind> then records which template filled the sheet.
        for (const auto &[kind, copy] : loaded) {
            exec(query,
                 QStringLiteral("insert into QFB(GCID,ZLID,FLID,XH,XM,YJ,BeiZhu,SM,ZLB,PX,bzFY,bzYJ) select ?,"
                                "ZLID,FLID,XH,XM,YJ,BeiZhu,SM,?,PX,bzFY,bzYJ from %1.QFB order by PX")
                     .arg(copy->alias()),
                 {m_input.gcid, kind});
            saveParameter(query, QStringLiteral("qfBM%1").arg(kind), names.at(kind - 1));
        }
    });
    return done && kept.isEmpty();
}

// A missing or unattachable file returns false before QTF is touched. copy lives until the
// function ends, so it is still attached while the transaction reads it.
bool ParameterPropagation::importOtherFeeTemplate(bool keepManagementLines)
{
    const QString name = otherFeeTemplateName(m_projectKind, m_engineering);
    const QString path = templatePath(QStringLiteral("其他费文件"), name, QStringLiteral(".btf"));
    if (!QFileInfo(path).isFile()) {
        m_messages.append(QStringLiteral("其他费文件［") + path + QStringLiteral("］不存在，请检查。"));
        return false;
    }
    const AttachedWorkingCopy copy(m_dm, m_project, path, QStringLiteral("othertpl"));
    if (!copy.attached()) {
        m_messages.append(copy.error());
        return false;
    }
    // The same condition is added to both the delete and the select. This way, lines under "01"
    // are neither removed nor loaded a second time.
    const QString condition = keepManagementLines ? QStringLiteral(" and FLID<>'01'") : QString();
    return inTransaction(QString(), [&](QSqlQuery &query) {
        exec(query, QStringLiteral("delete from QTF where GCID=?") + condition, {m_input.gcid});
        // "where 1" gives the condition, which starts with " and", something to follow whether or
        // not it is empty.
        exec(query,
             QStringLiteral("insert into QTF(GCID,ZLID,FLID,XH,XM,YJ,BeiZhu,ZD,SM,PX,bzFY,bzYJ) select ?,ZLID,FLID,"
                            "XH,XM,YJ,BeiZhu,ZD,SM,PX,bzFY,bzYJ from %1.QTF where 1")
                     .arg(copy.alias())
                 + condition + QStringLiteral(" order by PX"),
             {m_input.gcid});
        // qtBM is updated even when the "01" lines were kept from the former template.
        saveParameter(query, QStringLiteral("qtBM"), name);
    });
}

// Division rows (SJLB 0 to 9) are reloaded into both GCL and ZCSB from the sys.glXMHF rows of set,
// plus the shared ZLB 0 rows. Quota and material rows stay in place and are refiled afterwards.
// The steps depend on their order: snapshot the old tree, delete it, insert the new one, refile
// the rows against it, drop the snapshot, then set the flags and sort orders on the final
// placement.
bool ParameterPropagation::importDivision()
{
    const int set = KindChange::divisionSet(m_projectKind, m_engineering);
    const int gcid = m_input.gcid;
    return inTransaction(QString(), [&](QSqlQuery &query) {
        // Taken before the delete, because fileRowsOfFormerDivisions compares each new division's
        // name with the name its ZLID had before.
        exec(query, QStringLiteral("create temp table FormerDivisions as select ZLID,XM from GCL where GCID=? and "
                                   "(SJLB between 0 and 9)"),
             {gcid});
        exec(query, QStringLiteral("delete from GCL where GCID=? and (SJLB between 0 and 9)"), {gcid});
        exec(query, QStringLiteral("delete from ZCSB where GCID=? and (SJLB between 0 and 9)"), {gcid});
        exec(query, QStringLiteral("insert into GCL(GCID,ZLID,FLID,BH,XM,BeiZhu,DW,SJLB,HFDC,HFTJ,HFPX) select ?,ZLID,"
                                   "FLID,BH,MC,SM,DW,SJLB,DC,TJ,PX from sys.glXMHF where ZLB in (0,?) order by PX"),
             {gcid, set});
        exec(query, QStringLiteral("insert into ZCSB(GCID,ZLID,FLID,DH,MC,BeiZhu,DW,SJLB,HFDC,HFTJ,HFPX) select ?,ZLID,"
                                   "FLID,BH,MC,SM,DW,SJLB,DC,TJ,PX from sys.glXMHF where ZLB in (0,?) order by PX"),
             {gcid, set});
        // Must follow the inserts, since it looks up the new tree's last leaf, and must precede
        // the drop of FormerDivisions.
        fileRowsOfFormerDivisions(query);
        exec(query, QStringLiteral("drop table temp.FormerDivisions"));
        // Flags are set after refiling, so rows moved to the last leaf mark that leaf and its
        // ancestors.
        setDivisionFlags(query);
        setMaterialFlags(query);
        // The rows take the order of the division they stand under.
        exec(query, QStringLiteral("update GCL set HFPX=b.HFPX from GCL b where b.GCID=GCL.GCID and GCL.GCID=? and "
                                   "GCL.SJLB=33 and b.HFDC<>0 and GCL.FLID=b.ZLID and GCL.HFPX<>b.HFPX"),
             {gcid});
        // In ZCSB, both row kinds 33 and 43 follow their division's HFPX, taken only from
        // divisions with HFDC<>0, the same test the last-leaf lookup uses.
        exec(query, QStringLiteral("update ZCSB set HFPX=b.HFPX from ZCSB b where b.GCID=ZCSB.GCID and ZCSB.GCID=? "
                                   "and ZCSB.SJLB in (33,43) and b.HFDC<>0 and ZCSB.FLID=b.ZLID and "
                                   "ZCSB.HFPX<>b.HFPX"),
             {gcid});
    });
}

// A quota or main-material row keeps its division when the new tree has it, under the name it
// had (when it had one); any other row goes under the new tree's last leaf, where the totals
// count it and the user sees it, rather than under a division it does not belong to or none.
void ParameterPropagation::fileRowsOfFormerDivisions(QSqlQuery &query)
{
    // The last leaf is the division with HFDC<>0 and the highest HFPX in the new tree.
    QSqlQuery leaf(m_project);
    exec(leaf, QStringLiteral("select ZLID from GCL where GCID=? and (SJLB between 0 and 9) and HFDC<>0 "
                              "order by HFPX desc limit 1"),
         {m_input.gcid});
    // When the new tree has no such division, every row keeps its former FLID.
    if (!leaf.next())
        return;
    // A row stays put when a new division has its FLID and that ZLID either was absent from the
    // former tree or had the same XM ("is not" treats two nulls as equal). For example, FLID A01
    // named X before and X now stays; named Y before and X now, or with no A01 in the new tree, it
    // moves to the leaf. %1 is replaced by the outer table's name.
    const QString kept = QStringLiteral(" and not exists(select 1 from GCL b where b.GCID=%1.GCID and (b.SJLB "
                                        "between 0 and 9) and b.ZLID=%1.FLID and not exists(select 1 from "
                                        "temp.FormerDivisions o where o.ZLID=b.ZLID and o.XM is not b.XM))");
    // The leaf's ZLID taken from GCL is also used for ZCSB, since both tables were just loaded
    // from the same sys.glXMHF rows.
    exec(query, QStringLiteral("update GCL set FLID=? where GCID=? and SJLB=33") + kept.arg(QStringLiteral("GCL")),
         {leaf.value(0), m_input.gcid});
    exec(query,
         QStringLiteral("update ZCSB set FLID=? where GCID=? and SJLB in (33,43)") + kept.arg(QStringLiteral("ZCSB")),
         {leaf.value(0), m_input.gcid});
}

// Marks each division that holds quota rows of a sheet kind, with its ancestors (whose codes
// begin its own) and the root division.
void ParameterPropagation::setDivisionFlags(QSqlQuery &query)
{
    // Rows whose ZLID starts with "LS" do not count. The group by visits each pair of sheet kind
    // and FLID once. instr marks every ZLB 0 division whose code occurs inside FLID, so FLID
    // 010203 marks 01, 0102 and 010203.
    QSqlQuery found(m_project);
    exec(found, QStringLiteral("select ZLB,FLID from GCL where GCID=? and SJLB=33 and substr(ZLID,1,2)<>'LS' "
                               "group by ZLB,FLID having count(1)>0"),
         {m_input.gcid});
    QList<int> kinds;
    while (found.next()) {
        const int kind = found.value(0).toInt();
        // Only HFSJ1 to HFSJ3 are written, so other sheet kinds are passed over.
        if (kind < 1 || kind > 3)
            continue;
        exec(query, QStringLiteral("update GCL set HFSJ%1=1 where GCID=? and ZLB=0 and instr(?,ZLID)>0").arg(kind),
             {m_input.gcid, found.value(1).toString()});
        if (!kinds.contains(kind))
            kinds.append(kind);
    }
    // The root is flagged once per sheet kind that had any quota row.
    for (int kind : kinds)
        exec(query, QStringLiteral("update GCL set HFSJ%1=1 where GCID=? and ZLB=0 and SJLB=0").arg(kind),
             {m_input.gcid});
}

// Flags 1 and 2 mark main materials of sheet kinds 1 and 2, flags 3 and 4 their equipment.
void ParameterPropagation::setMaterialFlags(QSqlQuery &query)
{
    // Only sheet kinds 1 and 2 are considered. For example, ZLB 2 with SJLB 43 sets HFSJ4, and ZLB
    // 1 with SJLB 33 sets HFSJ1.
    QSqlQuery found(m_project);
    exec(found, QStringLiteral("select ZLB,FLID,SJLB from ZCSB where GCID=? and SJLB in (33,43) and "
                               "substr(ZLID,1,2)<>'LS' group by ZLB,FLID,SJLB having count(1)>0"),
         {m_input.gcid});
    QList<int> flags;
    while (found.next()) {
        const int kind = found.value(0).toInt();
        if (kind < 1 || kind > 2)
            continue;
        const int flag = found.value(2).toInt() == 33 ? kind : kind + 2;
        exec(query, QStringLiteral("update ZCSB set HFSJ%1=1 where GCID=? and ZLB=0 and instr(?,ZLID)>0").arg(flag),
             {m_input.gcid, found.value(1).toString()});
        if (!flags.contains(flag))
            flags.append(flag);
    }
    for (int flag : flags)
        exec(query, QStringLiteral("update ZCSB set HFSJ%1=1 where GCID=? and ZLB=0 and SJLB=0").arg(flag),
             {m_input.gcid});
}

// Public entry with its own transaction. importDivision instead calls setMaterialFlags inside the
// transaction it already holds.
bool ParameterPropagation::setMaterialDivisionFlags()
{
    return inTransaction(QString(), [this](QSqlQuery &query) { setMaterialFlags(query); });
}

// Takes the first sys.glDEBB row whose GJZ equals the keyword. A query failure throws
// DatabaseError, which importQuotaAdjustments catches. An invalid value gives an empty name, which
// the caller reports as a missing book.
QString ParameterPropagation::quotaBookFile(const QString &keyword)
{
    const QVariant file = firstValueOrThrow(m_project, QStringLiteral("select LJ from sys.glDEBB where GJZ=? limit 1"), {keyword});
    return file.isValid() ? TDM::XDToZD(file.toString()) : QString();
}

// A renovation needs two books (10技改 at index 0 and 10拆除 at index 1); any other kind needs one. A
// failed lookup, a missing file or a failed attach returns false before DETZ is touched. The books
// stay attached through the transaction.
bool ParameterPropagation::importQuotaAdjustments()
{
    const QStringList keywords = renovation() ? QStringList{QStringLiteral("10技改"), QStringLiteral("10拆除")}
                                              : QStringList{QStringLiteral("10检修")};
    std::vector<std::unique_ptr<AttachedWorkingCopy>> books;
    for (const QString &keyword : keywords) {
        QString file;
        try {
            file = quotaBookFile(keyword);
        } catch (const DatabaseError &error) {
            m_messages.append(error.text());
            return false;
        }
        if (file.isEmpty() || !QFileInfo(file).isFile()) {
            m_messages.append(QStringLiteral("定额库［") + (file.isEmpty() ? keyword : file)
                              + QStringLiteral("］不存在，请检查。"));
            return false;
        }
        books.push_back(std::make_unique<AttachedWorkingCopy>(m_dm, m_project, file,
                                                              QStringLiteral("book%1").arg(books.size() + 1)));
        if (!books.back()->attached()) {
            m_messages.append(books.back()->error());
            return false;
        }
    }
    // (sheet kind, book) pairs: a renovation takes its building and installation lines from
    // the renovation book and its demolition lines from the demolition book.
    std::vector<std::pair<int, const AttachedWorkingCopy *>> loads;
    // Only engineering 0 and 3 get sheet kind 1, matching the fee templates that have a building
    // name. Engineering 1, for example, loads kind 2 from book1 and kind 3 from book2.
    if (renovation()) {
        if (m_engineering == 0 || m_engineering == 3)
            loads.emplace_back(1, books.at(0).get());
        loads.emplace_back(2, books.at(0).get());
        loads.emplace_back(3, books.at(1).get());
    } else {
        loads.emplace_back(2, books.at(0).get());
    }
    return inTransaction(QString(), [&](QSqlQuery &query) {
        exec(query, QStringLiteral("delete from DETZ where GCID=?"), {m_input.gcid});
        for (const auto &[kind, book] : loads)
            exec(query,
                 QStringLiteral("insert into DETZ(GCID,ZLB,LX,XM2,XM,HJ,RGHJ,CLHJ,JXHJ,BZTZ,QL,SD,GS,JL,NZ,HW,SM,BZ,"
                                "[SQL],PX) select ?,?,LX,XM2,XM,HJ,RGHJ,CLHJ,JXHJ,BZTZ,QL,SD,GS,JL,NZ,HW,SM,BZ,"
                                "[SQL],PX from %1.deTM order by PX")
                     .arg(book->alias()),
                 {m_input.gcid, kind});
        // Adjustable lines (BZTZ<>0) start with their standard totals equal to the loaded ones.
        exec(query, QStringLiteral("update DETZ set bzRGHJ=RGHJ,bzCLHJ=CLHJ,bzJXHJ=JXHJ where GCID=? and BZTZ<>0"),
             {m_input.gcid});
    });
}

// The old lines are deleted in every case. A maintenance project gets the LX 3 lines as sheet kind
// 2, row kind 43. A renovation gets LX 1 and 2 for each kind, where (1+2)*10+3 gives 33 and
// (2+2)*10+3 gives 43.
bool ParameterPropagation::importMainMaterialAdjustments()
{
    return inTransaction(QString(), [&](QSqlQuery &query) {
        exec(query, QStringLiteral("delete from ZSTZ where GCID=?"), {m_input.gcid});
        if (!renovation()) {
            exec(query, QStringLiteral("insert into ZSTZ(GCID,ZLB,SJLB,TZ,XM,GX,BZTZ,bzGX,PX) select ?,2,43,TZ,XM,GX,"
                                       "BZTZ,bzGX,PX from sys.glZSTZ where LX=3 order by PX"),
                 {m_input.gcid});
            return;
        }
        // Prepending inserts the sheet kind 1 lines before those of kind 2.
        QList<int> kinds{2};
        if (m_engineering == 0 || m_engineering == 3)
            kinds.prepend(1);
        // Main-material lines (LX 1) get row kind 33, equipment lines (LX 2) 43.
        for (int kind : kinds)
            exec(query, QStringLiteral("insert into ZSTZ(GCID,ZLB,SJLB,TZ,XM,GX,BZTZ,bzGX,PX) select ?,?,(LX+2)*10+3,"
                                       "TZ,XM,GX,BZTZ,bzGX,PX from sys.glZSTZ where LX in (1,2) order by LX,PX"),
                 {m_input.gcid, kind});
    });
}

// Loads the sys.glBZJC lines of the shown sheet kinds only. For a maintenance project, the ZLB 2
// head row is renamed. A renovation showing fewer than three kinds renumbers its head rows: {2, 3}
// gives 一 to ZLB 2 and 二 to ZLB 3. An unset price-adjustment document writes an empty remark.
bool ParameterPropagation::rebuildPriceDifference()
{
    const QList<int> kinds = shownSheetKinds();
    // The same placeholder set serves the insert and the renumbering, each bound after gcid in the
    // same order.
    const QString set = QStringLiteral("(%1)").arg(placeholderList(kinds.size()));
    const QString document = m_input.parameters.priceAdjustment.value_or(QString());
    return inTransaction(QString(), [&](QSqlQuery &query) {
        exec(query, QStringLiteral("delete from BZJC where GCID=?"), {m_input.gcid});
        exec(query,
             QStringLiteral("insert into BZJC(ZLID,FLID,GCID,ZLB,XH,XM,YJ,FY,BeiZhu,SJLB,PX,bzYJ) select ZLID,FLID,?,"
                            "ZLB,XH,XM,YJ,FY,BeiZhu,SJLB,PX,bzYJ from sys.glBZJC where ZLB in ")
                 + set + QStringLiteral(" order by ZLB,PX"),
             QVariantList{m_input.gcid} + toValues(kinds));
        if (!renovation()) {
            exec(query, QStringLiteral("update BZJC set XM='检修工程',XH='一' where GCID=? and ZLB=2 and SJLB=1"),
                 {m_input.gcid});
        } else if (kinds.size() != 3) {
            exec(query, QStringLiteral("update BZJC set XH=case when ZLB=2 then '一' else '二' end where GCID=? and ZLB "
                                       "in ")
                            + set + QStringLiteral(" and SJLB=1"),
                 QVariantList{m_input.gcid} + toValues(kinds));
        }
        exec(query, QStringLiteral("update BZJC set BeiZhu=? where GCID=? and XM in ('人工费调整','材料费调整',"
                                   "'机械费调整')"),
             {document, m_input.gcid});
    });
}
