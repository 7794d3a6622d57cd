// The Excel import window driven as a user would: open a workbook, pick a sheet, give a column
// a role by its title, delete rows, save the scheme and close; and the sheet picker on its own.
#include "core/data/SqliteConnection.h"
#include "core/frame/uJDT.h"
#include "costing/excelimport/uReadXLS.h"
#include "workbench/pickers/uGZB.h"

#include "CancellingJobRunner.h"
#include "ExcelFixture.h"
#include "XlsFixture.h"
#include "RecordingPrompter.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

class TestExcelImportWindow : public QObject
{
    Q_OBJECT

private:
    // The temporary folder serves as scheme, scratch and start folder and holds project.db. It
    // goes in cleanup, so a scheme saved by one test never reaches another.
    std::unique_ptr<QTemporaryDir> m_folder;
    QSqlDatabase m_connection;
    // Tests load the file paths and answers the window asks for beforehand, then read back the
    // dialogs and questions it raised.
    RecordingPrompter m_prompter;
    RecordingNotifier m_notifier;
    // Filled by the chooseSheet lambda in window() with the sheet names the window offered.
    QStringList m_listedSheets;
    ProgressWindowRunner m_jobRunner;

    // sheetChoice is the sheet index handed back to the window; nullopt acts as closing the list.
    // With workbook(), choice 1 reads 工程量. SchemeFolder is set before InitImportKind, and a scheme
    // file written before window() already shows in the title.
    std::unique_ptr<TfrmReadXLS> window(std::optional<int> sheetChoice)
    {
        auto form = std::make_unique<TfrmReadXLS>(m_connection, m_prompter, m_notifier);
        form->ImportKind = 1;
        form->ParentName = u"架空线路"_s;
        form->SchemeFolder = m_folder->path();
        form->ScratchFolder = m_folder->path();
        form->StartFolder = m_folder->path();
        form->XlsReader = QStringLiteral(KOVA_PROGRAM_DIR "/kova-xlsread");
        form->chooseSheet = [this, sheetChoice](const QStringList &names) {
            m_listedSheets = names;
            return sheetChoice;
        };
        form->InitImportKind();
        form->show();
        return form;
    }

    QString workbook()
    {
        // The second sheet has a title row, a header row and two data rows. Choice 1 therefore
        // gives 4 grid rows over columns A to D. An empty path on failure lets callers stop on
        // isEmpty.
        const QString path = m_folder->filePath(u"工程量.xlsx"_s);
        const bool written = writeExcelFixture(
            path, {{u"封面"_s, {{u"某工程"_s}}},
                   {u"工程量"_s, {{u"某工程工程量表"_s},
                                  {u"编号"_s, u"项目名称"_s, u"单位"_s, u"数量"_s},
                                  {u"YX1-1"_s, u"立杆"_s, u"基"_s, u"2"_s},
                                  {u"YX1-2"_s, u"拉线"_s, u"组"_s, u"3.5"_s}}},
                   {u"说明"_s, {{u"无"_s}}}});
        return written ? path : QString();
    }

    static QStringList titles(const TfrmReadXLS &form)
    {
        QStringList result;
        const QAbstractItemModel *model = form.ehReadXLS->model();
        // Section 0, hidden, is skipped. The list starts at the 行号 column and then gives one
        // "letter|role↓" title per sheet column.
        for (int section = 1; section < model->columnCount(); ++section)
            result << model->headerData(section, Qt::Horizontal).toString();
        return result;
    }

    // The quota rows of a quantity sheet, the target of kind 1.
    bool createQuantityTable()
    {
        QSqlQuery schema(m_connection);
        return schema.exec(u"create table GCL(ID integer primary key,GCID,ZLB,SJLB,ZLID,FLID,HFPX,BH,XM,DW,JSS,"
                            "SL real default 0,JJ real default 0,HJ real default 0,RG real default 0,"
                            "CL real default 0,JX real default 0,bzJJ,bzRG,bzCL,bzJX,BeiZhu,YCFY integer default 0,PX)"_s);
    }

