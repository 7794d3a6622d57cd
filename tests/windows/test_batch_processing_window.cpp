/*
 * Tests of the project manager's batch menu: reloading fee templates, exporting to PDF and Excel,
 * printing, cancelling, refusing, and the statistics workbook. Each test builds two encrypted
 * project files, registers them in glXMGL in the system database and marks them. It then finds a
 * pmBatch item by its caption and triggers it. Results are read from the fixture's prompter
 * (questions, dialogs, standing answers and paths), its notifier (messages), the files written and
 * the project windows that were activated. Tests that show the frame set the prompter's standing
 * answer to No before closing it.
 */
#include "app/frame/Main.h"
#include "app/register/uXMGL.h"
#include "app/startup/ProgramFolder.h"
#include "core/data/uDM.h"
#include "core/frame/FrameTags.h"
#include "core/frame/uJDT.h"
#include "workbench/project/uDGXM.h"

#include "ProjectFiles.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QWindow>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QMenu>
#include <QDate>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Fails the current test if statementError reports anything. QCOMPARE returns only from this
// helper, so callers that must stop check QTest::currentTestFailed themselves.
void exec(const QString &sql, const QVariantList &values = {})
{
    QCOMPARE(statementError(DM->acSys(), sql, values), QString());
}

// For example, "甲" gives AppPath + "工程文件/甲.kova", the same file that glXMGL's XMLJ names
// relatively as "./工程文件/甲.kova".
QString projectFile(const QString &name)
{
    return AppPath + u"工程文件/"_s + name + u".kova"_s;
}

// Two registered projects 甲 and 乙 of one 变电工程 sub-project each (JBXX ID 2), both marked,
// each with a fee line the standard template does not have.
void makeMarkedProjects()
{
    QDir(AppPath).mkpath(u"工程文件"_s);
    const QString insert =
        u"insert into glXMGL(ID,ZLID,FLID,PX,FXPX,GCMC,GCLX,XMLJ,WJBB2,SZ) values(?,?,?,?,?,?,?,?,'1.0.0.0',?)"_s;
    // Numbers the projects from 1 (甲 is 1, 乙 is 2) and drives their IDs, keys and PX order.
    int px = 0;
    for (const QString &name : {u"甲"_s, u"乙"_s}) {
        ++px;
        QVERIFY(makeProjectFile(*DM, projectFile(name),
                                {{1, true, name, {}, {}, {}, 0}, {2, false, name + u"一"_s, u"变电工程"_s, {}, {}, 1}}));
        // The project is edited in a decrypted working copy and then encrypted back over the .kova
        // file.
        const QString copy = DM->DecDataFile(projectFile(name));
        {
            const OpenedDatabase project(copy);
            // The fee line that feeLines looks for; reloading the standard fee template must
            // remove it.
            QCOMPARE(statementError(project.connection(), u"insert into QFB(GCID,ZLB,XM) values(2,1,'手工添加')"_s), QString());
            QCOMPARE(statementError(project.connection(), u"insert into GCCS(GCID,csName,csValue) values"
                                                          "(2,'xxGDYL','0,5,0,0,0'),(2,'xxDXBL','100,0,0,0,0,0,0,0')"_s),
                     QString());
        }
        QVERIFY(DM->EncDataFile(copy, projectFile(name), true));
        // Five-digit zero-padded key of the project row's ID: 甲 gives "00001" (ID 1) and 乙 gives
        // "00003" (ID 3).
        const QString key = u"%1"_s.arg(px * 2 - 1, 5, 10, QLatin1Char('0'));
        // The project row has ZLID equal to FLID, which is how markProjects and the mark check
        // pick top-level rows. Its SZ is 1, but the manager clears it when it opens.
        exec(insert, {px * 2 - 1, key, key, px, 0, name, QString(), QString(u"./工程文件/"_s + name + u".kova"_s), 1});
        // The sub-project row has ID 2 or 4, ZLID is the key plus "002" (for example "00001002")
        // and FLID is the parent key. Its SZ is 0, so it is never marked.
        exec(insert, {px * 2, QString(key + u"002"_s), key, px, 1, QString(name + u"一"_s), u"变电工程"_s, QString(), 0});
    }
}

