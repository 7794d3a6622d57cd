#include "costing/reports/PackedPages.h"

#include <cstring>

namespace reports {

// An object packed: its flags, its style's index, its rectangle (as floats when they hold it
// exactly), its text as a length and UTF-16 units, and its number when it has one. The bytes
// never leave the process, so they keep the machine's byte order.
namespace {

enum PackedFlag : quint8 { HasNumber = 1, HoldsTotalPages = 2, RectInFloats = 4 };

template<typename Value>
void put(QByteArray &out, const Value &value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

void putCount(QByteArray &out, quint32 count)
{
    while (count >= 0x80) {
        out.append(static_cast<char>(count | 0x80));
        count >>= 7;
    }
    out.append(static_cast<char>(count));
}

// A text as its length and its units, the length counted from 1: 0 is a null text, which
// a saved stream tells from an empty one.
void putText(QByteArray &out, const QString &text)
{
    putCount(out, text.isNull() ? 0 : static_cast<quint32>(text.size()) + 1);
    out.append(reinterpret_cast<const char *>(text.constData()), text.size() * qsizetype(sizeof(QChar)));
}

bool holdsAsFloat(double value)
{
    return static_cast<double>(static_cast<float>(value)) == value;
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
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<quint8>(*m_at++);
            count |= static_cast<quint32>(byte & 0x7F) << shift;
            if (byte < 0x80)
                return count;
        }
    }

    // A text packed by putText.
    QString takeText()
    {
        const quint32 count = takeCount();
        if (count == 0)
            return {};
        const quint32 length = count - 1;
        QString text(reinterpret_cast<const QChar *>(m_at), static_cast<qsizetype>(length));
        m_at += length * sizeof(QChar);
        return text;
    }

    template<typename Value>
    QRectF takeRect()
    {
        const auto x = take<Value>(), y = take<Value>(), width = take<Value>(), height = take<Value>();
        return QRectF(x, y, width, height);
    }

private:
    const char *m_at;
};

} // namespace

void PackedPages::append(const PreparedPage &page)
{
    m_scratch.clear();
    for (const PreparedObject &object : page.objects)
        packObject(object);
    m_pages.append({PreparedPage{page.name, page.worksheetName, page.size, {}},
                    static_cast<quint32>(page.objects.size()), QByteArray(m_scratch.constData(), m_scratch.size())});
}

PreparedPage PackedPages::page(qsizetype index) const
{
    const Page &packed = m_pages.at(index);
    PreparedPage page = packed.outline;
    page.objects.reserve(packed.objectCount);
    ByteReader in(packed.objects);
    for (quint32 i = 0; i < packed.objectCount; ++i) {
        const auto flags = in.take<quint8>();
        PreparedObject &object = page.objects.emplace_back(m_styles.at(in.takeCount()));
        object.rect = (flags & RectInFloats) ? in.takeRect<float>() : in.takeRect<double>();
        object.text = in.takeText();
        if (flags & HasNumber)
            object.number = in.take<double>();
        object.totalPages = flags & HoldsTotalPages;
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
    const auto index = static_cast<quint32>(m_styles.size());
    m_styles.append(style);
    m_styleIndex.insert(style.constData(), index);
    return index;
}

void PackedPages::packObject(const PreparedObject &object)
{
    const QRectF &rect = object.rect;
    const bool inFloats = holdsAsFloat(rect.x()) && holdsAsFloat(rect.y()) && holdsAsFloat(rect.width())
                          && holdsAsFloat(rect.height());
    quint8 flags = inFloats ? RectInFloats : 0;
    if (object.number)
        flags |= HasNumber;
    if (object.totalPages)
        flags |= HoldsTotalPages;
    put(m_scratch, flags);
    putCount(m_scratch, styleIndex(object));
    const auto putRect = [this, &rect](auto unit) {
        using Unit = decltype(unit);
        for (const double value : {rect.x(), rect.y(), rect.width(), rect.height()})
            put(m_scratch, static_cast<Unit>(value));
    };
    if (inFloats)
        putRect(float());
    else
        putRect(double());
    putText(m_scratch, object.text);
    if (object.number)
        put(m_scratch, *object.number);
}

} // namespace reports
