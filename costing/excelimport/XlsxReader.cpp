/*
 * Reads one sheet of an .xlsx package through libzip and streams its cells, as text, into an
 * ExcelRowAssembler. readWorkbookIndex maps sheet names to part paths from the workbook part and
 * its relationships. readXlsxSheet then loads the shared strings and styles, and streamSheet walks
 * the chosen sheet's XML row by row and cell by cell, resolving string and style indices against
 * them. Every part goes through ZipPartDevice, which counts inflated bytes against a per-part
 * limit and a budget shared by all parts of one XlsxPackage, so a read stops once either is
 * passed. At each row the progress callback gets inflated versus stored bytes, and a false return
 * cancels.
 */
#include "costing/excelimport/XlsxReader.h"

#include "costing/excelimport/ExcelDates.h"

#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>
#include <optional>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// zip_discard closes without writing anything back, which suits an archive opened ZIP_RDONLY.
struct ZipCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;

// What one part, and all the parts of one read together, may inflate to: no sheet an estimator
// imports comes near, while a small crafted package could otherwise fill the memory.
constexpr qint64 maximumPartBytes = 256ll * 1024 * 1024;
// Each XlsxPackage starts with this budget, so it covers everything read by one listXlsxSheets or
// readXlsxSheet call.
constexpr qint64 maximumPackageBytes = 512ll * 1024 * 1024;
constexpr qint64 megabyte = 1024 * 1024;

// A part of the package read as it inflates, counted against the part's and the read's limits;
// past either it ends early and says so.
class ZipPartDevice : public QIODevice
{
public:
    // Opened at once so readAll and QXmlStreamReader can read it straight away. The device owns
    // file and closes it on destruction. budget refers to the package's counter, so the device
    // must not outlive its package.
    ZipPartDevice(zip_file_t *file, qint64 &budget) : m_file(file), m_budget(budget) { open(QIODevice::ReadOnly); }
    ~ZipPartDevice() override { zip_fclose(m_file); }
    bool isSequential() const override { return true; }
    bool overLimit() const { return m_overLimit; }
    bool failed() const { return m_failed; }
    qint64 inflated() const { return m_inflated; }

protected:
    // After a failure or an overrun every later call returns -1, so readers see an end of data.
    // The chunk that crosses a limit is not handed out.
    qint64 readData(char *data, qint64 maximum) override
    {
        if (m_overLimit || m_failed)
            return -1;
        const zip_int64_t read = zip_fread(m_file, data, static_cast<zip_uint64_t>(maximum));
        if (read < 0) {
            m_failed = true;
            return -1;
        }
        m_inflated += read;
        m_budget -= read;
        // Budget example: if shared strings inflate 250 MB and styles 10 MB, 252 MB remain. A
        // sheet then stops past 252 MB, before its own 256 MB limit.
        if (m_inflated > maximumPartBytes || m_budget < 0) {
            m_overLimit = true;
            return -1;
        }
        return read;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *m_file;
    qint64 &m_budget;
    qint64 m_inflated = 0;
    bool m_overLimit = false;
    bool m_failed = false;
};

// One package open for a read, with the bytes it may still inflate.
class XlsxPackage
{
public:
    explicit XlsxPackage(const QString &path) : m_path(path)
    {
        int code = 0;
        // On failure m_archive stays null and isOpen reports false. The other members are used
        // only once readWorkbookIndex has seen the package open.
        m_archive.reset(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
    }
    bool isOpen() const { return m_archive != nullptr; }
    bool contains(const QString &name) const
    {
        return zip_name_locate(m_archive.get(), name.toUtf8().constData(), 0) >= 0;
    }
    const QString &path() const { return m_path; }

    // The part as it inflates; nothing when the package lacks it.
    std::unique_ptr<ZipPartDevice> open(const QString &name)
    {
        zip_file_t *file = zip_fopen(m_archive.get(), name.toUtf8().constData(), 0);
        // Every device opened here draws on the same m_budget.
        return file ? std::make_unique<ZipPartDevice>(file, m_budget) : nullptr;
    }
    // The stored uncompressed size, capped at the part limit, or 0 when libzip cannot report it.
    // It serves only as the progress total.
    qint64 size(const QString &name) const
    {
        zip_stat_t info;
        return zip_stat(m_archive.get(), name.toUtf8().constData(), 0, &info) == 0 && (info.valid & ZIP_STAT_SIZE)
                   ? static_cast<qint64>(std::min<zip_uint64_t>(info.size, maximumPartBytes))
                   : 0;
    }
    // A small part read whole; false with the reason when it is missing or too large.
    bool read(const QString &name, QByteArray &bytes, QString *error)
    {
        const auto part = open(name);
        if (!part) {
            *error = u"工作簿缺少部件%1：%2"_s.arg(name, m_path);
            return false;
        }
        // readAll stops at the first -1, and partIsWhole then tells an overrun or a failure apart
        // from a real end.
        bytes = part->readAll();
        return partIsWhole(*part, name, error);
    }
    // Called after a part has been read. It writes error only when returning false, and an overrun
    // is reported ahead of a failure.
    bool partIsWhole(const ZipPartDevice &part, const QString &name, QString *error) const
    {
        if (part.overLimit())
            *error = u"工作簿的部件%1解压后超过%2 MB（单个部件）或%3 MB（合计）的上限，无法读取：%4"_s.arg(name)
                         .arg(maximumPartBytes / megabyte)
                         .arg(maximumPackageBytes / megabyte)
                         .arg(m_path);
        else if (part.failed())
            *error = u"工作簿的部件%1已损坏：%2"_s.arg(name, m_path);
        return !part.overLimit() && !part.failed();
    }

private:
    QString m_path;
    ZipArchive m_archive;
    qint64 m_budget = maximumPackageBytes;
};

// The text of one string item: its runs joined, phonetic hints left out.
QString stringItemText(QXmlStreamReader &reader)
{
    // Starts with the reader on an si or is start tag and consumes through its end tag. Runs
    // inside r are joined, while t elements inside rPh are skipped by the depth count. For
    // example, <si><r><t>A</t></r><r><t>B</t></r><rPh><t>x</t></rPh></si> gives "AB".
    QString text;
    int phoneticDepth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == "rPh"_L1)
            ++phoneticDepth;
        else if (reader.isEndElement() && reader.name() == "rPh"_L1)
            --phoneticDepth;
        else if (reader.isStartElement() && reader.name() == "t"_L1 && phoneticDepth == 0)
            text += reader.readElementText();
        else if (reader.isEndElement() && (reader.name() == "si"_L1 || reader.name() == "is"_L1))
            break;
    }
    return text;
}

