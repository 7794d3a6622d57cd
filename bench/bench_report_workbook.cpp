// Every report of a generated project of 20,000 quota rows (the first argument sets another
// count) written to one .xlsx workbook as the report window does it: "全选", "多选预览", then
// "导出Excel" to the file the prompter names. The floor writes the same cells (texts, numbers,
// merges, one format per style of the exported workbook, column widths and row heights)
// through libxlsxwriter's C API directly, from memory. Prints the first run of each apart, the
// ratio of pairs run alternately (goal within 2 times), and the resident memory before the
// export, at its peak and after it, also once the allocator has given free memory back (goal:
// after the export within 50 MB of before).
#include "costing/print/uPrint.h"
#include "costing/reports/ReportPreview.h"

#include "Alternating.h"
#include "GeneratedProject.h"
#include "ReportWindow.h"
#include "WorkbookReadBack.h"

#include <QApplication>
#include <QFile>

#include <xlsxwriter.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace {

using namespace Qt::StringLiterals;

const int Pairs = sizeOfRun(5, 1);
constexpr double RowHeight = 20;

using CellAt = std::pair<lxw_row_t, lxw_col_t>;

CellAt cellOf(const QString &reference)
{
    const auto [row, column] = cellPosition(reference);
    return {lxw_row_t(row), lxw_col_t(column)};
}

// The cells of an exported workbook, held as the C API takes them: in row order, a merged
// range written once from its first cell.
class BareWorkbook
{
public:
    explicit BareWorkbook(const Workbook &workbook)
    {
        for (const WorkbookSheet &sheet : workbook.sheets) {
            Sheet bare{sheet.name.toUtf8(), sheet.columnWidths, {}};
            std::map<CellAt, CellAt> merges;
            std::set<CellAt> covered;
            for (const QString &range : sheet.mergedRanges) {
                const QStringList ends = range.split(u':');
                const CellAt first = cellOf(ends.first()), last = cellOf(ends.last());
                merges[first] = last;
                for (lxw_row_t r = first.first; r <= last.first; ++r) {
                    for (lxw_col_t c = first.second; c <= last.second; ++c)
                        covered.insert({r, c});
                }
                covered.erase(first);
            }
            for (auto cell = sheet.cells.cbegin(); cell != sheet.cells.cend(); ++cell) {
                const CellAt at = cellOf(cell.key());
                if (covered.contains(at))
                    continue;
                m_styles.try_emplace(cell->style, cell->numberFormat.toUtf8(), cell->bold);
                const auto merge = merges.find(at);
                bare.cells.push_back({at, merge == merges.end() ? at : merge->second, cell->value.toUtf8(),
                                      cell->isNumber, cell->style});
            }
            std::sort(bare.cells.begin(), bare.cells.end(),
                      [](const Cell &a, const Cell &b) { return a.at < b.at; });
            m_sheets.push_back(bare);
        }
    }

    void write(const QString &path) const
    {
        lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
        // Formats alike would be looked up again for every cell when the workbook is closed.
        std::map<std::pair<QByteArray, bool>, lxw_format *> distinct;
        std::map<int, lxw_format *> formats;
        for (const auto &[style, look] : m_styles) {
            lxw_format *&format = distinct[look];
            if (format == nullptr) {
                format = workbook_add_format(book);
                format_set_num_format(format, look.first.constData());
                if (look.second)
                    format_set_bold(format);
                format_set_border(format, LXW_BORDER_THIN);
                format_set_text_wrap(format);
            }
            formats[style] = format;
        }
        for (const Sheet &sheet : m_sheets) {
            lxw_worksheet *target = workbook_add_worksheet(book, sheet.name.constData());
            for (auto width = sheet.widths.cbegin(); width != sheet.widths.cend(); ++width)
                worksheet_set_column(target, lxw_col_t(width.key() - 1), lxw_col_t(width.key() - 1), *width, nullptr);
            lxw_row_t lastRow = LXW_ROW_MAX;
            for (const Cell &cell : sheet.cells) {
                if (cell.at.first != lastRow)
                    worksheet_set_row(target, lastRow = cell.at.first, RowHeight, nullptr);
                writeCell(target, cell, formats.at(cell.style));
            }
        }
        workbook_close(book);
        // As the export does: each run of either starts from a heap given back.
        malloc_trim(0);
    }

private:
    struct Cell {
        CellAt at;
        CellAt last; // the last cell of its merged range, else at
        QByteArray value;
        bool isNumber = false;
        int style = 0;
    };
    struct Sheet {
        QByteArray name;
        QMap<int, double> widths;
        std::vector<Cell> cells;
    };

    static void writeCell(lxw_worksheet *target, const Cell &cell, lxw_format *format)
    {
        if (cell.last != cell.at)
            worksheet_merge_range(target, cell.at.first, cell.at.second, cell.last.first, cell.last.second,
                                  cell.isNumber ? "" : cell.value.constData(), format);
        if (cell.isNumber)
            worksheet_write_number(target, cell.at.first, cell.at.second, cell.value.toDouble(), format);
        else if (cell.last == cell.at)
            worksheet_write_string(target, cell.at.first, cell.at.second, cell.value.constData(), format);
    }

    std::map<int, std::pair<QByteArray, bool>> m_styles; // the number format and boldness of each style
    std::vector<Sheet> m_sheets;
};

void exportThroughWindow(TfrmPrint &window, const QString &path)
{
    QFile::remove(path);
    window.exportExcel();
    if (!QFile::exists(path))
        stop(u"the window wrote no workbook"_s);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int quotaRows =
        quotaRowsArgument(argc, argv, 20000, "usage: bench_report_workbook [quota rows, at least 500]");
    const std::unique_ptr<PreviewedProject> previewed = previewEveryReport(quotaRows);
    OpenProjectFixture &project = previewed->project;
    TfrmPrint *const window = previewed->window.get();
    const QString target = project.program.appPath() + u"报表.xlsx"_s;
    const QString bare = project.program.appPath() + u"bare.xlsx"_s;
    project.program.prompter().standingPath = target;

    malloc_trim(0);
    const double before = residentMb();
    resetPeak();
    exportThroughWindow(*window, target);
    const double peak = peakMb();
    const double after = residentMb();
    malloc_trim(0);
    const double trimmed = residentMb();

    Workbook written;
    QString error;
    if (!readWorkbook(target, written, &error))
        stop(error);
    const BareWorkbook direct(written);
    qsizetype cells = 0;
    for (const WorkbookSheet &sheet : written.sheets)
        cells += sheet.cells.size();
    std::printf("every report of a sub-project of %d quota rows: %d pages, %lld sheets, %lld cells, workbook of "
                "%lld bytes\n",
                quotaRows, window->findChild<reports::ReportPreview *>()->pageCount(),
                static_cast<long long>(written.sheets.size()), static_cast<long long>(cells),
                static_cast<long long>(QFile(target).size()));
    std::printf("memory of the first export: before %.1f MB, peak %.1f MB above, after %.1f MB above (%.1f MB above "
                "once the allocator gave free memory back)\n",
                before, peak - before, after - before, trimmed - before);
    const AlternatingTimings timings =
        runAlternately(Pairs, [&] { direct.write(bare); }, [&] { exportThroughWindow(*window, target); });
    timings.print("导出Excel of every report against libxlsxwriter writing the same cells bare");
    std::printf("goals: within 2x writing the same cells bare; after the export within 50 MB of before\n");
    QFile::remove(bare);
    return 0;
}