// The manager clears every mark when it opens; the user marks the projects afterwards.
void markProjects()
{
    // Only rows whose ZLID equals FLID are marked, so the sub-project rows stay unmarked.
    exec(u"update glXMGL set SZ=1 where ZLID=FLID"_s);
}

// The main window shown, with the manager in its first tab.
std::unique_ptr<TfrmMain> frameWithManager()
{
    auto frame = std::make_unique<TfrmMain>();
    frame->show();
    // A manager is added only when frmXMGL is null, so an existing one is reused.
    if (frmXMGL == nullptr)
        frame->AddChildWindow(new TfrmXMGL, u"工程管理"_s, TabTag::Manager);
    return frame;
}

// The program folder with the quota books and the report templates, the two projects marked
// and the frame with the manager; null when a step failed.
std::unique_ptr<TfrmMain> startWithReportsOfMarkedProjects(ProgramFolderFixture &fixture)
{
    // Short-circuits on the first failing step. copyMissingFiles brings the report templates from
    // the program's source folder into the test's program folder.
    if (!fixture.start() || !fixture.addQuotaLibraries() ||
        !copyMissingFiles(QStringLiteral(KOVA_PROGRAM_DIR "/Report"), AppPath + u"Report"_s))
        return nullptr;
    makeMarkedProjects();
    // makeMarkedProjects reports failure only through QCOMPARE and QVERIFY, which cannot return
    // from this function, so the failed flag is checked here.
    if (QTest::currentTestFailed())
        return nullptr;
    std::unique_ptr<TfrmMain> frame = frameWithManager();
    // Marking comes after the manager exists, because opening the manager would clear marks set
    // earlier.
    markProjects();
    return frame;
}

// Returns the first action under pmBatch whose text equals caption exactly, or null if there is
// none; most callers trigger the result without checking it.
QAction *batchItem(const TfrmXMGL &manager, const QString &caption)
{
    for (QAction *action : manager.pmBatch->findChildren<QAction *>()) {
        if (action->text() == caption)
            return action;
    }
    return nullptr;
}

// Lines of sub-project 2 named 手工添加; the list is empty once the fee template has been reloaded.
QStringList feeLines(const QString &name)
{
    return linesInFile(*DM, projectFile(name), u"select XM from QFB where GCID=2 and XM='手工添加'"_s);
}

// Counts the project windows the frame shows while it lives.
class ProjectWindowCounter
{
public:
    // Counts an activation only when the subwindow holds a TfrmDGXM and differs from the last one
    // counted. Reactivating the same window in a row therefore counts once, and each of the two
    // projects adds one.
    explicit ProjectWindowCounter(const TfrmMain &frame)
    {
        m_connection = QObject::connect(frame.mdiArea(), &QMdiArea::subWindowActivated, [this](QMdiSubWindow *child) {
            if (child != nullptr && qobject_cast<TfrmDGXM *>(child->widget()) != nullptr && child != m_last) {
                m_last = child;
                ++opened;
            }
        });
    }
    // Disconnects because the lambda captures this and would outlive the counter otherwise.
    ~ProjectWindowCounter() { QObject::disconnect(m_connection); }

    int opened = 0;

private:
    QMetaObject::Connection m_connection;
    QMdiSubWindow *m_last = nullptr;
};

// The pages of a PDF file as Qt writes it: one page object each.
qsizetype pdfPageCount(const QByteArray &pdf)
{
    // The negative lookahead skips the page tree's "/Type /Pages", so "/Type /Page" and
    // "/Type/Page" count and "/Type/Pages" does not. Latin-1 maps each byte to one character, so
    // the pattern can run over raw PDF bytes.
    static const QRegularExpression page(u"/Type\\s*/Page(?!s)"_s);
    return QString::fromLatin1(pdf).count(page);
}