// With no shared strings part this succeeds with an empty list, and any later t="s" cell then
// fails in valueText. The number of items is capped at excelMaximumCells.
bool readSharedStrings(XlsxPackage &package, QStringList &strings, QString *error)
{
    const QString name = u"xl/sharedStrings.xml"_s;
    const auto part = package.open(name);
    if (!part)
        return true; // a workbook without text cells has none
    QXmlStreamReader reader(part.get());
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != "si"_L1)
            continue;
        if (strings.size() >= excelMaximumCells) {
            *error = u"工作簿的共享字符串超过%1个的上限，无法读取：%2"_s.arg(excelMaximumCells).arg(package.path());
            return false;
        }
        strings << stringItemText(reader);
    }
    // Checked before hasError because a stream cut by a limit also looks like broken XML. This
    // order keeps the limit message.
    if (!package.partIsWhole(*part, name, error))
        return false;
    if (reader.hasError()) {
        *error = u"工作簿的共享字符串已损坏：%1"_s.arg(reader.errorString());
        return false;
    }
    return true;
}

// The date kind of every cell format, in format order, and whether serials count from 1904.
struct DateStyles {
    // Indexed by each xf's position inside cellXfs, which is what a cell's s attribute counts.
    QList<ExcelDateKind> formats;
    bool from1904 = false;

