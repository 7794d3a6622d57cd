// The budget table's quota lines after only the quantities (or lump-sum prices) of a few quota
// rows changed: those rows' lines, then the totals and subtotals of their divisions, in place.
// The rest of the table (division rows, bands, fee rows) does not depend on a quantity.
#include "workbench/engine/CalculationEngine.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

const QStringList quotaAmounts = {u"HJ_FYJE"_s, u"HJ_QZGZ"_s, u"HJ_CL"_s, u"HJ_JX"_s};

// "a.X=b.X,..." for the columns.
QString assignments(const QStringList &columns)
{
    QStringList pairs;
    for (const QString &column : columns)
        pairs.append(column + u"=b."_s + column);
    return pairs.join(u',');
}

// "sum(X) as X,..." for the columns.
QString sums(const QStringList &columns)
{
    QStringList terms;
    for (const QString &column : columns)
        terms.append(u"sum(%1) as %1"_s.arg(column));
    return terms.join(u',');
}

} // namespace

bool CalculationEngine::calcQuotasOfRows(int zlb, const QVariantList &rows, QString *error)
{
    if (!knownSheet(zlb, error))
        return false;
    if (!m_context.sheetShown.at(static_cast<std::size_t>(zlb)))
        return calcQuotas(zlb, error);
    bool matched = false;
    const bool ok = runInTransaction(
        [&] {
            matched = quotaLinesMatchRows(zlb, rows);
            if (matched)
                updateQuotaLinesOfRows(zlb, rows);
        },
        error);
    return ok && (matched || calcQuotas(zlb, error));
}

// Without adjustment lines every division's quota total is the sum of its quota lines. Each
// edited row is a quota row of the sheet, the only one of its key in its division, with one
// line in the table when its division is a leaf and none otherwise, as the full step has it.
// The rows of a key are found by the key, which few rows share, not among the sheet's rows.
bool CalculationEngine::quotaLinesMatchRows(int zlb, const QVariantList &rows) const
{
    if (open(u"select 1 from DETZ where GCID={g} and ZLB={z} and TZ<>0"_s, zlb).next())
        return false;
    KeptQuery query = open(
        u"select count(*) from GCL e where e.ID in ("_s + placeholderList(rows.size())
            + u") and e.GCID={g} and e.ZLB={z} and e.SJLB=? and e.ZLID not like 'LS%' "
              "and (select count(*) from GCL o where o.GCID={g} and o.ZLID is e.ZLID and +o.ZLB={z} "
              "and +o.SJLB=e.SJLB and o.FLID is e.FLID)=1 "
              "and (select count(*) from pYSB p where p.GCID={g} and p.ZLB={z} and p.SJLB=e.SJLB "
              "and p.FLID=e.FLID and p.ZLID=e.ZLID)=exists(select 1 from GCL d where d.GCID={g} "
              "and (d.SJLB between 0 and 9) and d.HFDC<>0 and d.ZLID=e.FLID)"_s,
        zlb, rows + QVariantList{RowKind::QuotaLine});
    return query.next() && query.value(0).toLongLong() == rows.size();
}

// The amounts are the quantity times the unit values, as the full step writes them; then each
// division's quota total (kind 38) and subtotal (66) are summed again from its rows.
void CalculationEngine::updateQuotaLinesOfRows(int zlb, const QVariantList &rows) const
{
    const QString edited = u"select FLID from GCL where ID in ("_s + placeholderList(rows.size()) + u")"_s;
    run(u"update pYSB as a set SL=b.SL,DEJJ=b.JJ,QZGZ=b.RG,HJ_FYJE=round(b.SL*b.JJ+0.0000000001,{A}),"
        "HJ_QZGZ=round(b.SL*b.RG+0.0000000001,{A}),HJ_CL=round(b.SL*b.CL+0.0000000001,{A}),"
        "HJ_JX=round(b.SL*b.JX+0.0000000001,{A}) from (select FLID,ZLID,coalesce(SL,0) as SL,"
        "coalesce(JJ,0) as JJ,coalesce(RG,0) as RG,coalesce(CL,0) as CL,coalesce(JX,0) as JX from GCL where ID in ("_s
            + placeholderList(rows.size())
            + u")) as b where a.GCID={g} and a.ZLB={z} and a.SJLB=? and a.FLID=b.FLID and a.ZLID=b.ZLID"_s,
        zlb, rows + QVariantList{RowKind::QuotaLine});
    const auto divisionSums = [&](int kind, const QStringList &columns, const QString &summed,
                                  const QVariantList &values) {
        run(u"update pYSB as a set "_s + assignments(columns) + u" from (select FLID,HFPX,"_s + sums(columns)
                + u" from pYSB where GCID={g} and ZLB={z} and "_s + summed + u" and FLID in ("_s + edited
                + u") group by FLID,HFPX) as b where a.GCID={g} and a.ZLB={z} and a.SJLB=? and a.FLID=b.FLID "
                  "and a.HFPX is b.HFPX"_s,
            zlb, values + rows + QVariantList{kind});
    };
    divisionSums(RowKind::QuotaTotal, quotaAmounts, u"SJLB=? and YCFY=0"_s, {RowKind::QuotaLine});
    const bool split = settingOn(u"cjJGYG"_s);
    const QString totals = split && !settingOn(u"cjJQJGC"_s)
                               ? u"(SJLB=38 or (SJLB=48 and PX>200000) or (SJLB=58 and PX>400000))"_s
                               : u"SJLB in (38,48,58)"_s;
    divisionSums(RowKind::DivisionSubtotal, QStringList{u"HJ_ZC"_s, u"HJ_SB"_s} + quotaAmounts, totals, {});
}