// Chooses printing into a PDF file of folder in the print dialog.
std::function<bool(QPrinter &)> printToFileIn(const QString &folder)
{
    // Accepts the print dialog with PDF output to folder/打印.pdf. Later tests expect files named
    // after the projects instead, and a folder that does not exist makes output fail to start.
    return [folder](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir(folder).filePath(u"打印.pdf"_s));
        return true;
    };
}

} // namespace

class TestBatchProcessingWindow : public QObject
{
    Q_OBJECT

private slots:
    void feeTemplatesAreReloadedAndRecalculatedInEveryMarkedProject();
    void pdfExportWritesOneReadableFilePerProject();
    void aCancelledBatchSaysHowManyProjectsWereDone();
    void theProgressWindowIsDrawnBeforeTheFirstProject();
    void printingPrintsEveryMarkedProjectAsAJobOfItsOwn();
    void aPageRangeIsTakenFromEachProject();
    void aProjectThatCannotBePrintedIsNamedAndTheBatchGoesOn();
    void cancellingTheOutputChoiceProcessesNothing_data();
    void cancellingTheOutputChoiceProcessesNothing();
    void answeringNoProcessesNothing();
    void refusedWithoutMarksOrWithAProjectOpen();
    void statisticsOfTheMarkedProjectsAreWrittenAndOpened();
};

// With the marks set, the fee-template item must ask one question, open no window and rewrite both
// projects' files.
void TestBatchProcessingWindow::feeTemplatesAreReloadedAndRecalculatedInEveryMarkedProject()
{
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    QVERIFY(fixture.addQuotaLibraries());
    makeMarkedProjects();
    const std::unique_ptr<TfrmMain> frame = frameWithManager();
    markProjects();
    // Called after marking, because the mark changes went straight to the database.
    frmXMGL->RefreshRegister();
    QAction *fees = batchItem(*frmXMGL, u"取费文件"_s);
    QVERIFY(fees != nullptr && fees->isEnabled());

    fees->trigger();

    QCOMPARE(fixture.prompter().questions, QStringList{u"确实要用标准取费文件，来更新选择工程吗？"_s});
    QVERIFY(!frame->hasProjectWindows());
    for (const QString &name : {u"甲"_s, u"乙"_s}) {
        // The hand-added line is gone, while QFB and HZB still have rows for sub-project 2, so the
        // templates were loaded and the fees recalculated.
        QCOMPARE(feeLines(name), QStringList());
        QVERIFY(!linesInFile(*DM, projectFile(name), u"select ID from QFB where GCID=2"_s).isEmpty());
        QVERIFY(!linesInFile(*DM, projectFile(name), u"select ID from HZB where GCID=2"_s).isEmpty());
    }
    // The marks stay as the user set them, for the next batch.
    QCOMPARE(readLines(DM->acSys(), u"select GCMC from glXMGL where ZLID=FLID and SZ<>0 order by PX"_s),
             (QStringList{u"甲"_s, u"乙"_s}));
    fixture.prompter().standingAnswer = UserPrompter::Answer::No;
    frame->close();
}

void TestBatchProcessingWindow::pdfExportWritesOneReadableFilePerProject()
{
    ProgramFolderFixture fixture;
    const std::unique_ptr<TfrmMain> frame = startWithReportsOfMarkedProjects(fixture);
    QVERIFY(frame);
    QTemporaryDir target;
    fixture.prompter().standingPath = target.path();
    fixture.notifier().messages.clear();
    fixture.notifier().waitText.clear();

    // One folder picker for the whole batch; standingPath answers it with the temporary folder.
    batchItem(*frmXMGL, u"导出PDF"_s)->trigger();

    QCOMPARE(fixture.prompter().dialogs.size(), 1);
    // Proposed in the user's documents, not among the working copies; not left behind when
    // another folder was chosen.
    const QString proposed = fixture.prompter().dialogs.first().path;
    // The proposal is the documents folder plus a dated name; for example, on 5 January 2024 it
    // ends in "导出的工程(PDF)-20240105".
    QCOMPARE(proposed, fixture.documentsPath() + u"/导出的工程(PDF)-"_s + QDate::currentDate().toString(u"yyyyMMdd"_s));
    QVERIFY(!QDir(proposed).exists());
    // The batch's progress window is the only one shown, and the user is told where the files are.
    QCOMPARE(fixture.notifier().waitText, QString());
    QCOMPARE(fixture.notifier().messages.filter(u"导出"_s),
             QStringList{u"导出的文件在［"_s + target.path() + u"］。"_s});
    // QDir::Name sorts by code point, so 乙 (U+4E59) comes before 甲 (U+7532).
    QCOMPARE(QDir(target.path()).entryList(QDir::Files, QDir::Name), (QStringList{u"乙.pdf"_s, u"甲.pdf"_s}));
    for (const QString &name : {u"甲.pdf"_s, u"乙.pdf"_s}) {
        const QByteArray pdf = readFile(target.filePath(name));
        QVERIFY(pdf.startsWith("%PDF-"));
        // Either spacing of the page type entry is accepted.
        QVERIFY(pdf.contains("/Type /Page") || pdf.contains("/Type/Page"));
        QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    }
    QVERIFY(!frame->hasProjectWindows());
    QVERIFY(fixture.notifier().messages.filter(u"处理失败"_s).isEmpty());
    fixture.prompter().standingAnswer = UserPrompter::Answer::No;
    frame->close();
}

