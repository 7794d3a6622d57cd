#include "costing/excelimport/XlsxReader.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

namespace {

struct ZipCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;

// A part larger than this is no sheet an estimator imports; refusing it keeps a crafted
// package from filling the memory.
constexpr zip_uint64_t maximumPartSize = 256ull * 1024 * 1024;

// The text of one string item: its runs joined, phonetic hints left out.
QString stringItemText(QXmlStreamReader &reader)
{
    QString text;
    int phoneticDepth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("rPh"))
            ++phoneticDepth;
        else if (reader.isEndElement() && reader.name() == QLatin1String("rPh"))
            --phoneticDepth;
        else if (reader.isStartElement() && reader.name() == QLatin1String("t") && phoneticDepth == 0)
            text += reader.readElementText();
        else if (reader.isEndElement()
                 && (reader.name() == QLatin1String("si") || reader.name() == QLatin1String("is")))
            break;
    }
    return text;
}

QStringList sharedStrings(const QByteArray &xml)
{
    QStringList strings;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("si"))
            strings << stringItemText(reader);
    }
    return strings;
}

// "B3" as 0-based row and column; false for anything else.
bool parseReference(QStringView reference, int &row, int &column)
{
    qsizetype i = 0;
    int letters = 0;
    for (; i < reference.size() && reference.at(i).isUpper() && reference.at(i).unicode() <= 'Z'; ++i) {
        letters = letters * 26 + (reference.at(i).unicode() - 'A' + 1);
        if (letters > 16384)
            return false;
    }
    bool ok = false;
    const int number = reference.mid(i).toInt(&ok);
    if (i == 0 || !ok || number < 1 || number > 1048576)
        return false;
    row = number - 1;
    column = letters - 1;
    return true;
}

QString cellText(const QString &type, const QString &value, const QStringList &strings)
{
    if (type == QLatin1String("s"))
        return strings.value(value.toInt());
    if (type.isEmpty() || type == QLatin1String("n")) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok ? excelNumberText(number) : value;
    }
    return value;
}

struct CellPosition {
    int row = 0;
    int column = -1;
};

// Reads one <c> element (the reader on its start) into the builder.
void readCell(QXmlStreamReader &reader, CellPosition &position, const QStringList &strings,
              ExcelSheetBuilder &builder)
{
    const auto attributes = reader.attributes();
    const QString type = attributes.value(QLatin1String("t")).toString();
    if (!parseReference(attributes.value(QLatin1String("r")), position.row, position.column))
        ++position.column;
    QString text;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement() && reader.name() == QLatin1String("c"))
            break;
        if (reader.isStartElement() && reader.name() == QLatin1String("v"))
            text = cellText(type, reader.readElementText(), strings);
        else if (reader.isStartElement() && reader.name() == QLatin1String("is"))
            text = stringItemText(reader);
    }
    builder.setCell(position.row, position.column, text);
}

bool readSheet(const QString &name, const QByteArray &xml, const QStringList &strings, ExcelSheet &sheet,
               QString *error)
{
    ExcelSheetBuilder builder(name);
    CellPosition position;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("row")) {
            const int number = reader.attributes().value(QLatin1String("r")).toInt();
            position.row = number > 0 ? number - 1 : position.row + 1;
            position.column = -1;
        } else if (reader.name() == QLatin1String("c")) {
            readCell(reader, position, strings, builder);
        }
    }
    if (reader.hasError()) {
        if (error)
            *error = QStringLiteral("工作表[%1]已损坏：%2").arg(name, reader.errorString());
        return false;
    }
    return builder.build(sheet, error);
}

} // namespace

bool readXlsxPart(zip_t *archive, const QString &name, QByteArray &bytes)
{
    zip_stat_t info;
    if (zip_stat(archive, name.toUtf8().constData(), 0, &info) != 0 || !(info.valid & ZIP_STAT_SIZE)
        || info.size > maximumPartSize)
        return false;
    zip_file_t *file = zip_fopen_index(archive, info.index, 0);
    if (!file)
        return false;
    bytes.resize(static_cast<qsizetype>(info.size));
    const zip_int64_t read = zip_fread(file, bytes.data(), info.size);
    zip_fclose(file);
    return read == static_cast<zip_int64_t>(info.size);
}

QList<std::pair<QString, QString>> xlsxSheetParts(const QByteArray &workbookXml, const QByteArray &relationsXml)
{
    QHash<QString, QString> targets;
    QXmlStreamReader relations(relationsXml);
    while (!relations.atEnd()) {
        relations.readNext();
        if (relations.isStartElement() && relations.name() == QLatin1String("Relationship")) {
            QString target = relations.attributes().value(QLatin1String("Target")).toString();
            target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
            targets.insert(relations.attributes().value(QLatin1String("Id")).toString(), target);
        }
    }
    QList<std::pair<QString, QString>> parts;
    QXmlStreamReader workbook(workbookXml);
    while (!workbook.atEnd()) {
        workbook.readNext();
        if (workbook.isStartElement() && workbook.name() == QLatin1String("sheet")) {
            const auto attributes = workbook.attributes();
            parts.append({attributes.value(QLatin1String("name")).toString(),
                          targets.value(attributes.value(QLatin1String("r:id")).toString())});
        }
    }
    return parts;
}

bool readXlsxWorkbook(const QString &path, QList<ExcelSheet> &sheets, QString *error)
{
    int code = 0;
    ZipArchive archive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
    QByteArray workbookXml, relationsXml, stringsXml;
    if (!archive || !readXlsxPart(archive.get(), QStringLiteral("xl/workbook.xml"), workbookXml)
        || !readXlsxPart(archive.get(), QStringLiteral("xl/_rels/workbook.xml.rels"), relationsXml)) {
        if (error)
            *error = QStringLiteral("不是Excel工作簿：") + path;
        return false;
    }
    readXlsxPart(archive.get(), QStringLiteral("xl/sharedStrings.xml"), stringsXml);
    const QStringList strings = sharedStrings(stringsXml);
    for (const auto &[name, part] : xlsxSheetParts(workbookXml, relationsXml)) {
        QByteArray sheetXml;
        ExcelSheet sheet;
        if (!readXlsxPart(archive.get(), part, sheetXml)) {
            if (error)
                *error = QStringLiteral("工作簿缺少工作表[%1]：%2").arg(name, path);
            return false;
        }
        if (!readSheet(name, sheetXml, strings, sheet, error))
            return false;
        sheets << sheet;
    }
    return true;
}
