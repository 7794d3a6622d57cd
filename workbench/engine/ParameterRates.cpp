// The rates that the rate tables of the system database write into a sub-project's formulas.
#include "workbench/engine/ParameterPropagation.h"

#include "core/data/uDM.h"
#include "core/formula/DisplayFormats.h"

#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

const QString Times = QStringLiteral("×");
const QString SupervisionFactor = QStringLiteral("×1.1");

// A null formula stays null; otherwise edit is applied to its text.
QVariant editFormula(const QVariant &formula, const std::function<QString(const QString &)> &edit)
{
    // A null formula is written back as null, not as an empty string.
    return formula.isNull() ? formula : QVariant(edit(formula.toString()));
}

// The supervision line carries the factor of hard regions once, at its end.
QString supervisionFormula(QString formula, bool withFactor)
{
    // Strips every trailing factor first, so repeated runs leave at most one. "A×1.1×1.1" becomes
    // "A×1.1" with the factor and "A" without it.
    while (formula.endsWith(SupervisionFactor, Qt::CaseInsensitive))
        formula.chop(SupervisionFactor.size());
    return withFactor ? formula + SupervisionFactor : formula;
}

// Everything after the "×" of a formula becomes the rate and "%"; a formula without "×" stays.
QString terrainFormula(const QString &formula, const QString &rate)
{
    const qsizetype times = formula.indexOf(Times);
    // Unlike replaceRate, text after the "%" is dropped: "基数×5%+B" with rate 3.2 becomes
    // "基数×3.2%".
    return times < 0 ? formula : formula.left(times + 1) + rate + QLatin1Char('%');
}

// One line's ID and both of its formulas, read in full before any update runs.
struct FormulaRow {
    QVariant id;
    QVariant formula;
    QVariant standard;
};

} // namespace

// Uses the first "×" and the first "%" after it: "基数×3.5%+B" with rate 4 becomes "基数×4%+B". A "%"
// only before the "×" leaves the formula unchanged.
QString ParameterPropagation::replaceRate(const QString &formula, const QString &rate)
{
    const qsizetype times = formula.indexOf(Times);
    const qsizetype percent = times < 0 ? -1 : formula.indexOf(QLatin1Char('%'), times);
    if (percent < 0)
        return formula;
    return formula.left(times + 1) + rate + formula.mid(percent);
}

// For example, 0.035 gives "0.035" and 9.0 gives "9", with no trailing zeros.
QString ParameterPropagation::rateText(double value)
{
    return QString::number(value, 'g', 15);
}

// Writes rate into the formula and its standard copy of the lines of table (QFB or QTF) that
// the condition selects, for the current sub-project.
void ParameterPropagation::rewriteRates(QSqlQuery &query, const QString &table, const QString &condition,
                                        const QVariantList &values, const QString &rate)
{
    // condition follows "GCID=? and", and values are bound after gcid. All matching rows are read
    // first, then each is updated by ID.
    QSqlQuery found(m_project);
    exec(found, QStringLiteral("select ID,YJ,bzYJ from %1 where GCID=? and ").arg(table) + condition,
         QVariantList{m_input.gcid} + values);
    std::vector<FormulaRow> rows;
    while (found.next())
        rows.push_back({found.value(0), found.value(1), found.value(2)});
    const auto edit = [&rate](const QString &formula) { return replaceRate(formula, rate); };
    for (const FormulaRow &row : rows)
        exec(query, QStringLiteral("update %1 set YJ=?,bzYJ=? where ID=?").arg(table),
             {editFormula(row.formula, edit), editFormula(row.standard, edit), row.id});
}

