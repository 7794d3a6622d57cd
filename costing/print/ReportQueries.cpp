#include "costing/print/ReportQueries.h"

#include "core/data/FirstValue.h"
#include "core/data/uDM.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Kinds come in threes over the sheets 安装 (2), 建筑 (1) and 拆除 (3), in that order.
int sheetOf(int kind, int firstOfThree)
{
    constexpr std::array<int, 3> Sheets = {2, 1, 3};
    return Sheets.at(static_cast<std::size_t>(kind - firstOfThree));
}

// The title of a sheet by its kind, as the query writes it for the row of column ZLB.
QString sheetTitleExpression(int projectKind)
{
    const QString middle = projectKind == 1 ? u"检修工程"_s : u"安装工程"_s;
    return u"case ZLB when 1 then '建筑工程' when 2 then '"_s + middle + u"' when 3 then '拆除工程' end"_s;
}

// The memos fyJG1.. and fyJE1.. up to the counts take the price and the amount format. A kind's
// counts cover every such memo of its shipped layout, which the kinds of one report share; a
// template without some of them leaves them out.
ReportData withMemos(int priceMemos, int amountMemos, bool emptyGivesNoReport = true)
{
    ReportData data;
    data.emptyGivesNoReport = emptyGivesNoReport;
    data.priceMemos = priceMemos;
    data.amountMemos = amountMemos;
    return data;
}

std::optional<ReportData> costSummary(const QSqlDatabase &project, const ReportRequest &request, QString *error)
{
    static const std::array<QString, 3> Conditions = {u"GCLX in ('变电工程','通信工程')"_s, u"GCLX='架空线路'"_s,
                                                      u"GCLX='电缆线路'"_s};
    const auto index = static_cast<std::size_t>(request.kind - 4);
    const std::optional<QVariant> count =
        firstValue(project, u"select count(1) from JBXX where ID=? and "_s + Conditions.at(index), {request.gcid}, error);
    if (!count)
        return std::nullopt;
    ReportData data = withMemos(0, 6, false);
    data.prepared = count->toInt() > 0;
    if (data.prepared)
        data.query = BoundStatement{u"select * from HZB where GCID=? and SJLB between 1 and 49 order by SJLB,PX"_s,
                                    {request.gcid}};
    return data;
}

// The division summary keeps its total row last: the rows are sorted by a key column outside
// the union. A sheet may have several root divisions (the works and "其他"); its one total row
// adds them all up.
ReportData divisionSummary(const ReportRequest &request)
{
    const int sheet = sheetOf(request.kind, 7);
    ReportData data = withMemos(0, 5);
    data.query = BoundStatement{
        u"select XH,XMMC,HJ_ZC,HJ_JAF,HJ_FYJE,HJ_SB,HJ from ("
        "select XH,XMMC,HJ_ZC,(HJ_FYJE-HJ_ZC) as HJ_JAF,HJ_FYJE,HJ_SB,(HJ_FYJE+HJ_SB) as HJ,0 as TotalRow,HFPX "
        "from pYSB where GCID=? and ZLB=? and SJLB between 0 and 9 "
        "union all "
        "select '','合计',sum(HJ_ZC),sum(HJ_FYJE-HJ_ZC),sum(HJ_FYJE),sum(HJ_SB),sum(HJ_FYJE+HJ_SB),1,0 "
        "from pYSB where GCID=? and ZLB=? and SJLB=0 having count(1)>0"
        ") order by TotalRow,HFPX"_s,
        {request.gcid, sheet, request.gcid, sheet}};
    return data;
}

ReportData feeSummary(const ReportRequest &request)
{
    ReportData data = withMemos(0, 22);
    data.feeRateSheet = sheetOf(request.kind, 10);
    data.query = BoundStatement{u"select * from pHZQF where GCID=? and ZLB=? order by HFPX"_s,
                                {request.gcid, data.feeRateSheet}};
    return data;
}

// The fee table shows the total line's formula without its one-off-fee term when the sheet has
// no one-off fees, or they sum to 0.
std::optional<ReportData> feeTable(const QSqlDatabase &project, const ReportRequest &request, QString *error)
{
    static const std::array<QString, 3> OneOffNames = {u"+安装一笔性费用"_s, u"+建筑一笔性费用"_s,
                                                       u"+拆除一笔性费用"_s};
    const int sheet = sheetOf(request.kind, 13);
    const QString oneOff =
        request.projectKind == 1 ? u"+检修一笔性费用"_s : OneOffNames.at(static_cast<std::size_t>(request.kind - 13));
    QSqlQuery query(project);
    if (!runStatement(query,
                      u"select sum(HJ_FYJE),count(1) from pYSB where GCID=? and ZLB=? and SJLB=33 and YCFY<>0"_s,
                      {request.gcid, sheet}, error))
        return std::nullopt;
    const bool hasOneOffFees = query.next() && query.value(1).toInt() != 0 && query.value(0).toDouble() != 0.0;
    ReportData data = withMemos(0, 1);
    if (hasOneOffFees) {
        data.query = BoundStatement{u"select XH,XM,YJ,FY,BeiZhu from QFB where GCID=? and ZLB=? order by PX"_s,
                                    {request.gcid, sheet}};
    } else {
        data.query = BoundStatement{
            u"select XH,XM,iif(XM='合计',iif(instr(YJ,?)>0,substr(YJ,1,instr(YJ,?)-1),YJ),YJ) as YJ,FY,BeiZhu "
            "from QFB where GCID=? and ZLB=? order by PX"_s,
            {oneOff, oneOff, request.gcid, sheet}};
    }
    return data;
}