// Cancel in the batch's progress window stops before the next project and says so.
void TestBatchProcessingWindow::aCancelledBatchSaysHowManyProjectsWereDone()
{
    ProgramFolderFixture fixture;
    const std::unique_ptr<TfrmMain> frame = startWithReportsOfMarkedProjects(fixture);
    QVERIFY(frame);
    QTemporaryDir target;
    fixture.prompter().standingPath = target.path();
    fixture.notifier().messages.clear();
    QTimer cancel;
    // A zero-interval timer fires on each pass of the event loop. It clicks Cancel the first time
    // a visible progress window shows the button, then stops, so no project finishes and the
    // message reports 0 of 2.
    QObject::connect(&cancel, &QTimer::timeout, &cancel, [&cancel] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *progress = qobject_cast<TfrmJDT *>(window);
            if (progress != nullptr && progress->isVisible() && progress->btCancel->isVisible()) {
                progress->btCancel->click();
                cancel.stop();
            }
        }
    });
    cancel.start(0);

    batchItem(*frmXMGL, u"导出Excel"_s)->trigger();

    QCOMPARE(fixture.notifier().messages.filter(u"批量处理"_s),
             QStringList{u"批量处理已取消：共2个工程，已处理0个。"_s});
    // The cancelled batch wrote nothing into the chosen folder.
    QVERIFY(QDir(target.path()).isEmpty());
    QVERIFY(!frame->hasProjectWindows());
    fixture.prompter().standingAnswer = UserPrompter::Answer::No;
    frame->close();
}

namespace {

// The texts of the progress window's label each time it was drawn.
class ProgressLabelPaints : public QObject
{
public:
    // An application-wide filter sees the paint events of every widget, including the progress
    // window's label.
    ProgressLabelPaints() { qApp->installEventFilter(this); }
    ~ProgressLabelPaints() override { qApp->removeEventFilter(this); }
    ProgressLabelPaints(const ProgressLabelPaints &) = delete;
    ProgressLabelPaints &operator=(const ProgressLabelPaints &) = delete;

    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only direct children of a TfrmJDT qualify, and of those only Label1; its text is
        // recorded at each paint.
        auto *progress = qobject_cast<TfrmJDT *>(watched->parent());
        if (event->type() == QEvent::Paint && progress != nullptr && watched == progress->Label1)
            texts.append(progress->Label1->text());
        // Returning false lets the event through, so painting still happens.
        return false;
    }
};

} // namespace

