/*
 * Reads an .xlsx package back into a Workbook so that tests can check what was written.
 * readWorkbook opens the zip archive read-only and requires the workbook and its relations parts.
 * The shared strings and styles parts are optional, and are turned into an index-ordered string
 * list and style list. Each sheet named by xlsxSheetParts is then parsed by readSheet. That parse
 * resolves each cell's value through the string list, and its number format and boldness through
 * the style list. It also collects merged ranges, page setup attributes, breaks and column widths.
 */
#include "WorkbookReadBack.h"

#include "costing/excelimport/XlsxReader.h"

#include <QByteArray>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

namespace {

struct ZipCloser {
    // zip_discard closes the archive without writing anything back into it.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;

// Each si element yields one entry, so an entry's position in the list is the index that cells of
// type "s" refer to.
QStringList sharedStrings(const QByteArray &xml)
{
    QStringList strings;
    QXmlStreamReader reader(xml);
    QString current;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("si"))
            current.clear();
        else if (reader.isStartElement() && reader.name() == QLatin1String("t"))
            current += reader.readElementText();
        else if (reader.isEndElement() && reader.name() == QLatin1String("si"))
            strings << current;
    }
    return strings;
}

// The number format and boldness of each cell style, by style index.
struct CellStyle {
    QString numberFormat = QStringLiteral("General");
    bool bold = false;
};

QList<CellStyle> cellStyles(const QByteArray &xml)
{
    // Only these built-in format ids are known here. Ids missing from both this table and the
    // file's numFmt elements read as "General".
    static const QHash<int, QString> builtIn = {{0, QStringLiteral("General")}, {1, QStringLiteral("0")},
                                                {2, QStringLiteral("0.00")}, {3, QStringLiteral("#,##0")},
                                                {4, QStringLiteral("#,##0.00")}, {9, QStringLiteral("0%")},
                                                {10, QStringLiteral("0.00%")}, {49, QStringLiteral("@")}};
    QHash<int, QString> formats = builtIn;
    QList<bool> boldFonts;
    QList<CellStyle> styles;
    QXmlStreamReader reader(xml);
    // section holds the last of the three containers that was opened and is never reset at its
    // end. It only decides whether font, b and xf elements count.
    QString section;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const auto name = reader.name();
        const auto attributes = reader.attributes();
        if (name == QLatin1String("fonts") || name == QLatin1String("cellXfs") || name == QLatin1String("cellStyleXfs"))
            section = name.toString();
        else if (name == QLatin1String("numFmt"))
            formats.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                           attributes.value(QLatin1String("formatCode")).toString());
        else if (name == QLatin1String("font") && section == QLatin1String("fonts"))
            boldFonts << false;
        else if (name == QLatin1String("b") && section == QLatin1String("fonts") && !boldFonts.isEmpty())
            boldFonts.last() = attributes.value(QLatin1String("val")) != QLatin1String("0");
        else if (name == QLatin1String("xf") && section == QLatin1String("cellXfs")) {
            CellStyle style;
            // For example, numFmtId="4" gives "#,##0.00".
            style.numberFormat = formats.value(attributes.value(QLatin1String("numFmtId")).toInt(),
                                               QStringLiteral("General"));
            const int font = attributes.value(QLatin1String("fontId")).toInt();
            // A fontId outside the fonts read gives a style that is not bold.
            style.bold = font >= 0 && font < boldFonts.size() && boldFonts.at(font);
            styles << style;
        }
    }
    return styles;
}

QMultiMap<QString, QString> definedNames(const QByteArray &xml)
{
    // A multi-map keeps every definition when a name occurs more than once, such as the same name
    // defined for several sheets.
    QMultiMap<QString, QString> names;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("definedName")) {
            const QString name = reader.attributes().value(QLatin1String("name")).toString();
            // The value stored is the element's text, which is the range or formula the name
            // stands for.
            names.insert(name, reader.readElementText());
        }
    }
    return names;
}

