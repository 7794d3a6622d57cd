// The preview as a user works it: paging, zooming, fitting, and editing a cover's text in place.
#include "costing/reports/ReportPreview.h"
#include "costing/reports/ReportPrinting.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace reports;
using namespace Qt::StringLiterals;

namespace {

// Three pages, the second landscape; each has a framed Title carrying its page number and the
// total-pages placeholder, and a Note with a number. The tag is set to 3, so the placeholder shows
// 3.
PreparedReport threePages()
{
    PreparedReport report;
    for (int i = 1; i <= 3; ++i) {
        PreparedPage page;
        page.size = i == 2 ? QSizeF(297, 210) : QSizeF(210, 297);
        PreparedObject title;
        title.editStyle().name = u"Title"_s;
        title.rect = QRectF(20, 20, 170, 20);
        title.setText(u"第%1页 共[_wkt_TotalPages]页"_s.arg(i));
        title.editStyle().frames = FrameAll;
        // Copied from the title so it keeps the frames, then given its own name, place and text.
        PreparedObject note = title;
        note.editStyle().name = u"Note"_s;
        note.rect = QRectF(20, 50, 170, 40);
        note.setText(u"编制说明"_s);
        // A number on the note lets the edit test check that editing its text drops the number.
        note.number = 1.0;
        page.objects = {title, note};
        report.pages.append(page);
    }
    report.setTagToPageCount();
    return report;
}

// The editor open on the preview (closed ones linger until the event loop deletes them).
QPlainTextEdit *openEditor(const ReportPreview &preview)
{
    // Returns nullptr when no visible editor is found among the viewport's children.
    for (QPlainTextEdit *editor : preview.viewport()->findChildren<QPlainTextEdit *>()) {
        if (editor->isVisible())
            return editor;
    }
    return nullptr;
}

// Shows the three pages with the first one editable, as a window shows a cover.
bool showWithEditableCover(ReportPreview &preview)
{
    preview.resize(900, 700);
    preview.setReport(threePages());
    // Only page 0 takes edits; the editing test relies on page 1 refusing them.
    preview.setPageEditable(0, true);
    preview.show();
    // Waits until the window is exposed, so object rectangles and mouse clicks land on real
    // geometry.
    return QTest::qWaitForWindowExposed(&preview);
}

} // namespace

class TestReportPreview : public QObject
{
    Q_OBJECT

private slots:
    void pagesStayWithinTheReport()
    {
        ReportPreview preview;
        QSignalSpy changes(&preview, &ReportPreview::currentPageChanged);
        preview.setReport(threePages());
        QCOMPARE(preview.currentPage(), 0);
        // currentPageChanged carries the page index and the page count.
        QCOMPARE(changes.takeLast(), (QVariantList{0, 3}));
        // Going back from the first page stays on page 0, as going forward from the last stays on
        // 2.
        preview.showPreviousPage();
        QCOMPARE(preview.currentPage(), 0);
        preview.showLastPage();
        QCOMPARE(changes.takeLast(), (QVariantList{2, 3}));
        preview.showNextPage();
        QCOMPARE(preview.currentPage(), 2);
        preview.setCurrentPage(1);
        QCOMPARE(preview.currentPage(), 1);
        preview.showFirstPage();
        QCOMPARE(preview.currentPage(), 0);

        // An empty report gives page -1 with count 0, and paging then does nothing.
        preview.setReport(PreparedReport());
        QCOMPARE(preview.currentPage(), -1);
        QCOMPARE(changes.takeLast(), (QVariantList{-1, 0}));
        preview.showNextPage();
        QCOMPARE(preview.currentPage(), -1);
    }

    void zoomIsKeptFromTenToFiveHundredPercent()
    {
        ReportPreview preview;
        preview.setReport(threePages());
        QSignalSpy zooms(&preview, &ReportPreview::zoomChanged);
        QCOMPARE(preview.zoomPercent(), 100);
        QVERIFY(preview.setZoomPercent(500));
        QVERIFY(preview.setZoomPercent(10));
        // Values outside 10..500 return false and leave the zoom unchanged, so only the two
        // accepted changes are signalled.
        QVERIFY(!preview.setZoomPercent(9));
        QVERIFY(!preview.setZoomPercent(501));
        QCOMPARE(preview.zoomPercent(), 10);
        QCOMPARE(zooms.size(), 2);
        QCOMPARE(zooms.last().first().toInt(), 10);
    }

