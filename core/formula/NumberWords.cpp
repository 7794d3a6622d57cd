#include "core/formula/NumberWords.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr QStringView capitalNumerals = u"零壹贰叁肆伍陆柒捌玖";
constexpr QStringView ordinaryNumerals = u"零一二三四五六七八九";

// Words of whole yuan: place units from "元" leftwards; zeros collapse into one "零", and a
// zero on a 亿, 万 or 元 place still writes that unit.
QString yuanWords(std::uint64_t yuan)
{
    static constexpr QStringView units = u"万仟佰拾亿仟佰拾万仟佰拾元";
    const QString digits = QString::number(yuan);
    QString words;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const qsizetype place = digits.size() - i;  // 1 for the last digit
        QString unit = place <= units.size() ? units[units.size() - place] : QChar(u'万');
        QString numeral = capitalNumerals[digits[i].digitValue()];
        if (numeral == u"零") {
            if (words.endsWith(u'零'))
                words.chop(1);
            if (unit == u"亿" || unit == u"万" || unit == u"元") {
                numeral = unit;
                unit = unit == u"元" ? QString() : QStringLiteral("零");
            } else {
                unit.clear();
            }
        }
        words += numeral + unit;
        words.replace(QStringLiteral("亿万"), QStringLiteral("亿"));
    }
    return words;
}

QString fenWords(std::uint64_t fen)
{
    const auto jiao = static_cast<qsizetype>(fen / 10);
    const auto rest = static_cast<qsizetype>(fen % 10);
    QString words;
    if (jiao != 0)
        words += capitalNumerals[jiao] + QStringLiteral("角");
    if (rest != 0)
        words += (jiao == 0 ? QStringLiteral("零") : QString()) + capitalNumerals[rest] + QStringLiteral("分");
    return words;
}

// The value as plain decimal text (never an exponent) of at most 15 significant digits.
QString plainDecimal(double value)
{
    QString text = QString::number(value, 'e', 14);  // "-d.dddddddddddddde+XX"
    const bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    const qsizetype e = text.indexOf(u'e');
    const int exponent = text.mid(e + 1).toInt();
    QString digits = text.left(1) + text.mid(2, e - 2);
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    if (digits == u"0")
        return QStringLiteral("0");
    const int whole = exponent + 1;  // digits before the point
    if (whole <= 0)
        text = QStringLiteral("0.") + QString(-whole, u'0') + digits;
    else if (whole >= digits.size())
        text = digits + QString(whole - digits.size(), u'0');
    else
        text = digits.left(whole) + u'.' + digits.mid(whole);
    return negative ? QString(u'-' + text) : text;
}

// Integer digits in groups of four from the right (ones, 万, 亿, 兆; more are dropped); a
// run of zeros inside the number is read as one "零".
QString integerNumerals(QStringView digits)
{
    static constexpr QStringView places[] = {u"", u"十", u"百", u"千"};
    static constexpr QStringView groups[] = {u"", u"万", u"亿", u"兆"};
    QString result;
    bool zero = true;
    for (qsizetype group = 0; group < 4 && group * 4 < digits.size(); ++group) {
        QString part;
        for (qsizetype k = 0; k < 4 && group * 4 + k < digits.size(); ++k) {
            const int digit = digits[digits.size() - 1 - (group * 4 + k)].digitValue();
            if (digit == 0) {
                if (!zero && k != 0)
                    part.prepend(u'零');
                zero = true;
            } else {
                part = ordinaryNumerals[digit] + places[k] + part;
                zero = false;
            }
        }
        if (!part.isEmpty())
            result = part + groups[group] + result;
        else if (!result.isEmpty() && !result.startsWith(u'零'))
            result.prepend(u'零');
    }
    return result;
}

} // namespace

std::optional<QString> capitalMoneyWords(const QString &amount)
{
    bool ok = false;
    const double number = amount.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    // Money is kept to four decimals (a tie to even) and shown to fen (a tie away from zero).
    const long double tenThousandths = std::rint(static_cast<long double>(number) * 10000);
    if (std::fabs(tenThousandths) >= 0x1p63L)
        return std::nullopt;
    const auto scaled = static_cast<std::int64_t>(tenThousandths);
    const auto magnitude = static_cast<std::uint64_t>(scaled < 0 ? -scaled : scaled);
    const std::uint64_t fen = (magnitude + 50) / 100;
    const QString words = yuanWords(fen / 100) + fenWords(fen % 100) + u'整';
    return scaled < 0 ? QString(u'负' + words) : words;
}

QString chineseNumerals(double value)
{
    if (!std::isfinite(value))
        return {};
    QString text = plainDecimal(value);
    const bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    const qsizetype point = text.indexOf(u'.');
    QString result = integerNumerals(QStringView(text).left(point < 0 ? text.size() : point));
    if (point >= 0) {
        result += u'点';
        for (qsizetype i = point + 1; i < text.size(); ++i)
            result += ordinaryNumerals[text[i].digitValue()];
    }
    if (result.isEmpty())
        result = QStringLiteral("零");
    if (result.startsWith(u"一十"))
        result.remove(0, 1);
    if (result.startsWith(u'点'))
        result.prepend(u'零');
    return negative ? QString(u'负' + result) : result;
}
