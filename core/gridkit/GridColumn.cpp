/*
 * Turns stored cell values into display and edit texts for grid columns. formatDisplayNumber
 * splits a format into sections, parses each with parsePattern into a NumberPattern and lays out
 * the number with applyPattern. displayText tries the lookup list first, then the number format,
 * then plain text. editText and editedValue form a round trip: a number column is edited as
 * full-precision text and read back with the C locale. The static builders start from text and set
 * only what their kind adds.
 */
#include "core/gridkit/GridColumn.h"

#include "core/formula/Rounding.h"

#include <QLocale>

#include <cmath>

namespace {

// One format section read apart: literal text before and after the digit run, the counts of
// required and optional digits, grouping, and whether any placeholder exists.
struct NumberPattern {
    QString prefix;
    QString suffix;
    int minIntegerDigits = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouping = false;
    bool hasDigits = false;
};

bool isDigitPlaceholder(QChar c)
{
    return c == u'0' || c == u'#';
}

NumberPattern parsePattern(const QString &section)
{
    NumberPattern pattern;
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < section.size(); ++i) {
        // The digit run spans from the first to the last placeholder, "." or ","; everything
        // outside it is literal, so "$0.00 kg" has prefix "$" and suffix " kg".
        if (isDigitPlaceholder(section.at(i)) || section.at(i) == u'.' || section.at(i) == u',') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // A section with no placeholder, like the zero section "  ", is all prefix and hasDigits stays
    // false, so applyPattern prints it verbatim.
    if (first < 0) {
        pattern.prefix = section;
        return pattern;
    }
    pattern.prefix = section.left(first);
    pattern.suffix = section.mid(last + 1);
    const QString body = section.mid(first, last - first + 1);
    const qsizetype point = body.indexOf(u'.');
    const QString integerPart = point < 0 ? body : body.left(point);
    const QString decimalPart = point < 0 ? QString() : body.mid(point + 1);
    // For "#,##0.0#", the integer part "#,##0" gives one required digit and grouping, and the
    // decimals "0#" give minDecimals 1 and maxDecimals 2.
    pattern.minIntegerDigits = static_cast<int>(integerPart.count(u'0'));
    pattern.grouping = integerPart.contains(u',');
    pattern.minDecimals = static_cast<int>(decimalPart.count(u'0'));
    pattern.maxDecimals = pattern.minDecimals + static_cast<int>(decimalPart.count(u'#'));
    pattern.hasDigits = body.contains(u'0') || body.contains(u'#');
    return pattern;
}

QString groupThousands(const QString &digits)
{
    QString result;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: "1234567"
        // becomes "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += u',';
        result += digits.at(i);
    }
    return result;
}

// The magnitude of value laid out by the pattern, without sign.
QString applyPattern(double magnitude, const NumberPattern &pattern)
{
    if (!pattern.hasDigits)
        return pattern.prefix + pattern.suffix;
    // The value is rounded by wktRound and printed with maxDecimals, then optional decimals are
    // trimmed while they end in 0: 2.5 with "0.0#" prints "2.50" and shows "2.5".
    const QString fixed = QString::number(wktRound(magnitude, pattern.maxDecimals), 'f', pattern.maxDecimals);
    const qsizetype point = fixed.indexOf(u'.');
    QString integerPart = point < 0 ? fixed : fixed.left(point);
    QString decimalPart = point < 0 ? QString() : fixed.mid(point + 1);
    while (decimalPart.size() > pattern.minDecimals && decimalPart.endsWith(u'0'))
        decimalPart.chop(1);
    // With no required integer digit, as in "#.00", the value 0.5 shows as ".50".
    if (integerPart == u"0" && pattern.minIntegerDigits == 0)
        integerPart.clear();
    while (integerPart.size() < pattern.minIntegerDigits)
        integerPart.prepend(u'0');
    if (pattern.grouping)
        integerPart = groupThousands(integerPart);
    QString number = integerPart;
    if (!decimalPart.isEmpty())
        number += u'.' + decimalPart;
    return pattern.prefix + number + pattern.suffix;
}

} // namespace

