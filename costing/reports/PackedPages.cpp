/*
 * Packs each appended page's objects into one byte array per page and rebuilds a PreparedPage from
 * those bytes when asked. append walks the objects in page order through packObject, which finds
 * or registers each style with styleIndex; page() reads them back with ByteReader in the same
 * order, so both sides must keep the same field order. The styles and each style's first column
 * are shared by all pages, so only this PackedPages can read back the bytes it packed. m_scratch
 * is reused from page to page, and each page keeps its own copy of it.
 */
#include "costing/reports/PackedPages.h"

#include <algorithm>
#include <cstring>

namespace reports {

// An object packed: its flags, its style's index, what its rectangle does not share, its text
// and its number when it has one. A rectangle's left and width are mostly those of the first
// object of its style (the memo's column), its top and height those of the object before it
// (the band's row): only the others are kept, as floats when floats hold every side exactly.
// A text is a count (0 for a null text, else its length plus 1), then Latin-1 bytes when every
// character fits one, else UTF-16 units. The bytes never leave the process, so they keep the
// machine's byte order.
namespace {

// The flags are bits of the single byte that leads each object, so there is room for eight; the
// reader tests each with &.
enum PackedFlag : quint8 {
    HasNumber = 1,
    HoldsTotalPages = 2,
    InDoubles = 4,
    ColumnOfStyle = 8,
    RowOfPrevious = 16,
    TextInLatin1 = 32,
};

template<typename Value>
void put(QByteArray &out, const Value &value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

// Writes seven bits per byte, lowest first, with the high bit set on every byte but the last: 300
// becomes 0xAC, then 0x02.
void putCount(QByteArray &out, quint32 count)
{
    while (count >= 0x80) {
        out.append(static_cast<char>(count | 0x80));
        count >>= 7;
    }
    out.append(static_cast<char>(count));
}

bool inLatin1(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
}

void putText(QByteArray &out, const QString &text, bool latin1)
{
    // A null text writes count 0 and an empty one writes count 1 and no bytes, so the reader can
    // tell the two apart.
    putCount(out, text.isNull() ? 0 : static_cast<quint32>(text.size()) + 1);
    if (latin1) {
        for (const QChar c : text)
            out.append(static_cast<char>(c.unicode()));
    } else {
        out.append(reinterpret_cast<const char *>(text.constData()), text.size() * qsizetype(sizeof(QChar)));
    }
}

// True only when the float round trip gives back the same double: 0.5 does, 0.1 does not.
bool holdsAsFloat(double value)
{
    return static_cast<double>(static_cast<float>(value)) == value;
}

void putPair(QByteArray &out, double first, double second, bool inDoubles)
{
    if (inDoubles) {
        put(out, first);
        put(out, second);
    } else {
        put(out, static_cast<float>(first));
        put(out, static_cast<float>(second));
    }
}

class ByteReader
{
public:
    explicit ByteReader(const QByteArray &bytes) : m_at(bytes.constData()) {}

    template<typename Value>
    Value take()
    {
        Value value;
        std::memcpy(&value, m_at, sizeof value);
        m_at += sizeof value;
        return value;
    }

    quint32 takeCount()
    {
        quint32 count = 0;
        // Undoes putCount by OR-ing in seven bits per byte at a growing shift, and stops at the
        // first byte below 0x80.
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<quint8>(*m_at++);
            count |= static_cast<quint32>(byte & 0x7F) << shift;
            if (byte < 0x80)
                return count;
        }
    }

    std::pair<double, double> takePair(bool inDoubles)
    {
        if (inDoubles) {
            const auto first = take<double>();
            return {first, take<double>()};
        }
        const auto first = take<float>();
        return {first, take<float>()};
    }

    QString takeText(bool latin1)
    {
        const quint32 count = takeCount();
        if (count == 0)
            return {};
        const auto length = static_cast<qsizetype>(count - 1);
        if (latin1) {
            // Moves past the bytes first, then builds the string from the start of the length
            // bytes just passed.
            m_at += length;
            return QString::fromLatin1(m_at - length, length);
        }
        // The length counts UTF-16 units, so the reader moves two bytes per unit.
        QString text(reinterpret_cast<const QChar *>(m_at), length);
        m_at += length * qsizetype(sizeof(QChar));
        return text;
    }

private:
    const char *m_at;
};

} // namespace

void PackedPages::append(const PreparedPage &page)
{
    m_scratch.clear();
    const QRectF *previous = nullptr;
    for (const PreparedObject &object : page.objects) {
        packObject(object, previous);
        previous = &object.rect;
    }
    // The outline is stored with no objects, and the bytes are copied out of the scratch array,
    // which is cleared and reused for the next page.
    m_pages.append({PreparedPage{page.name, page.worksheetName, page.size, {}},
                    static_cast<quint32>(page.objects.size()), QByteArray(m_scratch.constData(), m_scratch.size())});
}

PreparedPage PackedPages::page(qsizetype index) const
{
    const Page &packed = m_pages.at(index);
    PreparedPage page = packed.outline;
    page.objects.reserve(packed.objectCount);
    ByteReader in(packed.objects);
    // The first object never has RowOfPrevious set, because packObject gets a null previous for
    // it. So this default rectangle is never read.
    QRectF previous;
    for (quint32 i = 0; i < packed.objectCount; ++i) {
        const auto flags = in.take<quint8>();
        const quint32 style = in.takeCount();
        PreparedObject &object = page.objects.emplace_back(m_styles.at(style));
        const bool inDoubles = flags & InDoubles;
        // With ColumnOfStyle, the left and width come from the style's first packed object, not
        // from the bytes.
        const auto [left, width] = (flags & ColumnOfStyle) ? m_columns.at(style) : in.takePair(inDoubles);
        const auto [top, height] =
            (flags & RowOfPrevious) ? std::pair{previous.top(), previous.height()} : in.takePair(inDoubles);
        object.rect = QRectF(left, top, width, height);
        object.text = in.takeText(flags & TextInLatin1);
        if (flags & HasNumber)
            object.number = in.take<double>();
        object.totalPages = flags & HoldsTotalPages;
        previous = object.rect;
    }
    return page;
}

void PackedPages::setWorksheetName(qsizetype index, const QString &worksheetName)
{
    m_pages[index].outline.worksheetName = worksheetName;
}

quint32 PackedPages::styleIndex(const PreparedObject &object)
{
    const ObjectStylePointer &style = object.sharedStyle();
    const auto known = m_styleIndex.constFind(style.constData());
    if (known != m_styleIndex.cend())
        return *known;
    // A new style gets the count before it is added, so indices run 0, 1, 2 in the order styles
    // are first seen. Its column is this object's, so this object packs with ColumnOfStyle set.
    const auto index = static_cast<quint32>(m_styles.size());
    m_styles.append(style);
    m_columns.append({object.rect.left(), object.rect.width()});
    m_styleIndex.insert(style.constData(), index);
    return index;
}

void PackedPages::packObject(const PreparedObject &object, const QRectF *previous)
{
    const QRectF &rect = object.rect;
    const quint32 style = styleIndex(object);
    // Exact equality rather than a tolerance: the reader takes the stored pair as it is, so only
    // an identical column can share it.
    const bool sameColumn = m_columns.at(style) == std::pair{rect.left(), rect.width()};
    const bool sameRow = previous && previous->top() == rect.top() && previous->height() == rect.height();
    // One flag covers both pairs, so a single side that a float cannot hold writes every pair of
    // this object as doubles.
    const bool inDoubles = !holdsAsFloat(rect.left()) || !holdsAsFloat(rect.top()) || !holdsAsFloat(rect.width())
                           || !holdsAsFloat(rect.height());
    const bool latin1 = inLatin1(object.text);
    const auto flag = [](bool on, PackedFlag value) { return on ? value : 0; };
    put(m_scratch, static_cast<quint8>(flag(object.number.has_value(), HasNumber) | flag(object.totalPages, HoldsTotalPages)
                                       | flag(inDoubles, InDoubles) | flag(sameColumn, ColumnOfStyle)
                                       | flag(sameRow, RowOfPrevious) | flag(latin1, TextInLatin1)));
    putCount(m_scratch, style);
    if (!sameColumn)
        putPair(m_scratch, rect.left(), rect.width(), inDoubles);
    if (!sameRow)
        putPair(m_scratch, rect.top(), rect.height(), inDoubles);
    putText(m_scratch, object.text, latin1);
    if (object.number)
        put(m_scratch, *object.number);
}

} // namespace reports