    ExcelDateKind kindOf(QStringView style) const
    {
        bool ok = false;
        const uint index = style.toUInt(&ok);
        // A missing, non-numeric or out-of-range style gives None, so the value is shown as a
        // number.
        return ok && index < static_cast<uint>(formats.size()) ? formats.at(index) : ExcelDateKind::None;
    }
};

// Custom codes are gathered from numFmt as they appear, and each xf looks its id up at once.
// Built-in ids have no entry, so excelDateKind gets an empty code and goes by the id. xf elements
// count only between the cellXfs start and end tags. An empty stylesXml leaves formats empty.
DateStyles dateStyles(const QByteArray &stylesXml, const QByteArray &workbookXml)
{
    DateStyles styles;
    QHash<int, QString> codes;
    bool inCellFormats = false;
    QXmlStreamReader reader(stylesXml);
    while (!reader.atEnd()) {
        reader.readNext();
        const auto attributes = reader.attributes();
        if (reader.isStartElement() && reader.name() == "numFmt"_L1)
            codes.insert(attributes.value("numFmtId"_L1).toInt(), attributes.value("formatCode"_L1).toString());
        else if (reader.name() == "cellXfs"_L1)
            inCellFormats = reader.isStartElement();
        else if (inCellFormats && reader.isStartElement() && reader.name() == "xf"_L1) {
            const int id = attributes.value("numFmtId"_L1).toInt();
            styles.formats << excelDateKind(id, codes.value(id));
        }
    }
    QXmlStreamReader workbook(workbookXml);
    while (!workbook.atEnd()) {
        workbook.readNext();
        if (workbook.isStartElement() && workbook.name() == "workbookPr"_L1) {
            const auto value = workbook.attributes().value("date1904"_L1);
            // Both "1" and "true" switch serials to the 1904 base.
            styles.from1904 = value == "1"_L1 || value == "true"_L1;
        }
    }
    return styles;
}

// "B3" as 0-based row and column, each within the format's limits; nothing for anything else.
std::optional<std::pair<qint64, qint64>> parseReference(QStringView reference)
{
    // Only uppercase letters count, in bijective base 26: "AB" is 1×26+2 = 28, giving column 27.
    // "B3" gives (2, 1). The check inside the loop stops letters growing without bound. A
    // reference with no letters, no number, row 0 or trailing characters gives nothing.
    qsizetype i = 0;
    qint64 letters = 0;
    for (; i < reference.size() && reference.at(i) >= u'A' && reference.at(i) <= u'Z'; ++i) {
        letters = letters * 26 + (reference.at(i).unicode() - 'A' + 1);
        if (letters > excelMaximumColumns)
            return std::nullopt;
    }
    bool ok = false;
    const uint number = reference.mid(i).toUInt(&ok);
    if (i == 0 || !ok || number < 1 || number > excelMaximumRows)
        return std::nullopt;
    return std::pair<qint64, qint64>{number - 1, letters - 1};
}

// row and column hold the last position, -1 before the first row or cell. The reference members
// point at locals of readXlsxSheet that outlive streamSheet.
struct SheetContext {
    QString name;
    const QStringList &strings;
    const DateStyles &styles;
    ExcelRowAssembler &rows;
    ExcelSheetRead &read;
    qint64 row = -1;
    qint64 column = -1;
};

// The text of a cell's value by its type; false when it names a shared string that is not there.
bool valueText(const SheetContext &sheet, const QXmlStreamAttributes &attributes, const QString &value,
               QString &text, QString *error)
{
    // t="s" is an index into the shared strings. No type, or "n", is a number, formatted as a date
    // when its style's kind yields one. Any other type keeps the raw text.
    const auto type = attributes.value("t"_L1);
    if (type == "s"_L1) {
        bool ok = false;
        const uint index = value.trimmed().toUInt(&ok);
        if (!ok || index >= static_cast<uint>(sheet.strings.size())) {
            *error = u"工作表[%1]的单元格%2引用的共享字符串“%3”不存在，无法读取。"_s.arg(
                sheet.name, excelCellName(static_cast<int>(sheet.row), static_cast<int>(sheet.column)), value.left(20));
            return false;
        }
        text = sheet.strings.at(index);
        return true;
    }
    if (type.isEmpty() || type == "n"_L1) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok) {
            // A numeric cell whose text does not parse is kept as written.
            text = value;
            return true;
        }
        const QString date = excelDateText(number, sheet.styles.kindOf(attributes.value("s"_L1)), sheet.styles.from1904);
        text = date.isEmpty() ? excelNumberText(number) : date;
        return true;
    }
    text = value;
    return true;
}

