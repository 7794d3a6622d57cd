// Reads the chosen sheet of an ".xlsx" workbook of 200,000 rows (six columns: code, name, unit,
// quantity, price, note) into the import's scratch database on the background job, against
// inflating the same sheet with libzip and walking its cells with QXmlStreamReader, keeping
// nothing, the two timed in alternation.
#include "costing/excelimport/ExcelImportSession.h"

#include "Alternating.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <xlsxwriter.h>
#include <zip.h>

#include <cstdio>

namespace {

const int Rows = sizeOfRun(200'000, 500);
const int Pairs = sizeOfRun(5, 1);

bool writeWorkbook(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    // Constant-memory mode is on, with no temporary folder given and no zip64. In this mode rows
    // must be written in increasing order, as the loop below does.
    lxw_workbook_options options = {LXW_TRUE, nullptr, LXW_FALSE};
    lxw_workbook *book = workbook_new_opt(file.constData(), &options);
    // The cover sheet comes first, so the quantity sheet is the second. It is the part sheet2.xml
    // that readBare opens and the index 1 that the session loads.
    lxw_worksheet *cover = workbook_add_worksheet(book, "封面");
    worksheet_write_string(cover, 0, 0, "某工程", nullptr);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "工程量");
    const char *titles[] = {"编号", "项目名称", "单位", "数量", "单价", "备注"};
    for (lxw_col_t column = 0; column < 6; ++column)
        worksheet_write_string(sheet, 0, column, titles[column], nullptr);
    for (lxw_row_t row = 1; row <= static_cast<lxw_row_t>(Rows); ++row) {
        const QByteArray code = "YX" + QByteArray::number(row % 97) + '-' + QByteArray::number(row % 1013);
        const QByteArray name = "导线架设 钢芯铝绞线 LGJ-" + QByteArray::number(row % 400);
        worksheet_write_string(sheet, row, 0, code.constData(), nullptr);
        worksheet_write_string(sheet, row, 1, name.constData(), nullptr);
        worksheet_write_string(sheet, row, 2, "km", nullptr);
        worksheet_write_number(sheet, row, 3, (row % 1000) / 7.0, nullptr);
        worksheet_write_number(sheet, row, 4, row * 1.37, nullptr);
        // Every fifth row gets a note, and the other rows leave that cell unwritten.
        if (row % 5 == 0)
            worksheet_write_string(sheet, row, 5, "新建", nullptr);
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

// Inflates the sheet part and visits every value, keeping none of them.
qint64 readBare(const QString &path)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    zip_stat_t info;
    // The uncompressed size from zip_stat sizes the buffer that one zip_fread then fills.
    zip_stat(archive, "xl/worksheets/sheet2.xml", 0, &info);
    QByteArray xml(static_cast<qsizetype>(info.size), '\0');
    zip_file_t *file = zip_fopen(archive, "xl/worksheets/sheet2.xml", 0);
    zip_fread(file, xml.data(), info.size);
    zip_fclose(file);
    zip_discard(archive);
    qint64 values = 0;
    QXmlStreamReader reader(xml);
    // Counts each v or t element whose text is not empty. readElementText moves the reader past
    // the element's end, so the element's text is read only once.
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement
            && (reader.name() == QLatin1String("v") || reader.name() == QLatin1String("t")))
            values += reader.readElementText().size() > 0;
    return values;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const QString workbook = folder.filePath(QStringLiteral("quantities.xlsx"));
    if (!writeWorkbook(workbook)) {
        std::fprintf(stderr, "cannot write the workbook\n");
        return 1;
    }
    QString error;
    bool loaded = true;
    qint64 values = 0;
    // In each pair the bare read is the floor and the session is the figure. The session and its
    // read are created inside the timed work, so their setup is part of the time.
    const AlternatingTimings timings = runAlternately(Pairs, [&] { values = readBare(workbook); }, [&] {
        ExcelImportSession session({}, ImportKind{1, 0, 1}, folder.path(), folder.path());
        ExcelSheetRead read;
        // Because the result is and-ed with loaded, a single failing run keeps loaded false
        // through all later runs.
        loaded = session.load(workbook, 1, read, &error) && loaded;
        session.detectRoles();
    });
    // The check comes after the timing, so a failed load ends the program before any timings are
    // printed.
    if (!loaded) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("sheet of %d rows (%lld values) from a workbook of %lld bytes\n", Rows, values,
                QFile(workbook).size());
    timings.print("into the scratch table with roles, against libzip + QXmlStreamReader bare");
    return 0;
}
