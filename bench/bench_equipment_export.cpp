// Writes an equipment-material library of 50,000 rows, all shown, to .xlsx as the library
// editor's "导出Excel" does it (2,000 rows a sheet, numbers as numbers, the other cells as the
// grid shows them, on the background job), against libxlsxwriter writing the same cells, read
// from memory, bare; the two alternate (Alternating.h).
#include "core/data/SqlStatement.h"
#include "core/data/uDM.h"
#include "libraries/equipment/EquipmentLibraryExport.h"
#include "libraries/equipment/EquipmentLibrarySession.h"
#include "libraries/equipment/uWHSBCL.h"

#include "Alternating.h"
#include "TestSupport.h"
#include "WorkbookReadBack.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QFile>
#include <QMenu>
#include <QSqlQuery>

#include <xlsxwriter.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const int Rows = sizeOfRun(50'000, 500);
const int Pairs = sizeOfRun(5, 1);

[[noreturn]] void stop(const QString &why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    std::exit(1);
}

// The shipped library with Rows generated rows in place of its own.
void makeLibrary(ProgramFolderFixture &fixture, const QString &folder)
{
    if (!QDir().mkpath(folder)
        || !QFile::copy(QStringLiteral(KOVA_PROGRAM_DIR "/设备材料库/2008华中送电装材.jgsc"),
                        folder + DefEquipLib + u".jgsc"_s))
        stop(u"cannot copy the library"_s);
    EquipmentLibrarySession session(fixture.dm(), folder);
    QString error;
    if (!session.open(DefEquipLib, &error))
        stop(error);
    QSqlQuery query(session.connection());
    if (!runStatement(query, u"delete from SCB"_s, {}, &error)
        || !runStatement(query,
                         u"with recursive n(i) as (select 1 union all select i+1 from n where i<?) "
                         "insert into SCB(PX,DH,MC,GG,DW,SCJG,DZ,YSFL,LY,ZL,BeiZhu) select i,'C'||printf('%06d',i),"
                         "'钢芯铝绞线 '||(i%400),'LGJ-'||(i%240)||'/30','t',i*1.37,(i%90)/7.0,'线材',"
                         "iif(i%3=0,'甲供',''),'导线',iif(i%5=0,'样品','') from n"_s,
                         {Rows}, &error)
        || !session.close(&error))
        stop(error);
}

// A cell as the export wrote it: a number, or a text.
struct BareCell {
    lxw_row_t row = 0;
    lxw_col_t col = 0;
    QByteArray text;
    QByteArray numberFormat;
    bool isNumber = false;
    double number = 0;
};

struct BareSheet {
    QByteArray name;
    QList<BareCell> cells;
};

// The cells of the workbook the window wrote, in row order, as libxlsxwriter takes them.
QList<BareSheet> cellsOf(const Workbook &workbook)
{
    QList<BareSheet> sheets;
    for (const WorkbookSheet &sheet : workbook.sheets) {
        BareSheet bare{sheet.name.toUtf8(), {}};
        for (auto cell = sheet.cells.cbegin(); cell != sheet.cells.cend(); ++cell) {
            const auto [row, col] = cellPosition(cell.key());
            bare.cells.append({lxw_row_t(row), lxw_col_t(col), cell->value.toUtf8(), cell->numberFormat.toUtf8(),
                               cell->isNumber, cell->value.toDouble()});
        }
        std::sort(bare.cells.begin(), bare.cells.end(),
                  [](const BareCell &a, const BareCell &b) { return std::pair(a.row, a.col) < std::pair(b.row, b.col); });
        sheets.append(bare);
    }
    return sheets;
}

void writeBare(const QString &path, const QList<BareSheet> &sheets)
{
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    // A format per number format: formats alike would be looked up again for every cell.
    QHash<QByteArray, lxw_format *> formats;
    for (const BareSheet &bare : sheets) {
        lxw_worksheet *sheet = workbook_add_worksheet(book, bare.name.constData());
        for (const BareCell &cell : bare.cells) {
            lxw_format *&format = formats[cell.numberFormat];
            if (format == nullptr) {
                format = workbook_add_format(book);
                format_set_num_format(format, cell.numberFormat.constData());
            }
            if (cell.isNumber)
                worksheet_write_number(sheet, cell.row, cell.col, cell.number, format);
            else if (cell.text.isEmpty())
                worksheet_write_blank(sheet, cell.row, cell.col, format);
            else
                worksheet_write_string(sheet, cell.row, cell.col, cell.text.constData(), format);
        }
    }
    workbook_close(book);
    // As the export does: each run of either starts from a heap given back.
    malloc_trim(0);
}

// "导出Excel" of the editor's menu, to target.
void exportThroughWindow(ProgramFolderFixture &fixture, TfrmWHSBCL &window, const QString &target)
{
    QFile::remove(target);
    fixture.prompter().paths = {target};
    for (QAction *action : window.pmSBCL->actions()) {
        if (action->text() == u"导出Excel"_s)
            action->trigger();
    }
    if (!QFile::exists(target) || !fixture.notifier().messages.isEmpty())
        stop(u"the editor wrote no workbook: "_s + fixture.notifier().messages.join(u'\n'));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ProgramFolderFixture fixture;
    const QString folder = fixture.appPath() + u"设备材料库/"_s;
    makeLibrary(fixture, folder);
    auto window = std::make_unique<TfrmWHSBCL>();
    window->resize(1024, 700);
    window->show();
    const QString target = fixture.documentsPath() + u"/library.xlsx"_s;
    const QString bare = fixture.documentsPath() + u"/bare.xlsx"_s;
    exportThroughWindow(fixture, *window, target);
    Workbook written;
    QString error;
    if (!readWorkbook(target, written, &error))
        stop(error);
    const QList<BareSheet> cells = cellsOf(written);
    qsizetype count = 0;
    for (const BareSheet &sheet : cells)
        count += sheet.cells.size();
    const AlternatingTimings timings = runAlternately(
        Pairs, [&] { writeBare(bare, cells); }, [&] { exportThroughWindow(fixture, *window, target); });
    std::printf("library of %d rows: %lld sheets, %lld cells, workbook of %lld bytes\n", Rows,
                static_cast<long long>(cells.size()), static_cast<long long>(count), QFile(target).size());
    timings.print("导出Excel of the library editor against libxlsxwriter writing the same cells bare");
    std::printf("goal: within 1.6x writing the same cells bare\n");
    return 0;
}
