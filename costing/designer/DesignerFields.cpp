/*
 * Finds the bracketed field names a report template's memos use, and builds preview data from
 * them. templateFieldNames scans each memo's text for [name] references and drops variables.
 * sampleRows makes those names its columns. It fills a column with numbers when shownAsNumber
 * finds a memo that shows it as a number, and with text otherwise. The variable list and both
 * patterns are built once, on first use, and shared by every later call.
 */
#include "costing/designer/DesignerFields.h"

#include <QRegularExpression>

namespace designer {

using namespace reports;

namespace {

// An underscore prefix makes a name a variable, with case mattering there. Any other name is a
// variable when it matches a listed name in any case, so "gcpc" counts.
bool isVariable(const QString &name)
{
    return name.startsWith(u'_') || reportVariableNames().contains(name, Qt::CaseInsensitive);
}

// Memos fyJG1, fyJG2 ... and fyJE1, fyJE2 ... get the price and amount formats when a report is
// prepared, so they show numbers whatever format the template gives them.
bool isPriceOrAmountMemo(const QString &name)
{
    // Anchored at both ends so the whole name must match: "fyJG12" matches, while "fyJG" and
    // "fyJG1a" do not.
    static const QRegularExpression pattern(QStringLiteral("^fyJ[GE]\\d+$"), QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

bool shownAsNumber(const ReportTemplate &report, const QString &field)
{
    // For a field Qty the search is for "[Qty]" anywhere in the memo's text, in any case.
    const QString reference = u'[' + field + u']';
    for (const ReportBand &band : report.bands) {
        for (const ReportMemo &memo : band.memos) {
            if ((memo.format.isNumber() || isPriceOrAmountMemo(memo.name))
                && memo.text.contains(reference, Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

} // namespace

const QStringList &reportVariableNames()
{
    // Built once on first call: 21 fixed names, then XS10 to XS21 (twelve names), then the two
    // page-number variables, 35 in all.
    static const QStringList names = [] {
        QStringList list{QStringLiteral("GCPC"),   QStringLiteral("GCMC"),  QStringLiteral("GCBH"),
                         QStringLiteral("YSLX"),   QStringLiteral("GCZJ"),  QStringLiteral("GCZJDX"),
                         QStringLiteral("SHR"),    QStringLiteral("SHZH"),  QStringLiteral("BZR"),
                         QStringLiteral("BZZH"),   QStringLiteral("BZRQ"),  QStringLiteral("GCMCLX"),
                         QStringLiteral("BZDW"),   QStringLiteral("GCMS"),  QStringLiteral("GCLB"),
                         QStringLiteral("GDYS"),   QStringLiteral("DXDM"),  QStringLiteral("TZWJ"),
                         QStringLiteral("JTTZ"),   QStringLiteral("DTTZ"),  QStringLiteral("FYMX")};
        for (int n = 10; n <= 21; ++n)
            list.append(QStringLiteral("XS%1").arg(n));
        list.append({QStringLiteral("_PageNo"), QStringLiteral("_wkt_TotalPages")});
        return list;
    }();
    return names;
}

QStringList templateFieldNames(const ReportTemplate &report)
{
    // Captures the text inside one pair of square brackets that holds no bracket itself, so
    // "[[a]]" yields "a" and "[]" yields nothing.
    static const QRegularExpression reference(QStringLiteral("\\[([^\\[\\]]+)\\]"));
    QStringList names;
    for (const ReportBand &band : report.bands) {
        for (const ReportMemo &memo : band.memos) {
            for (const QRegularExpressionMatch &match : reference.globalMatch(memo.text)) {
                const QString name = match.captured(1).trimmed();
                // Names are trimmed before the checks, so "[ Qty ]" and "[qty]" give one column,
                // spelled as at its first use.
                if (!name.isEmpty() && !isVariable(name) && !names.contains(name, Qt::CaseInsensitive))
                    names.append(name);
            }
        }
    }
    return names;
}

ReportRows sampleRows(const ReportTemplate &report, int rowCount)
{
    ReportRows rows;
    rows.columns = templateFieldNames(report);
    // numeric[c] decides how column c is filled; it is worked out once per column, not once per
    // row.
    QList<bool> numeric;
    for (const QString &column : rows.columns)
        numeric.append(shownAsNumber(report, column));
    for (int r = 0; r < rowCount; ++r) {
        QVariantList row;
        for (int c = 0; c < rows.columns.size(); ++c) {
            // For r = 1 (the second row), a numeric column gets (1 + 1) * 1234.5 = 2469, and a
            // text column named Qty gets "Qty2".
            if (numeric[c])
                row.append((r + 1) * 1234.5);
            else
                row.append(QString(rows.columns[c] + QString::number(r + 1)));
        }
        rows.rows.append(row);
    }
    return rows;
}

VariableLookup sampleVariables()
{
    return [](const QString &name) -> std::optional<QString> { return name; };
}

} // namespace designer
