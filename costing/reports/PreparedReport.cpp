/*
 * Writes prepared pages into the binary stream and reads them back, and keeps a report's pages
 * either as a list or packed. toStream writes each page's outline and objects into a payload,
 * compresses it with qCompress and puts the magic and version in front. readPages checks that
 * header, inflates no more than the claimed size, and checks every count against the bytes left
 * and the page and object limits before reading. Loading, appending and merging all go through
 * addPage, which packs a page while the report is packed.
 */
#include "costing/reports/PreparedReport.h"

#include "core/data/SafeFileWrite.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <zlib.h>

namespace reports {

namespace {

constexpr quint32 StreamMagic = 0x4B565050; // "KVPP"
constexpr quint16 StreamVersion = 1;
constexpr auto DataStreamVersion = QDataStream::Qt_6_4;
// The least an object takes in the stream, to refuse counts that the data cannot hold.
constexpr qsizetype MinimumObjectBytes = 64;
// Two string lengths (8 bytes), the size's two doubles (16) and the object count (4) make these 28
// bytes.
constexpr qsizetype MinimumPageBytes = 28;

// Bits of the flags byte that ends each object; objectFlags sets them and readObject reads each
// one back, so a new bit needs both.
enum ObjectFlag : quint8 { FlagWordWrap = 1, FlagWktModi = 2, FlagHasNumber = 4, FlagBold = 8, FlagItalic = 16,
                           FlagUnderline = 32 };

// Word wrap, a number and bold, for example, give 1 | 4 | 8 = 13.
quint8 objectFlags(const PreparedObject &object)
{
    const ObjectStyle &style = object.style();
    quint8 flags = 0;
    const auto set = [&flags](bool on, ObjectFlag flag) {
        if (on)
            flags = static_cast<quint8>(flags | flag);
    };
    set(style.wordWrap, FlagWordWrap);
    set(style.wktModi, FlagWktModi);
    set(object.number.has_value(), FlagHasNumber);
    set(style.font.bold, FlagBold);
    set(style.font.italic, FlagItalic);
    set(style.font.underline, FlagUnderline);
    return flags;
}

// The order here must match readObject field for field. A placeholder is written already answered
// with the tag, and totalPages is not written, so an object read back shows the number as plain
// text.
void writeObject(QDataStream &out, const PreparedObject &object, int tag)
{
    const ObjectStyle &style = object.style();
    out << style.name << static_cast<quint8>(style.band) << object.rect
        << (object.totalPages ? replaceTotalPages(object.text, tag) : object.text)
        << object.number.value_or(0.0) << style.font.family << style.font.pointSize
        << static_cast<quint8>(style.align) << static_cast<quint8>(style.valign)
        << static_cast<quint8>(style.frames) << style.frameWidth << style.format.notation()
        << objectFlags(object);
}

// Reads one byte and accepts any value from 0 to last's; on a larger value target is left as it
// was.
template<typename Enum>
bool readEnum(QDataStream &in, Enum &target, Enum last)
{
    quint8 value = 0;
    in >> value;
    if (value > static_cast<quint8>(last))
        return false;
    target = static_cast<Enum>(value);
    return true;
}

// editStyle gives the new object a style of its own before the fields are filled. Stream errors
// are checked once after all reads, and the enums as they come.
bool readObject(QDataStream &in, PreparedObject &object)
{
    double number = 0;
    quint8 frames = 0, flags = 0;
    QString notation;
    ObjectStyle &style = object.editStyle();
    in >> style.name;
    if (!readEnum(in, style.band, BandKind::Summary))
        return false;
    in >> object.rect >> object.text >> number >> style.font.family >> style.font.pointSize;
    if (!readEnum(in, style.align, HorizontalAlign::Right) || !readEnum(in, style.valign, VerticalAlign::Bottom))
        return false;
    in >> frames >> style.frameWidth >> notation >> flags;
    const auto format = DisplayFormat::fromNotation(notation);
    // A frames byte above FrameAll, or a notation that DisplayFormat cannot parse, is refused.
    if (in.status() != QDataStream::Ok || frames > FrameAll || !format)
        return false;
    style.frames = frames;
    style.format = *format;
    // Zero is written when there is no number, so only the flag tells the two apart.
    object.number = (flags & FlagHasNumber) ? std::optional<double>(number) : std::nullopt;
    style.wordWrap = flags & FlagWordWrap;
    style.wktModi = flags & FlagWktModi;
    style.font.bold = flags & FlagBold;
    style.font.italic = flags & FlagItalic;
    style.font.underline = flags & FlagUnderline;
    return true;
}

// With 1000 objects claimed, at least 64000 bytes must be left; this refuses a forged count before
// any reserve. The product is taken in 64 bits, so no quint32 count can overflow it.
bool readCount(QDataStream &in, qsizetype minimumBytes, quint32 &count)
{
    in >> count;
    const qint64 left = in.device()->bytesAvailable();
    return in.status() == QDataStream::Ok && static_cast<qint64>(count) * minimumBytes <= left;
}

// Reads the pages' objects while they stay within the stream's limit of objects.
class PageReader
{
public:
    explicit PageReader(QDataStream &in) : m_in(in) {}

