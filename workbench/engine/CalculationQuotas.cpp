// The priced body of the budget table pYSB for one sheet: the quota lines of every leaf
// division, the quota adjustments (DETZ) that apply to them, the quota subtotal and total, the
// division's main-material and equipment block copied from pZCSB and the division subtotal
// that the fee table is evaluated against.
#include "workbench/engine/CalculationEngine.h"

#include "core/formula/ScriptEvaluator.h"
#include "core/data/uDM.h"
#include "workbench/engine/QuotaCondition.h"

#include <QSqlQuery>

#include <array>
#include <map>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct AdjustmentLine {
    int id;
    QString name;
    std::array<QString, 4> formulas; // total, labour, material, machine
    std::optional<QuotaCondition> condition;
};

// An adjustment line's four amounts in one division.
using AdjustmentAmounts = std::array<double, 4>;

// The wage, material and machine sums of the quota lines an adjustment line applies to.
struct QuotaSums {
    double labour = 0.0;
    double material = 0.0;
    double machine = 0.0;
};

const QString partyA = u"甲供"_s;

// One run over one sheet that passed its gate.
class QuotaSheet
{
public:
    // split: the supplier split is on; partyBOnly: only contractor-supplied (乙供) material and
    // equipment totals enter the division subtotal.
    QuotaSheet(TDM &dm, const CalculationEngine &engine, const CalculationContext &context, int zlb, bool split,
               bool partyBOnly)
        : m_dm(dm), m_engine(engine), m_context(context), m_zlb(zlb), m_split(split), m_partyBOnly(partyBOnly)
    {
    }

    void build() const
    {
        insertQuotaLines();
        run(u"insert into pYSB(GCID,ZLID,FLID,XMMC,HJ_FYJE,HJ_QZGZ,HJ_CL,HJ_JX,ZLB,SJLB,HFPX,PX) "
            "select {g},'DEXJ'||printf('%02d',HFPX)||'36',FLID,'定额小计',sum(HJ_FYJE),sum(HJ_QZGZ),sum(HJ_CL),"
            "sum(HJ_JX),{z},36,HFPX,60000 from pYSB where GCID={g} and ZLB={z} and SJLB=33 and YCFY=0 "
            "group by FLID,HFPX"_s);
        applyAdjustments();
        run(u"insert into pYSB(GCID,ZLID,FLID,XMMC,HJ_FYJE,HJ_QZGZ,HJ_CL,HJ_JX,ZLB,SJLB,HFPX,PX) "
            "select {g},'DEHJ'||printf('%02d',HFPX)||'38',FLID,'定额合计',sum(HJ_FYJE),sum(HJ_QZGZ),sum(HJ_CL),"
            "sum(HJ_JX),{z},38,HFPX,80000 from pYSB where GCID={g} and ZLB={z} and SJLB in (36,37) "
            "group by FLID,HFPX"_s);
        run(u"delete from pYSB where GCID={g} and ZLB={z} and ZLID='del'"_s);
        if (m_zlb != 3)
            insertMaterialBands();
        insertDivisionSubtotals();
    }

private:
    void run(const QString &statement, const QVariantList &extra = {}) const { open(statement, extra); }

    KeptQuery open(const QString &statement, const QVariantList &extra = {}) const
    {
        return m_engine.open(statement, m_zlb, extra);
    }

    // One line per priced quota row under a leaf division, numbered within the division. The
    // amounts are the quantity (already in the quota's unit) times the unit values.
    void insertQuotaLines() const
    {
        run(u"insert into pYSB(GCID,ZLID,FLID,XH,BZYJ,XMMC,DW,SL,DEJJ,QZGZ,HJ_FYJE,HJ_QZGZ,HJ_CL,HJ_JX,YCFY,"
            "ZLB,SJLB,HFPX,PX) select {g},ZLID,FLID,N,BH,XM,DW,SL,JJ,RG,round(SL*JJ+0.0000000001,{A}),"
            "round(SL*RG+0.0000000001,{A}),round(SL*CL+0.0000000001,{A}),round(SL*JX+0.0000000001,{A}),YCFY,{z},33,"
            "HFPX,N from (select ZLID,FLID,BH,XM,DW,"
            "coalesce(SL,0) as SL,coalesce(JJ,0) as JJ,coalesce(RG,0) as RG,coalesce(CL,0) as CL,"
            "coalesce(JX,0) as JX,YCFY,HFPX,row_number() over (partition by FLID order by PX,ID) as N from GCL "
            "where GCID={g} and ZLB={z} and SJLB=33 and ZLID not like 'LS%' and FLID in (select ZLID from GCL "
            "where GCID={g} and (SJLB between 0 and 9) and HFDC<>0)) order by HFPX,N"_s);
    }

