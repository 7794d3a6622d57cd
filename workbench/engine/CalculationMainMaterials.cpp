// The main-material and equipment sheet (pZCSB) of a building or installation sheet: items
// priced per division, division subtotals with the sheet's adjustment lines (taxes and
// deductions), totals carried up the division tree, items merged over the sheet and
// sheet-wide totals, optionally split by supplier (甲供 / 乙供).
#include "workbench/engine/CalculationEngine.h"

#include "core/formula/ScriptEvaluator.h"
#include "core/data/uDM.h"
#include "workbench/engine/DivisionRollup.h"

#include <QSqlQuery>

#include <utility>

namespace {

// The sheet's item rows, of ZCSB before the copy and of pZCSB after it.
const QString sheetItems = QStringLiteral("GCID={g} and ZLB={z} and SJLB in (33,43)");
const QString itemColumns = QStringLiteral(
    "GCID,ZLID,FLID,DH,MC,GG,DW,SL,SCJG,DZ,BZXS,YSFL,XHXS,ZSL,ZZL,YSZL,HJ,LY,ZL,CLYT,ZLB,SJLB,HFPX,PX,BeiZhu,ZC");
// Lists the same columns as itemColumns except that the sheet number {z} takes the place of ZLB
// and ZC is missing, so each insert appends one more value that becomes ZC.
const QString copiedItemColumns = QStringLiteral(
    "GCID,ZLID,FLID,DH,MC,GG,DW,SL,SCJG,DZ,BZXS,YSFL,XHXS,ZSL,ZZL,YSZL,HJ,LY,ZL,CLYT,{z},SJLB,HFPX,PX,BeiZhu");
const QString partyA = QStringLiteral("甲供");
const QString partyB = QStringLiteral("乙供");

// One adjustment line read from ZSTZ: its ID, its name XM and its formula GX.
struct AdjustmentLine {
    int id;
    QString name;
    QString formula;
};

// One subtotal row read back from pZCSB. It holds FLID as the division, HJ, HFPX as the order, ZC
// as the main-material flag and LY as the supplier, which stays empty without the split.
struct Subtotal {
    QString division;
    double amount;
    int order;
    int mainMaterial;
    QString supplier;
};

// One run over one sheet. Without the supplier split the supplier takes no part in grouping
// and matching; every statement otherwise is shared.
class MainMaterialSheet
{
public:
    // m_ly is appended to column lists and GROUP BY lists alike, so one statement text serves both
    // modes.
    MainMaterialSheet(TDM &dm, const CalculationEngine &engine, const CalculationContext &context, int zlb,
                      bool split)
        : m_dm(dm), m_engine(engine), m_context(context), m_zlb(zlb), m_split(split),
          m_ly(split ? QStringLiteral(",LY") : QString())
    {
    }

    // The order is fixed by what each step reads. Subtotals read the copied items, and adjustments
    // read those subtotals. Totals sum subtotals with adjustments, and division totals read the
    // totals. Sheet rows read subtotals, adjustments and totals. Kinds are read from ZSTZ before
    // any insert.
    void build() const
    {
        computeItemAmounts();
        const QList<int> adjusted = adjustedKinds();
        m_split ? insertItemsBySupplier() : insertItems();
        insertSubtotals();
        for (int kind : adjusted)
            applyAdjustments(kind);
        insertTotals();
        writeDivisionTotals();
        insertMergedItems();
        insertSheetRows();
        // This runs last, so that the totals and sheet rows still include the kind + 3 rows before
        // they go. For a kind with no nonzero adjustment line those rows are removed; with kinds
        // 33 and 43 these are the subtotal rows 36 and 46.
        for (int kind : {RowKind::MainMaterialItem, RowKind::EquipmentItem}) {
            if (!adjusted.contains(kind))
                run(QStringLiteral("delete from pZCSB where GCID={g} and ZLB={z} and SJLB=?"), {kind + 3});
        }
    }

private:
    // Executes the statement and discards the query it returns.
    void run(const QString &statement, const QVariantList &extra = {}) const { open(statement, extra); }

    // The extra values are passed to the engine together with this sheet's zlb, in the order of
    // the statement's ? marks.
    KeptQuery open(const QString &statement, const QVariantList &extra = {}) const
    {
        return m_engine.open(statement, m_zlb, extra);
    }

    // Names the HFSJ column that marks a division for a kind. With zlb 1, HFSJ1 marks main
    // materials and HFSJ3 marks equipment.
    QString flag(int number) const { return QStringLiteral("HFSJ%1").arg(number); }

