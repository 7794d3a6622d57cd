#include "libraries/equipment/EquipmentLibraryExport.h"

#include "core/data/SqlStatement.h"
#include "core/data/XlsxFile.h"

#include <QRegularExpression>
#include <QHash>
#include <QSqlQuery>

#include <xlsxwriter.h>

#include <vector>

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

// A cell as the workbook takes it, converted once when its row is read.
struct ExportCell {
    enum class Kind : quint8 { Blank, Number, Text };
    Kind kind = Kind::Blank;
    double number = 0;
    QByteArray text;
};

bool isBlank(const QVariant &value)
{
    if (value.isNull())
        return true;
    const int type = value.typeId();
    return (type == QMetaType::QString || type == QMetaType::QByteArray) && value.toString().trimmed().isEmpty();
}

// A number column's value goes in as a number, a ticked box as the "True" the import reads as
// ticked, any other column as the text the grid shows.
ExportCell exportCell(const GridColumn &column, bool numberColumn, const QVariant &value)
{
    if (numberColumn)
        return isBlank(value) ? ExportCell{} : ExportCell{ExportCell::Kind::Number, value.toDouble(), {}};
    const QString text = column.checkColumn ? (value.toInt() != 0 ? u"True"_s : u"False"_s) : column.displayText(value);
    if (text.trimmed().isEmpty())
        return {};
    return {ExportCell::Kind::Text, 0, text.toUtf8()};
}

void writeCell(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const ExportCell &cell, const SheetFormats &formats)
{
    switch (cell.kind) {
    case ExportCell::Kind::Blank:
        worksheet_write_blank(sheet, row, col, formats.blank);
        break;
    case ExportCell::Kind::Number:
        worksheet_write_number(sheet, row, col, cell.number, formats.numbers.at(int(col)));
        break;
    case ExportCell::Kind::Text:
        worksheet_write_string(sheet, row, col, cell.text.constData(), formats.wrapped);
        break;
    }
}

// How many rows are read or written between two looks at the progress.
constexpr qsizetype ProgressStep = 500;

// The rows with these IDs, in their order: for each, whether it was found and its cells. One
// statement reads the columns written of every row, without a list of IDs to bind, and each
// value is converted once.
struct ShownRows {
    QList<bool> found;
    std::vector<ExportCell> cells; // row by row, a cell per column
};

ShownRows readRows(QSqlQuery &query, const QList<GridColumn> &columns, const SheetFormats &formats,
                   const QList<qint64> &ids, const JobProgress &progress)
{
    QHash<qint64, qsizetype> position;
    position.reserve(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i)
        position.insert(ids.at(i), i);
    QStringList fields;
    for (const GridColumn &column : columns)
        fields << quotedIdentifier(column.field);
    runStatementOrThrow(query, u"select ID,%1 from SCB"_s.arg(fields.join(u',')));
    const auto width = std::size_t(columns.size());
    ShownRows rows{QList<bool>(ids.size(), false), std::vector<ExportCell>(std::size_t(ids.size()) * width)};
    for (qint64 read = 1; query.next(); ++read) {
        if (read % ProgressStep == 0 && progress && !progress(0, ids.size()))
            throw ExportStopped();
        const qsizetype at = position.value(query.value(0).toLongLong(), -1);
        if (at < 0)
            continue;
        rows.found[at] = true;
        for (std::size_t c = 0; c < width; ++c) {
            const int col = int(c);
            rows.cells[std::size_t(at) * width + c] =
                exportCell(columns.at(col), formats.numbers.at(col) != nullptr, query.value(col + 1));
        }
    }
    return rows;
}

void writeRows(lxw_workbook *workbook, QSqlQuery &query, const QList<GridColumn> &columns, const QString &library,
               const QList<qint64> &ids, const JobProgress &progress)
{
    const SheetFormats formats = addFormats(workbook, columns);
    const ShownRows rows = readRows(query, columns, formats, ids, progress);
    const auto width = std::size_t(columns.size());
    lxw_worksheet *sheet = nullptr;
    qint64 done = 0;
    for (qsizetype i = 0; i < rows.found.size(); ++i) {
        if (!rows.found.at(i))
            continue;
        const auto row = lxw_row_t(done % EquipmentLibraryExport::RowsPerSheet);
        if (row == 0)
            sheet = addSheet(workbook, columns, library, int(done / EquipmentLibraryExport::RowsPerSheet) + 1,
                             formats);
        for (std::size_t c = 0; c < width; ++c)
            writeCell(sheet, row + 1, lxw_col_t(c), rows.cells[std::size_t(i) * width + c], formats);
        if (++done % ProgressStep == 0 && progress && !progress(done, ids.size()))
            throw ExportStopped();
    }
    if (progress && !progress(ids.size(), ids.size()))
        throw ExportStopped();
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