    // Lines with a condition outside the accepted grammar are reported once and take no part.
    QList<AdjustmentLine> adjustmentLines() const
    {
        KeptQuery query = open(u"select ID,XM,HJ,RGHJ,CLHJ,JXHJ,[SQL] from DETZ where GCID={g} and ZLB={z} "
                               "and TZ<>0 order by PX,ID"_s);
        QList<AdjustmentLine> lines;
        while (query.next()) {
            AdjustmentLine line{query.value(0).toInt(), query.value(1).toString(), {}, std::nullopt};
            for (std::size_t i = 0; i < line.formulas.size(); ++i)
                line.formulas.at(i) = query.value(static_cast<int>(i) + 2).toString();
            const QString text = query.value(6).toString();
            line.condition = translateQuotaCondition(text, u"BZYJ"_s);
            if (!line.condition)
                m_dm.ShowMessage(u"定额调整［%1］的条件无效，未计算：%2"_s.arg(line.name, text));
            lines.append(line);
        }
        return lines;
    }

    // The sums of the quota lines that meet a condition, by division; lump sums never count.
    std::map<QString, QuotaSums> sumsByDivision(const QuotaCondition &condition) const
    {
        KeptQuery query = open(u"select FLID,sum(HJ_QZGZ),sum(HJ_CL),sum(HJ_JX) from pYSB "
                               "where GCID={g} and ZLB={z} and SJLB=33 and YCFY=0 and ("_s
                                   + condition.sql + u") group by FLID"_s,
                               condition.values);
        std::map<QString, QuotaSums> sums;
        while (query.next()) {
            sums[query.value(0).toString()] = {query.value(1).toDouble(), query.value(2).toDouble(),
                                               query.value(3).toDouble()};
        }
        return sums;
    }

    AdjustmentAmounts evaluate(const AdjustmentLine &line, const QuotaSums &sums) const
    {
        const QString names = scriptDefinitions(
            {{u"人工"_s, sums.labour}, {u"材料"_s, sums.material}, {u"机械"_s, sums.machine}});
        AdjustmentAmounts amounts{};
        for (std::size_t i = 0; i < amounts.size(); ++i) {
            amounts.at(i) = TDM::wktRound(m_dm.MSEval(TDM::ConLegaExp(line.formulas.at(i)), names),
                                          m_context.amountDecimals);
        }
        return amounts;
    }