WorkbookSheet readSheet(const QString &name, const QByteArray &xml, const QStringList &strings,
                        const QList<CellStyle> &styles)
{
    WorkbookSheet sheet;
    sheet.name = name;
    QXmlStreamReader reader(xml);
    // These three hold the cell being read from its start tag to its end tag. An empty c element
    // also reports both tags, so it is stored with an empty value.
    QString reference;
    QString type;
    WorkbookCell cell;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement() && reader.name() == QLatin1String("c")) {
            sheet.cells.insert(reference, cell);
            continue;
        }
        if (!reader.isStartElement())
            continue;
        const auto element = reader.name();
        const auto attributes = reader.attributes();
        if (element == QLatin1String("c")) {
            reference = attributes.value(QLatin1String("r")).toString();
            type = attributes.value(QLatin1String("t")).toString();
            cell = {};
            // A missing s attribute converts to 0, so unstyled cells take style 0. A style beyond
            // the list falls back to "General" and not bold.
            const qsizetype style = attributes.value(QLatin1String("s")).toInt();
            cell.style = int(style);
            if (style >= 0 && style < styles.size()) {
                cell.numberFormat = styles.at(style).numberFormat;
                cell.bold = styles.at(style).bold;
            } else {
                cell.numberFormat = QStringLiteral("General");
            }
        } else if (element == QLatin1String("v")) {
            const QString text = reader.readElementText();
            if (type == QLatin1String("s"))
                cell.value = strings.value(text.toInt());
            else {
                cell.value = text;
                // Only an absent type or "n" counts as a number. Other types such as "str" or "b"
                // keep their text without being marked numeric.
                cell.isNumber = type.isEmpty() || type == QLatin1String("n");
            }
        } else if (element == QLatin1String("t") && type == QLatin1String("inlineStr")) {
            // For an inline string the text comes from the t elements inside is, and there is no v
            // element.
            cell.value += reader.readElementText();
        } else if (element == QLatin1String("mergeCell")) {
            sheet.mergedRanges << attributes.value(QLatin1String("ref")).toString();
        } else if (element == QLatin1String("pageSetup") || element == QLatin1String("pageMargins")
                   || element == QLatin1String("pageSetUpPr")) {
            // The attributes of all three elements go into one map by name, so a name that occurs
            // in more than one keeps the value read last.
            for (const QXmlStreamAttribute &attribute : attributes)
                sheet.pageSetup.insert(attribute.name().toString(), attribute.value().toString());
        } else if (element == QLatin1String("brk")) {
            sheet.rowBreaks << attributes.value(QLatin1String("id")).toInt();
        } else if (element == QLatin1String("col")) {
            const int first = attributes.value(QLatin1String("min")).toInt();
            const int last = attributes.value(QLatin1String("max")).toInt();
            // Each column from min to max gets the width. For example, min="2" max="4"
            // width="12.5" sets columns 2, 3 and 4 to 12.5.
            for (int column = first; column <= last; ++column)
                sheet.columnWidths.insert(column, attributes.value(QLatin1String("width")).toDouble());
        }
    }
    return sheet;
}

} // namespace

const WorkbookSheet *Workbook::sheet(const QString &name) const
{
    // Returns the first sheet with that name. The pointer stays valid only until sheets is
    // changed.
    for (const WorkbookSheet &candidate : sheets)
        if (candidate.name == name)
            return &candidate;
    return nullptr;
}

std::pair<int, int> cellPosition(const QString &reference)
{
    int column = 0;
    qsizetype i = 0;
    // Only upper-case letters work here. For example, "AA10": A gives 1, then 1*26+1 is 27, so the
    // column is 26 and the row is 9, both counted from zero.
    for (; i < reference.size() && reference[i].isLetter(); ++i)
        column = column * 26 + (reference[i].unicode() - u'A' + 1);
    // The pair is (row, column).
    return {reference.mid(i).toInt() - 1, column - 1};
}

bool readWorkbook(const QString &path, Workbook &workbook, QString *error)
{
    int code = 0;
    ZipArchive archive(zip_open(path.toUtf8().constData(), ZIP_RDONLY, &code));
    QByteArray workbookXml, relationsXml, stringsXml, stylesXml;
    // On this failure the workbook is left untouched.
    if (!archive || !readXlsxPart(archive.get(), QStringLiteral("xl/workbook.xml"), workbookXml)
        || !readXlsxPart(archive.get(), QStringLiteral("xl/_rels/workbook.xml.rels"), relationsXml)) {
        if (error)
            *error = QStringLiteral("not an .xlsx package: ") + path;
        return false;
    }
    // The results of these two reads are not checked, so a package lacking either part still
    // reads.
    readXlsxPart(archive.get(), QStringLiteral("xl/sharedStrings.xml"), stringsXml);
    readXlsxPart(archive.get(), QStringLiteral("xl/styles.xml"), stylesXml);
    const QStringList strings = sharedStrings(stringsXml);
    const QList<CellStyle> styles = cellStyles(stylesXml);
    // The sheets are cleared only after the required parts were found. When a sheet part is
    // missing later, the workbook keeps the sheets read before it.
    workbook.sheets.clear();
    workbook.definedNames = definedNames(workbookXml);
    // Sheets are appended in the order xlsxSheetParts gives them.
    for (const auto &[name, part] : xlsxSheetParts(workbookXml, relationsXml)) {
        QByteArray sheetXml;
        if (!readXlsxPart(archive.get(), part, sheetXml)) {
            if (error)
                *error = QStringLiteral("missing sheet part: ") + part;
            return false;
        }
        workbook.sheets << readSheet(name, sheetXml, strings, styles);
    }
    return true;
}