// Reads column DQ(region index + 1), so region index 0 reads DQ1. The rate of a 拆除工程 row goes to
// the sheet kind 3 lines; the other rows' rates go to every other sheet's lines.
bool ParameterPropagation::applyWinterRate()
{
    const int column = boundedIndex(RegionItems, m_input.parameters.region) + 1;
    const QString engineering = GCLXItems.at(m_engineering);
    // Only the rows of this engineering kind (and, for a renovation, of its demolition) apply.
    const QString filter = renovation() ? QStringLiteral(" and FL in (?,'拆除工程')") : QStringLiteral(" and FL=?");
    return inTransaction(QString(), [&](QSqlQuery &query) {
        QSqlQuery rates(m_project);
        exec(rates, QStringLiteral("select FL,DQ%1 from sys.flDYZJ where ZL=?").arg(column) + filter,
             {FXMCItems.at(m_projectKind), engineering});
        while (rates.next()) {
            const bool demolition = rates.value(0).toString() == QStringLiteral("拆除工程");
            const QString sheets = demolition ? QStringLiteral("ZLB=3") : QStringLiteral("ZLB<>3");
            rewriteRates(query, QStringLiteral("QFB"), QStringLiteral("XM='冬雨季施工增加费' and ") + sheets, {},
                         rateText(rates.value(1).toDouble()));
        }
    });
}

bool ParameterPropagation::applyPriceDifferenceRates()
{
    // Voltage indices 2 and 3 both read TZ3, and index 4 reads TZ4.
    static const std::array<int, 5> voltageColumns = {1, 2, 3, 3, 4};
    const QString document = m_input.parameters.priceAdjustment.value_or(QString());
    const auto voltage = static_cast<size_t>(boundedIndex(VoltageItems, m_input.parameters.voltage));
    // LB is matched against the first two characters of the project kind name followed by the
    // first two of the engineering kind name.
    const QString group = FXMCItems.at(m_projectKind).left(2) + GCLXItems.at(m_engineering).left(2);
    return inTransaction(QString(), [&](QSqlQuery &query) {
        // A document's row applies where the province in use contains its SF.
        QSqlQuery rate(m_project);
        // Takes the first matching row by ID. With no row, the labour line gets an empty formula.
        exec(rate, QStringLiteral("select TZ from sys.glRGTZ where WJH=? and instr(?,SF)>0 order by ID limit 1"),
             {document, m_input.province});
        const QString labour =
            rate.next() ? QStringLiteral("定额人工费×") + rate.value(0).toString().trimmed() + QLatin1Char('%') : QString();
        exec(query, QStringLiteral("update BZJC set YJ=?,bzYJ=?,BeiZhu=? where GCID=? and XM='人工费调整'"),
             {labour, labour, document, m_input.gcid});
        exec(rate,
             QStringLiteral("select TZ%1 from sys.glCJTZ where WJH=? and instr(?,SF)>0 and LB=? limit 1")
                 .arg(voltageColumns.at(voltage)),
             {document, m_input.province, group});
        const QString materials = rate.next() ? rate.value(0).toString().trimmed() : QString();
        // Each line's formula names its own kind: 定额材料费 or 定额机械费.
        const QString formula = materials.toDouble() > 0 ? QStringLiteral("'定额'||substr(XM,1,3)||'×'||?||'%'")
                                                         : QStringLiteral("?");
        // A rate that is not above zero, or no row at all, sets both formulas of the two lines to
        // an empty string.
        const QVariant value = materials.toDouble() > 0 ? materials : QString();
        exec(query,
             QStringLiteral("update BZJC set YJ=%1,bzYJ=%1,BeiZhu=? where GCID=? and XM in ('材料费调整','机械费调整')")
                 .arg(formula),
             {value, value, document, m_input.gcid});
    });
}

// Each sys.flSJ row of the category pairs a document with a rate. QFB tax lines whose remark names
// that document have their rate replaced. BZJC tax lines get the whole formula rewritten: rate 9
// gives "小计×9%".
bool ParameterPropagation::applyTaxRate()
{
    return inTransaction(QString(), [&](QSqlQuery &query) {
        QSqlQuery rates(m_project);
        exec(rates, QStringLiteral("select WJ,FL from sys.flSJ where LX=?"), {m_input.parameters.category});
        while (rates.next()) {
            const QString document = rates.value(0).toString();
            const QString rate = rateText(rates.value(1).toDouble());
            rewriteRates(query, QStringLiteral("QFB"), QStringLiteral("XM='税金' and BeiZhu=?"), {document}, rate);
            const QString formula = QStringLiteral("小计×") + rate + QLatin1Char('%');
            exec(query, QStringLiteral("update BZJC set YJ=?,bzYJ=? where GCID=? and XM='税金' and BeiZhu=?"),
                 {formula, formula, m_input.gcid, document});
        }
    });
}