// The four unit prices (equipment, main material, quota base and its labour) are prices; the
// four totals after them amounts.
ReportData detailBudget(const ReportRequest &request)
{
    ReportData data = withMemos(4, 4);
    const QString cut = request.detailCut ? u" and SJLB between 0 and 38"_s : QString();
    data.query = BoundStatement{
        u"select ID,ZLID,iif(ZLID=FLID,printf('%05d',ID),FLID) as FLID,XH,BZYJ,XMMC,DW,SL,SBJG,ZCJG,DEJJ,QZGZ,"
        "HJ_SB,HJ_ZC,HJ_FYJE,HJ_QZGZ,SJLB from pYSB where GCID=? and ZLB=?"_s +
            cut + u" order by HFPX,PX"_s,
        {request.gcid, sheetOf(request.kind, 16)}};
    return data;
}

ReportData sheetRows(const QString &table, int gcid, int amountMemos)
{
    ReportData data = withMemos(0, amountMemos);
    data.query = BoundStatement{u"select * from "_s + table + u" where GCID=? order by PX"_s, {gcid}};
    return data;
}

// The lines of each sheet kind are numbered from 1 on their own, so the sheets are kept apart,
// each under its header line.
ReportData yearPriceDifference(int gcid)
{
    ReportData data = withMemos(0, 1);
    data.query = BoundStatement{u"select * from BZJC where GCID=? order by ZLB,PX"_s, {gcid}};
    return data;
}

// Main materials, equipment and spare parts: the words of the report's name choose the sheet,
// the supplier, main materials or equipment, and the summary or the detail rows.
ReportData mainMaterials(const ReportRequest &request)
{
    // Each word of the name adds its condition, in this order; the sheet and the kind of a
    // maintenance project's spare parts are those of installation equipment whatever the name.
    struct Clause {
        const char16_t *word;
        const char16_t *condition;
        bool maintenanceToo;
    };
    static constexpr Clause Clauses[] = {
        {u"建筑", u" and ZLB=1", false},
        {u"安装", u" and ZLB=2", true},
        {u"甲供", u" and LY='甲供'", false},
        {u"乙供", u" and LY='乙供'", false},
        {u"主材", u" and ZC<>0", false},
        {u"设备", u" and ZC=0", true},
        {u"汇总", u" and SJLB between 91 and 99 order by SJLB,PX", false},
        {u"明细", u" and SJLB between 0 and 49 order by HFPX,PX", false},
    };
    const bool maintenance = request.projectKind == 1;
    QString sql = u"select * from pZCSB where GCID=?"_s;
    for (const Clause &clause : Clauses) {
        if (request.reportName.contains(QString::fromUtf16(clause.word)) || (clause.maintenanceToo && maintenance))
            sql += QString::fromUtf16(clause.condition);
    }
    ReportData data = withMemos(1, 1);
    data.query = BoundStatement{sql, {request.gcid}};
    return data;
}

ReportData materialSummary(const ReportRequest &request)
{
    const QString &name = request.reportName;
    const int sheet = name.contains(u"建筑"_s) ? 1 : name.contains(u"拆除"_s) ? 3 : 2;
    const QString kinds = name.contains(u"材料"_s) ? u"3,39"_s : u"5,59"_s;
    ReportData data = withMemos(1, 1);
    data.query = BoundStatement{u"select * from pCLJX where GCID=? and ZLB=? and CJLB in ("_s + kinds +
                                    u") order by ID"_s,
                                {request.gcid, sheet}};
    return data;
}

// The labour, material and machine adjustment rates of one sheet, read from the year price
// difference lines written "base × rate %"; a rate that is not a number counts as 0.
std::optional<std::array<double, 3>> adjustmentRates(const QSqlDatabase &project, int gcid, int sheet,
                                                     QString *error)
{
    QSqlQuery query(project);
    if (!runStatement(query,
                      u"select XM,substr(YJ,instr(YJ,'×')+1,length(YJ)-instr(YJ,'×')-1) from BZJC "
                      "where GCID=? and ZLB=? and instr(XM,'调整')>0 order by ID"_s,
                      {gcid, sheet}, error))
        return std::nullopt;
    static const std::array<QString, 3> Names = {u"人工费调整"_s, u"材料费调整"_s, u"机械费调整"_s};
    std::array<double, 3> rates = {0.0, 0.0, 0.0};
    std::array<bool, 3> found = {false, false, false};
    while (query.next()) {
        for (std::size_t i = 0; i < Names.size(); ++i) {
            if (found.at(i) || query.value(0).toString() != Names.at(i))
                continue;
            found.at(i) = true;
            const QString rate = query.value(1).toString();
            if (TDM::IsNum(rate))
                rates.at(i) = rate.toDouble();
        }
    }
    return rates;
}