    bool readPage(PreparedPage &page)
    {
        quint32 count = 0;
        m_in >> page.name >> page.worksheetName >> page.size;
        if (m_in.status() != QDataStream::Ok || !readCount(m_in, MinimumObjectBytes, count))
            return false;
        // A running total over every page this reader reads, so the limit holds for the whole
        // stream, not per page.
        m_objects += count;
        if (m_objects > PreparedReport::MaxStreamObjects)
            return false;
        // The count is bounded by the bytes left, so this reservation stays within what the data
        // can hold.
        page.objects.reserve(count);
        for (quint32 i = 0; i < count; ++i) {
            PreparedObject object;
            if (!readObject(m_in, object))
                return false;
            page.objects.append(std::move(object));
        }
        return true;
    }

private:
    QDataStream &m_in;
    qint64 m_objects = 0;
};

// The pages' data as qCompress wrote it: the size of the data in front, big-endian, then the
// zlib stream. Nothing more than the claimed size, itself within the limit, is ever inflated,
// so a stream made to inflate without end is refused having taken no more than the limit.
std::optional<QByteArray> inflatePayload(const QByteArray &compressed)
{
    if (compressed.size() < 4 || compressed.size() > PreparedReport::MaxStreamPayloadBytes)
        return std::nullopt;
    const quint32 claimed = qFromBigEndian<quint32>(compressed.constData());
    // A real payload always holds at least the page count, so a claim of zero is refused along
    // with one above the limit.
    if (claimed == 0 || claimed > PreparedReport::MaxStreamPayloadBytes)
        return std::nullopt;
    // The output buffer is exactly the claimed size; inflate cannot write past avail_out.
    QByteArray payload(static_cast<qsizetype>(claimed), Qt::Uninitialized);
    z_stream zlib{};
    if (inflateInit(&zlib) != Z_OK)
        return std::nullopt;
    zlib.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData() + 4));
    zlib.avail_in = static_cast<uInt>(compressed.size() - 4);
    zlib.next_out = reinterpret_cast<Bytef *>(payload.data());
    zlib.avail_out = static_cast<uInt>(claimed);
    // A single call with Z_FINISH: data that would inflate past the buffer stops short of
    // Z_STREAM_END, and data that ends early gives fewer bytes than claimed; both are refused.
    const int result = inflate(&zlib, Z_FINISH);
    const uLong inflated = zlib.total_out;
    // Frees zlib's state on every path after a successful init.
    inflateEnd(&zlib);
    if (result != Z_STREAM_END || inflated != claimed)
        return std::nullopt;
    return payload;
}

std::optional<QList<PreparedPage>> readPages(const QByteArray &stream, QString *error)
{
    const auto failed = [error](const QString &message) {
        if (error)
            *error = message;
        return std::nullopt;
    };
    QDataStream header(stream);
    header.setVersion(DataStreamVersion);
    quint32 magic = 0;
    quint16 version = 0;
    QByteArray compressed;
    header >> magic >> version;
    // The magic and the version are checked apart, so a newer version gets its own message.
    if (header.status() != QDataStream::Ok || magic != StreamMagic)
        return failed(QStringLiteral("不是报表页面数据"));
    if (version != StreamVersion)
        return failed(QStringLiteral("不支持的报表页面数据版本 %1").arg(version));
    header >> compressed;
    if (header.status() != QDataStream::Ok)
        return failed(QStringLiteral("报表页面数据已损坏"));
    const std::optional<QByteArray> payload = inflatePayload(compressed);
    if (!payload)
        return failed(QStringLiteral("报表页面数据已损坏或过大"));
    QDataStream in(*payload);
    in.setVersion(DataStreamVersion);
    quint32 count = 0;
    // The page count is checked against the bytes left and the page limit before any page is read.
    if (!readCount(in, MinimumPageBytes, count) || count > PreparedReport::MaxStreamPages)
        return failed(QStringLiteral("报表页面数据已损坏或过大"));
    QList<PreparedPage> pages;
    PageReader reader(in);
    for (quint32 i = 0; i < count; ++i) {
        PreparedPage page;
        if (!reader.readPage(page))
            return failed(QStringLiteral("报表页面数据已损坏或过大（第 %1 页）").arg(i + 1));
        pages.append(std::move(page));
    }
    // Bytes left after the last page mean the counts did not match the data.
    if (!in.atEnd())
        return failed(QStringLiteral("报表页面数据已损坏"));
    return pages;
}

} // namespace

// A copy; while packed, the page is read back on each call.
PreparedPage PreparedReport::page(int index) const
{
    return isPacked() ? m_packed.page(index) : pages.at(index);
}

const PreparedPage &PreparedReport::pageOutline(int index) const
{
    return isPacked() ? m_packed.outline(index) : pages.at(index);
}