    // Each division with a quota subtotal evaluates every line against its own quota lines. A
    // line applies where its total is not 0; a division where none applies loses its subtotal,
    // and only positive totals become lines of the division. DETZ keeps the amounts of the last
    // division, as the adjustment page shows them.
    void applyAdjustments() const
    {
        const QList<AdjustmentLine> lines = adjustmentLines();
        std::vector<std::map<QString, QuotaSums>> sums;
        for (const AdjustmentLine &line : lines)
            sums.push_back(line.condition ? sumsByDivision(*line.condition) : std::map<QString, QuotaSums>{});
        KeptQuery divisions = open(u"select FLID,HFPX from pYSB where GCID={g} and ZLB={z} and SJLB=36 "
                                   "order by HFPX,FLID"_s);
        std::vector<AdjustmentAmounts> last;
        QVariantList unapplied;
        bool evaluated = false;
        while (divisions.next()) {
            evaluated = true;
            const QString division = divisions.value(0).toString();
            const int order = divisions.value(1).toInt();
            last.assign(static_cast<std::size_t>(lines.size()), AdjustmentAmounts{});
            bool applied = false;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const auto &lineSums = sums.at(static_cast<std::size_t>(i));
                const auto found = lineSums.find(division);
                if (found == lineSums.end())
                    continue;
                AdjustmentAmounts &amounts = last.at(static_cast<std::size_t>(i));
                amounts = evaluate(lines.at(i), found->second);
                applied = applied || amounts.front() != 0.0;
                if (amounts.front() > 0.0)
                    insertAdjustmentRow(lines.at(i).id, division, order, amounts);
            }
            if (!applied)
                unapplied.append(division);
        }
        markUnapplied(unapplied);
        if (lines.isEmpty() || !evaluated)
            return;
        run(u"update DETZ set HJFY=0,RGFY=0,CLFY=0,JXFY=0 where GCID={g} and ZLB={z}"_s);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const AdjustmentAmounts &amounts = last.at(static_cast<std::size_t>(i));
            if (amounts.front() != 0.0) {
                run(u"update DETZ set HJFY=?,RGFY=?,CLFY=?,JXFY=? where ID=?"_s,
                    {amounts.at(0), amounts.at(1), amounts.at(2), amounts.at(3), lines.at(i).id});
            }
        }
    }

    // The quota subtotals of divisions where no adjustment applies, marked for removal, a batch
    // of divisions a statement.
    void markUnapplied(const QVariantList &divisions) const
    {
        constexpr qsizetype batch = 500;
        for (qsizetype first = 0; first < divisions.size(); first += batch) {
            const QVariantList some = divisions.mid(first, batch);
            run(u"update pYSB set ZLID='del' where GCID={g} and ZLB={z} and SJLB=36 and FLID in ("_s
                    + placeholderList(some.size()) + u")"_s,
                some);
        }
    }

    // Caption: the name, the kind and variant in parentheses, then the formula.
    void insertAdjustmentRow(int id, const QString &division, int order, const AdjustmentAmounts &amounts) const
    {
        run(u"insert into pYSB(GCID,ZLID,FLID,XMMC,HJ_FYJE,HJ_QZGZ,HJ_CL,HJ_JX,ZLB,SJLB,HFPX,PX) "
            "select {g},'DETZ'||printf('%02d',?)||'37',?,coalesce(XM,'')||'('||coalesce(LX,'')||"
            "(case when coalesce(XM2,'')='' then '' else ' '||XM2 end)||') '||coalesce(HJ,''),?,?,?,?,{z},37,?,"
            "70000+PX from DETZ where ID=?"_s,
            {order, division, amounts.at(0), amounts.at(1), amounts.at(2), amounts.at(3), order, id});
    }

    // Titles, items, subtotals, adjustments and totals of pZCSB, main materials (kinds 33 to 38
    // become 43 to 48) and equipment (43 to 48 become 53 to 58), in a band of PX each; with the
    // supplier split a band for each supplier.
    void insertMaterialBands() const
    {
        const QString supplier = m_split ? u"LY"_s : u"''"_s;
        const QString item = u"trim(coalesce(MC,'')||(case when GG is null then '' else ' '||GG end))"_s;
        struct Band {
            int firstKind;
            const char16_t *titleKey;
            QString title;
            const char16_t *itemKey;
            const char16_t *priceColumn;
            const char16_t *amountColumn;
            int partyABand;
            int partyBBand;
            int band;
        };
        const Band bands[] = {
            {RowKind::MainMaterialItem, u"ZCBT", u"主材"_s, u"ZC", u"ZCJG", u"HJ_ZC", 100000, 200000,
             OrderBand::MainMaterial},
            {RowKind::EquipmentItem, u"SBBT", m_engine.equipmentWord(), m_split ? u"ZC" : u"SB", u"SBJG", u"HJ_SB",
             300000, 400000, OrderBand::Equipment}};
        for (const Band &b : bands) {
            const QString band = m_split ? u"(case when LY=? then %1 else %2 end)"_s.arg(b.partyABand).arg(b.partyBBand)
                                       : QString::number(b.band);
            const QVariantList supplierValues = m_split ? QVariantList{partyA} : QVariantList{};
            // Joined by hand: QString::arg would take printf's "%02d" for one of its markers.
            run(u"insert into pYSB(GCID,ZLID,FLID,XMMC,ZLB,SJLB,HFPX,PX) select {g},"_s + supplier
                    + u"||?||printf('%02d',HFPX)||?,FLID,'［'||"_s + supplier + u"||?||'］',{z},?,HFPX,"_s + band
                    + u" from pZCSB where GCID={g} and ZLB={z} and SJLB=? group by "_s + supplier
                    + u",FLID,HFPX"_s,
                QVariantList{QString::fromUtf16(b.titleKey), QString::number(b.firstKind + 8), b.title,
                             b.firstKind + 8}
                    + supplierValues + QVariantList{b.firstKind});
            run(u"insert into pYSB(GCID,ZLID,FLID,BZYJ,XMMC,DW,SL,%1,%2,ZLB,SJLB,HFPX,PX) select {g},%3||?||ZLID,"
                "FLID,DH,%4,DW,ZSL,SCJG,HJ,{z},SJLB+10,HFPX,%5+PX from pZCSB where GCID={g} and ZLB={z} and "
                "SJLB in (?,?,?,?) order by HFPX,PX"_s.arg(QString::fromUtf16(b.priceColumn),
                                                         QString::fromUtf16(b.amountColumn), supplier, item, band),
                QVariantList{QString::fromUtf16(b.itemKey)} + supplierValues
                    + QVariantList{b.firstKind, b.firstKind + 3, b.firstKind + 4, b.firstKind + 5});
        }
    }

    // The subtotal of a division that the fee table is evaluated against: its quota total and its
    // material and equipment totals; with the supplier split owner-supplied totals only count
    // when the settings say so. Captioned with the leaf division's name.
    void insertDivisionSubtotals() const
    {
        const QString totals = m_partyBOnly ? u"(SJLB=38 or (SJLB=48 and PX>200000) or (SJLB=58 and PX>400000))"_s
                                          : u"SJLB in (38,48,58)"_s;
        run(u"insert into pYSB(GCID,ZLID,FLID,HJ_ZC,HJ_SB,HJ_FYJE,HJ_QZGZ,HJ_CL,HJ_JX,ZLB,SJLB,HFPX,PX) "
            "select {g},'DLXJ'||printf('%02d',HFPX)||'66',FLID,sum(HJ_ZC),sum(HJ_SB),sum(HJ_FYJE),sum(HJ_QZGZ),"
            "sum(HJ_CL),sum(HJ_JX),{z},66,HFPX,600000 from pYSB where GCID={g} and ZLB={z} and "_s
            + totals + u" group by FLID,HFPX"_s);
        run(u"update pYSB as a set XMMC=b.XMMC||'小计' from (select ZLID,XMMC from pYSB where GCID={g} and "
            "ZLB={z} and (SJLB between 0 and 9) and HFDC<>0) as b where a.GCID={g} and a.ZLB={z} and a.SJLB=66 "
            "and a.FLID=b.ZLID"_s);
    }

    TDM &m_dm;
    const CalculationEngine &m_engine;
    const CalculationContext &m_context;
    int m_zlb;
    bool m_split;
    bool m_partyBOnly;
};

} // namespace

bool CalculationEngine::calcQuotas(int zlb, QString *error)
{
    return runSheetStep(
        zlb,
        [&] {
            run(u"delete from pYSB where GCID={g} and ZLB={z} and (SJLB between 31 and 68)"_s, zlb);
            if (!m_context.sheetShown.at(static_cast<std::size_t>(zlb)))
                return;
            const WaitScope wait(m_dm, u"正在计算定额，请稍候..."_s);
            const bool split = settingOn(u"cjJGYG"_s);
            QuotaSheet(m_dm, *this, m_context, zlb, split, split && !settingOn(u"cjJQJGC"_s)).build();
        },
        error);
}