bool ParameterPropagation::applySpecialRegion()
{
    // Reads column DQ(area index + 1). With no rate row, the QFB lines are left unchanged. The
    // reader is then reused to find the first 工程监理费 line by ID; the factor is added to it for
    // areas 1 and 3 and removed for any other area.
    const int area = boundedIndex(SpecialAreaItems, m_input.parameters.specialArea);
    const bool hardRegion = area == 1 || area == 3; // 高海拔地区, 酷热地区
    return inTransaction(QString(), [&](QSqlQuery &query) {
        QSqlQuery rate(m_project);
        exec(rate, QStringLiteral("select DQ%1 from sys.flTSZJ where ZL=? limit 1").arg(area + 1),
             {FXMCItems.at(m_projectKind)});
        if (rate.next())
            rewriteRates(query, QStringLiteral("QFB"), QStringLiteral("XM='特殊地区施工增加费'"), {},
                         rateText(rate.value(0).toDouble()));
        exec(rate, QStringLiteral("select ID,YJ,bzYJ from QTF where GCID=? and XM='工程监理费' order by ID limit 1"),
             {m_input.gcid});
        if (!rate.next())
            return;
        const auto edit = [hardRegion](const QString &formula) { return supervisionFormula(formula, hardRegion); };
        exec(query, QStringLiteral("update QTF set YJ=?,bzYJ=? where ID=?"),
             {editFormula(rate.value(1), edit), editFormula(rate.value(2), edit), rate.value(0)});
    });
}

// Terrain index 0 is not used here. Each percentage is rounded, with halves going away from zero,
// so 12.5 becomes 13. Factors QL to SM (columns 6 to 12) are multiplied by the matching shares: QL
// 0.2 with share 30 and SD 0.5 with share 20 give 16, so the formula becomes "…×16%".
bool ParameterPropagation::applyTerrain()
{
    // The whole percentages of 丘陵 ... 沙漠 weight the line's factors of the same terrains.
    std::array<double, 7> shares{};
    for (size_t i = 0; i < shares.size(); ++i)
        shares.at(i) = std::round(m_input.parameters.terrain.at(i + 1));
    return inTransaction(QString(), [&](QSqlQuery &query) {
        QSqlQuery found(m_project);
        exec(found, QStringLiteral("select ID,LX,XM2,HJ,RGHJ,JXHJ,QL,SD,GS,JL,NZ,HW,SM from DETZ where GCID=? and "
                                   "XM='地形增加系数'"),
             {m_input.gcid});
        std::vector<QVariantList> updates;
        while (found.next()) {
            double sum = 0;
            for (int i = 0; i < 7; ++i)
                sum += found.value(6 + i).toDouble() * shares.at(static_cast<size_t>(i));
            const QString rate = rateText(sum);
            const auto edit = [&rate](const QString &formula) { return terrainFormula(formula, rate); };
            // 架线工程 lines whose XM2 contains 张力 get TZ 0; every other line gets 1.
            const bool tension = found.value(1).toString() == QStringLiteral("架线工程")
                                 && found.value(2).toString().contains(QStringLiteral("张力"));
            updates.push_back({editFormula(found.value(3), edit), editFormula(found.value(4), edit),
                               editFormula(found.value(5), edit), tension ? 0 : 1, found.value(0)});
        }
        // Updates run only after all lines are read. The standard totals of the adjustable terrain
        // lines are then refreshed from the new values.
        for (const QVariantList &values : updates)
            exec(query, QStringLiteral("update DETZ set HJ=?,RGHJ=?,JXHJ=?,TZ=? where ID=?"), values);
        exec(query, QStringLiteral("update DETZ set bzRGHJ=RGHJ,bzCLHJ=CLHJ,bzJXHJ=JXHJ where GCID=? and BZTZ<>0 and "
                                   "XM='地形增加系数'"),
             {m_input.gcid});
    });
}