QString chooseBySheet(const std::array<QString, 3> &values)
{
    return u"case ZLB when 1 then "_s + values[0] + u" when 2 then "_s + values[1] + u" when 3 then "_s + values[2] +
           u" end"_s;
}

std::optional<ReportData> adjustmentTable(const QSqlDatabase &project, const ReportRequest &request, QString *error)
{
    std::array<std::array<QString, 3>, 3> rateTexts; // [labour, material, machine][sheet - 1]
    QStringList sheets;
    for (int sheet = 1; sheet <= 3; ++sheet) {
        const std::optional<std::array<double, 3>> rates = adjustmentRates(project, request.gcid, sheet, error);
        if (!rates)
            return std::nullopt;
        for (std::size_t part = 0; part < 3; ++part)
            rateTexts.at(part).at(static_cast<std::size_t>(sheet - 1)) = QString::number(rates->at(part), 'f', 2);
        if ((*rates)[0] + (*rates)[1] + (*rates)[2] > 0)
            sheets.append(QString::number(sheet));
    }
    const QString sheetCondition = sheets.isEmpty() ? QString() : u" and ZLB in ("_s + sheets.join(u',') + u')';
    const QString digits = QString::number(request.amountDecimals);
    ReportData data = withMemos(0, 6);
    data.query = BoundStatement{
        u"select *,round(HJ_QZGZ*xsRG/100+0.0000000001,"_s + digits +
            u") as hjRG,round(HJ_CL*xsCL/100+0.0000000001,"_s + digits +
            u") as hjCL,round(HJ_JX*xsJX/100+0.0000000001,"_s + digits +
            u") as hjJX from (select ID,XH,iif(SJLB=0,"_s + sheetTitleExpression(request.projectKind) +
            u",XMMC) as XMMC,"_s + chooseBySheet(rateTexts[0]) + u" as xsRG,"_s + chooseBySheet(rateTexts[1]) +
            u" as xsCL,"_s + chooseBySheet(rateTexts[2]) +
            u" as xsJX,HJ_QZGZ,HJ_CL,HJ_JX,HFPX,ZLB from pYSB where GCID=?"_s + sheetCondition +
            u" and SJLB between 0 and 9) t order by ZLB,HFPX"_s,
        {request.gcid}};
    return data;
}

// Lines with a price difference, each sheet's behind a title line of its own.
ReportData priceDifferences(const ReportRequest &request)
{
    const QString kinds = request.kind == 52 ? u"3,39"_s : u"5,59"_s;
    const QString where = u" from pCLJX where GCID=? and CJLB in ("_s + kinds + u") and (JDJ<>0 or JHJ<>0)"_s;
    // The budget and market prices and their difference are prices; the three totals amounts.
    ReportData data = withMemos(3, 3);
    data.query = BoundStatement{
        u"select * from (select ID,DH,MC,GG,DW,SL,JG,SCJG,JDJ,iif(CJLB in (3,5),HJG,0) as HJG,"
        "iif(CJLB in (3,5),HSCJG,0) as HSCJG,JHJ,ZLB"_s +
            where + u" union all select 0,'',"_s + sheetTitleExpression(request.projectKind) +
            u",'','',0,0,0,0,0,0,0,ZLB"_s + where + u" group by ZLB) t order by ZLB,ID"_s,
        {request.gcid, request.gcid}};
    return data;
}

} // namespace

std::optional<ReportData> reportData(const QSqlDatabase &project, const ReportRequest &request, QString *error)
{
    const int kind = request.kind;
    if (kind == 3) {
        ReportData data = withMemos(0, 6, false);
        data.query = BoundStatement{u"select * from HZB where SJLB between 91 and 99 order by SJLB,PX"_s, {}};
        return data;
    }
    if (kind >= 4 && kind <= 6)
        return costSummary(project, request, error);
    if (kind >= 7 && kind <= 9)
        return divisionSummary(request);
    if (kind >= 10 && kind <= 12)
        return feeSummary(request);
    if (kind >= 13 && kind <= 15)
        return feeTable(project, request, error);
    if (kind >= 16 && kind <= 18)
        return detailBudget(request);
    if (kind == 19)
        return sheetRows(u"QTF"_s, request.gcid, 1);
    if (kind >= 20 && kind <= 43)
        return mainMaterials(request);
    if (kind >= 44 && kind <= 49)
        return materialSummary(request);
    if (kind == 50)
        return yearPriceDifference(request.gcid);
    if (kind == 51)
        return adjustmentTable(project, request, error);
    if (kind == 52 || kind == 53)
        return priceDifferences(request);
    return ReportData{}; // the cover, the notes and templates without data
}
