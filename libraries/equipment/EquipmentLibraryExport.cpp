#include "libraries/equipment/EquipmentLibraryExport.h"

#include "core/data/SqlStatement.h"
#include "core/data/XlsxFile.h"

#include <QRegularExpression>
#include <QHash>
#include <QSqlQuery>

#include <xlsxwriter.h>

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
    for (const GridColumn &column : columns) {
        lxw_format *number = nullptr;
        if (!column.format.isEmpty()) {
            number = workbook_add_format(workbook);
            format_set_num_format(number, column.format.toUtf8().constData());
            format_set_align(number, LXW_ALIGN_VERTICAL_CENTER);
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
    for (lxw_col_t col = 0; col < lxw_col_t(columns.size()); ++col) {
        const GridColumn &column = columns.at(int(col));
        const bool wide = column.field == u"MC"_s || column.field == u"GG"_s || column.field == u"BeiZhu"_s;
        worksheet_set_column(sheet, col, col, wide ? 24 : 10, nullptr);
        worksheet_write_string(sheet, 0, col, column.title.toUtf8().constData(), formats.title);
    }
    return sheet;
}

// A number column's value goes in as a number, a ticked box as the "True" the import reads as
// ticked, any other column as the text the grid shows.
void writeCell(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const GridColumn &column, const QVariant &value,
               const SheetFormats &formats)
{
    if (lxw_format *number = formats.numbers.at(int(col)); number != nullptr) {
        if (value.isNull() || value.toString().trimmed().isEmpty())
            worksheet_write_blank(sheet, row, col, formats.blank);
        else
            worksheet_write_number(sheet, row, col, value.toDouble(), number);
        return;
    }
    const QString text = column.checkColumn ? (value.toInt() != 0 ? u"True"_s : u"False"_s) : column.displayText(value);
    if (text.trimmed().isEmpty())
        worksheet_write_blank(sheet, row, col, formats.blank);
    else
        worksheet_write_string(sheet, row, col, text.toUtf8().constData(), formats.wrapped);
}

// The cells of the rows with these IDs, by ID; read with one statement, the IDs bound.
QHash<qint64, QVariantList> readRows(QSqlQuery &query, const QList<GridColumn> &columns, const QList<qint64> &ids)
{
    QVariantList values;
    values.reserve(ids.size());
    for (const qint64 id : ids)
        values << id;
    runStatementOrThrow(query, u"select * from SCB where ID in (%1)"_s.arg(placeholderList(ids.size())), values);
    QHash<qint64, QVariantList> rows;
    while (query.next()) {
        QVariantList cells;
        for (const GridColumn &column : columns)
            cells << query.value(column.field);
        rows.insert(query.value(u"ID"_s).toLongLong(), cells);
    }
    return rows;
}

void writeRows(lxw_workbook *workbook, QSqlQuery &query, const QList<GridColumn> &columns, const QString &library,
               const QList<qint64> &ids, const JobProgress &progress)
{
    // In slices, so that a statement stays within the placeholder limit.
    constexpr qsizetype slice = 500;
    const SheetFormats formats = addFormats(workbook, columns);
    lxw_worksheet *sheet = nullptr;
    qint64 done = 0;
    for (qsizetype start = 0; start < ids.size(); start += slice) {
        const QList<qint64> sliceIds = ids.mid(start, slice);
        const QHash<qint64, QVariantList> rows = readRows(query, columns, sliceIds);
        for (const qint64 id : sliceIds) {
            const auto found = rows.constFind(id);
            if (found == rows.cend())
                continue;
            const auto row = lxw_row_t(done % EquipmentLibraryExport::RowsPerSheet);
            if (row == 0)
                sheet = addSheet(workbook, columns, library, int(done / EquipmentLibraryExport::RowsPerSheet) + 1,
                                 formats);
            for (lxw_col_t col = 0; col < lxw_col_t(columns.size()); ++col)
                writeCell(sheet, row + 1, col, columns.at(int(col)), found->at(int(col)), formats);
            ++done;
        }
        if (progress && !progress(done, ids.size()))
            throw ExportStopped();
    }
    if (sheet == nullptr)
        addSheet(workbook, columns, library, 1, formats);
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