    // Loss applies to main materials only; equipment weighs nothing here. A packing
    // coefficient of 0 or less counts as 1. These columns are all the later statements read.
    // Only rows whose amounts change are written, so that a recalculation rewrites none.
    void computeItemAmounts() const
    {
        // Null and '' would form separate groups when insertMergedItems groups by GG, so a blank
        // spec is stored as ''.
        run(QStringLiteral("update ZCSB set GG='' where ") + sheetItems + QStringLiteral(" and GG is null"));
        // The updates are split into three because one UPDATE reads the old values of its row. ZSL
        // must be stored before HJ and ZZL use it, and ZZL before YSZL. Example: SL 10 with XHXS 2
        // gives ZSL 10.2. The added 1e-10 lifts a value stored just under a half, so it rounds up.
        updateChanged({{QStringLiteral("ZSL"),
                        QStringLiteral("case when SJLB=33 then round(SL*(1+XHXS/100)+0.0000000001,3) else SL end")}});
        // ZZL converts ZSL*DZ by 1000; equipment rows get 0.
        updateChanged({{QStringLiteral("HJ"), QStringLiteral("round(ZSL*SCJG+0.0000000001,{A})")},
                       {QStringLiteral("ZZL"),
                        QStringLiteral("case when SJLB=33 then round(ZSL*DZ/1000+0.0000000001,3) else 0 end")}});
        updateChanged({{QStringLiteral("YSZL"),
                        QStringLiteral("round(ZZL*(case when BZXS>0 then BZXS else 1 end)+0.0000000001,3)")}});
    }

    // Sets each column to its expression in the sheet's items where one of them differs.
    void updateChanged(const QList<std::pair<QString, QString>> &columns) const
    {
        QStringList assignments;
        QStringList differences;
        for (const auto &[column, expression] : columns) {
            assignments.append(column + QStringLiteral("=(") + expression + u')');
            differences.append(column + QStringLiteral(" is not (") + expression + u')');
        }
        run(QStringLiteral("update ZCSB set ") + assignments.join(u',') + QStringLiteral(" where ") + sheetItems
            + QStringLiteral(" and (") + differences.join(QStringLiteral(" or ")) + u')');
    }

    // Lists the item kinds, 33 and/or 43, that have at least one nonzero adjustment line for this
    // sheet, in ascending order.
    QList<int> adjustedKinds() const
    {
        KeptQuery query = open(QStringLiteral("select SJLB from ZSTZ where ") + sheetItems
                               + QStringLiteral(" and TZ<>0 group by SJLB order by SJLB"));
        QList<int> kinds;
        while (query.next())
            kinds.append(query.value(0).toInt());
        return kinds;
    }

    // Items must hang under a leaf division of the sub-project.
    void dropItemsOutsideLeaves() const
    {
        // A division qualifies if it has SJLB 0 to 9 and HFDC<>0 anywhere in the project. Only
        // item rows are deleted; division rows stay.
        run(QStringLiteral("delete from pZCSB where ") + sheetItems
            + QStringLiteral(" and not exists(select 1 from ZCSB b where b.GCID={g} and (b.SJLB between 0 and 9) "
                             "and b.HFDC<>0 and pZCSB.FLID=b.ZLID)"));
    }

    // Division rows with the flag of the kind, then the kind's items.
    void insertItems() const
    {
        // Each pair holds an item SJLB and the flag number of its division rows. The bound ZC is 1
        // for main materials and 0 for equipment. Division rows with that flag set are copied with
        // the same ZC, so a division appears once per kind.
        const int kinds[][2] = {{RowKind::MainMaterialItem, m_zlb}, {RowKind::EquipmentItem, m_zlb + 2}};
        for (const auto &kind : kinds) {
            run(QStringLiteral("insert into pZCSB(") + itemColumns + QStringLiteral(") select ") + copiedItemColumns
                    + QStringLiteral(",? from ZCSB where GCID={g} and (((SJLB between 0 and 9) and ")
                    + flag(kind[1])
                    + QStringLiteral("<>0) or (SJLB=? and ZLB={z})) order by HFPX,PX"),
                {kind[0] == RowKind::MainMaterialItem ? 1 : 0, kind[0]});
        }
        // This runs after both kinds are copied, so items of either kind under a non-leaf division
        // are dropped.
        dropItemsOutsideLeaves();
    }

