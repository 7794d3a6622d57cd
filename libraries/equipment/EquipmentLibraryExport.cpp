#include "libraries/equipment/EquipmentLibraryExport.h"

#include "core/data/SqlStatement.h"
#include "core/data/XlsxFile.h"

#include <QRegularExpression>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <xlsxwriter.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int SheetNameLimit = 31;

// Thrown out of the workbook's filling when the user stops the export: the unfinished
// temporary file goes and the target stays as it was.
struct ExportStopped {
};

struct SheetFormats {
    lxw_format *title = nullptr;
    lxw_format *wrapped = nullptr;
    lxw_format *blank = nullptr;
    QList<lxw_format *> numbers; // by column: the number format of a number column, else null
};

SheetFormats addFormats(lxw_workbook *workbook, const QList<GridColumn> &columns)
{
    SheetFormats formats{workbook_add_format(workbook), workbook_add_format(workbook), workbook_add_format(workbook), {}};
    format_set_num_format(formats.title, "@");
    format_set_align(formats.title, LXW_ALIGN_CENTER);
    for (lxw_format *format : {formats.title, formats.wrapped, formats.blank})
        format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
    format_set_text_wrap(formats.wrapped);
    // One format for each number format: libxlsxwriter looks a second format alike up again for
    // every cell written with it.
    QHash<QString, lxw_format *> byNumberFormat;
    for (const GridColumn &column : columns) {
        lxw_format *number = nullptr;
        if (!column.format.isEmpty()) {
            lxw_format *&shared = byNumberFormat[column.format];
            if (shared == nullptr) {
                shared = workbook_add_format(workbook);
                format_set_num_format(shared, workbookNumberFormat(column.format).toUtf8().constData());
                format_set_align(shared, LXW_ALIGN_VERTICAL_CENTER);
            }
            number = shared;
        }
        formats.numbers.append(number);
    }
    return formats;
}

lxw_worksheet *addSheet(lxw_workbook *workbook, const QList<GridColumn> &columns, const QString &library, int k,
                        const SheetFormats &formats)
{
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, EquipmentLibraryExport::sheetName(library, k).toUtf8().constData());
    worksheet_set_row(sheet, 0, 15, nullptr);
    setUpListPages(sheet, 0);
    for (lxw_col_t col = 0; col < lxw_col_t(columns.size()); ++col) {
        const GridColumn &column = columns.at(int(col));
        const bool wide = column.field == u"MC"_s || column.field == u"GG"_s || column.field == u"BeiZhu"_s;
        worksheet_set_column(sheet, col, col, wide ? 24 : 10, nullptr);
        worksheet_write_string(sheet, 0, col, column.title.toUtf8().constData(), formats.title);
    }
    return sheet;
}

bool isBlank(const QVariant &value)
{
    if (value.isNull())
        return true;
    const int type = value.typeId();
    return (type == QMetaType::QString || type == QMetaType::QByteArray) && value.toString().trimmed().isEmpty();
}

// A number column's value goes in as a number, rounded as shown; a ticked box as "是", which the
// import reads as ticked, an empty one blank; any other column as the text the grid shows.
void writeCell(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const GridColumn &column, const QVariant &value,
               const SheetFormats &formats)
{
    if (lxw_format *number = formats.numbers.at(int(col)); number != nullptr) {
        if (isBlank(value))
            worksheet_write_blank(sheet, row, col, formats.blank);
        else
            writeShownNumber(sheet, row, col, value.toDouble(), column.format, number);
        return;
    }
    const QString text = column.checkColumn ? (value.toInt() != 0 ? u"是"_s : QString()) : column.displayText(value);
    if (text.trimmed().isEmpty())
        worksheet_write_blank(sheet, row, col, formats.blank);
    else
        worksheet_write_string(sheet, row, col, text.toUtf8().constData(), formats.wrapped);
}

// How many rows are written between two looks at the progress.
constexpr qsizetype ProgressStep = 500;

// Where each shown row goes: its place among the shown rows still in the library, by ID.
QHash<qint64, qsizetype> placesOf(QSqlQuery &query, const QList<qint64> &ids)
{
    QSet<qint64> present;
    runStatementOrThrow(query, u"select ID from SCB"_s);
    while (query.next())
        present.insert(query.value(0).toLongLong());
    QHash<qint64, qsizetype> places;
    places.reserve(ids.size());
    for (const qint64 id : ids) {
        if (present.contains(id))
            places.insert(id, places.size());
    }
    return places;
}

// The workbook takes cells in any order, so each row is written where it goes as the one
// statement reads it, its values converted once and nothing held.
void writeRows(lxw_workbook *workbook, QSqlQuery &query, const QList<GridColumn> &columns, const QString &library,
               const QList<qint64> &ids, const JobProgress &progress)
{
    const SheetFormats formats = addFormats(workbook, columns);
    const QHash<qint64, qsizetype> places = placesOf(query, ids);
    QList<lxw_worksheet *> sheets;
    for (qsizetype first = 0; first < std::max<qsizetype>(places.size(), 1);
         first += EquipmentLibraryExport::RowsPerSheet)
        sheets << addSheet(workbook, columns, library, int(sheets.size()) + 1, formats);
    QStringList fields;
    for (const GridColumn &column : columns)
        fields << quotedIdentifier(column.field);
    runStatementOrThrow(query, u"select ID,%1 from SCB"_s.arg(fields.join(u',')));
    qint64 done = 0;
    while (query.next()) {
        const qsizetype place = places.value(query.value(0).toLongLong(), -1);
        if (place < 0)
            continue;
        lxw_worksheet *sheet = sheets.at(place / EquipmentLibraryExport::RowsPerSheet);
        const auto row = lxw_row_t(place % EquipmentLibraryExport::RowsPerSheet + 1);
        for (lxw_col_t col = 0; col < lxw_col_t(columns.size()); ++col)
            writeCell(sheet, row, col, columns.at(int(col)), query.value(int(col) + 1), formats);
        if (++done % ProgressStep == 0 && progress && !progress(done, ids.size()))
            throw ExportStopped();
    }
    if (progress && !progress(ids.size(), ids.size()))
        throw ExportStopped();
}

} // namespace

QString EquipmentLibraryExport::sheetName(const QString &library, int k)
{
    static const QRegularExpression refused(u"[\\[\\]:*?/\\\\]"_s);
    QString name = library;
    name.replace(refused, u"_"_s);
    const QString suffix = k > 1 ? u" "_s + QString::number(k) : QString();
    return name.left(SheetNameLimit - int(suffix.size())) + suffix;
}

bool EquipmentLibraryExport::write(const QSqlDatabase &database, const QList<GridColumn> &columns,
                                   const QString &library, const QList<qint64> &ids, const QString &path,
                                   const JobProgress &progress, QString *error)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    try {
        return writeXlsxFile(
            path, [&](lxw_workbook *workbook) { writeRows(workbook, query, columns, library, ids, progress); }, error);
    } catch (const ExportStopped &) {
        *error = u"导出已取消。"_s;
        return false;
    } catch (const DatabaseError &failure) {
        *error = failure.text();
        return false;
    }
}
