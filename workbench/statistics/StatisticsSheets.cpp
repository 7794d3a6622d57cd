/*
 * Lays out the cost and fee sheets from the TEMP tables, one sheet per batch of each, and appends
 * the material sheet after them. BatchSheetKind holds what the two kinds differ in, and
 * batchSheets runs the same steps for every batch: title, then header, then the data rows from the
 * first row under the header, then the total row right after the last row written. The header
 * tables are written as spreadsheet references with rows from 1, and rangeOf turns them into
 * ranges counted from 0. A failing statement throws out of buildSheets.
 */
#include "workbench/statistics/StatisticsSheets.h"

#include "core/data/SqlStatement.h"
#include "core/formula/DisplayFormats.h"

#include <QHash>
#include <QSqlQuery>

#include <span>

using namespace Qt::StringLiterals;

namespace statistics {

namespace {

// The body styles: centred text, left-aligned text, and a whole-number format for the running
// number.
const CellStyle Centred{};
const CellStyle LeftText{.align = Align::Left};
const CellStyle RunningNumber{.numberFormat = u"0"_s};
const QString QuantityFormat = u"0.000;;  "_s;

// Reads upper-case letters as a base-26 number with A as 1, then counts from 0: "AW" gives 1*26+23
// = 49, so column 48, and empty letters give -1.
int columnOfLetters(QStringView letters)
{
    int column = 0;
    for (QChar letter : letters)
        column = column * 26 + (letter.unicode() - u'A' + 1);
    return column - 1;
}

// "E2:N2" or "F4" as a range counted from 0.
CellRange rangeOf(const QString &reference)
{
    CellRange range;
    const QStringList corners = reference.split(u':');
    for (int corner = 0; corner < 2; ++corner) {
        // A reference without a colon has one corner that serves as both, so "F4" becomes the
        // one-cell range at row 3, column 5.
        const QString &cell = corners.at(std::min<qsizetype>(corner, corners.size() - 1));
        qsizetype digits = 0;
        // The leading letters give the column and the rest gives the row from 1, so "E2" gives
        // column 4, row 1.
        while (digits < cell.size() && cell.at(digits).isLetter())
            ++digits;
        const int column = columnOfLetters(QStringView(cell).left(digits));
        const int row = cell.mid(digits).toInt() - 1;
        (corner == 0 ? range.firstColumn : range.lastColumn) = column;
        (corner == 0 ? range.firstRow : range.lastRow) = row;
    }
    return range;
}

// One header cell as the tables below write it: a reference such as "F2:J2" and its UTF-8 text.
struct HeaderCell {
    const char *range;
    const char *text;
};

// Every header cell is centred, and Sheet::put merges any reference that spans more than one cell.
void putHeader(Sheet &sheet, std::span<const HeaderCell> cells)
{
    for (const HeaderCell &cell : cells)
        sheet.put(rangeOf(QString::fromLatin1(cell.range)), QString::fromUtf8(cell.text), Centred);
}

// The cost header fills rows 2 and 3. Single labels are merged down over both rows, and F2:J2
// groups the five parts in F3 to J3. Columns E to J follow the cost kind's amount fields in order.
const HeaderCell CostHeader[] = {
    {"A2:A3", "序号"},        {"B2:B3", "工程编号"},       {"C2:C3", "工程名称"},         {"D2:D3", "分项名称"},
    {"E2:E3", "工程造价"},    {"F2:J2", "其  中"},         {"F3", "拆除工程费"},          {"G3", "建筑工程费"},
    {"H3", "安装(检修)工程费"}, {"I3", "设备(配件)购置费"}, {"J3", "其他费用"},
};

// The fee header fills rows 2 to 4 and reaches column AW (48). E to U take the shown fee codes, V
// to AC the eight price-difference columns and AD to AW the twenty other-cost columns, the same
// order feeKind builds its fields in.
const HeaderCell FeeHeader[] = {
    {"A2:A4", "序号"}, {"B2:B4", "工程编号"}, {"C2:C4", "工程名称"}, {"D2:D4", "分项名称"},
    {"E2:N2", "直接费"}, {"E3:E4", "主要材料费"}, {"F3:H3", "直接工程费"},
    {"F4", "人工费"}, {"G4", "材料费"}, {"H4", "机械费"},
    {"I3:N3", "措施费"}, {"I4", "临时设施费"}, {"J4", "安全文明施工措施费"}, {"K4", "施工工具用具使用费"},
    {"L4", "冬雨季施工增加费"}, {"M4", "夜间施工增加费"}, {"N4", "特殊地区施工增加费"},
    {"O2:R2", "间接费"}, {"O3:Q3", "规费"}, {"O4", "社会保障费"}, {"P4", "住房公积金"},
    {"Q4", "危险作业意外伤害保险费"}, {"R3:R4", "企业管理费"},
    {"S2:S4", "利润"}, {"T2:T4", "税金"}, {"U2:U4", "合计"},
    {"V2:AC2", "编制年价差"}, {"V3:V4", "人工费调整"}, {"W3:W4", "材料费调整"}, {"X3:X4", "机械费调整"},
    {"Y3:Y4", "材料价差"}, {"Z3:Z4", "机械价差"}, {"AA3:AA4", "小计"}, {"AB3:AB4", "税金"}, {"AC3:AC4", "合计"},
    {"AD2:AT2", "其它费用"}, {"AD3:AF3", "(检修)场地清理及赔偿费"}, {"AD4", "场地租用及清理费"},
    {"AE4", "线路(检修)施工赔偿费"}, {"AF4", "拆除物返库运输费"},
    {"AG3:AH3", "新技术应用研究测试费"}, {"AG4", "新技术应用研究试验费"}, {"AH4", "新技术项目性能测试费"},
    {"AI3:AK3", "项目管理费"}, {"AI4", "项目管理经费"}, {"AJ4", "招标费"}, {"AK4", "工程监理费"},
    {"AL3:AQ3", "(检修)项目技术服务费"}, {"AL4", "前期工作费"}, {"AM4", "工程勘察费"}, {"AN4", "工程设计费"},
    {"AO4", "(检修)预算文件编制费"}, {"AP4", "技术经济标准编制管理费"}, {"AQ4", "项目后评价费"},
    {"AR3:AS3", "设备专修费"}, {"AR4", "设备返厂修理费"}, {"AS4", "设备专修服务费"}, {"AT3:AT4", "基本预备费"},
    {"AU2:AU4", "工程静态投资"}, {"AV2:AV4", "建设期贷款利息"}, {"AW2:AW4", "工程造价"},
};

// What the cost and the fee sheets share: the table, the titles and the amount columns.
struct BatchSheetKind {
    // The TEMP table the sheet's rows are read from.
    QString table;
    // The sheet name; _1, _2, ... are added when the table holds more than one batch.
    QString name;
    // Follows the city and the batch in the title.
    QString titleEnd;
    std::span<const HeaderCell> header;
    // Its size is also the first data row, since rows 0 to size-1 hold the title and the header.
    QMap<int, double> headerHeights; // inches, by row
    QStringList amountFields;        // the columns from E on
    QList<double> amountWidths;      // inches
    // When true, each total cell carries a SUM over the data rows, with the computed sum as its
    // shown result; otherwise only the sum is written.
    bool totalsAsFormulas = false;
    // Whether the sheet prints on pages across, each with the columns that name the sub-project.
    bool pagesAcross = false;
};

// The cost sheet has six amount columns, E to J, from the total HJ through to QTFY. Its totals are
// formulas, and without pagesAcross it is fitted to one page width.
BatchSheetKind costKind()
{
    return {u"temZJTJ"_s,
            u"工程统计表"_s,
            u"统计汇总表"_s,
            CostHeader,
            {{0, 0.5}, {1, 0.25}, {2, 0.25}},
            {u"HJ"_s, u"CCGCF"_s, u"JZGCF"_s, u"AZGCF"_s, u"SBGZF"_s, u"QTFY"_s},
            {0.78, 0.78, 0.78, 1.18, 1.18, 0.78},
            true};
}

// The fee sheet has 17 FYnn columns in shownFeeCodes order, then JC01 to JC08 and TF01 to TF20, 45
// columns of 0.86 inches. Its totals are plain values, and it prints on pages across.
BatchSheetKind feeKind()
{
    BatchSheetKind kind{u"temFYTJ"_s, u"费用统计表"_s, u"费用统计分析表"_s, FeeHeader, {{0, 0.5}, {1, 0.25}, {2, 0.25}, {3, 0.6}},
                        {}, {}, false, true};
    // Codes get two digits, so 1 gives FY01.
    for (int code : shownFeeCodes())
        kind.amountFields.append(u"FY%1"_s.arg(code, 2, 10, QLatin1Char('0')));
    for (int i = 1; i <= 8; ++i)
        kind.amountFields.append(u"JC%1"_s.arg(i, 2, 10, QLatin1Char('0')));
    for (int i = 1; i <= 20; ++i)
        kind.amountFields.append(u"TF%1"_s.arg(i, 2, 10, QLatin1Char('0')));
    kind.amountWidths = QList<double>(kind.amountFields.size(), 0.86);
    return kind;
}

// Lists each distinct batch once, ordered by the smallest project number it holds, so the batches
// follow the order in which their projects were added.
QVariantList batchesOf(const QSqlDatabase &database, const QString &table)
{
    QSqlQuery query(database);
    runStatementOrThrow(query, u"select GCPC from (select GCPC,min(XMPX) as PX from %1 group by GCPC) order by PX"_s
                                   .arg(table));
    QVariantList batches;
    while (query.next())
        batches.append(query.value(0));
    return batches;
}

// Counts the rows of each project number within the batch. SQLite's "is" matches a null batch as
// well as equal text.
QHash<int, int> rowsPerProject(const QSqlDatabase &database, const QString &table, const QVariant &batch)
{
    QSqlQuery query(database);
    runStatementOrThrow(query, u"select XMPX,count(*) from %1 where GCPC is ? group by XMPX"_s.arg(table), {batch});
    QHash<int, int> counts;
    while (query.next())
        counts.insert(query.value(0).toInt(), query.value(1).toInt());
    return counts;
}

// The batch's rows from firstRow on; the project's number, code and name are merged down over
// the rows it has on this sheet. Returns the sums of the amount columns.
QList<double> putBatchRows(Sheet &sheet, const Tables &tables, const BatchSheetKind &kind, const QVariant &batch,
                           int firstRow, const CellStyle &amount)
{
    const QHash<int, int> counts = rowsPerProject(tables.connection(), kind.table, batch);
    QSqlQuery query(tables.connection());
    query.setForwardOnly(true);
    // Rows come by project number, then by sub-project order, so each project's rows are
    // contiguous and the merge below covers exactly them.
    runStatementOrThrow(query, u"select * from %1 where GCPC is ? order by XMPX,FXPX,ID"_s.arg(kind.table), {batch});
    QList<double> sums(kind.amountFields.size(), 0.0);
    int row = firstRow;
    int running = 0;
    int project = -1;
    while (query.next()) {
        const int number = query.value(u"XMPX"_s).toInt();
        // The first row of a project writes its number, code and name, each merged down over its
        // row count: a project with 3 rows starting at row 3 merges rows 3 to 5. The running
        // number starts again at 1 on every sheet.
        if (number != project) {
            project = number;
            const int last = row + counts.value(number, 1) - 1;
            sheet.put(CellRange{row, 0, last, 0}, double(++running), RunningNumber);
            sheet.put(CellRange{row, 1, last, 1}, query.value(u"GCBH"_s).toString(), Centred);
            sheet.put(CellRange{row, 2, last, 2}, query.value(u"GCMC"_s).toString(), LeftText);
        }
        // Column D joins FXGC and GCLX with a hyphen.
        sheet.put(row, 3, QString(query.value(u"FXGC"_s).toString() + u'-' + query.value(u"GCLX"_s).toString()), Centred);
        for (int i = 0; i < kind.amountFields.size(); ++i) {
            // A null amount reads as 0, both in the cell and in the sum.
            const double value = query.value(kind.amountFields.at(i)).toDouble();
            sums[i] += value;
            sheet.put(row, 4 + i, value, amount);
        }
        // Each written row gets a height, and batchSheets uses the last key to find the total row.
        sheet.rowHeights.insert(row++, 0.25);
    }
    return sums;
}

// Writes the total row: 合计 in column C and one total per amount column from E on.
void putTotalRow(Sheet &sheet, int firstDataRow, int row, const QList<double> &sums, bool asFormulas,
                 const CellStyle &amount)
{
    sheet.put(row, 0, QString(), Centred);
    sheet.put(row, 1, QString(), Centred);
    sheet.put(row, 2, u"合计"_s, Centred);
    sheet.put(row, 3, QString(), Centred);
    for (int i = 0; i < sums.size(); ++i) {
        const QString letters = columnLetters(4 + i);
        // Rows in the formula count from 1. With data in rows 3 and 4 and the total in row 5
        // (counted from 0), column E gets SUM(E4:E5), that is firstDataRow+1 to row.
        const QString formula =
            asFormulas ? u"SUM(%1%2:%1%3)"_s.arg(letters).arg(firstDataRow + 1).arg(row) : QString();
        sheet.put(CellRange{row, 4 + i, row, 4 + i}, sums.at(i), amount, formula);
    }
    sheet.rowHeights.insert(row, 0.25);
}

QList<Sheet> batchSheets(const Tables &tables, const BatchSheetKind &kind, const SheetOptions &options)
{
    // Amounts are right-aligned, in the format that blankZeroFormat gives for the chosen number of
    // decimals.
    const CellStyle amount{.numberFormat = blankZeroFormat(options.amountDecimals), .align = Align::Right};
    const QVariantList batches = batchesOf(tables.connection(), kind.table);
    QList<Sheet> sheets;
    for (int b = 0; b < batches.size(); ++b) {
        Sheet sheet;
        // A single batch keeps the plain name; several batches get _1, _2, ... in batch order.
        sheet.name = batches.size() == 1 ? kind.name : kind.name + u'_' + QString::number(b + 1);
        sheet.columnWidths = QList<double>{0.36, 0.72, 2.35, 1.28} + kind.amountWidths;
        sheet.rowHeights = kind.headerHeights;
        if (kind.pagesAcross) {
            sheet.nameColumns = 4; // 序号, 工程编号, 工程名称, 分项名称
            // The header rows are the ones under the title, so the fee sheet has 3, rows 1 to 3.
            sheet.headerRows = int(kind.headerHeights.size()) - 1;
        }
        sheet.putTitle(QString(options.city).remove(u'市') + batches.at(b).toString() + kind.titleEnd);
        putHeader(sheet, kind.header);
        const int firstRow = int(kind.headerHeights.size());
        const QList<double> sums = putBatchRows(sheet, tables, kind, batches.at(b), firstRow, amount);
        // The last key is the last data row, or the last header row when the batch has no rows, so
        // the total lands directly below either one.
        const int totalRow = sheet.rowHeights.lastKey() + 1;
        putTotalRow(sheet, firstRow, totalRow, sums, kind.totalsAsFormulas, amount);
        sheets.append(sheet);
    }
    return sheets;
}

} // namespace

QList<Sheet> buildSheets(const Tables &tables, const QList<Project> &projects, const SheetOptions &options)
{
    // Cost sheets come first, then fee sheets, then the one material sheet.
    return batchSheets(tables, costKind(), options) + batchSheets(tables, feeKind(), options)
           + QList<Sheet>{materialSheet(tables, projects, options)};
}

} // namespace statistics