// When the first project window opens, the progress window is already on the screen with its
// text, bar and cancel button, and it never showed an empty label: the batch holds the window's
// thread while it works on a project, so what was not drawn before stays blank until the next.
void TestBatchProcessingWindow::theProgressWindowIsDrawnBeforeTheFirstProject()
{
    ProgramFolderFixture fixture;
    const std::unique_ptr<TfrmMain> frame = startWithReportsOfMarkedProjects(fixture);
    QVERIFY(frame);
    QTemporaryDir target;
    fixture.prompter().standingPath = target.path();
    const ProgressLabelPaints paints;
    bool checked = false;
    QStringList drawnBefore;
    bool exposed = false;
    bool barAndCancelShown = false;
    // On the first activated project window, this copies the label texts drawn so far and checks
    // that a visible progress window is exposed on screen with its bar and Cancel button shown.
    const QMetaObject::Connection watch =
        connect(frame->mdiArea(), &QMdiArea::subWindowActivated, this, [&](QMdiSubWindow *child) {
            if (checked || child == nullptr || qobject_cast<TfrmDGXM *>(child->widget()) == nullptr)
                return;
            checked = true;
            drawnBefore = paints.texts;
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *progress = qobject_cast<TfrmJDT *>(window);
                if (progress == nullptr || !progress->isVisible())
                    continue;
                exposed = progress->windowHandle() != nullptr && progress->windowHandle()->isExposed();
                barAndCancelShown = progress->RzPB_TS->isVisible() && progress->btCancel->isVisible();
            }
        });

    batchItem(*frmXMGL, u"导出Excel"_s)->trigger();
    // Disconnected so that activations while the frame closes do not run the lambda again.
    disconnect(watch);

    QVERIFY(checked);
    QVERIFY(exposed);
    QVERIFY(barAndCancelShown);
    QVERIFY(!drawnBefore.isEmpty());
    // The set merges repeated paints. Any paint of an empty or different text would add a second
    // member and fail the comparison.
    QCOMPARE(QSet<QString>(drawnBefore.begin(), drawnBefore.end()),
             QSet<QString>{u"共有2个工程，正在处理第1个工程..."_s});
    fixture.prompter().standingAnswer = UserPrompter::Answer::No;
    frame->close();
}

void TestBatchProcessingWindow::printingPrintsEveryMarkedProjectAsAJobOfItsOwn()
{
    ProgramFolderFixture fixture;
    const std::unique_ptr<TfrmMain> frame = startWithReportsOfMarkedProjects(fixture);
    QVERIFY(frame);
    QTemporaryDir printed;
    fixture.prompter().printerAnswer = printToFileIn(printed.path());
    ProjectWindowCounter windows(*frame);

    batchItem(*frmXMGL, u"打印工程"_s)->trigger();

    // One print dialog serves the whole batch, and its title says the page range counts per
    // project.
    QCOMPARE(fixture.prompter().dialogs.size(), 1);
    QCOMPARE(fixture.prompter().dialogs.first().title, u"打印工程（页数范围对每个工程分别计）"_s);
    QCOMPARE(windows.opened, 2);
    QVERIFY(!frame->hasProjectWindows());
    QVERIFY(fixture.notifier().messages.filter(u"处理失败"_s).isEmpty());
    // Each job went to a file of its own, named after its project, none over the chosen file.
    QCOMPARE(QDir(printed.path()).entryList(QDir::Files, QDir::Name), (QStringList{u"乙.pdf"_s, u"甲.pdf"_s}));

    QTemporaryDir exported;
    fixture.prompter().standingPath = exported.path();
    batchItem(*frmXMGL, u"导出PDF"_s)->trigger();
    // Removes the proposed documents folder if it was made; removeRecursively also returns true
    // when the folder does not exist.
    QVERIFY(QDir(fixture.prompter().dialogs.last().path).removeRecursively());
    for (const QString &name : {u"甲.pdf"_s, u"乙.pdf"_s}) {
        const qsizetype pages = pdfPageCount(readFile(printed.filePath(name)));
        QVERIFY(pages > 0);
        // The printed and the exported PDF of each project must have the same positive page count.
        QCOMPARE(pages, pdfPageCount(readFile(exported.filePath(name))));
    }
    fixture.prompter().standingAnswer = UserPrompter::Answer::No;
    frame->close();
}