// Reads one <c> element (the reader on its start) into the rows.
bool readCell(QXmlStreamReader &reader, SheetContext &sheet, QString *error)
{
    // Copied because reading the children moves the reader past the start tag.
    const QXmlStreamAttributes attributes = reader.attributes();
    const auto reference = attributes.value("r"_L1);
    if (reference.isEmpty()) {
        // With no r, the cell takes the next column. After startRow resets column to -1, that is
        // column 0.
        ++sheet.column;
    } else if (const auto position = parseReference(reference)) {
        std::tie(sheet.row, sheet.column) = *position;
    } else {
        *error = u"工作表[%1]的单元格名“%2”无效或超出%3行×%4列的范围，无法读取。"_s.arg(sheet.name, reference.left(20).toString())
                     .arg(excelMaximumRows)
                     .arg(excelMaximumColumns);
        return false;
    }
    QString text;
    // Consumes through </c>. A cell with neither v nor is, such as an empty styled cell, is passed
    // on with empty text, and the last v or is read wins.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement() && reader.name() == "c"_L1)
            break;
        if (reader.isStartElement() && reader.name() == "v"_L1) {
            if (!valueText(sheet, attributes, reader.readElementText(), text, error))
                return false;
        } else if (reader.isStartElement() && reader.name() == "is"_L1) {
            text = stringItemText(reader);
        }
    }
    return sheet.rows.setCell(sheet.row, sheet.column, text, error);
}

// A <row> start: its number, or the one after the last row.
bool startRow(const QXmlStreamReader &reader, SheetContext &sheet, QString *error)
{
    const auto number = reader.attributes().value("r"_L1);
    bool ok = true;
    // With no r, the row follows the previous one: from -1 that is row 0. The qint64 cast lets
    // r="0" become -1, which is then rejected.
    const qint64 row = number.isEmpty() ? sheet.row + 1 : qint64(number.toUInt(&ok)) - 1;
    if (!ok || row < 0 || row >= excelMaximumRows) {
        *error = u"工作表[%1]的行号“%2”无效或超过%3行的上限，无法读取。"_s.arg(sheet.name, number.left(20).toString())
                     .arg(excelMaximumRows);
        return false;
    }
    sheet.row = row;
    // Reset so that a first cell without a reference lands in column 0.
    sheet.column = -1;
    return true;
}

bool streamSheet(XlsxPackage &package, const QString &partName, SheetContext &sheet, QString *error)
{
    const auto part = package.open(partName);
    if (!part) {
        *error = u"工作簿缺少工作表[%1]：%2"_s.arg(sheet.name, package.path());
        return false;
    }
    // Progress compares inflated bytes with this stored size. The min below keeps the reported
    // position from passing the total.
    const qint64 size = package.size(partName);
    QXmlStreamReader reader(part.get());
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == "row"_L1) {
            if (!startRow(reader, sheet, error))
                return false;
            if (sheet.read.progress && !sheet.read.progress(std::min(part->inflated(), size), size)) {
                // No error text is set, and callers check cancelled to stay silent.
                sheet.read.cancelled = true;
                return false;
            }
        } else if (reader.name() == "c"_L1 && !readCell(reader, sheet, error)) {
            return false;
        }
    }
    if (!package.partIsWhole(*part, partName, error))
        return false;
    if (reader.hasError()) {
        *error = u"工作表[%1]已损坏：%2"_s.arg(sheet.name, reader.errorString());
        return false;
    }
    // finish runs only once the whole part has been read without an overrun or XML error.
    return sheet.rows.finish(error);
}

