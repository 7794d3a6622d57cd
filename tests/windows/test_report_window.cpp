// The report window as an estimator uses it: choose the cover, edit it in place and save it,
// open the window again and see the edit, preview several reports, compile the cover afresh and
// export a PDF.
#include "core/data/ExportedMessage.h"
#include "core/data/uDM.h"
#include "app/startup/ProgramFolder.h"
#include "core/data/SafeFileWrite.h"
#include "core/frame/HelpViewer.h"
#include "costing/print/uPrint.h"
#include "costing/reports/ReportPreview.h"

#include "OpenProjectFixture.h"
#include "TestRows.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <QScopeGuard>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

// QtTest calls init before and cleanup after each private test slot, so every test starts from a
// new OpenProjectFixture holding only the rows inserted in init, and any window a test opens is
// destroyed when its unique_ptr goes out of scope.
class TestReportWindow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A new fixture for each test keeps a cover saved into BZFM by one test from reaching the
        // next.
        m_project = std::make_unique<OpenProjectFixture>();
        // Copies into AppPath's Report folder the files of the program's Report folder that are
        // not there yet; every TfrmPrint opened below reads its reports from there, and the test
        // stops if the copy fails.
        QVERIFY(copyMissingFiles(QStringLiteral(KOVA_PROGRAM_DIR "/Report"), AppPath + u"Report"_s));
        const QSqlDatabase db = m_project->document.connection();
        // Two JBXX rows: ID 1 with XM 1 named 示例工程, whose name is the cover title and the print
        // job's name, and ID 7 with XM 0, which openWindow passes as GCID. The GCCS and pYSB rows
        // hang on GCID 7. Each statement must return an empty error text, or the test stops before
        // any window opens.
        for (const QString &sql :
             {u"insert into JBXX(ID,XM,GCMC,GCZJ,PX) values(1,1,'示例工程',10.05,0)"_s,
              u"insert into JBXX(ID,XM,GCMC,GCLX,PX) values(7,0,'主变','变电工程',1)"_s,
              u"insert into GCCS(GCID,csName,csValue) values(7,'xxGDYL','0,5,0,0,0'),(7,'xxDXBL','100,0,0,0,0,0,0,0')"_s,
              u"insert into pYSB(GCID,ZLB,SJLB,ZLID,FLID,XMMC,HJ_FYJE,HFPX) values(7,2,0,'HF','HF','安装工程',100,0)"_s})
            QCOMPARE(statementError(db, sql), QString());
    }
    // Dropping the fixture discards the project together with anything the test saved into it.
    void cleanup() { m_project.reset(); }

    void coverIsEditedSavedAndShownAgain()
    {
        // Before any report is chosen, the list must begin with the cover, must not offer 工程总汇总表
        // for this project, and must keep save disabled.
        auto window = openWindow();
        QTreeWidget *list = window->findChild<QTreeWidget *>(u"lvRepList"_s);
        QVERIFY(list->topLevelItemCount() >= 2);
        QCOMPARE(list->topLevelItem(0)->text(0), u"报表封面"_s);
        QVERIFY(list->findItems(u"工程总汇总表"_s, Qt::MatchExactly).isEmpty());
        auto *save = window->findChild<QToolButton *>(u"tbSaveRep"_s);
        QVERIFY(!save->isEnabled());

        // Selecting the cover shows it alone: one page, the label "第1页 共1页", the cover as the
        // combo's first entry, and save enabled because a single report is on screen.
        list->setCurrentItem(list->topLevelItem(0));
        auto *preview = window->findChild<reports::ReportPreview *>();
        QCOMPARE(preview->pageCount(), 1);
        QCOMPARE(window->findChild<QLabel *>(u"lbPageNo"_s)->text(), u"第1页 共1页"_s);
        QCOMPARE(window->findChild<QComboBox *>(u"cbRepName"_s)->itemText(0), u"报表封面"_s);
        QVERIFY(save->isEnabled());
        // Index of the object whose style name is CoverProject on page 0. The same index is used
        // after reopening, so it relies on the template laying out the cover's objects in the same
        // order each time.
        const int title = objectIndex(*preview, u"CoverProject"_s);
        QCOMPARE(preview->report().pages.at(0).objects.at(title).text, u"示例工程"_s);
        // editObject opens an in-place QPlainTextEdit inside the preview; the text put there is
        // what the save button stores.
        QVERIFY(preview->editObject(title));
        preview->findChild<QPlainTextEdit *>()->setPlainText(u"示例工程（修改）"_s);
        save->click();
        // The save lands in BZFM of the JBXX row whose XM is not 0, which is row ID 1 from init.
        QVERIFY(!readValue(m_project->document.connection(), u"select BZFM from JBXX where XM<>0"_s).isNull());

        // Assigning a new window destroys the first one, so the edited title can only come back
        // from what was saved in the project.
        window = openWindow();
        list = window->findChild<QTreeWidget *>(u"lvRepList"_s);
        list->setCurrentItem(list->topLevelItem(0));
        preview = window->findChild<reports::ReportPreview *>();
        QCOMPARE(preview->report().pages.at(0).objects.at(title).text, u"示例工程（修改）"_s);

        // The merged preview cannot be saved as the cover.
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        // With the cover and 安装工程预算表 both checked, the merged preview has two pages: the cover,
        // then the budget page, which the combo names 表三甲.
        list->findItems(u"安装工程预算表"_s, Qt::MatchExactly).first()->setCheckState(0, Qt::Checked);
        window->findChild<QToolButton *>(u"sbMultiPreview"_s)->click();
        QCOMPARE(preview->pageCount(), 2);
        QCOMPARE(window->findChild<QComboBox *>(u"cbRepName"_s)->itemText(1), u"表三甲"_s);
        QVERIFY(!window->findChild<QToolButton *>(u"tbSaveRep"_s)->isEnabled());

        // Compiled afresh, the cover is the template's again and the project keeps no saved pages.
        window->findChild<QToolButton *>(u"sbCBFM"_s)->click();
        // After sbCBFM, BZFM is NULL again and page 0 shows the name from JBXX rather than the
        // edited text.
        QVERIFY(readValue(m_project->document.connection(), u"select BZFM from JBXX where XM<>0"_s).isNull());
        QCOMPARE(preview->report().page(0).objects.at(title).text, u"示例工程"_s);
        // No step of the whole sequence may put a message through the notifier.
        QVERIFY(m_project->program.notifier().messages.isEmpty());
    }

    void navigationZoomAndPdf()
    {
        auto window = openWindow();
        QTreeWidget *list = window->findChild<QTreeWidget *>(u"lvRepList"_s);
        // ckSelAll checks every report; finding the last list item checked shows it reached the
        // end of the list.
        window->findChild<QCheckBox *>(u"ckSelAll"_s)->click();
        window->findChild<QToolButton *>(u"sbMultiPreview"_s)->click();
        auto *preview = window->findChild<reports::ReportPreview *>();
        QVERIFY(preview->pageCount() >= 3);
        QCOMPARE(list->topLevelItem(list->topLevelItemCount() - 1)->checkState(0), Qt::Checked);
        // RzToolButton6 jumps to the last page. currentPage counts from 0 while the label counts
        // from 1, so three pages give currentPage 2 and "第3页 共3页".
        window->findChild<QToolButton *>(u"RzToolButton6"_s)->click();
        QCOMPARE(preview->currentPage(), preview->pageCount() - 1);
        QCOMPARE(window->findChild<QLabel *>(u"lbPageNo"_s)->text(),
                 u"第%1页 共%1页"_s.arg(preview->pageCount()));
        // RzToolButton3 steps back one page, and the combo follows to index pageCount-2;
        // RzToolButton5 then returns to the first page.
        window->findChild<QToolButton *>(u"RzToolButton3"_s)->click();
        QCOMPARE(window->findChild<QComboBox *>(u"cbRepName"_s)->currentIndex(), preview->pageCount() - 2);
        window->findChild<QToolButton *>(u"RzToolButton5"_s)->click();
        QCOMPARE(preview->currentPage(), 0);
        // RzToolButton1 raises the zoom by one step, from the 100% in effect on opening to 110%.
        // zoomBy(400) leaves 110 rather than moving to a limit, so an out-of-range change is
        // refused, not clamped.
        window->findChild<QToolButton *>(u"RzToolButton1"_s)->click();
        QCOMPARE(preview->zoomPercent(), 110);
        window->zoomBy(400);
        QCOMPARE(preview->zoomPercent(), 110);
        auto *zoom = window->findChild<QComboBox *>(u"cbZoom"_s);
        // Each entry of the zoom box paired with the mode it must select; the last entry leaves
        // Percent mode at 50%.
        const std::pair<QString, reports::ReportPreview::ZoomMode> modes[] = {
            {u"页面宽度"_s, reports::ReportPreview::ZoomMode::PageWidth},
            {u"整页"_s, reports::ReportPreview::ZoomMode::WholePage},
            {u"双页"_s, reports::ReportPreview::ZoomMode::TwoPages},
            {u"50%"_s, reports::ReportPreview::ZoomMode::Percent}};
        for (const auto &[text, mode] : modes) {
            // cbZoomChange is given the index findText returns, without going through the combo's
            // own signals.
            window->cbZoomChange(zoom->findText(text));
            QCOMPARE(preview->zoomMode(), mode);
        }
        QCOMPARE(preview->zoomPercent(), 50);

        const QString pdf = AppPath + u"报表.pdf"_s;
        // standingPath answers the save dialog, so the export writes to AppPath without a real
        // dialog showing.
        m_project->program.prompter().standingPath = pdf;
        window->exportPdf();
        QVERIFY(QFileInfo(pdf).size() > 0);
        const QString workbook = AppPath + u"报表.xlsx"_s;
        m_project->program.prompter().standingPath = workbook;
        window->exportExcel();
        QVERIFY(QFileInfo(workbook).size() > 0);
        // Each export asks for a path once, so exactly two dialogs are recorded, the second for
        // the workbook. Each successful export adds one exportedMessage for its path, in the order
        // of the exports.
        QCOMPARE(m_project->program.prompter().dialogs.size(), 2);
        QVERIFY(m_project->program.prompter().dialogs.at(1).path.endsWith(u".xlsx"_s));
        QCOMPARE(m_project->program.notifier().messages, (QStringList{exportedMessage(pdf), exportedMessage(workbook)}));
    }

    // A zoom typed into the box, with or without "%", is applied and added to no list; what
    // cannot be applied gives way to the zoom in effect.
    void typedZoom_data()
    {
        // Columns: the text typed into the box, the zoom percent expected afterwards, and the text
        // the box must then show.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QString>("shown");
        QTest::newRow("number") << u"120"_s << 120 << u"120%"_s;
        QTest::newRow("percentage") << u" 80% "_s << 80 << u"80%"_s;
        // "10" must stay 10% and must not be completed to a longer listed entry that starts with
        // it.
        QTest::newRow("prefix of a listed item") << u"10"_s << 10 << u"10%"_s;
        // Out-of-range and non-numeric text both fall back to 100, the zoom in effect after
        // opening.
        QTest::newRow("above the range") << u"600"_s << 100 << u"100%"_s;
        QTest::newRow("not a number") << u"abc"_s << 100 << u"100%"_s;
    }
    void typedZoom()
    {
        QFETCH(QString, typed);
        QFETCH(int, zoom);
        QFETCH(QString, shown);
        auto window = openWindow();
        auto *list = window->findChild<QTreeWidget *>(u"lvRepList"_s);
        list->setCurrentItem(list->topLevelItem(0));
        auto *box = window->findChild<QComboBox *>(u"cbZoom"_s);
        // Selecting everything first makes the keys replace the shown text; Return is what applies
        // it.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), typed);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(window->findChild<reports::ReportPreview *>()->zoomPercent(), zoom);
        QCOMPARE(box->currentText(), shown);
        // Ten entries before and after: the typed zoom is applied without being inserted into the
        // drop-down list.
        QCOMPARE(box->count(), 10);
    }

    // The drop-down menu beside "导出Excel" writes a workbook, a Word document or a PDF.
    void exportMenu()
    {
        auto window = openWindow();
        auto *list = window->findChild<QTreeWidget *>(u"lvRepList"_s);
        // A report with pages is shown, since outputNeedsPages shows the output commands off for
        // reports without any.
        list->setCurrentItem(list->findItems(u"安装工程预算表"_s, Qt::MatchExactly).first());
        auto *menu = window->findChild<QMenu *>(u"pmDC"_s);
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.size(), 3);
        // Menu order paired with the extension to write and the first bytes that format must start
        // with: "PK" of the zip container behind xlsx, "{\rtf1" of RTF, and "%PDF".
        const std::pair<QString, QByteArray> outputs[] = {
            {u"xlsx"_s, "PK"}, {u"rtf"_s, "{\\rtf1"}, {u"pdf"_s, "%PDF"}};
        QStringList written;
        for (int i = 0; i < 3; ++i) {
            const QString path = AppPath + u"报表."_s + outputs[i].first;
            written << exportedMessage(path);
            m_project->program.prompter().standingPath = path;
            // The file is opened straight after trigger, so each export has to be complete when
            // trigger returns.
            actions.at(i)->trigger();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            QVERIFY(file.read(8).startsWith(outputs[i].second));
            QVERIFY(m_project->program.prompter().dialogs.at(i).path.endsWith(outputs[i].first));
        }
        // The middle entry, the one writing RTF as checked above, is labelled 导出Word.
        QCOMPARE(actions.at(1)->text(), u"导出Word"_s);
        QCOMPARE(m_project->program.notifier().messages, written);
    }

    // Without a printer, "打印当前页" offers the print dialog (which prints to a file) for the page
    // shown instead of failing.
    void printCurrentPageWithoutPrinter()
    {
        // The dialog path under test is only taken when no default printer exists.
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("this machine has a printer");
        auto window = openWindow();
        window->findChild<QCheckBox *>(u"ckSelAll"_s)->click();
        window->findChild<QToolButton *>(u"sbMultiPreview"_s)->click();
        auto *preview = window->findChild<reports::ReportPreview *>();
        QVERIFY(preview->pageCount() >= 2);
        // showNextPage moves from page index 0 to index 1; the printer's range counts from 1, so
        // the dialog must ask for pages 2 to 2.
        preview->showNextPage();
        int from = 0;
        int to = 0;
        // Queued before the click: the modal dialog's own event loop runs it, so it can read the
        // printer settings and reject; without it exec would block the test. from and to are taken
        // by reference and outlive the dialog.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->printer()->printRange(), QPrinter::PageRange);
            QCOMPARE(dialog->printer()->docName(), u"示例工程 - 预算报表"_s); // the job's name in the queue
            from = dialog->printer()->fromPage();
            to = dialog->printer()->toPage();
            // Rejecting prints nothing, and the notifier check below shows no error message
            // follows either.
            dialog->reject();
        });
        window->findChild<QToolButton *>(u"RzToolButton7"_s)->click();
        QCOMPARE(from, 2);
        QCOMPARE(to, 2);
        QVERIFY(m_project->program.notifier().messages.isEmpty());
    }

    // A report without pages cannot be printed or exported: the commands say so instead of doing
    // nothing.
    void outputNeedsPages()
    {
        auto window = openWindow();
        auto *list = window->findChild<QTreeWidget *>(u"lvRepList"_s);
        // Object names of 打印, the Excel export and 打印当前页, the three commands that need pages.
        const char *const commands[] = {"sbPrint", "sbExcel", "RzToolButton7"};
        // This report comes out with no pages for the project, as the page count check confirms.
        list->setCurrentItem(list->findItems(u"拆除工程预算表"_s, Qt::MatchExactly).first());
        QCOMPARE(window->findChild<reports::ReportPreview *>()->pageCount(), 0);
        for (const char *name : commands) {
            auto *button = window->findChild<QToolButton *>(QString::fromLatin1(name));
            QVERIFY2(!button->isEnabled(), name);
            QCOMPARE(button->toolTip(), u"没有可输出的页"_s);
        }
        // Back on the one-page cover, all three commands turn on again.
        list->setCurrentItem(list->topLevelItem(0));
        for (const char *name : commands)
            QVERIFY2(window->findChild<QToolButton *>(QString::fromLatin1(name))->isEnabled(), name);
    }

    // On a 1024×768 screen the list shows every report name in full, the longest of a
    // maintenance project's included.
    void listShowsWholeNames()
    {
        // projectKind 1 makes the list include 电缆线路检修工程总预算表.
        auto window = openWindow(1);
        window->resize(1024, 700);
        // Lets the resize and the list's column layout settle before the widths are read.
        QTest::qWait(0);
        auto *list = window->findChild<QTreeWidget *>(u"lvRepList"_s);
        QVERIFY(!list->findItems(u"电缆线路检修工程总预算表"_s, Qt::MatchExactly).isEmpty());
        // sizeHintForColumn is called through QAbstractItemView, where it is public; QTreeView
        // declares its own override protected.
        const QAbstractItemView *view = list;
        // The name column must be at least as wide as its widest name needs.
        QVERIFY(list->columnWidth(TfrmPrint::ColName) >= view->sizeHintForColumn(TfrmPrint::ColName));
    }

    // F1 in the modal report window opens its help page in front of it, or says that the help
    // is missing.
    void f1OpensThePageOfTheWindow()
    {
        // installKey on the application is what turns F1 into opening help.
        help::installKey(qApp);
        // HelpFileName points at a folder under AppPath for this test only; the scope guard puts
        // the old value back even when a QVERIFY returns early.
        const QString savedHelp = std::exchange(HelpFileName, AppPath + u"help"_s);
        const auto restore = qScopeGuard([&] { HelpFileName = savedHelp; });
        const QString page = HelpFileName + u"/工程编制/预览打印.html"_s;
        QVERIFY(QDir().mkpath(HelpFileName + u"/工程编制"_s));
        // The page's <title> is what the help window must show as its window title.
        QVERIFY(writeFileAtomically(page, "<html><head><title>预览打印</title></head></html>"));
        auto window = openWindow();
        // The window is made application modal, so the help must open as its child in order to be
        // reachable; parentWidget is checked below.
        window->setWindowModality(Qt::ApplicationModal);
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        auto *shown = qobject_cast<QTextBrowser *>(help::window());
        QVERIFY(shown != nullptr);
        QCOMPARE(shown->parentWidget(), window.get());
        QCOMPARE(shown->source().toLocalFile(), page);
        QCOMPARE(shown->windowTitle(), u"预览打印"_s);
        shown->close();

        // With the help folder gone, F1 opens no window and gives exactly one message.
        QVERIFY(QDir(HelpFileName).removeRecursively());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QCOMPARE(help::window(), nullptr);
        QCOMPARE(m_project->program.notifier().messages, QStringList{u"帮助文件不存在！"_s});
    }

private:
    // Each call builds a new TfrmPrint over the fixture's connection for project 7, loads it and
    // shows it.
    std::unique_ptr<TfrmPrint> openWindow(int projectKind = 0)
    {
        auto window = std::make_unique<TfrmPrint>();
        PageFormInput input;
        input.projectKind = projectKind;
        input.connection = m_project->document.connection();
        input.GCID = u"7"_s;
        // Points at a member, so the list stays valid for as long as the test object outlives the
        // window.
        input.GCIDList = &m_gcids;
        window->load(input);
        window->resize(1200, 800);
        window->show();
        return window;
    }

    // Linear search of page 0's objects by style name; returns -1 when no object has that name.
    static int objectIndex(const reports::ReportPreview &preview, const QString &name)
    {
        const QList<reports::PreparedObject> &objects = preview.report().pages.at(0).objects;
        for (int i = 0; i < objects.size(); ++i) {
            if (objects.at(i).style().name == name)
                return i;
        }
        return -1;
    }

    std::unique_ptr<OpenProjectFixture> m_project;
    // The single project id, the same "7" given as GCID.
    const QStringList m_gcids{u"7"_s};
};

QTEST_MAIN(TestReportWindow)
#include "test_report_window.moc"
