/*
 * Writes a price list into an xlsx workbook through libxlsxwriter. A single column table drives
 * both the two title rows and each data row's cells. A set of formats, built once per workbook,
 * gives each number kind its display code in a plain and a bold form. exportPriceList first runs
 * the list's row statement, then, inside writeXlsxFile, adds the sheet, formats, titles and page
 * setup, and streams the rows from sheet row 2. The subtotal row is recognised by its CJLB.
 */
#include "costing/materials/PriceListExport.h"

#include "core/data/XlsxFile.h"
#include "core/formula/DisplayFormats.h"
#include "costing/materials/PriceList.h"

#include <QSqlQuery>

#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace {

// The values index the arrays in SheetFormats, so their order must match the order of the m_codes
// initializer: Text, Quantity, BudgetPrice, Price, Amount.
enum class Format { Text, Quantity, BudgetPrice, Price, Amount };

struct ExportColumn {
    const char *field;
    const char *group; // the title over several columns, or nullptr
    const char *title;
    Format format;
};

// The array order is the sheet's column order. Columns that share a group must sit next to each
// other, because writeTitles merges each run of equal neighbouring groups into one title cell.
// Each field is read from the query by name.
const ExportColumn Columns[] = {
    {"DH", nullptr, "编号", Format::Text},
    {"MC", nullptr, "名称", Format::Text},
    {"GG", nullptr, "规格", Format::Text},
    {"DW", nullptr, "单位", Format::Text},
    {"SL", nullptr, "消耗量", Format::Quantity},
    {"JG", "单价", "预算价", Format::BudgetPrice},
    {"SCJG", "单价", "市场价", Format::Price},
    {"JDJ", "单价", "价差", Format::Price},
    {"HJG", "合价", "预算价", Format::Amount},
    {"HSCJG", "合价", "市场价", Format::Amount},
    {"JHJ", "合价", "价差", Format::Amount},
    {"BeiZhu", nullptr, "备注", Format::Text},
};
// Taken from the array itself, so adding or removing a column entry needs no other count changed.
constexpr lxw_col_t ColumnCount = sizeof(Columns) / sizeof(Columns[0]);

// The cell formats of the sheet: per number format, plain and bold.
class SheetFormats
{
public:
    // Text has no number code and keeps the general format. Quantities use a fixed four-decimal
    // code, and budget unit prices use two decimals. Market prices, price differences and all
    // amounts follow the list's own decimals.
    SheetFormats(lxw_workbook *workbook, const PriceList::Decimals &decimals)
        : m_codes{QString(), workbookNumberFormat(u"0.0000;;  "_s), workbookNumberFormat(blankZeroFormat(2)),
                  workbookNumberFormat(blankZeroFormat(decimals.price)),
                  workbookNumberFormat(blankZeroFormat(decimals.amount))}
    {
        // The outer pass fills row 0 with the plain formats and row 1 with the bold ones; cell()
        // picks the row by its bold flag.
        for (int bold = 0; bold < 2; ++bold) {
            for (int i = 0; i < FormatCount; ++i) {
                lxw_format *format = workbook_add_format(workbook);
                if (!m_codes[i].isEmpty())
                    format_set_num_format(format, m_codes[i].toUtf8().constData());
                if (bold != 0)
                    format_set_bold(format);
                m_formats[bold][i] = format;
            }
        }
        // One bold, centred, thin-bordered format is shared by every heading cell, merged or not.
        m_title = workbook_add_format(workbook);
        format_set_bold(m_title);
        format_set_align(m_title, LXW_ALIGN_CENTER);
        format_set_align(m_title, LXW_ALIGN_VERTICAL_CENTER);
        format_set_border(m_title, LXW_BORDER_THIN);
    }

    lxw_format *cell(Format format, bool bold) const { return m_formats[bold ? 1 : 0][static_cast<int>(format)]; }
    const QString &code(Format format) const { return m_codes[static_cast<int>(format)]; }
    lxw_format *title() const { return m_title; }

private:
    static constexpr int FormatCount = 5;
    QString m_codes[FormatCount];
    lxw_format *m_formats[2][FormatCount] = {};
    lxw_format *m_title = nullptr;
};