    // Items with an unknown supplier count as 乙供 here (ZCSB keeps its value). A division row
    // for each supplier and kind that has items below it, found by walking up from the items'
    // divisions once, or the root when its flag is set and the kind has items.
    void insertItemsBySupplier() const
    {
        // ZC is taken from SJLB=33, which makes it 1 for main-material items and 0 for equipment.
        // No division rows are copied at this point.
        run(QStringLiteral("insert into pZCSB(") + itemColumns + QStringLiteral(") select ") + copiedItemColumns
            + QStringLiteral(",SJLB=33 from ZCSB where ") + sheetItems + QStringLiteral(" order by HFPX,PX"));
        dropItemsOutsideLeaves();
        // Bound in order: the new value 乙供, then the two accepted values.
        run(QStringLiteral("update pZCSB set LY=? where ") + sheetItems
                + QStringLiteral(" and (LY is null or LY not in (?,?))"),
            {partyB, partyA, partyB});
        // The bound values are supplier and ZC for the items, then again for the inserted division
        // rows. Holding starts from the items' own divisions and adds each division's parent FLID.
        // UNION drops repeats, so an ancestor enters once. Example: items under 0301, which sits
        // under 03, put 0301, 03 and the parent of 03 into Holding.
        for (const QString &supplier : {partyA, partyB}) {
            for (int mainMaterial : {1, 0}) {
                run(QStringLiteral("with recursive Holding(ZLID) as (select FLID from pZCSB where GCID={g} and "
                                   "ZLB={z} and SJLB in (33,43) and LY=? and ZC=? union select d.FLID from ZCSB d "
                                   "join Holding h on d.GCID={g} and (d.SJLB between 0 and 9) and d.ZLID=h.ZLID) "
                                   "insert into pZCSB(GCID,ZLID,FLID,DH,MC,DW,ZLB,SJLB,HFPX,PX,BeiZhu,LY,ZC) "
                                   "select GCID,ZLID,FLID,DH,MC,DW,{z},SJLB,HFPX,PX,BeiZhu,?,? from ZCSB a "
                                   "where GCID={g} and (SJLB between 0 and 9) and (ZLID in (select ZLID from Holding) "
                                   "or (SJLB=0 and ")
                        + flag(mainMaterial != 0 ? m_zlb : m_zlb + 2)
                        + QStringLiteral("<>0 and exists(select 1 from Holding)))"),
                    {supplier, mainMaterial, supplier, mainMaterial});
            }
        }
    }

    void insertSubtotals() const
    {
        // Makes one row per ZC, supplier, kind, division and HFPX. Example: main materials with
        // HFPX 3 get ZLID CLXJ0336, SJLB 36 and PX 60000; equipment gets 46 instead.
        run(QStringLiteral("insert into pZCSB(GCID,ZLID,FLID,MC,ZZL,YSZL,HJ,ZLB,SJLB,HFPX,PX,ZC") + m_ly
            + QStringLiteral(") select {g},'CLXJ'||printf('%02d',HFPX)||(case when SJLB=33 then '36' else '46' end),"
                             "FLID,'小计',sum(ZZL),sum(YSZL),sum(HJ),{z},(case when SJLB=33 then 36 else 46 end),"
                             "HFPX,60000,ZC")
            + m_ly + QStringLiteral(" from pZCSB where ") + sheetItems
            + QStringLiteral(" group by ZC") + m_ly + QStringLiteral(",SJLB,FLID,HFPX"));
    }

    // Returns the lines in the same PX,ID order that applyAdjustments uses to insert them.
    QList<AdjustmentLine> adjustmentLines(int kind) const
    {
        KeptQuery query = open(QStringLiteral("select ID,XM,GX from ZSTZ where GCID={g} and ZLB={z} and SJLB=? "
                                              "and TZ<>0 order by PX,ID"),
                               {kind});
        QList<AdjustmentLine> lines;
        while (query.next())
            lines.append({query.value(0).toInt(), query.value(1).toString(), query.value(2).toString()});
        return lines;
    }

    // Reads the rows in ID order, which is the order in which insertSubtotals created them.
    QList<Subtotal> subtotals(int kind) const
    {
        KeptQuery query = open(QStringLiteral("select FLID,HJ,HFPX,ZC") + m_ly
                                   + QStringLiteral(" from pZCSB where GCID={g} and ZLB={z} and SJLB=? order by ID"),
                               {kind});
        QList<Subtotal> rows;
        while (query.next()) {
            rows.append({query.value(0).toString(), query.value(1).toDouble(), query.value(2).toInt(),
                         query.value(3).toInt(), m_split ? query.value(4).toString() : QString()});
        }
        return rows;
    }