bool readWorkbookIndex(XlsxPackage &package, QByteArray &workbookXml, QList<std::pair<QString, QString>> &parts,
                       QString *error)
{
    QByteArray relationsXml;
    // Short-circuits, so nothing is read from an unopened package, and that case's message
    // replaces any other. A missing workbook or relationships part keeps read's message.
    if (!package.isOpen() || !package.read(u"xl/workbook.xml"_s, workbookXml, error)
        || !package.read(u"xl/_rels/workbook.xml.rels"_s, relationsXml, error)) {
        if (!package.isOpen())
            *error = u"不是Excel工作簿："_s + package.path();
        return false;
    }
    parts = xlsxSheetParts(workbookXml, relationsXml);
    return true;
}

} // namespace

// Uses a budget of one part limit, so only the per-part limit applies. The archive stays the
// caller's.
bool readXlsxPart(zip_t *archive, const QString &name, QByteArray &bytes)
{
    zip_file_t *file = zip_fopen(archive, name.toUtf8().constData(), 0);
    if (!file)
        return false;
    qint64 budget = maximumPartBytes;
    ZipPartDevice part(file, budget);
    bytes = part.readAll();
    return !part.overLimit() && !part.failed();
}

// A Target is taken relative to xl/ unless it starts with '/', which is then dropped:
// "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml". A sheet's id is looked up by the
// qualified name r:id. An unknown id gives an empty path, which later fails as a missing sheet.
QList<std::pair<QString, QString>> xlsxSheetParts(const QByteArray &workbookXml, const QByteArray &relationsXml)
{
    QHash<QString, QString> targets;
    QXmlStreamReader relations(relationsXml);
    while (!relations.atEnd()) {
        relations.readNext();
        if (relations.isStartElement() && relations.name() == "Relationship"_L1) {
            QString target = relations.attributes().value("Target"_L1).toString();
            target = target.startsWith(u'/') ? target.mid(1) : u"xl/"_s + target;
            targets.insert(relations.attributes().value("Id"_L1).toString(), target);
        }
    }
    QList<std::pair<QString, QString>> parts;
    QXmlStreamReader workbook(workbookXml);
    while (!workbook.atEnd()) {
        workbook.readNext();
        if (workbook.isStartElement() && workbook.name() == "sheet"_L1) {
            const auto attributes = workbook.attributes();
            parts.append({attributes.value("name"_L1).toString(), targets.value(attributes.value("r:id"_L1).toString())});
        }
    }
    return parts;
}

// Reads only the workbook index, not the shared strings or styles. Names are appended to the list.
bool listXlsxSheets(const QString &path, QStringList &names, QString *error)
{
    XlsxPackage package(path);
    QByteArray workbookXml;
    QList<std::pair<QString, QString>> parts;
    if (!readWorkbookIndex(package, workbookXml, parts, error))
        return false;
    for (const auto &part : std::as_const(parts))
        names << part.first;
    return true;
}

bool readXlsxSheet(const QString &path, int index, ExcelRowSink &sink, ExcelSheetRead &read, QString *error)
{
    XlsxPackage package(path);
    QByteArray workbookXml, stylesXml;
    QList<std::pair<QString, QString>> parts;
    if (!readWorkbookIndex(package, workbookXml, parts, error))
        return false;
    // Checked before the shared strings, so a bad index costs no reading of large parts.
    if (index < 0 || index >= parts.size()) {
        *error = u"工作簿没有第%1个工作表：%2"_s.arg(index + 1).arg(path);
        return false;
    }
    QStringList strings;
    if (!readSharedStrings(package, strings, error))
        return false;
    // A package without styles passes empty bytes on, so no cell is read as a date.
    if (package.contains(u"xl/styles.xml"_s) && !package.read(u"xl/styles.xml"_s, stylesXml, error))
        return false;
    const DateStyles styles = dateStyles(stylesXml, workbookXml);
    // These refer into parts, which lives until streamSheet returns.
    const auto &[name, partName] = parts.at(index);
    ExcelRowAssembler rows(name, sink);
    SheetContext sheet{name, strings, styles, rows, read};
    return streamSheet(package, partName, sheet, error);
}
