// The material sheet of the statistics workbook.
#include "workbench/statistics/StatisticsSheets.h"

#include "core/data/SqlStatement.h"
#include "core/formula/DisplayFormats.h"

#include <QSqlQuery>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace statistics {

namespace {

// One project's share of a line; a total row has no price, and its cell stays blank.
struct Share {
    double quantity = 0;
    // Engaged with 0 by default, so each project's share writes a price cell; only totalOf leaves
    // it empty.
    std::optional<double> price = 0.0;
    double amount = 0;
};

struct MaterialLine {
    QString code;
    QString nameAndModel;
    QString unit;
    // Sized to the project count when the line is made, so each project has a share even if it has
    // no rows.
    std::vector<Share> shares; // by project number - 1
};

// The lines of one kind (main material or equipment) and supply.
struct MaterialGroup {
    bool mainMaterial = false;
    QString supply;
    std::vector<MaterialLine> lines;

    QString title() const { return supply + (mainMaterial ? u"主材"_s : u"设备"_s); }
};

struct Styles {
    CellStyle code{};
    CellStyle text{.align = Align::Left};
    // The third section of this format covers zero, so a zero quantity shows as spaces rather than
    // 0.000.
    CellStyle quantity{.numberFormat = u"0.000;;  "_s, .align = Align::Right};
    CellStyle price;
    CellStyle amount;
};

// Main materials before equipment, then by supply, name and model, and unit.
std::vector<MaterialGroup> readGroups(const QSqlDatabase &database, int projectCount)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    // Each result row holds one project's sums for one line; the ordering places rows of the same
    // kind and supply together, then rows of the same name and unit, and the grouping below
    // depends on that.
    runStatementOrThrow(query, u"select ZC,LY,MCGG,DW,XMPX,min(DH),sum(SL),max(JG),sum(HJ) from temZSTJ "
                               "group by ZC,LY,MCGG,DW,XMPX order by ZC desc,LY,MCGG,DW,XMPX"_s);
    std::vector<MaterialGroup> groups;
    while (query.next()) {
        const bool mainMaterial = query.value(0).toInt() != 0;
        const QString supply = query.value(1).toString();
        // A new group starts whenever the kind or supply differs from the previous row's.
        if (groups.empty() || groups.back().mainMaterial != mainMaterial || groups.back().supply != supply)
            groups.push_back({mainMaterial, supply, {}});
        std::vector<MaterialLine> &lines = groups.back().lines;
        const QString name = query.value(2).toString();
        const QVariant unit = query.value(3);
        // Within a group, a new line starts when the name or unit differs.
        if (lines.empty() || lines.back().nameAndModel != name || lines.back().unit != unit.toString())
            lines.push_back({{}, name, unit.toString(), std::vector<Share>(std::size_t(projectCount))});
        // The line keeps the first non-empty code among its rows.
        if (lines.back().code.isEmpty())
            lines.back().code = query.value(5).toString();
        const int number = query.value(4).toInt();
        // Rows with a project number outside 1 to projectCount are dropped.
        if (number >= 1 && number <= projectCount)
            lines.back().shares[std::size_t(number - 1)] = {query.value(6).toDouble(), query.value(7).toDouble(),
                                                            query.value(8).toDouble()};
    }
    return groups;
}

// The header spans rows 1 and 2: code, name and unit are merged down both rows, each project gets
// three columns under its merged heading, and two total columns follow; with two projects these
// are columns 3–5, 6–8 and 9–10.
void putHeader(Sheet &sheet, const QList<Project> &projects)
{
    const CellStyle centred{};
    sheet.put(CellRange{1, 0, 2, 0}, u"编号"_s, centred);
    sheet.put(CellRange{1, 1, 2, 1}, u"名称及规格"_s, centred);
    sheet.put(CellRange{1, 2, 2, 2}, u"单位"_s, centred);
    int column = 3;
    for (const Project &project : projects) {
        sheet.put(CellRange{1, column, 1, column + 2}, project.heading, centred);
        sheet.put(2, column++, u"数量"_s, centred);
        sheet.put(2, column++, u"单价"_s, centred);
        sheet.put(2, column++, u"合价"_s, centred);
    }
    sheet.put(CellRange{1, column, 1, column + 1}, u"合计"_s, centred);
    sheet.put(2, column, u"数量"_s, centred);
    sheet.put(2, column + 1, u"合价"_s, centred);
}

