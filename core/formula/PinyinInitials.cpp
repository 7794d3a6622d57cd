/*
 * Gives each character of a text a pinyin initial. Fixed readings of 调 are first replaced by ASCII
 * letters, and ASCII then passes through unchanged. Any other character is found by binary search
 * in the first-level table, sorted by code point. Its GB2312 code is then placed in the span of an
 * initial.
 */
#include "core/formula/PinyinInitials.h"

#include "core/formula/Gb2312Table.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// An inclusive span of GB2312 codes that share one initial; a code outside every span gives a
// space.
struct InitialRange {
    std::uint16_t first;
    std::uint16_t last;
    char16_t initial;
};

// Spans of GB2312 codes of the first level, which is in pinyin order. The x span runs to
// 0xD1B8 so that 选 … 迅, the last x characters, keep their initial.
constexpr InitialRange initialRanges[] = {
    {45217, 45252, u'a'}, {45253, 45760, u'b'}, {45761, 46317, u'c'}, {46318, 46825, u'd'},
    {46826, 47009, u'e'}, {47010, 47296, u'f'}, {47297, 47613, u'g'}, {47614, 48118, u'h'},
    {48119, 49061, u'j'}, {49062, 49323, u'k'}, {49324, 49895, u'l'}, {49896, 50370, u'm'},
    {50371, 50613, u'n'}, {50614, 50621, u'o'}, {50622, 50905, u'p'}, {50906, 51386, u'q'},
    {51387, 51445, u'r'}, {51446, 52217, u's'}, {52218, 52697, u't'}, {52698, 52979, u'w'},
    {52980, 53688, u'x'}, {53689, 54480, u'y'}, {54481, 55289, u'z'},
};

QChar initialOf(char16_t character)
{
    const auto found = std::lower_bound(
        gb2312FirstLevel.begin(), gb2312FirstLevel.end(), character,
        [](const Gb2312Char &entry, char16_t c) { return entry.unicode < c; });
    // A character absent from the table, including any second-level one, gives a space.
    if (found == gb2312FirstLevel.end() || found->unicode != character)
        return u' ';
    for (const InitialRange &range : initialRanges) {
        if (found->code >= range.first && found->code <= range.last)
            return range.initial;
    }
    return u' ';
}

} // namespace

QString pinyinInitials(const QString &text)
{
    static const std::pair<QString, QString> readings[] = {
        {QStringLiteral("调查"), QStringLiteral("dc")}, {QStringLiteral("调度"), QStringLiteral("dd")},
        {QStringLiteral("省调"), QStringLiteral("sd")}, {QStringLiteral("县调"), QStringLiteral("xd")},
        {QStringLiteral("地调"), QStringLiteral("dd")}, {QStringLiteral("调"), QStringLiteral("t")},
    };
    QString source = text;
    // The readings are applied in the listed order, so each compound becomes ASCII before the lone
    // 调 does. Every replacement keeps the text's length.
    for (const auto &[word, initials] : readings)
        source.replace(word, initials, Qt::CaseInsensitive);
    QString result;
    result.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c.unicode() < 0x80) {
            result += c;
            continue;
        }
        result += initialOf(c.unicode());
        // A high surrogate is not in the table and gives a space; skipping its low half makes the
        // whole pair one space.
        if (c.isHighSurrogate() && i + 1 < source.size() && source[i + 1].isLowSurrogate())
            ++i;  // one character outside the BMP
    }
    return result;
}