// Also ends packing; the tag is kept.
void PreparedReport::clear()
{
    pages = {};
    m_packed = {};
    m_isPacked = false;
}

void PreparedReport::markWorksheetEnd(const QString &worksheetName)
{
    // While packed but empty this falls to the list, which is then empty too, so nothing is
    // marked.
    if (isPacked() && !m_packed.isEmpty())
        m_packed.setWorksheetName(m_packed.size() - 1, worksheetName);
    else if (!pages.isEmpty())
        pages.last().worksheetName = worksheetName;
}

QString PreparedReport::displayText(const PreparedObject &object) const
{
    return object.totalPages ? replaceTotalPages(object.text, tag) : object.text;
}

// The list's pages go into the packed form in order and the list is emptied; every later addPage
// packs as well.
void PreparedReport::pack()
{
    m_isPacked = true;
    for (const PreparedPage &page : std::as_const(pages))
        m_packed.append(page);
    pages = {};
}

void PreparedReport::unpack()
{
    if (!isPacked())
        return;
    QList<PreparedPage> unpacked;
    unpacked.reserve(m_packed.size());
    for (qsizetype i = 0; i < m_packed.size(); ++i)
        unpacked.append(m_packed.page(i));
    // clear resets packing and the packed pages before the list is filled again.
    clear();
    pages = std::move(unpacked);
}

QByteArray PreparedReport::toStream() const
{
    QByteArray payload;
    {
        // The inner scope ends this writer before the payload is compressed.
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(DataStreamVersion);
        out << static_cast<quint32>(pageCount());
        for (int i = 0; i < pageCount(); ++i) {
            // Read through page(), so packed and unpacked reports write the same stream.
            const PreparedPage page = this->page(i);
            out << page.name << page.worksheetName << page.size << static_cast<quint32>(page.objects.size());
            for (const PreparedObject &object : page.objects)
                writeObject(out, object, tag);
        }
    }
    QByteArray stream;
    QDataStream out(&stream, QIODevice::WriteOnly);
    out.setVersion(DataStreamVersion);
    // Level 1 is the fastest compression; qCompress puts the big-endian size in front, which
    // inflatePayload reads.
    out << StreamMagic << StreamVersion << qCompress(payload, 1);
    return stream;
}

bool PreparedReport::loadStream(const QByteArray &stream, QString *error)
{
    // The whole stream is read before the pages are touched, so a failure leaves them as they
    // were. A packed report stays packed and packs the loaded pages; the tag is kept.
    auto read = readPages(stream, error);
    if (!read)
        return false;
    pages = {};
    m_packed = {};
    for (PreparedPage &page : *read)
        addPage(std::move(page));
    return true;
}

bool PreparedReport::appendStream(const QByteArray &stream, QString *error)
{
    auto read = readPages(stream, error);
    if (!read)
        return false;
    for (PreparedPage &page : *read)
        addPage(std::move(page));
    return true;
}

void PreparedReport::appendPages(PreparedReport &&other)
{
    // Unpacked first so its objects can be changed in place.
    other.unpack();
    for (PreparedPage &page : other.pages) {
        for (PreparedObject &object : page.objects) {
            // With the other's tag 3, "of [_wkt_TotalPages]" becomes "of 3"; clearing the flag
            // keeps this report's tag from answering it again.
            if (object.totalPages) {
                object.text = replaceTotalPages(object.text, other.tag);
                object.totalPages = false;
            }
        }
    }
    // Appending grows the list geometrically: merging many reports moves each page a few
    // times at most, not once for every report after it.
    if (!isPacked() && pages.isEmpty())
        pages = std::move(other.pages);
    else {
        for (PreparedPage &page : other.pages)
            addPage(std::move(page));
    }
    // The other report's tag is left as it was.
    other.clear();
}

void PreparedReport::addPage(PreparedPage &&page)
{
    if (isPacked())
        m_packed.append(page);
    else
        pages.append(std::move(page));
}

bool PreparedReport::saveFile(const QString &path, QString *error) const
{
    // On failure the message names only the file, not the cause.
    if (writeFileAtomically(path, toStream()))
        return true;
    if (error)
        *error = QStringLiteral("无法写入 %1").arg(QFileInfo(path).fileName());
    return false;
}

bool PreparedReport::loadFile(const QString &path, QString *error)
{
    QFile file(path);
    // A file that cannot be opened leaves the pages as they were, as a failed loadStream does.
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法打开 %1：%2").arg(QFileInfo(path).fileName(), file.errorString());
        return false;
    }
    return loadStream(file.readAll(), error);
}

bool PreparedReport::operator==(const PreparedReport &other) const
{
    // Tag and page count are compared first; only then are pages compared.
    if (tag != other.tag || pageCount() != other.pageCount())
        return false;
    if (!isPacked() && !other.isPacked())
        return pages == other.pages;
    // With either side packed, pages are read back and compared one at a time.
    for (int i = 0; i < pageCount(); ++i) {
        if (page(i) != other.page(i))
            return false;
    }
    return true;
}

} // namespace reports