// A page range chosen for the batch is taken from each project's reports.
void TestBatchProcessingWindow::aPageRangeIsTakenFromEachProject()
{
    ProgramFolderFixture fixture;
    const std::unique_ptr<TfrmMain> frame = startWithReportsOfMarkedProjects(fixture);
    QVERIFY(frame);
    QTemporaryDir printed;
    const auto toFile = printToFileIn(printed.path());
    // Wraps toFile by reference, which outlives the batch. It asks for pages 2 to 3, so each
    // project's file has 2 pages, not 2 across the batch.
    fixture.prompter().printerAnswer = [&toFile](QPrinter &printer) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        return toFile(printer);
    };

    batchItem(*frmXMGL, u"打印工程"_s)->trigger();

    QVERIFY(fixture.notifier().messages.filter(u"处理失败"_s).isEmpty());
    for (const QString &name : {u"甲.pdf"_s, u"乙.pdf"_s})
        QCOMPARE(pdfPageCount(readFile(printed.filePath(name))), 2);
    fixture.prompter().standingAnswer = UserPrompter::Answer::No;
    frame->close();
}

void TestBatchProcessingWindow::aProjectThatCannotBePrintedIsNamedAndTheBatchGoesOn()
{
    ProgramFolderFixture fixture;
    const std::unique_ptr<TfrmMain> frame = startWithReportsOfMarkedProjects(fixture);
    QVERIFY(frame);
    QTemporaryDir printed;
    // The output folder does not exist, so neither job can start output.
    fixture.prompter().printerAnswer = printToFileIn(printed.filePath(u"不存在"_s));
    ProjectWindowCounter windows(*frame);
    fixture.notifier().messages.clear();

    batchItem(*frmXMGL, u"打印工程"_s)->trigger();

    QCOMPARE(windows.opened, 2);
    // Both failures are listed in one message, one project per line after the heading, and both
    // projects were still opened.
    QCOMPARE(fixture.notifier().messages.filter(u"处理失败"_s),
             QStringList{u"以下工程处理失败：\r\n甲：无法开始输出\r\n乙：无法开始输出"_s});
    QVERIFY(!frame->hasProjectWindows());
    fixture.prompter().standingAnswer = UserPrompter::Answer::No;
    frame->close();
}

void TestBatchProcessingWindow::cancellingTheOutputChoiceProcessesNothing_data()
{
    // Each row cancels one kind of output choice; in both, the single dialog must end the batch
    // before any project opens or changes.
    QTest::addColumn<QString>("item");
    QTest::newRow("folder picker of an export") << u"导出Excel"_s;
    QTest::newRow("print dialog") << u"打印工程"_s;
}

void TestBatchProcessingWindow::cancellingTheOutputChoiceProcessesNothing()
{
    QFETCH(QString, item);
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    makeMarkedProjects();
    const std::unique_ptr<TfrmMain> frame = frameWithManager();
    markProjects();
    const QByteArray before = readFile(projectFile(u"甲"_s));
    ProjectWindowCounter windows(*frame);

    batchItem(*frmXMGL, item)->trigger();

    QCOMPARE(fixture.prompter().dialogs.size(), 1);
    QCOMPARE(windows.opened, 0);
    QCOMPARE(readFile(projectFile(u"甲"_s)), before);
    const QString proposed = fixture.prompter().dialogs.first().path;
    // The print dialog proposes no path. An export's proposed folder is removed if it was created.
    QVERIFY(proposed.isEmpty() || QDir(proposed).removeRecursively());
    fixture.prompter().standingAnswer = UserPrompter::Answer::No;
    frame->close();
}

void TestBatchProcessingWindow::answeringNoProcessesNothing()
{
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    makeMarkedProjects();
    // Adds a material library named 样本 before the manager is built, so the batch menu has an item
    // with that caption.
    QVERIFY(QDir(AppPath).mkpath(u"设备材料库"_s));
    QVERIFY(QFile::copy(AppPath + u"BZ/SCK.bsc"_s, AppPath + u"设备材料库/样本.jgsc"_s));
    TfrmXMGL manager;
    markProjects();
    const QByteArray before = readFile(projectFile(u"甲"_s));
    // Both confirmation questions are answered No, so neither the project file nor any SBCLK in
    // glXMGL may change.
    fixture.prompter().standingAnswer = UserPrompter::Answer::No;

    batchItem(manager, u"样本"_s)->trigger();
    batchItem(manager, u"按（编号）对应"_s)->trigger();

    QCOMPARE(fixture.prompter().questions,
             (QStringList{u"确实要更新工程的设备材料库为［样本］吗？"_s,
                          u"确实要据选择的材料库来恢复主材及设备市场价吗？\r\n注：按（编号）对应进行恢复。"_s}));
    QCOMPARE(readFile(projectFile(u"甲"_s)), before);
    QCOMPARE(readLines(DM->acSys(), u"select count(*) from glXMGL where SBCLK is not null"_s), QStringList{u"0"_s});
}