    void fittingFollowsThePageAndTheWindow()
    {
        ReportPreview preview;
        preview.setReport(threePages());
        preview.resize(600, 500);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        preview.setZoomMode(ReportPreview::ZoomMode::PageWidth);
        const double pageWidthPixels = 210 * preview.logicalDpiX() / 25.4;
        // The usable width is the viewport minus 24 pixels.
        const int room = preview.maximumViewportSize().width() - 24;
        // Page-width zoom is the room divided by the page's pixel width at 100%; at 96 dpi a 210
        // mm page is about 794 pixels.
        QCOMPARE(preview.zoomPercent(), qRound(room / pageWidthPixels * 100));
        // The title, 170 of the 210 mm, scales by the same factor, within 2 pixels.
        QVERIFY(qAbs(preview.objectRect(0).width() - 170 * room / 210.0) <= 2);

        preview.setZoomMode(ReportPreview::ZoomMode::WholePage);
        const int whole = preview.zoomPercent();
        QVERIFY(whole < qRound(room / pageWidthPixels * 100));
        // The landscape page fits by its width again.
        preview.setCurrentPage(1);
        QVERIFY(preview.zoomPercent() != whole);

        // Two pages side by side fit both, the page on the left; the last page shows alone.
        preview.setCurrentPage(0);
        preview.setZoomMode(ReportPreview::ZoomMode::TwoPages);
        // Two pages side by side: the portrait and landscape widths plus a 12-pixel gap.
        const double twoWide = (210 + 297) * preview.logicalDpiX() / 25.4 + 12;
        QCOMPARE(preview.zoomPercent(), qRound(room / twoWide * 100));
        QVERIFY(preview.objectRect(0).left() < preview.width() / 4);
        preview.showLastPage();
        // The last page, shown alone, is portrait again and gets the same whole-page zoom as page
        // 1.
        QCOMPARE(preview.zoomPercent(), whole);
    }

    void editsTextInPlaceOnEditablePagesOnly()
    {
        ReportPreview preview;
        QVERIFY(showWithEditableCover(preview));
        QSignalSpy edits(&preview, &ReportPreview::memoEdited);

        // A double click on the note's centre opens the editor on page 0, which is editable.
        QTest::mouseDClick(preview.viewport(), Qt::LeftButton, {}, preview.objectRect(1).center());
        QVERIFY(preview.isEditing());
        auto *editor = openEditor(preview);
        QVERIFY(editor);
        QCOMPARE(editor->toPlainText(), u"编制说明"_s);
        editor->setPlainText(u"编制说明（修改）"_s);
        // Ctrl+Return commits the text and closes the editor.
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!preview.isEditing());
        QCOMPARE(edits.size(), 1);
        // memoEdited reports page 0 and object 1.
        QCOMPARE(edits.first(), (QVariantList{0, 1}));
        QCOMPARE(preview.report().pages[0].objects[1].text, u"编制说明（修改）"_s);
        QVERIFY(!preview.report().pages[0].objects[1].number.has_value());

        // The editor shows the page count in place of its placeholder; Escape drops the text;
        // a page not marked editable opens no editor.
        QVERIFY(preview.editObject(0));
        // The editor shows the resolved page count, while Escape leaves the stored text with its
        // placeholder.
        QCOMPARE(openEditor(preview)->toPlainText(), u"第1页 共3页"_s);
        openEditor(preview)->setPlainText(u"丢弃"_s);
        QTest::keyClick(openEditor(preview), Qt::Key_Escape);
        QCOMPARE(preview.report().pages[0].objects[0].text, u"第1页 共[_wkt_TotalPages]页"_s);
        preview.showNextPage();
        // Page 1 is not editable, so no editor opens and no further edit is signalled.
        QVERIFY(!preview.editObject(1));
        QCOMPARE(edits.size(), 1);
    }

    void aPendingEditIsTakenOverWhenAskedOrWhenThePageChanges()
    {
        ReportPreview preview;
        QVERIFY(showWithEditableCover(preview));
        QVERIFY(preview.editObject(1));
        openEditor(preview)->setPlainText(u"甲"_s);
        // commitPendingEdit takes the open editor's text without a key press.
        preview.commitPendingEdit();
        QCOMPARE(preview.report().pages[0].objects[1].text, u"甲"_s);

        QVERIFY(preview.editObject(1));
        openEditor(preview)->setPlainText(u"乙"_s);
        // Changing page also commits the open edit, so the text is not lost.
        preview.showNextPage();
        QCOMPARE(preview.report().pages[0].objects[1].text, u"乙"_s);
    }

    void printsAPageRangeOnAPrinter()
    {
        QTemporaryDir folder;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(u"printed.pdf"_s));
        QString error;
        // Pages 1 to 2 count from 1 inclusive, so the PDF holds two pages.
        QCOMPARE(printReport(threePages(), printer, 1, 2, {}, &error), ExportOutcome::Done);
        QFile file(printer.outputFileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("/Count 2"));
        // A range reaching past the third page fails and fills the error text.
        QCOMPARE(printReport(threePages(), printer, 3, 5, {}, &error), ExportOutcome::Failed);
        QVERIFY(!error.isEmpty());
    }
};

QTEST_MAIN(TestReportPreview)
#include "test_report_preview.moc"
