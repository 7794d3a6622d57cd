#include "costing/reports/DisplayFormat.h"

#include "core/formula/Rounding.h"

#include <QStringList>

#include <cmath>

namespace reports {

namespace {

// One section of a mask: literal text around one run of digit placeholders.
struct MaskSection {
    QString prefix;
    QString suffix;
    int minIntegerDigits = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouped = false;
    bool hasDigits = false;
};

bool isPlaceholder(QChar c)
{
    return c == u'0' || c == u'#' || c == u',' || c == u'.';
}

MaskSection parseSection(const QString &text)
{
    MaskSection section;
    qsizetype first = 0;
    while (first < text.size() && !isPlaceholder(text[first]))
        ++first;
    qsizetype last = first;
    while (last < text.size() && isPlaceholder(text[last]))
        ++last;
    section.prefix = text.left(first);
    section.suffix = text.mid(last);
    bool afterPoint = false;
    for (qsizetype i = first; i < last; ++i) {
        const QChar c = text[i];
        if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            section.grouped = section.grouped || !afterPoint;
        } else {
            section.hasDigits = true;
            if (afterPoint) {
                ++section.maxDecimals;
                if (c == u'0')
                    section.minDecimals = section.maxDecimals;
            } else if (c == u'0') {
                ++section.minIntegerDigits;
            }
        }
    }
    return section;
}

QString groupThousands(const QString &digits)
{
    QString grouped;
    const qsizetype count = digits.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0)
            grouped += u',';
        grouped += digits[i];
    }
    return grouped;
}

// The digits of a non-negative value already rounded to the section's decimals.
QString formatDigits(const MaskSection &section, double value)
{
    QString text = QString::number(value, 'f', section.maxDecimals);
    QString integer = text.section(u'.', 0, 0);
    QString decimals = text.section(u'.', 1, 1);
    while (decimals.size() > section.minDecimals && decimals.endsWith(u'0'))
        decimals.chop(1);
    if (integer == u"0" && section.minIntegerDigits == 0)
        integer.clear();
    while (integer.size() < section.minIntegerDigits)
        integer.prepend(u'0');
    if (section.grouped)
        integer = groupThousands(integer);
    return decimals.isEmpty() ? integer : integer + u'.' + decimals;
}

QString formatNumber(const QString &mask, double value)
{
    const QStringList texts = mask.split(u';');
    const MaskSection positive = parseSection(texts[0]);
    const double rounded = wktRound(value, positive.maxDecimals);
    if (rounded == 0 && texts.size() > 2) {
        const MaskSection zero = parseSection(texts[2]);
        return zero.hasDigits ? zero.prefix + formatDigits(zero, 0) + zero.suffix : zero.prefix;
    }
    if (rounded < 0 && texts.size() > 1) {
        const MaskSection negative = parseSection(texts[1]);
        const double magnitude = std::fabs(wktRound(value, negative.maxDecimals));
        return negative.prefix + formatDigits(negative, magnitude) + negative.suffix;
    }
    const QString sign = rounded < 0 ? QStringLiteral("-") : QString();
    return sign + positive.prefix + formatDigits(positive, std::fabs(rounded)) + positive.suffix;
}

} // namespace

std::optional<DisplayFormat> DisplayFormat::fromNotation(const QString &notation)
{
    if (notation.isEmpty())
        return DisplayFormat();
    if (!notation.startsWith(u'0') || notation.size() < 2)
        return std::nullopt;
    const QStringList sections = notation.mid(1).split(u';');
    if (sections.size() > 3 || !parseSection(sections[0]).hasDigits)
        return std::nullopt;
    return DisplayFormat(notation);
}

DisplayFormat DisplayFormat::fixedDecimals(int decimals)
{
    return DisplayFormat(decimals > 0 ? QStringLiteral("00.") + QString(decimals, u'0') : QStringLiteral("00"));
}

QString DisplayFormat::apply(const QVariant &value) const
{
    if (value.isNull())
        return {};
    if (isNumber()) {
        if (const auto number = numericValue(value))
            return formatNumber(mask(), *number);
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