void writeTitles(lxw_worksheet *sheet, const SheetFormats &formats)
{
    for (lxw_col_t col = 0; col < ColumnCount; ++col) {
        const ExportColumn &column = Columns[col];
        // A column without a group has its title merged down over both title rows.
        if (column.group == nullptr) {
            worksheet_merge_range(sheet, 0, col, 1, col, column.title, formats.title());
            continue;
        }
        // Only the first column of a run writes the group. Example: JG at column 5 follows DW,
        // which has no group, so 单价 is merged over columns 5 to 7. HJG at column 8 follows a
        // different group, so 合价 spans columns 8 to 10.
        if (col == 0 || Columns[col - 1].group == nullptr || qstrcmp(Columns[col - 1].group, column.group) != 0) {
            lxw_col_t last = col;
            while (last + 1 < ColumnCount && Columns[last + 1].group != nullptr
                   && qstrcmp(Columns[last + 1].group, column.group) == 0)
                ++last;
            worksheet_merge_range(sheet, 0, col, 0, last, column.group, formats.title());
        }
        worksheet_write_string(sheet, 1, col, column.title, formats.title());
    }
    // Widths: the code column is 10, name and spec are 20, the unit is 6, columns 4 to 10
    // (ColumnCount - 2) are 11, and the remark is 20.
    worksheet_set_column(sheet, 0, 0, 10, nullptr);
    worksheet_set_column(sheet, 1, 2, 20, nullptr);
    worksheet_set_column(sheet, 3, 3, 6, nullptr);
    worksheet_set_column(sheet, 4, ColumnCount - 2, 11, nullptr);
    worksheet_set_column(sheet, ColumnCount - 1, ColumnCount - 1, 20, nullptr);
}

// The subtotal row has amounts only: its quantity and unit prices stay empty, as on the page, and
// so does an amount that sums to nothing.
bool blankInSubtotal(const ExportColumn &column, double shown)
{
    return column.format == Format::Quantity || column.format == Format::BudgetPrice || column.format == Format::Price
           || shown == 0;
}

void writeRow(lxw_worksheet *sheet, lxw_row_t row, const QSqlQuery &query, bool subtotal,
              const SheetFormats &formats)
{
    for (lxw_col_t col = 0; col < ColumnCount; ++col) {
        const ExportColumn &column = Columns[col];
        // Each value is taken by field name, so the order of columns in the statement does not
        // matter.
        const QVariant value = query.value(QLatin1String(column.field));
        // The subtotal row takes the bold variant of the column's format.
        lxw_format *format = formats.cell(column.format, subtotal);
        if (column.format == Format::Text) {
            const QByteArray text = value.toString().toUtf8();
            // An empty text is written as a formatted blank cell rather than as an empty string.
            if (text.isEmpty())
                worksheet_write_blank(sheet, row, col, format);
            else
                worksheet_write_string(sheet, row, col, text.constData(), format);
            continue;
        }
        // The number goes through shownValue with the column's display code, and that result is
        // used both for the zero test and as the value written.
        const double shown = shownValue(value.toDouble(), formats.code(column.format));
        // A null stays blank in any row. In the subtotal row, quantities and unit prices are
        // always blank, and an amount is blank when its shown value is 0.
        if (value.isNull() || (subtotal && blankInSubtotal(column, shown)))
            worksheet_write_blank(sheet, row, col, format);
        else
            worksheet_write_number(sheet, row, col, shown, format);
    }
}

} // namespace

bool exportPriceList(const QSqlDatabase &database, const PriceList &list, const QString &sheetName,
                     const QString &path, QString *error)
{
    QSqlQuery query(database);
    // The rows are read once, in order, so a forward-only query is enough.
    query.setForwardOnly(true);
    // The statement runs before any workbook work, so a failing query returns before writeXlsxFile
    // is reached.
    if (!runStatement(query, list.rowsStatement(), error))
        return false;
    return writeXlsxFile(
        path,
        [&](lxw_workbook *workbook) {
            lxw_worksheet *sheet = workbook_add_worksheet(workbook, sheetName.toUtf8().constData());
            // The formats are created in the workbook that uses them, once for the whole sheet.
            const SheetFormats formats(workbook, list.decimals());
            writeTitles(sheet, formats);
            setUpListPages(sheet, 1);
            // Data starts below the two title rows at index 0 and 1.
            lxw_row_t row = 2;
            while (query.next())
                writeRow(sheet, row++, query, query.value(u"CJLB"_s).toInt() == list.subtotalKind(), formats);
        },
        error);
}
