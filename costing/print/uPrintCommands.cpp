// The report window's commands: the merged preview, saving the cover or notes, compiling them
// afresh, printing, exporting, zoom and page navigation.
#include "costing/print/uPrint.h"

#include "core/data/ExportedMessage.h"
#include "core/data/uDM.h"
#include "costing/reports/DocumentExport.h"
#include "costing/reports/ReportPreview.h"
#include "costing/reports/ReportPrinting.h"
#include "costing/reports/WorkbookExport.h"

#include <QAction>
#include <QComboBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeWidget>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A progress box for long work; its cancel button stops the work at the next page.
class ProgressBox
{
public:
    ProgressBox(QWidget *parent, const QString &text)
        : m_dialog(text, u"取消"_s, 0, 0, parent)
    {
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(500);
    }

    reports::ProgressCallback callback()
    {
        return [this](int done, int total) {
            m_dialog.setMaximum(total);
            m_dialog.setValue(done);
            return !m_dialog.wasCanceled();
        };
    }

private:
    QProgressDialog m_dialog;
};

} // namespace

void TfrmPrint::previewChecked(bool withProgress)
{
    sbMultiPreview->setEnabled(false);
    std::optional<ProgressBox> progress;
    if (withProgress)
        progress.emplace(this, u"正在准备报表..."_s);
    QString error;
    if (!m_session->previewSeveral(checkedReports(), &error, progress ? progress->callback() : nullptr) &&
        !error.isEmpty())
        showError(error);
    progress.reset();
    showPrepared();
    sbMultiPreview->setEnabled(true);
}

void TfrmPrint::tbSaveRepClick()
{
    m_preview->commitPendingEdit();
    m_session->pages() = m_preview->report();
    QString error;
    if (!m_session->saveCurrent(&error))
        showError(error);
}

// Drops the saved cover and notes and shows the first two reports of the list prepared afresh.
void TfrmPrint::sbCBFMClick()
{
    sbCBFM->setEnabled(false);
    QString error;
    if (!m_session->dropSavedPages(&error))
        showError(error);
    for (int i = 0; i < std::min(2, lvRepList->topLevelItemCount()); ++i)
        lvRepList->topLevelItem(i)->setCheckState(ColName, Qt::Checked);
    sbMultiPreviewClick();
    sbCBFM->setEnabled(true);
}

void TfrmPrint::sbPrintClick()
{
    m_preview->commitPendingEdit();
    if (m_preview->pageCount() > 0)
        printThroughDialog(0, m_preview->pageCount() - 1);
}

void TfrmPrint::printCurrentPage()
{
    m_preview->commitPendingEdit();
    const int page = m_preview->currentPage();
    if (page < 0)
        return;
    // Without a printer to send the page to, the print dialog still offers printing to a file.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        printThroughDialog(page, page);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(printJobName());
    printer.setCopyCount(1);
    QString error;
    if (reports::printReport(m_preview->report(), printer, page, page, {}, &error) == reports::ExportOutcome::Failed)
        showError(error);
}

// Prints the pages the user chooses in the print dialog, which proposes first to last (from 0).
void TfrmPrint::printThroughDialog(int first, int last)
{
    const reports::PreparedReport &report = m_preview->report();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(printJobName());
    printer.setFromTo(first + 1, last + 1);
    if (first > 0 || last < report.pageCount() - 1)
        printer.setPrintRange(QPrinter::PageRange);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, report.pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    first = 0;
    last = report.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange) {
        first = printer.fromPage() - 1;
        last = printer.toPage() - 1;
    }
    ProgressBox progress(this, u"正在打印..."_s);
    QString error;
    if (reports::printReport(report, printer, first, last, progress.callback(), &error) ==
        reports::ExportOutcome::Failed)
        showError(error);
}

// The job's name in the print queue: the project and the report shown, as the batch names its jobs
// after the project.
QString TfrmPrint::printJobName() const
{
    const QString report = m_session->currentReport().isEmpty() ? u"预算报表"_s : m_session->currentReport();
    const QString project = m_session->projectName();
    return project.isEmpty() ? report : project + u" - "_s + report;
}

QString TfrmPrint::proposedFileName(const QString &extension) const
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder + u"/预算报表."_s + extension;
}

void TfrmPrint::exportPdf()
{
    exportPages(u"导出PDF"_s, u"pdf"_s, u"PDF文件(*.pdf)"_s, &reports::exportPdf);
}

void TfrmPrint::exportExcel()
{
    exportPages(u"导出Excel"_s, u"xlsx"_s, u"Excel工作簿(*.xlsx)"_s, &reports::exportWorkbook);
}

void TfrmPrint::exportWord()
{
    exportPages(u"导出Word"_s, u"rtf"_s, u"Word文档(*.rtf)"_s, &reports::exportDocument);
}

// Writes the pages shown, with the edits made in place, to a file the user chooses.
void TfrmPrint::exportPages(const QString &title, const QString &extension, const QString &filter, PageWriter write)
{
    m_preview->commitPendingEdit();
    if (m_preview->pageCount() == 0)
        return;
    const QString path =
        DM->prompter().chooseFileToSave(title, proposedFileName(extension), filter, UserPrompter::Overwrite::Confirm);
    if (path.isEmpty())
        return;
    ProgressBox progress(this, title + u"..."_s);
    QString error;
    const reports::ExportOutcome outcome = write(m_preview->report(), path, progress.callback(), &error);
    if (outcome == reports::ExportOutcome::Failed)
        showError(error);
    else if (outcome == reports::ExportOutcome::Done)
        DM->ShowMessage(exportedMessage(path));
}

void TfrmPrint::zoomBy(int step)
{
    const int zoom = m_preview->zoomPercent() + step;
    if (zoom < reports::ReportPreview::MinimumZoom || zoom > reports::ReportPreview::MaximumZoom)
        return;
    m_preview->setZoomPercent(zoom);
    cbZoom->setEditText(QString::number(zoom) + u'%');
}

void TfrmPrint::cbZoomChange(int index)
{
    applyZoomText(cbZoom->itemText(index));
}

void TfrmPrint::applyZoomText(const QString &text)
{
    if (text == u"页面宽度"_s) {
        m_preview->setZoomMode(reports::ReportPreview::ZoomMode::PageWidth);
        return;
    }
    if (text == u"整页"_s) {
        m_preview->setZoomMode(reports::ReportPreview::ZoomMode::WholePage);
        return;
    }
    if (text == u"双页"_s) {
        m_preview->setZoomMode(reports::ReportPreview::ZoomMode::TwoPages);
        return;
    }
    QStringView number = QStringView(text).trimmed();
    if (number.endsWith(u'%'))
        number.chop(1);
    bool ok = false;
    const int percent = number.trimmed().toInt(&ok);
    // What cannot be applied gives way to the zoom in effect.
    if (!ok || !m_preview->setZoomPercent(percent))
        cbZoom->setEditText(QString::number(m_preview->zoomPercent()) + u'%');
}

void TfrmPrint::goToPage(int tag)
{
    switch (tag) {
    case 1:
        m_preview->showFirstPage();
        break;
    case 2:
        m_preview->showPreviousPage();
        break;
    case 3:
        m_preview->showNextPage();
        break;
    default:
        m_preview->showLastPage();
        break;
    }
}