    // Each line sees the subtotal as 税前…费; a deduction (扣减) is stored negative and makes
    // the subtotal less that deduction visible as 税后…费 to the lines after it.
    void evaluateLines(const QList<AdjustmentLine> &lines, double subtotal) const
    {
        // All three pre-adjustment names get the subtotal, so a formula may use any of them.
        QList<NamedValue> names;
        for (const char16_t *name : {u"税前主材费", u"税前设备费", u"税前配件费"})
            names.append({QString::fromUtf16(name), subtotal});
        for (const AdjustmentLine &line : lines) {
            // The formula goes through ConLegaExp and is evaluated with the names collected so
            // far, then rounded to the context's amount decimals.
            double value = TDM::wktRound(
                m_dm.MSEval(TDM::ConLegaExp(line.formula), scriptDefinitions(names)), m_context.amountDecimals);
            // Example: with a subtotal of 1000, a deduction that evaluates to 30 is stored as -30.
            // Later lines then also see the after-deduction names as 970.
            if (line.name.contains(u"扣减")) {
                value = -value;
                for (const char16_t *name : {u"税后主材费", u"税后设备费", u"税后配件费"})
                    names.append({QString::fromUtf16(name), subtotal + value});
            }
            // ZSTZ rows are shared by every subtotal, so HJ holds this subtotal's values only
            // until the next call. applyAdjustments copies them right after each call.
            run(QStringLiteral("update ZSTZ set HJ=? where ID=?"), {value, line.id});
        }
    }

    void applyAdjustments(int kind) const
    {
        // Adjustment rows get SJLB 37 or 47, one above the kind's subtotal.
        const int subtotalKind = kind == RowKind::MainMaterialItem ? 36 : 46;
        const QList<AdjustmentLine> lines = adjustmentLines(kind);
        for (const Subtotal &row : subtotals(subtotalKind)) {
            evaluateLines(lines, row.amount);
            // Bound in order: ZLID, FLID, SJLB, HFPX, ZC, LY with the split, then the kind for the
            // WHERE. Example: HFPX 3 for main materials gives CLTZ0337. PX 70000+PX puts the lines
            // between subtotals at 60000 and totals at 80000.
            QVariantList values{QStringLiteral("CLTZ%1%2").arg(row.order, 2, 10, QLatin1Char('0')).arg(subtotalKind + 1),
                                row.division, subtotalKind + 1, row.order, row.mainMaterial};
            if (m_split)
                values.append(row.supplier);
            values.append(kind);
            run(QStringLiteral("insert into pZCSB(GCID,ZLID,FLID,MC,HJ,ZLB,SJLB,HFPX,PX,ZC") + m_ly
                    + QStringLiteral(") select {g},?,?,coalesce(XM,'')||' '||coalesce(GX,''),HJ,{z},?,?,70000+PX,?")
                    + (m_split ? QStringLiteral(",?") : QString())
                    + QStringLiteral(" from ZSTZ where GCID={g} and ZLB={z} and SJLB=? and TZ<>0 order by PX,ID"),
                values);
        }
    }

    void insertTotals() const
    {
        // Each entry is the total SJLB, its ZC and the subtotal SJLB. The subtotal SJLB and the
        // next value, the adjustments, are summed per division, HFPX and supplier. Example: HFPX 3
        // with 38 gives ZLID CLHJ0338. The first value is bound as text for the ZLID and then as a
        // number for SJLB.
        const int totals[][3] = {{38, 1, 36}, {48, 0, 46}};
        for (const auto &total : totals) {
            run(QStringLiteral("insert into pZCSB(GCID,ZLID,FLID,MC,ZZL,YSZL,HJ,ZLB,SJLB,HFPX,PX,ZC") + m_ly
                    + QStringLiteral(") select {g},'CLHJ'||printf('%02d',HFPX)||?,FLID,'合计',sum(ZZL),sum(YSZL),"
                                     "sum(HJ),{z},?,HFPX,80000,?")
                    + m_ly
                    + QStringLiteral(" from pZCSB where GCID={g} and ZLB={z} and SJLB in (?,?) group by FLID,HFPX")
                    + m_ly,
                {QString::number(total[0]), total[0], total[1], total[2], total[2] + 1});
        }
    }

