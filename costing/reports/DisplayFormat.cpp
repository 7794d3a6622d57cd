/*
 * Turns the values of report fields into the text a memo shows, and a memo's mask into a workbook
 * number format. fromNotation checks a notation before a DisplayFormat holds it. apply formats
 * numbers through the mask and writes unmasked doubles as plain digits. Both paths get their
 * number from numericValue, so text that reads as a number is treated like one.
 */
#include "costing/reports/DisplayFormat.h"

#include "core/gridkit/GridColumn.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace reports {

namespace {

bool isPlaceholder(QChar c)
{
    // Characters that workbookFormat leaves unquoted; everything else in a mask is literal text.
    return c == u'0' || c == u'#' || c == u',' || c == u'.';
}

bool hasDigits(const QString &section)
{
    return section.contains(u'0') || section.contains(u'#');
}

// A number as a person writes it: the digits it holds at 15 significant digits, beyond which a
// binary fraction is only noise (40.620400000000004 is 40.6204), never in exponent form.
QString plainNumber(double value)
{
    const double held = QString::number(value, 'g', 15).toDouble();
    // Negative zero compares equal to 0.0, so it is written as "0", not "-0".
    return QString::number(held == 0.0 ? 0.0 : held, 'f', QLocale::FloatingPointShortest);
}

} // namespace

std::optional<DisplayFormat> DisplayFormat::fromNotation(const QString &notation)
{
    if (notation.isEmpty())
        return DisplayFormat();
    // A lone "0" is rejected, because a number format needs at least one mask character after it.
    if (!notation.startsWith(u'0') || notation.size() < 2)
        return std::nullopt;
    const QStringList sections = notation.mid(1).split(u';');
    // "0abc" fails here, having no "0" or "#" in its first section.
    if (sections.size() > 3 || !hasDigits(sections[0]))
        return std::nullopt;
    return DisplayFormat(notation);
}

DisplayFormat DisplayFormat::fixedDecimals(int decimals)
{
    // fixedDecimals(2) gives "00.00" (mask "0.00"); zero or fewer decimals give "00" (mask "0").
    return DisplayFormat(decimals > 0 ? QStringLiteral("00.") + QString(decimals, u'0') : QStringLiteral("00"));
}

QString DisplayFormat::apply(const QVariant &value) const
{
    if (value.isNull())
        return {};
    // Text that does not read as a number falls through and is shown unchanged.
    if (isNumber()) {
        if (const auto number = numericValue(value))
            return formatDisplayNumber(*number, mask());
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        if (const auto number = numericValue(value))
            return plainNumber(*number);
    }
    return value.toString();
}

QString DisplayFormat::workbookFormat() const
{
    if (!isNumber())
        return QStringLiteral("General");
    // Literal text goes in quotes, which a workbook's number format needs around most characters.
    QString format;
    bool quoted = false;
    for (const QChar c : mask()) {
        if (c == u'"')
            continue;
        const bool literal = !isPlaceholder(c) && c != u';';
        // Mask "0.00元" becomes 0.00"元": a quote opens at "元" and the return closes it.
        if (literal != quoted) {
            format += u'"';
            quoted = literal;
        }
        format += c;
    }
    return quoted ? format + u'"' : format;
}

std::optional<double> numericValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const double number = value.toDouble();
        // Infinity and NaN give no number, so apply shows the value as text instead.
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    case QMetaType::QString: {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace reports