// A row of the sheet: code, name, unit, each project's share, the totals; the quantity total
// stays blank where there is none.
void putRow(Sheet &sheet, int row, const MaterialLine &line, const Styles &styles,
            const std::optional<double> &quantityTotal)
{
    sheet.put(row, 0, line.code, styles.code);
    sheet.put(row, 1, line.nameAndModel, styles.text);
    sheet.put(row, 2, line.unit, styles.code);
    double amount = 0;
    int column = 3;
    for (const Share &share : line.shares) {
        sheet.put(row, column++, share.quantity, styles.quantity);
        sheet.put(row, column++, share.price ? QVariant(*share.price) : QVariant(QString()), styles.price);
        sheet.put(row, column++, share.amount, styles.amount);
        // The row's total amount adds up every project's amount.
        amount += share.amount;
    }
    sheet.put(row, column, quantityTotal ? QVariant(*quantityTotal) : QVariant(QString()), styles.quantity);
    sheet.put(row, column + 1, amount, styles.amount);
    sheet.rowHeights.insert(row, 0.25);
}

// The quantities of lines add up only where the lines all have one unit.
std::optional<double> quantityTotal(const std::vector<const MaterialLine *> &lines)
{
    double quantity = 0;
    for (const MaterialLine *line : lines) {
        // If any line's unit differs from the first line's, the whole total is blank; with no
        // lines the total is 0.
        if (line->unit != lines.front()->unit)
            return std::nullopt;
        for (const Share &share : line->shares)
            quantity += share.quantity;
    }
    return quantity;
}

// A total row carries the projects' amounts over its lines; its quantities and prices stay blank.
MaterialLine totalOf(const QString &title, const std::vector<const MaterialLine *> &lines, std::size_t projectCount)
{
    MaterialLine total{{}, title, {}, std::vector<Share>(projectCount, Share{.price = std::nullopt})};
    for (const MaterialLine *line : lines) {
        for (std::size_t k = 0; k < projectCount; ++k)
            total.shares[k].amount += line->shares[k].amount;
    }
    return total;
}

} // namespace

Sheet materialSheet(const Tables &tables, const QList<Project> &projects, const SheetOptions &options)
{
    Styles styles;
    styles.price = {.numberFormat = blankZeroFormat(options.priceDecimals), .align = Align::Right};
    styles.amount = {.numberFormat = blankZeroFormat(options.amountDecimals), .align = Align::Right};
    Sheet sheet;
    sheet.name = u"主材设备汇总表"_s;
    sheet.columnWidths = {0.82, 3.2, 0.6};
    // Three fixed columns, three per project and two totals, matching putHeader; two projects give
    // 11 widths.
    sheet.columnWidths += QList<double>(3 * projects.size() + 2, 0.8);
    // Heights are in inches: the title is row 0 and the header is rows 1 and 2.
    sheet.rowHeights = {{0, 0.5}, {1, 0.52}, {2, 0.25}};
    sheet.putTitle(u"主材设备汇总表"_s);
    putHeader(sheet, projects);

    const std::size_t projectCount = std::size_t(projects.size());
    const std::vector<MaterialGroup> groups = readGroups(tables.connection(), int(projects.size()));
    std::vector<const MaterialLine *> allLines;
    int row = 3;
    int number = 0;
    for (const MaterialGroup &group : groups) {
        // Each group opens with a numbered heading row, "1." followed by its title, whose shares
        // are all zero.
        putRow(sheet, row++, {{}, u"%1.%2"_s.arg(++number).arg(group.title()), {}, std::vector<Share>(projectCount)},
               styles, 0.0);
        std::vector<const MaterialLine *> lines;
        for (const MaterialLine &line : group.lines) {
            // A single line always has one unit, so its quantity total is the sum of its shares.
            putRow(sheet, row++, line, styles, quantityTotal({&line}));
            lines.push_back(&line);
        }
        // The group's total row follows its lines; its quantity total is blank when their units
        // differ.
        putRow(sheet, row++, totalOf(group.title() + u"合计"_s, lines, projectCount), styles, quantityTotal(lines));
        allLines.insert(allLines.end(), lines.begin(), lines.end());
    }
    // The grand total covers the lines of every group.
    putRow(sheet, row, totalOf(u"总计"_s, allLines, projectCount), styles, quantityTotal(allLines));
    return sheet;
}

} // namespace statistics