    // Leaf divisions take their totals, then each level the sums of the level below, by kind
    // and supplier.
    void writeDivisionTotals() const
    {
        // The rollup keeps kinds apart by ZC and, with the split, suppliers by LY. The three
        // amount columns are carried.
        QStringList keys{QStringLiteral("ZC")};
        if (m_split)
            keys.append(QStringLiteral("LY"));
        const DivisionRollup rollup(m_engine, m_zlb, QStringLiteral("pZCSB"),
                                    {QStringLiteral("ZZL"), QStringLiteral("YSZL"), QStringLiteral("HJ")}, keys);
        // Per-division totals of both kinds are loaded first; rollUp must follow write.
        rollup.write(QStringLiteral("select FLID,ZZL,YSZL,HJ,ZC") + m_ly
                     + QStringLiteral(" from pZCSB where GCID={g} and ZLB={z} and SJLB in (38,48)"));
        rollup.rollUp();
    }

    void insertMergedItems() const
    {
        // Without the split, LY is not a group key, so the merged row takes first(LY).
        const QString supplier = m_split ? QStringLiteral("LY") : QStringLiteral("first(LY)");
        // Items that match on kind, supplier, name, spec, unit and price become one SJLB 93 row.
        // Quantities, weights and amounts are summed, and the other columns come from first().
        // Example: the same material at the same price in two divisions yields one row with both
        // SL added.
        run(QStringLiteral("insert into pZCSB(") + itemColumns
            + QStringLiteral(") select {g},first(ZLID),first(FLID),first(DH),MC,GG,DW,sum(SL),SCJG,first(DZ),"
                             "first(BZXS),first(YSFL),first(XHXS),sum(ZSL),sum(ZZL),sum(YSZL),sum(HJ),")
            + supplier
            + QStringLiteral(",first(ZL),first(CLYT),{z},93,first(HFPX),first(PX),first(BeiZhu),ZC from pZCSB where ")
            + sheetItems + QStringLiteral(" group by ZC") + m_ly + QStringLiteral(",MC,GG,DW,SCJG"));
    }

    void insertSheetRows() const
    {
        // A sheet-wide row. key is both ZLID and FLID, kind is its SJLB, order is its PX
        // expression, and firstSource is the main-material SJLB it sums; the equipment source is
        // ten higher.
        struct SheetRow {
            const char16_t *key;
            int kind;
            const char16_t *order;
            int firstSource;
        };
        // Rows are grouped by ZC, supplier and MC. Subtotals and totals share one MC each.
        // Adjustment rows yield one row per distinct "name formula" text, and max(PX) keeps the
        // last of them. HFPX is 0 for all.
        const SheetRow rows[] = {{u"CLXJ0096", RowKind::SheetSubtotal, u"60000", 36},
                                 {u"CLTZ0097", RowKind::SheetAdjustment, u"max(PX)", 37},
                                 {u"CLHJ0098", RowKind::SheetTotal, u"80000", 38}};
        for (const SheetRow &row : rows) {
            run(QStringLiteral("insert into pZCSB(GCID,ZLID,FLID,MC,ZZL,YSZL,HJ,ZLB,SJLB,HFPX,PX,ZC") + m_ly
                    + QStringLiteral(") select {g},?,?,MC,sum(ZZL),sum(YSZL),sum(HJ),{z},?,0,")
                    + QString::fromUtf16(row.order) + QStringLiteral(",ZC") + m_ly
                    + QStringLiteral(" from pZCSB where GCID={g} and ZLB={z} and SJLB in (?,?) group by ZC") + m_ly
                    + QStringLiteral(",MC"),
                {QString::fromUtf16(row.key), QString::fromUtf16(row.key), row.kind, row.firstSource,
                 row.firstSource + 10});
        }
    }

    // References only; calcMainMaterials creates the sheet and runs build within the same call.
    TDM &m_dm;
    const CalculationEngine &m_engine;
    const CalculationContext &m_context;
    int m_zlb;
    bool m_split;
    QString m_ly; // ",LY" with the supplier split, else empty
};

} // namespace

bool CalculationEngine::calcMainMaterials(int zlb, QString *error)
{
    return runSheetStep(
        zlb,
        [&] {
            run(QStringLiteral("delete from pZCSB where GCID={g} and ZLB={z}"), zlb);
            // The delete runs first, so sheet 3 and a sheet that is not shown end with no pZCSB
            // rows.
            if (!m_context.sheetShown.at(static_cast<std::size_t>(zlb)) || zlb == 3)
                return;
            // Setting cjJGYG turns on the supplier split.
            const MainMaterialSheet sheet(m_dm, *this, m_context, zlb, settingOn(QStringLiteral("cjJGYG")));
            // The wait message stays up while build runs; maintenance projects get their own text.
            const WaitScope wait(m_dm, m_context.maintenanceProject ? QStringLiteral("正在计算配件，请稍候...")
                                                                    : QStringLiteral("正在计算主材及设备，请稍候..."));
            sheet.build();
        },
        error);
}