QString formatDisplayNumber(double value, const QString &format)
{
    const QStringList sections = format.split(u';');
    const NumberPattern positive = parsePattern(sections.at(0));
    // Zero is decided after rounding to the positive section's decimals, so -0.004 with "0.00"
    // counts as zero and never shows as "-0.00".
    const bool roundsToZero = wktRound(std::abs(value), positive.maxDecimals) == 0.0;
    // "0.00;;  " has three sections, so any value that rounds to zero shows as the two spaces of
    // the zero section.
    if (roundsToZero && sections.size() > 2)
        return applyPattern(0.0, parsePattern(sections.at(2)));
    if (value < 0 && !roundsToZero) {
        // An empty negative section, as in "0.00;;  ", falls back to a minus before the positive
        // layout: -3 gives "-3.00".
        if (sections.size() > 1 && !sections.at(1).isEmpty())
            return applyPattern(-value, parsePattern(sections.at(1)));
        return u'-' + applyPattern(-value, positive);
    }
    // abs also drops the sign of a tiny negative that rounds to zero when there is no zero
    // section.
    return applyPattern(std::abs(value), positive);
}

GridColumn GridColumn::text(const QString &field, const QString &title, bool editable)
{
    GridColumn column;
    column.field = field;
    column.title = title;
    column.editable = editable;
    return column;
}

GridColumn GridColumn::number(const QString &field, const QString &title, const QString &format, bool editable)
{
    GridColumn column = text(field, title, editable);
    column.format = format;
    column.alignment = Qt::AlignVCenter | Qt::AlignRight;
    return column;
}

GridColumn GridColumn::code(const QString &field, const QString &title, bool editable)
{
    GridColumn column = text(field, title, editable);
    column.capitals = true;
    return column;
}

GridColumn GridColumn::check(const QString &field, const QString &title, bool editable)
{
    GridColumn column = text(field, title, editable);
    column.checkColumn = true;
    column.alignment = Qt::AlignCenter;
    return column;
}

QList<std::pair<QVariant, QString>> GridColumn::pickList(const QStringList &texts)
{
    QList<std::pair<QVariant, QString>> items;
    for (const QString &text : texts)
        items.append({text, text});
    return items;
}

GridColumn GridColumn::lookupOf(const QString &field, const QString &title,
                                QList<std::pair<QVariant, QString>> items, bool editable)
{
    GridColumn column = text(field, title, editable);
    column.lookup = std::move(items);
    return column;
}

QVariant GridColumn::editText(const QVariant &value) const
{
    // Lookup and check columns keep their raw value, and a null stays null so the editor starts
    // empty.
    if (format.isEmpty() || !lookup.isEmpty() || checkColumn || value.isNull())
        return value;
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    // 'g' with 15 significant digits keeps what a double reliably holds, so a stored
    // 0.30000000000000004 edits as "0.3".
    return isNumber ? QVariant(QString::number(number, 'g', 15)) : value;
}

std::optional<QVariant> GridColumn::editedValue(const QVariant &edited) const
{
    // Only string edits of a number column are parsed; a number from a spin box or any other
    // non-text editor is stored as it is.
    if (format.isEmpty() || !lookup.isEmpty() || checkColumn || edited.typeId() != QMetaType::QString)
        return edited;
    const QString text = edited.toString().trimmed();
    if (text.isEmpty())
        return QVariant();
    bool isNumber = false;
    // The C locale reads "." as the decimal point whatever the user's locale is.
    const double number = QLocale::c().toDouble(text, &isNumber);
    if (!isNumber)
        return std::nullopt;
    return QVariant(number);
}

QString GridColumn::displayText(const QVariant &value) const
{
    if (value.isNull() || checkColumn)
        return {};
    for (const auto &[stored, shown] : lookup) {
        // The string comparison lets a stored 1 of one type match a lookup key of another, such as
        // "1".
        if (stored == value || stored.toString() == value.toString())
            return shown;
    }
    // A lookup column never formats an unmatched value as a number; it shows the raw text.
    if (!lookup.isEmpty())
        return value.toString();
    if (!format.isEmpty()) {
        bool isNumber = false;
        const double number = value.toDouble(&isNumber);
        if (isNumber)
            return formatDisplayNumber(number, format);
    }
    return value.toString();
}

QString amountDisplayFormat(int decimals)
{
    // 2 decimals give "0.00;;  " and 0 give "0;;  "; the empty middle section makes negatives take
    // a minus before the positive layout.
    return decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) + QStringLiteral(";;  ")
                        : QStringLiteral("0;;  ");
}