    // A workbook of quantities under a header row: code A + n and quantity n for n from first to last.
    QString numberedQuantities(int first, int last)
    {
        // Example: first 2, last 10 gives the header plus A2 to A10 with quantities 2 to 10. Grid
        // row 0 is the header, so grid row 4 holds A5. Each call writes the same file name.
        QList<QStringList> rows = {{u"编号"_s, u"数量"_s}};
        for (int row = first; row <= last; ++row)
            rows << QStringList{u"A%1"_s.arg(row), QString::number(row)};
        const QString path = m_folder->filePath(u"行.xlsx"_s);
        return writeExcelFixture(path, {{u"工程量"_s, rows}}) ? path : QString();
    }

    // The scratch database is a hidden file of the scratch folder.
    bool scratchTableExists()
    {
        // QDir::Hidden is needed to see the scratch file. An empty list means no scratch database
        // was left behind.
        return !QDir(m_folder->path()).entryList({u".temReadXLS*"_s}, QDir::Files | QDir::Hidden).isEmpty();
    }

    static void clickTitle(TfrmReadXLS &form, int section, bool roleLine)
    {
        QHeaderView *header = form.ehReadXLS->horizontalHeader();
        // x is the middle of the section. y is three quarters down the header for the role line,
        // or 2 pixels for the letter line.
        const QPoint point(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                           roleLine ? header->height() * 3 / 4 : 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QFile database(m_folder->filePath(u"project.db"_s));
        QVERIFY(database.open(QIODevice::WriteOnly));
        database.close();
        QString error;
        // An empty project.db is created first and then opened under the name "excel-window",
        // which cleanup closes.
        m_connection = openSqliteConnection(u"excel-window"_s, database.fileName(), &error);
        QVERIFY2(m_connection.isOpen(), qPrintable(error));
        // QTest runs every slot on one object, so the recorders are reset to keep paths, answers
        // and messages from leaking between tests.
        m_prompter = {};
        m_notifier = {};
        m_listedSheets.clear();
        setJobRunner(&m_jobRunner);
    }

    void cleanup()
    {
        setJobRunner(nullptr);
        // The member's handle is dropped before the connection is closed by name, so no copy of it
        // remains open.
        m_connection = {};
        closeSqliteConnection(u"excel-window"_s);
        m_folder.reset();
    }

    void readsTheChosenSheetGivesRolesAndSavesTheScheme()
    {
        const QString path = workbook();
        QVERIFY(!path.isEmpty());
        m_prompter.paths = {path};
        auto form = window(1);
        QCOMPARE(form->windowTitle(), u"读入Excel数据 - 工程量［架空线路］"_s);
        // Save and OK stay disabled until a workbook has been read.
        QVERIFY(!form->RzBB_Save->isEnabled());
        QVERIFY(!form->RzBB_OK->isEnabled());

        QTest::mouseClick(form->RzBB_Open, Qt::LeftButton);
        QCOMPARE(m_prompter.dialogs.size(), 1);
        QCOMPARE(m_prompter.dialogs.first().title, u"打开Excel文件"_s);
        QCOMPARE(m_listedSheets, (QStringList{u"封面"_s, u"工程量"_s, u"说明"_s}));
        QVERIFY(form->RzBB_Save->isEnabled());
        QVERIFY(form->RzBB_OK->isEnabled());
        QVERIFY(form->ehReadXLS->isColumnHidden(0));
        // Roles come from the header texts of the sheet: 项目名称 gives 项目.
        QCOMPARE(titles(*form), (QStringList{u"行号"_s, u"A|编号↓"_s, u"B|项目↓"_s, u"C|单位↓"_s, u"D|数量↓"_s}));
        QCOMPARE(form->ehReadXLS->model()->rowCount(), 4);

        // The letter line of a title does nothing; the role line drops the role menu down.
        clickTitle(*form, 4, false);
        QVERIFY(!form->roleMenu->isVisible());
        clickTitle(*form, 4, true);
        QTRY_VERIFY(form->roleMenu->isVisible());
        // The menu holds 10 entries, and the first means no role. Choosing it for section 4
        // (column C) turns its title into "C|↓".
        QCOMPARE(form->roleMenu->actions().size(), 10);
        QAction *noRole = form->roleMenu->actions().first();
        QTest::mouseClick(form->roleMenu, Qt::LeftButton, {}, form->roleMenu->actionGeometry(noRole).center());
        QTRY_VERIFY(!form->roleMenu->isVisible());
        QCOMPARE(titles(*form).at(3), u"C|↓"_s);

        // The title row of the sheet goes; the first remaining row is sheet row 2.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->ehReadXLS->setFocus();
        form->ehReadXLS->selectRow(0);
        QTest::keyClick(form->ehReadXLS, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(form->ehReadXLS->model()->rowCount(), 3);
        QVERIFY(m_prompter.questions.isEmpty());

        QTest::mouseClick(form->RzBB_Save, Qt::LeftButton);
        QCOMPARE(m_notifier.messages, QStringList{u"保存方案成功。"_s});
        QVERIFY(form->windowTitle().contains(u"引用方案："_s));
        QFile scheme(m_folder->filePath(u"读Excel方案(工程量).dat"_s));
        QVERIFY(scheme.open(QIODevice::ReadOnly));
        // The scheme has one line per column that has a role, then the first sheet row kept, each
        // line ending in CRLF. Column C has no role and is left out; 2 follows from deleting sheet
        // row 1.
        QCOMPARE(QString::fromUtf8(scheme.readAll()), u"A|编号↓\r\nB|项目↓\r\nD|数量↓\r\n2\r\n"_s);

        // Several rows go only after the question; a No keeps them.
        m_prompter.answers = {UserPrompter::Answer::No};
        form->ehReadXLS->selectAll();
        form->MenuItem1Click();
        QCOMPARE(m_prompter.questions, QStringList{u"确实要删除选择的记录吗？"_s});
        QCOMPARE(form->ehReadXLS->model()->rowCount(), 3);

        QTest::mouseClick(form->RzBB_Cancel, Qt::LeftButton);
        // Cancel hides the window and removes the scratch database.
        QVERIFY(!form->isVisible());
        QVERIFY(!scratchTableExists());
    }

    void theNextImportOfTheKindFollowsTheSavedScheme()
    {
        const QString path = workbook();
        QFile scheme(m_folder->filePath(u"读Excel方案(工程量).dat"_s));
        QVERIFY(scheme.open(QIODevice::WriteOnly));
        scheme.write("B|项目↓\r\nD|数量↓\r\n3\r\n");
        scheme.close();
        m_prompter.paths = {path};
        auto form = window(1);
        QVERIFY(form->windowTitle().endsWith(u"    引用方案："_s + scheme.fileName()));
        form->RzBB_OpenClick();
        // The saved scheme's roles are applied to B and D, leaving A and C without one. Start row
        // 3 drops sheet rows 1 and 2, leaving 2 rows, the first numbered 3.
        QCOMPARE(titles(*form), (QStringList{u"行号"_s, u"A|↓"_s, u"B|项目↓"_s, u"C|↓"_s, u"D|数量↓"_s}));
        QCOMPARE(form->ehReadXLS->model()->rowCount(), 2);
        QCOMPARE(form->ehReadXLS->model()->index(0, 1).data().toInt(), 3);
    }

    // Only the selected grid rows 5, 6 and 9 are imported; a missing role is named first and
    // keeps the window with its rows.
    void confirmingImportsTheSelectedRowsAndCloses()
    {
        QVERIFY(createQuantityTable());
        m_prompter.paths = {numberedQuantities(2, 10)};
        auto form = window(0);
        // The rows are written under GCID 7 and ZLB 2.
        form->Target.GCID = u"7"_s;
        form->Target.ZLB = 2;
        std::optional<qint64> told;
        form->imported = [&told](const ExcelImportOutcome &outcome) { told = outcome.position; };
        form->RzBB_OpenClick();
        // Grid rows 4, 5 and 8 are sheet rows 5, 6 and 9, holding A5, A6 and A9.
        for (int row : {4, 5, 8})
            form->ehReadXLS->selectionModel()->select(form->ehReadXLS->model()->index(row, 1),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::mouseClick(form->RzBB_OK, Qt::LeftButton);
        QVERIFY(!form->isVisible());
        // The callback receives position 5, the same as the PX of the first row written. Each PX
        // equals the row's sheet row number.
        QVERIFY(told && *told == 5);
        QCOMPARE(readLines(m_connection, u"select BH,SL,PX from GCL order by PX"_s),
                 (QStringList{u"A5|5|5"_s, u"A6|6|6"_s, u"A9|9|9"_s}));
        QVERIFY(!scratchTableExists());
    }

    // Cancelling the write once its first rows are in keeps the window as a failure does, with its
    // rows and roles, says nothing, tells the caller nothing and writes nothing.
    void aCancelledImportKeepsTheWindowWithItsRowsAndRoles()
    {
        QVERIFY(createQuantityTable());
        m_prompter.paths = {numberedQuantities(1, 2500)};
        auto form = window(0);
        bool told = false;
        form->imported = [&told](const ExcelImportOutcome &) { told = true; };
        form->RzBB_OpenClick();
        const QStringList roles = titles(*form);
        {
            const CancellingJobRunner cancelling;
            QTest::mouseClick(form->RzBB_OK, Qt::LeftButton);
            QCOMPARE(cancelling.doneWhenCancelled, 1000);
        }
        QVERIFY(form->isVisible());
        QVERIFY(!told);
        QVERIFY(m_notifier.messages.isEmpty());
        QCOMPARE(form->ehReadXLS->model()->rowCount(), 2501);
        QCOMPARE(titles(*form), roles);
        QCOMPARE(readLines(m_connection, u"select count(*) from GCL"_s), QStringList{u"0"_s});
    }

    void aMissingRoleIsNamedAndTheWindowStays()
    {
        m_prompter.paths = {workbook()};
        auto form = window(1);
        // Kind 7 with MatchMode 2, set up again through InitImportKind, needs a 价格 column. The
        // workbook has none, so OK names that role and keeps all 4 rows.
        form->ImportKind = 7;
        form->MatchMode = 2;
        form->InitImportKind();
        form->RzBB_OpenClick();
        QTest::mouseClick(form->RzBB_OK, Qt::LeftButton);
        QCOMPARE(m_notifier.messages, QStringList{u"请选择［价格］列。"_s});
        QVERIFY(form->isVisible());
        QCOMPARE(form->ehReadXLS->model()->rowCount(), 4);
    }

    void closingTheSheetListCreatesNothing()
    {
        m_prompter.paths = {workbook()};
        // With no sheet chosen, all 3 names were still offered, but the grid gets no columns and
        // no scratch database is made.
        auto form = window(std::nullopt);
        form->RzBB_OpenClick();
        QCOMPARE(m_listedSheets.size(), 3);
        QVERIFY(!scratchTableExists());
        QCOMPARE(form->ehReadXLS->model()->columnCount(), 0);
    }

    void aFileThatIsNoWorkbookIsReportedAndCreatesNothing()
    {
        // A file with an .xls name but plain text inside gives one message under caption 提示 and no
        // scratch database.
        const QString path = m_folder->filePath(u"notes.xls"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a workbook");
        file.close();
        m_prompter.paths = {path};
        auto form = window(0);
        form->RzBB_OpenClick();
        QCOMPARE(m_notifier.messages.size(), 1);
        QCOMPARE(m_notifier.captions, QStringList{u"提示"_s});
        QVERIFY(!scratchTableExists());
    }

    void anXlsIsReadByTheHelperAndItsUnreadFormulaCellsAreNamed()
    {
        const QString path = m_folder->filePath(u"工程量.xls"_s);
        // The .xls goes through the XlsReader helper. B2 ("=6") reads as 6, while C2 ("=?") stays
        // null in the grid and is named in the single message.
        QVERIFY(writeXlsFixture(path, {{u"工程量"_s, {{u"编号"_s, u"数量"_s, u"合价"_s},
                                                      {u"YX1-1"_s, u"=6"_s, u"=?"_s}}}}));
        m_prompter.paths = {path};
        auto form = window(0);
        form->RzBB_OpenClick();
        QCOMPARE(m_notifier.messages.size(), 1);
        QVERIFY2(m_notifier.messages.first().contains(u"C2"_s), qPrintable(m_notifier.messages.first()));
        QCOMPARE(titles(*form), (QStringList{u"行号"_s, u"A|编号↓"_s, u"B|数量↓"_s, u"C|↓"_s}));
        QCOMPARE(form->ehReadXLS->model()->index(1, 3).data().toString(), u"6"_s);
        QVERIFY(form->ehReadXLS->model()->index(1, 4).data().isNull());
    }

    void aLongReadShowsProgressAndItsCancelLeavesNothing()
    {
        // A stand-in helper that lists one sheet and then takes its time over it.
        const QString helper = m_folder->filePath(u"slow-helper"_s);
        QFile script(helper);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script answers the "list" argument with fixed output and otherwise sleeps 60
        // seconds.
        script.write("#!/bin/sh\n"
                     "if [ \"$1\" = list ]; then printf 'N\\002\\000\\000\\000abZ\\000\\000\\000\\000'; exit 0; fi\n"
                     "exec sleep 60\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString path = m_folder->filePath(u"slow.xls"_s);
        QFile workbookFile(path);
        QVERIFY(workbookFile.open(QIODevice::WriteOnly));
        workbookFile.write(QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0'));
        workbookFile.close();

        auto form = window(0);
        form->XlsReader = helper;
        bool progressShown = false;
        QTimer cancelWhenShown;
        // Every 50 milliseconds the timer looks for a visible progress window and clicks its first
        // push button.
        connect(&cancelWhenShown, &QTimer::timeout, this, [&progressShown] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *progress = qobject_cast<TfrmJDT *>(widget);
                if (progress && progress->isVisible()) {
                    progressShown = true;
                    if (auto *cancel = progress->findChild<QPushButton *>())
                        cancel->click();
                }
            }
        });
        cancelWhenShown.start(50);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!form->OpenWorkbook(path));
        QVERIFY(progressShown);
        // Ending well under the helper's 60-second sleep shows that the cancel stopped the wait.
        // OpenWorkbook fails without a message and leaves no scratch database.
        QVERIFY(clock.elapsed() < 10'000);
        QVERIFY(m_notifier.messages.isEmpty());
        QVERIFY(!scratchTableExists());
    }

    void theSheetListReturnsTheDoubleClickedEntryAndCancelsOnClose()
    {
        TfrmGZB picker;
        picker.setEntries({{0, u"封面"_s}, {1, u"工程量"_s}, {2, u"说明"_s}});
        QCOMPARE(picker.suiPanel1->text(), u"请选择工作表(双击进行选择)...."_s);
        picker.show();
        QTableWidget *list = picker.ehGZB;
        const QRect second = list->visualItemRect(list->item(1, 0));
        // A single click followed by a double-click on the second entry accepts the list and gives
        // back its key, 1.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QCOMPARE(picker.currentKey(), std::optional<int>(1));

        TfrmGZB closed;
        closed.setEntries({{0, u"封面"_s}, {1, u"工程量"_s}});
        closed.show();
        closed.ehGZB->selectRow(1);
        // SpeedButton1 rejects and hides the list even while a row is selected.
        QTest::mouseClick(closed.SpeedButton1, Qt::LeftButton);
        QCOMPARE(closed.result(), int(QDialog::Rejected));
        QVERIFY(!closed.isVisible());
    }
};

QTEST_MAIN(TestExcelImportWindow)
#include "test_excel_import_window.moc"