void TestBatchProcessingWindow::refusedWithoutMarksOrWithAProjectOpen()
{
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    makeMarkedProjects();
    const std::unique_ptr<TfrmMain> frame = frameWithManager();
    markProjects();
    // Opening 乙 is what makes the first trigger refuse even though marks are set.
    QVERIFY(frame->OpenItem(projectFile(u"乙"_s)));
    fixture.notifier().messages.clear();

    batchItem(*frmXMGL, u"取费文件"_s)->trigger();
    // The second trigger has no marks while 乙 is still open. Its message is about the missing
    // marks, so that check comes before the open-project check.
    exec(u"update glXMGL set SZ=0"_s);
    batchItem(*frmXMGL, u"按（编号）对应"_s)->trigger();

    QCOMPARE(fixture.notifier().messages, (QStringList{u"请先关闭所有工程。"_s, u"请选择要批量处理的工程。"_s}));
    QVERIFY(fixture.prompter().questions.isEmpty());
    fixture.prompter().standingAnswer = UserPrompter::Answer::No;
    frame->close();
}

void TestBatchProcessingWindow::statisticsOfTheMarkedProjectsAreWrittenAndOpened()
{
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    makeMarkedProjects();
    const std::unique_ptr<TfrmMain> frame = frameWithManager();
    // The action is enabled without marks; the manager cleared them when it opened. Triggering it
    // only says so and shows no dialog.
    QVERIFY(frmXMGL->actStatistics->isEnabled());
    fixture.notifier().messages.clear();
    frmXMGL->actStatistics->trigger();
    QCOMPARE(fixture.notifier().messages, QStringList{u"请选择要进行统计的项目。"_s});
    QVERIFY(fixture.prompter().dialogs.isEmpty());

    markProjects();
    QTemporaryDir target;
    // The standing path has no extension, and the workbook is written with ".xlsx" added.
    fixture.prompter().standingPath = target.filePath(u"统计"_s);
    fixture.notifier().messages.clear();
    QString opened;
    frmXMGL->statisticsOpener = [&opened](const QString &file) {
        opened = file;
        return true;
    };
    frmXMGL->actStatistics->trigger();

    QCOMPARE(fixture.prompter().dialogs.size(), 1);
    // The proposed name counts the marked projects and carries today's date.
    QVERIFY(fixture.prompter().dialogs.first().path.endsWith(
        u"统计分析(2个工程)-"_s + QDate::currentDate().toString(u"yyyyMMdd"_s) + u".xlsx"_s));
    QCOMPARE(opened, target.filePath(u"统计.xlsx"_s));
    // An .xlsx workbook is a zip package, so it starts with "PK".
    QVERIFY(readFile(opened).startsWith("PK"));
    QVERIFY(fixture.notifier().messages.isEmpty());

    // Without a program that opens it, the user is told where the workbook is.
    frmXMGL->statisticsOpener = [](const QString &) { return false; };
    frmXMGL->actStatistics->trigger();
    QCOMPARE(fixture.notifier().messages,
             QStringList{u"统计分析已保存到［"_s + target.filePath(u"统计.xlsx"_s)
                         + u"］。\n本机没有能打开它的程序，请用电子表格或网页浏览器打开。"_s});
    fixture.prompter().standingAnswer = UserPrompter::Answer::No;
    frame->close();
}

// QTEST_MAIN supplies its own main. The .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestBatchProcessingWindow)
#include "test_batch_processing_window.moc"
