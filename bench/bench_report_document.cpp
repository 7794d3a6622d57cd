// Every report of a generated project of 6,000 quota rows (the first argument sets another
// count), previewed with "全选" and "多选预览", written through the report window's 导出Word,
// 导出PDF and 导出Excel to the files the prompter names. Prints the pages, the three files' sizes
// and the Word document's against the PDF's (goal: within a few times), its tables and frames
// (goal: table rows, no page-positioned frame), the time of each export, and the resident memory
// the Word export takes above what the window holds (goal: not growing with the pages). A
// second argument names a folder to keep the three files in, to open them in a word processor.
#include "costing/print/uPrint.h"

#include "Alternating.h"
#include "GeneratedProject.h"
#include "ReportWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <malloc.h>

#include <cstdio>

namespace {

using namespace Qt::StringLiterals;

double exportThroughWindow(OpenProjectFixture &project, TfrmPrint &window, void (TfrmPrint::*command)(),
                           const QString &path)
{
    QFile::remove(path);
    project.program.prompter().standingPath = path;
    QElapsedTimer timer;
    timer.start();
    (window.*command)();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (!QFile::exists(path))
        stop(u"the window wrote no "_s + path);
    return ms;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        stop(u"cannot read "_s + path);
    return file.readAll();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int quotaRows =
        quotaRowsArgument(argc, argv, 6000, "usage: bench_report_document [quota rows, at least 500] [folder to keep]");
    const QString keep = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const std::unique_ptr<PreviewedProject> previewed = previewEveryReport(quotaRows);
    OpenProjectFixture &project = previewed->project;
    TfrmPrint *const window = previewed->window.get();
    const int pages = previewed->pageCount();
    const QString folder = project.program.appPath();
    const QString word = folder + u"报表.rtf"_s, pdf = folder + u"报表.pdf"_s, workbook = folder + u"报表.xlsx"_s;

    malloc_trim(0);
    const double before = residentMb();
    resetPeak();
    const double wordMs = exportThroughWindow(project, *window, &TfrmPrint::exportWord, word);
    const double peak = peakMb();
    const double pdfMs = exportThroughWindow(project, *window, &TfrmPrint::exportPdf, pdf);
    const double workbookMs = exportThroughWindow(project, *window, &TfrmPrint::exportExcel, workbook);

    const QByteArray document = readAll(word);
    const qint64 pdfSize = QFile(pdf).size();
    std::printf("every report of a sub-project of %d quota rows: %d pages\n", quotaRows, pages);
    std::printf("Word %lld bytes, PDF %lld bytes, workbook %lld bytes; size Word/PDF %.2f\n",
                static_cast<long long>(document.size()), static_cast<long long>(pdfSize),
                static_cast<long long>(QFile(workbook).size()), double(document.size()) / double(pdfSize));
    std::printf("Word: %lld sections, %lld page breaks, %lld table rows, %lld page-positioned frames\n",
                static_cast<long long>(document.count("\\sectd")), static_cast<long long>(document.count("\\pagebb")),
                static_cast<long long>(document.count("\\row\n")),
                static_cast<long long>(document.count("\\phpg")));
    std::printf("exports: Word %.0f ms, PDF %.0f ms, workbook %.0f ms\n", wordMs, pdfMs, workbookMs);
    std::printf("memory of the Word export: before %.1f MB, peak %.1f MB above\n", before, peak - before);
    std::printf("goals: size within a few times the PDF's; table rows and no frame per memo; memory not growing "
                "with the pages\n");
    if (!keep.isEmpty()) {
        for (const QString &path : {word, pdf, workbook}) {
            const QString kept = QDir(keep).filePath(QFileInfo(path).fileName());
            QFile::remove(kept);
            QFile::copy(path, kept);
        }
    }
    return 0;
}
