/*
 * Drives the TfrmConfig settings dialog through Qt Test against a throwaway settings folder. init
 * saves the process-wide settings the dialog writes and points AppPath and HelpFileName into a
 * fresh temporary folder. It builds a sys database holding the province, report catalogue and
 * adjustment tables, plus a project database with one option row, and opens both as named
 * connections; cleanup closes them and restores the saved values. Each test loads the dialog,
 * works its widgets found by object name, and checks config.ini, the tables and the process-wide
 * values. main runs this class and then the grid widget tests, and returns the sum of their
 * failures.
 */
#include "core/settings/IniFile.h"
#include "core/data/SqliteConnection.h"
#include "app/settings/uConfig.h"
#include "core/data/uDM.h"
#include "core/data/uDMWidgets.h"
#include "core/data/SafeFileWrite.h"
#include "core/frame/HelpViewer.h"
#include "costing/designer/DesignerModel.h"
#include "costing/designer/ReportDesignerWindow.h"
#include "costing/reports/TemplateFormat.h"

#include "RecordingPrompter.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <tuple>

using namespace Qt::StringLiterals;

// Defined in another test file; main adds its failures to this class's.
int runGridKitWidgetsTests(int argc, char **argv);

class ConfigDialogTest : public QObject
{
    Q_OBJECT

private slots:
    // Installed once for the whole run, so F1 reaches the help in the tests that press it.
    void initTestCase() { help::installKey(qApp); }

    void init()
    {
        // These globals are written by the dialog; saving them here and restoring them in cleanup
        // keeps one test's values from leaking into the next. The order must match the tie in
        // cleanup.
        m_saved = std::make_tuple(AppPath, HelpFileName, UseProvince, UseCity, PriceDecimals, AmountDecimals, AutoSave);
        m_dir = std::make_unique<QTemporaryDir>();
        m_prompter = RecordingPrompter();
        // The trailing slash matters because the tests append file names such as config.ini
        // directly.
        AppPath = m_dir->path() + u"/"_s;
        HelpFileName = m_dir->filePath(u"help"_s);
        // Only 封面 starts with SZ set. Four catalogue rows have LB 0, matching the four rows the
        // catalogue grid is expected to show. Two adjustment rows have a GX that differs from
        // bzGX, and one matches.
        QVERIFY(makeDatabase(m_dir->filePath(u"sys.db"_s), {
            u"create table glSFCS (ID integer primary key autoincrement, SF text, CS text)"_s,
            u"insert into glSFCS(SF, CS) values ('河南省', '洛阳市'), ('湖北省', '武汉市'), ('河南省', '郑州市'),"
            " ('湖北省', '宜昌市')"_s,
            u"create table glBGBH (ID integer primary key autoincrement, LB integer default 0, MC text, TJ text,"
            " GZBM text, BJ integer default 0, BH text, SZ integer not null default 0)"_s,
            u"insert into glBGBH(LB, MC, GZBM, SZ) values (0, '封面', '封面', 1), (0, '取费汇总表', '技改取费汇总表', 0),"
            " (0, '主材明细表', '主材明细表', 0), (0, '其他费用表', '其他费用表', 0),"
            " (1, '设备明细表', '检修设备明细表', 0), (1, '配件明细表', '配件明细表', 0)"_s,
            u"create table glZSTZ (ID integer primary key autoincrement, LX integer default 0,"
            " TZ integer not null default 0, XM text, GX text, BZTZ integer not null default 0, bzGX text,"
            " PX integer default 0)"_s,
            u"insert into glZSTZ(LX, TZ, XM, GX, BZTZ, bzGX, PX) values (2, 1, '设备调整', 'B×2', 1, 'B', 1),"
            " (1, 1, '主材调整', 'A×2', 1, 'A×3', 1), (1, 0, '主材运费', 'C', 1, 'C', 2)"_s}));
        // The project row for GCID 7 holds '0' for cjFJPB, so a project-backed dialog can be told
        // apart from the config file's value.
        QVERIFY(makeDatabase(m_dir->filePath(u"project.db"_s), {
            u"create table GCCS (GCID integer, csName text, csValue text)"_s,
            u"insert into GCCS values (7, 'cjFJPB', '0')"_s}));
        QString error;
        m_sys = openSqliteConnection(u"config_sys"_s, m_dir->filePath(u"sys.db"_s), &error);
        m_project = openSqliteConnection(u"config_project"_s, m_dir->filePath(u"project.db"_s), &error);
        QVERIFY2(m_sys.isOpen() && m_project.isOpen(), qPrintable(error));
    }

    void cleanup()
    {
        // Handles are dropped before the named connections are closed, so neither is in use when
        // removed.
        m_sys = {};
        m_project = {};
        closeSqliteConnection(u"config_sys"_s);
        closeSqliteConnection(u"config_project"_s);
        std::tie(AppPath, HelpFileName, UseProvince, UseCity, PriceDecimals, AmountDecimals, AutoSave) = m_saved;
    }

    void loadsDefaultsWithoutAFile()
    {
        TfrmConfig dialog(m_sys, m_prompter);
        dialog.LoadSettings();
        QCOMPARE(combo(dialog, "cbSYSF")->currentText(), u"河南省"_s);
        QCOMPARE(provinces(dialog), QStringList({u"河南省"_s, u"湖北省"_s}));
        QCOMPARE(combo(dialog, "cbSYCS")->currentText(), u"郑州市"_s);
        QCOMPARE(spin(dialog, "neWSJG")->value(), 2);
        QCOMPARE(spin(dialog, "neWSJE")->value(), 0);
        QVERIFY(check(dialog, "ckZDBC")->isChecked());
        QVERIFY(check(dialog, "ckAuUp")->isChecked());
        // The online upgrade is not part of this release: its option keeps the stored value.
        QVERIFY(!check(dialog, "ckAuUp")->isEnabled());
        QCOMPARE(check(dialog, "ckAuUp")->toolTip(), NotProvidedHint);
        // With no config file, this option is expected to start checked.
        QVERIFY(check(dialog, "ckcjFJPB")->isChecked());
        QCOMPARE(combo(dialog, "cbdyBBMB")->currentText(), u"A4横向模板"_s);
        // The sets the program ships, landscape and portrait.
        QCOMPARE(combo(dialog, "cbdyBBMB")->count(), 2);
        QCOMPARE(combo(dialog, "cbdyBBMB")->itemText(1), u"A4坚向模板"_s);
        QVERIFY(!check(dialog, "ckdyDYWL")->isChecked());
        QVERIFY(!check(dialog, "ckdyDLQF")->isChecked());
        QAbstractItemModel *adjustments = view(dialog, "ehZSTZ")->model();
        QCOMPARE(adjustments->rowCount(), 3);
        // Ordered by LX then PX: 主材调整 (LX 1, PX 1), then 主材运费 (LX 1, PX 2), then 设备调整 (LX 2), so
        // rows 0 and 2 differ in kind.
        QCOMPARE(adjustments->index(0, 0).data().toString(), u"主材"_s);   // by LX, then PX
        QCOMPARE(adjustments->index(2, 0).data().toString(), u"设备"_s);
        QCOMPARE(view(dialog, "ehBGBH")->model()->rowCount(), 4);
        QVERIFY(tabs(dialog)->isTabEnabled(TfrmConfig::pgGeneral));
    }

    void okWritesTheFileAndTheProcessWideValues()
    {
        // The portrait set is shown as stored; choosing the landscape one writes it.
        QVERIFY(writeFile(AppPath + u"config.ini"_s, "[综合设置]\nDefSBCLK=库二\nWSJE=1\n[预览打印]\ndyBBMB=A4坚向模板\n"));
        TfrmConfig dialog(m_sys, m_prompter);
        dialog.LoadSettings();
        QCOMPARE(spin(dialog, "neWSJE")->value(), 1);
        QCOMPARE(combo(dialog, "cbdyBBMB")->currentText(), u"A4坚向模板"_s);
        combo(dialog, "cbdyBBMB")->setCurrentIndex(0);
        combo(dialog, "cbSYSF")->setCurrentIndex(1);
        // Province index 1 is 湖北省, whose first city by ID is 武汉市.
        QCOMPARE(combo(dialog, "cbSYCS")->currentText(), u"武汉市"_s);   // cities refilled, the first chosen
        spin(dialog, "neWSJG")->setValue(4);
        check(dialog, "ckZDBC")->setChecked(false);
        check(dialog, "ckcjFJPB")->setChecked(false);
        check(dialog, "ckdyDYWL")->setChecked(true);
        QAbstractItemModel *reports = view(dialog, "ehBGBH")->model();
        // Row 3 of the catalogue grid is 其他费用表; checking it is expected to reach the table, as
        // verified at the end.
        QVERIFY(reports->setData(reports->index(3, 1), Qt::Checked, Qt::CheckStateRole));
        button(dialog, "RzBB_OK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        IniFile file(AppPath + u"config.ini"_s);
        QVERIFY(file.load());
        QCOMPARE(file.readString(u"综合设置"_s, u"SYSF"_s), u"湖北省"_s);
        QCOMPARE(file.readString(u"综合设置"_s, u"SYCS"_s), u"武汉市"_s);
        QCOMPARE(file.readString(u"综合设置"_s, u"WSJG"_s), u"4"_s);
        QCOMPARE(file.readString(u"综合设置"_s, u"WSJE"_s), u"1"_s);
        QCOMPARE(file.readString(u"综合设置"_s, u"ZDBC"_s), u"0"_s);
        // AuUp cannot be edited here, so its stored default of 1 is written unchanged.
        QCOMPARE(file.readString(u"综合设置"_s, u"AuUp"_s), u"1"_s);
        QCOMPARE(file.readString(u"综合设置"_s, u"DefSBCLK"_s), u"库二"_s);
        QCOMPARE(file.readString(u"材机设置"_s, u"cjFJPB"_s), u"0"_s);
        // Index 0 is the landscape set, replacing the portrait one read from the file.
        QCOMPARE(file.readString(u"预览打印"_s, u"dyBBMB"_s), u"A4横向模板"_s);
        QCOMPARE(file.readString(u"预览打印"_s, u"dyDYWL"_s), u"1"_s);
        QCOMPARE(file.readString(u"预览打印"_s, u"dyDLQF"_s), u"0"_s);
        QCOMPARE(UseProvince, u"湖北省"_s);
        QCOMPARE(UseCity, u"武汉市"_s);
        QCOMPARE(PriceDecimals, 4);
        QCOMPARE(AmountDecimals, 1);
        QVERIFY(!AutoSave);
        QCOMPARE(value(u"select SZ from glBGBH where MC='其他费用表'"_s).toInt(), 1);   // grid edit kept
    }

    void anUnknownProvinceLeavesBothBoxesEmptyAndOkWritesThem()
    {
        QVERIFY(writeFile(AppPath + u"config.ini"_s, "[综合设置]\nSYSF=西藏\n"));
        TfrmConfig dialog(m_sys, m_prompter);
        dialog.LoadSettings();
        // An unknown province selects nothing, and with no province no cities are filled.
        QCOMPARE(combo(dialog, "cbSYSF")->currentIndex(), -1);
        QCOMPARE(combo(dialog, "cbSYCS")->count(), 0);
        dialog.accept();
        IniFile file(AppPath + u"config.ini"_s);
        QVERIFY(file.load());
        QVERIFY(file.contains(u"综合设置"_s, u"SYCS"_s));
        // The default x is not returned, which shows SYCS is present with an empty value rather
        // than missing.
        QCOMPARE(file.readString(u"综合设置"_s, u"SYCS"_s, u"x"_s), QString());
    }

    void toggleSetsTheFourReportKindsAndCancelTakesEveryEditBack()
    {
        const QByteArray before = "[综合设置]\nWSJG=3\n";
        QVERIFY(writeFile(AppPath + u"config.ini"_s, before));
        TfrmConfig dialog(m_sys, m_prompter);
        dialog.LoadSettings();
        QTableView *reports = view(dialog, "ehBGBH");
        reports->setCurrentIndex(reports->model()->index(2, 0));
        // The click is expected to set SZ on 取费汇总表, 主材明细表, 设备明细表 and 配件明细表 while 封面 stays on,
        // giving the five names below; 其他费用表 is not among them.
        check(dialog, "ckdyDLQF")->click();
        QCOMPARE(value(u"select group_concat(MC) from (select MC from glBGBH where SZ<>0 order by ID)"_s).toString(),
                 u"封面,取费汇总表,主材明细表,设备明细表,配件明细表"_s);
        QCOMPARE(reports->model()->index(1, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(reports->currentIndex().row(), 2);                      // same row after the requery
        spin(dialog, "neWSJG")->setValue(6);
        QAbstractItemModel *adjustments = view(dialog, "ehZSTZ")->model();
        QVERIFY(adjustments->setData(adjustments->index(0, 3), u"A×5"_s));
        // Cancel is expected to undo everything edited since LoadSettings: the file keeps its
        // bytes, SZ is back to one row, and GX is back to A×2.
        button(dialog, "RzBB_Cancel")->click();

        QCOMPARE(readFile(AppPath + u"config.ini"_s), before);
        QCOMPARE(value(u"select count(*) from glBGBH where SZ<>0"_s).toInt(), 1);
        QCOMPARE(value(u"select GX from glZSTZ where XM='主材调整'"_s).toString(), u"A×2"_s);
    }

    void changedFormulasAreMarkedAndADoubleClickRestoresThem()
    {
        TfrmConfig dialog(m_sys, m_prompter);
        dialog.LoadSettings();
        QTableView *grid = view(dialog, "ehZSTZ");
        // Row 0 is 主材调整, whose GX A×2 differs from its bzGX A×3; row 1 is 主材运费, where both are C.
        const QModelIndex changed = grid->model()->index(0, 3);
        const QModelIndex standard = grid->model()->index(1, 3);
        QCOMPARE(changed.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xFF, 0xFF, 0x9D));
        QCOMPARE(changed.data(Qt::ToolTipRole).toString(), u"标准：A×3\n提示：双击则还原成标准。"_s);
        QVERIFY(!standard.data(Qt::BackgroundRole).isValid());
        QVERIFY(!standard.data(Qt::ToolTipRole).isValid());
        // The double-click copies bzGX into GX at once, in the database, and the mark goes.
        emit grid->doubleClicked(changed);
        QCOMPARE(value(u"select GX from glZSTZ where XM='主材调整'"_s).toString(), u"A×3"_s);
        QVERIFY(!changed.data(Qt::BackgroundRole).isValid());
        dialog.accept();
        QCOMPARE(value(u"select GX from glZSTZ where XM='主材调整'"_s).toString(), u"A×3"_s);
    }

    void theAdjustTitleTurnsEveryLineToTheOppositeOfTheFirst()
    {
        TfrmConfig dialog(m_sys, m_prompter);
        dialog.LoadSettings();
        QTableView *grid = view(dialog, "ehZSTZ");
        // Column 1 is TZ. Starting from 1, 1, 0, the first line is 1, so every line becomes 0; the
        // second click, with the first now 0, sets all three to 1.
        emit grid->horizontalHeader()->sectionClicked(1);
        QCOMPARE(value(u"select sum(TZ<>0) from glZSTZ"_s).toInt(), 0);
        QCOMPARE(grid->model()->index(2, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        emit grid->horizontalHeader()->sectionClicked(1);
        QCOMPARE(value(u"select sum(TZ<>0) from glZSTZ"_s).toInt(), 3);
    }

    void withAProjectTheOptionComesFromAndGoesToItsSubProject()
    {
        QVERIFY(writeFile(AppPath + u"config.ini"_s, "[材机设置]\ncjFJPB=1\n"));
        TfrmConfig dialog(m_sys, m_prompter);
        dialog.HasItem = true;
        dialog.GCID = 7;
        dialog.setProjectConnection(m_project);
        // Project page 5 maps to pgFees.
        dialog.showPage(TfrmConfig::PageOfProjectPage(5));
        dialog.LoadSettings();
        QCOMPARE(tabs(dialog)->currentIndex(), int(TfrmConfig::pgFees));
        // With a project open, the general page is disabled and its caption says why.
        QVERIFY(!tabs(dialog)->isTabEnabled(TfrmConfig::pgGeneral));
        QVERIFY(tabs(dialog)->tabText(TfrmConfig::pgGeneral).contains(u"(需关闭所有工程)"_s));
        dialog.show();
        QTabBar *pageTabs = tabs(dialog)->tabBar();
        // Both lines of the caption fit the tab, which lies on its side.
        const QSize caption = pageTabs->fontMetrics().size(Qt::TextShowMnemonic, pageTabs->tabText(TfrmConfig::pgGeneral));
        const QRect tab = pageTabs->tabRect(TfrmConfig::pgGeneral);
        QVERIFY(tab.width() >= caption.height() && tab.height() >= caption.width());
        QVERIFY(pageTabs->sizeHint().height() <= pageTabs->height());   // every page in sight, no scrolling
        // The project row holds '0', which wins over the file's 1.
        QVERIFY(!check(dialog, "ckcjFJPB")->isChecked());               // the project's row, not the file
        check(dialog, "ckcjFJPB")->setChecked(true);
        dialog.accept();
        // A checked option is stored in the project as -1, while the file keeps its own 1.
        QCOMPARE(readLines(m_project, u"select group_concat(csValue) from GCCS where GCID=7 and csName='cjFJPB'"_s),
                 QStringList{u"-1"_s});
        IniFile file(AppPath + u"config.ini"_s);
        QVERIFY(file.load());
        QCOMPARE(file.readString(u"材机设置"_s, u"cjFJPB"_s), u"1"_s);
    }

    void projectPagesChooseTheFirstPage_data()
    {
        QTest::addColumn<int>("projectPage");
        QTest::addColumn<int>("page");
        QTest::newRow("basic") << 0 << int(TfrmConfig::pgGeneral);
        QTest::newRow("quantities") << 3 << int(TfrmConfig::pgQuantities);
        QTest::newRow("materials") << 4 << int(TfrmConfig::pgMaterials);
        QTest::newRow("other costs") << 6 << int(TfrmConfig::pgOtherCosts);
        QTest::newRow("summary") << 7 << int(TfrmConfig::pgSummary);
        QTest::newRow("reports") << 8 << int(TfrmConfig::pgPrinting);
    }

    void projectPagesChooseTheFirstPage()
    {
        QFETCH(int, projectPage);
        QFETCH(int, page);
        QCOMPARE(int(TfrmConfig::PageOfProjectPage(projectPage)), page);
    }

    void doubleClickOnAMissingTemplateOffersToStartANewOne()
    {
        TfrmConfig dialog(m_sys, m_prompter);
        dialog.LoadSettings();
        QTableView *reports = view(dialog, "ehBGBH");
        // The first double-click is answered No, the second Yes.
        m_prompter.answers = {UserPrompter::Answer::No, UserPrompter::Answer::Yes};
        emit reports->doubleClicked(reports->model()->index(0, 0));
        QCOMPARE(m_prompter.questions, QStringList{u"报表模板［封面］不存在，是否新建？"_s});
        // Declining opens no designer.
        QVERIFY(dialog.findChild<designer::ReportDesignerWindow *>() == nullptr);

        emit reports->doubleClicked(reports->model()->index(0, 0));
        QCOMPARE(m_prompter.questions.size(), 2);
        auto *window = dialog.findChild<designer::ReportDesignerWindow *>();
        QVERIFY(window);
        // The new template goes under the landscape set shown by default; its path joins AppPath,
        // the set's folder, the kind's folder and the catalogue name.
        const QString path = AppPath + u"Report/A4横向模板/技改工程/封面.rmf"_s;
        QCOMPARE(window->model()->path(), path);
        QVERIFY(window->model()->report().page.landscape);
        QVERIFY(!QFile::exists(path)); // nothing is written before saving
        QVERIFY(window->save());
        // After saving, the file loads as a valid template.
        QVERIFY(reports::loadTemplateFile(path).ok);
        delete window;
    }

    void doubleClickOpensTheRowsTemplateOrExplainsWhyNot()
    {
        const QString folder = AppPath + u"Report/A4横向模板/技改工程/"_s;
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFileAtomically(folder + u"取费汇总表.rmf"_s,
                                    "kova-report version=1\nband kind=title height=20\n"
                                    "  memo name=Title x=0 y=0 w=100 h=10 text=\"[GCMC]\"\n"));
        QVERIFY(writeFileAtomically(folder + u"主材明细表.rmf"_s, "kova-report version=1\nband kind=title\n"));
        TfrmConfig dialog(m_sys, m_prompter);
        dialog.LoadSettings();
        QTableView *reports = view(dialog, "ehBGBH");
        emit reports->doubleClicked(reports->model()->index(1, 0));
        auto *window = dialog.findChild<designer::ReportDesignerWindow *>();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(window->model()->memo(u"Title"_s));
        delete window;

        const QString text = messageAfterDoubleClick(dialog, 2);
        QVERIFY2(text.contains(u"主材明细表.rmf:2:"_s), qPrintable(text));
        QVERIFY(dialog.findChild<designer::ReportDesignerWindow *>() == nullptr);
    }

    void aCatalogueNameThatIsAPathOpensNothing()
    {
        // A catalogue name holding ../ segments is refused: the message quotes it, no designer
        // opens and nothing is created outside the report folder.
        QSqlQuery(m_sys).exec(u"update glBGBH set MC='../../封面' where ID=1"_s);
        TfrmConfig dialog(m_sys, m_prompter);
        dialog.LoadSettings();
        const QString text = messageAfterDoubleClick(dialog, 0);
        QVERIFY2(text.contains(u"../../封面"_s), qPrintable(text));
        QVERIFY(dialog.findChild<designer::ReportDesignerWindow *>() == nullptr);
        QVERIFY(!QFileInfo::exists(m_dir->filePath(u"封面.rmf"_s)));
    }

    // The project here lacks the report tables: the designer still opens, on sample rows.
    void projectDataThatCannotBeReadIsExplainedAndTheDesignerStillOpens()
    {
        const QString folder = AppPath + u"Report/A4横向模板/技改工程/"_s;
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFileAtomically(folder + u"其他费用表.rmf"_s, "kova-report version=1\nband kind=title height=20\n"));
        TfrmConfig dialog(m_sys, m_prompter);
        dialog.HasItem = true;
        dialog.GCID = 7;
        dialog.setProjectConnection(m_project);
        dialog.LoadSettings();
        // A message is expected for the unreadable project data, yet the designer opens anyway.
        QVERIFY(!messageAfterDoubleClick(dialog, 3).isEmpty());
        QVERIFY(dialog.findChild<designer::ReportDesignerWindow *>());
    }

    void missingHelpIsExplained()
    {
        TfrmConfig dialog(m_sys, m_prompter);
        dialog.LoadSettings();
        QString text;
        QString caption;
        // The close is armed before the key press, because the message box runs its own event loop
        // and the zero timer fires inside it.
        closeNextMessage(&text, &caption);
        QTest::keyClick(&dialog, Qt::Key_F1);
        QCOMPARE(text, u"帮助文件不存在！"_s);
        QCOMPARE(caption, u"提示"_s);
    }

    // F1 in the modal dialog opens the help in front of it, where it takes input, on the page of
    // the tab shown or, for a tab without a page, on the introduction; one window at a time,
    // titled after its page.
    void helpOpensInFrontOfTheDialogOnItsPage()
    {
        // Only the general page and the introduction have help files; the materials page has none,
        // so it falls back to the introduction.
        QVERIFY(QDir().mkpath(HelpFileName + u"/参数设置"_s));
        QVERIFY(writeFileAtomically(HelpFileName + u"/软件介绍.html"_s, "<html><head><title>软件介绍</title></head></html>"));
        QVERIFY(writeFileAtomically(HelpFileName + u"/参数设置/综合设置.html"_s,
                                    "<html><head><title>综合设置</title></head></html>"));
        TfrmConfig dialog(m_sys, m_prompter);
        dialog.LoadSettings();
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QWidget *shown = help::window();
        QVERIFY(shown != nullptr);
        QCOMPARE(shown->parentWidget(), &dialog); // a window of the modal dialog is not blocked by it
        QCOMPARE(shown->windowTitle(), u"综合设置"_s);

        dialog.showPage(TfrmConfig::pgMaterials);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        // The same window is reused and moved to the new page.
        QCOMPARE(help::window(), shown);
        QCOMPARE(shown->windowTitle(), u"软件介绍"_s);
        QCOMPARE(qobject_cast<QTextBrowser *>(shown)->source().toLocalFile(), HelpFileName + u"/软件介绍.html"_s);
        shown->close();
    }

private:
    static QComboBox *combo(const QDialog &d, const char *name) { return d.findChild<QComboBox *>(QLatin1String(name)); }
    static QSpinBox *spin(const QDialog &d, const char *name) { return d.findChild<QSpinBox *>(QLatin1String(name)); }
    static QCheckBox *check(const QDialog &d, const char *name) { return d.findChild<QCheckBox *>(QLatin1String(name)); }
    static QTableView *view(const QDialog &d, const char *name) { return d.findChild<QTableView *>(QLatin1String(name)); }
    static QPushButton *button(const QDialog &d, const char *name)
    {
        return d.findChild<QPushButton *>(QLatin1String(name));
    }
    static QTabWidget *tabs(const QDialog &d) { return d.findChild<QTabWidget *>(u"tcConfig"_s); }

    // Lists the province combo's items in order, for comparing against the distinct provinces in
    // glSFCS.
    static QStringList provinces(const QDialog &d)
    {
        QStringList items;
        for (int i = 0; i < combo(d, "cbSYSF")->count(); ++i)
            items.append(combo(d, "cbSYSF")->itemText(i));
        return items;
    }

    // Records and closes the next message box.
    // Double-clicks a catalogue row; the text of the message box that shows, if one does.
    static QString messageAfterDoubleClick(const TfrmConfig &dialog, int row)
    {
        QString text;
        QString caption;
        closeNextMessage(&text, &caption);
        QTableView *reports = view(dialog, "ehBGBH");
        emit reports->doubleClicked(reports->model()->index(row, 0));
        return text;
    }

    static void closeNextMessage(QString *text, QString *caption)
    {
        text->clear();
        caption->clear();
        // The zero timer runs on the next turn of the event loop, which is the modal box's own
        // loop when a slot opens one. It takes the active modal widget only if that is a message
        // box and accepts it after copying its text and title.
        QTimer::singleShot(0, [text, caption] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            *text = box->text();
            *caption = box->windowTitle();
            box->accept();
        });
    }

    // Reads one value from the sys connection, the database the dialog edits.
    QVariant value(const QString &sql) { return readValue(m_sys, sql); }

    // Held by pointer so that init can make a new temporary folder for each test.
    std::unique_ptr<QTemporaryDir> m_dir;
    QSqlDatabase m_sys;
    QSqlDatabase m_project;
    RecordingPrompter m_prompter;
    // Holds AppPath, HelpFileName, UseProvince, UseCity, PriceDecimals, AmountDecimals and
    // AutoSave in that order.
    std::tuple<QString, QString, QString, QString, int, int, bool> m_saved;
};

int main(int argc, char **argv)
{
    // A QApplication must exist before any widget is made, for both test sets.
    QApplication app(argc, argv);
    ConfigDialogTest dialogTest;
    const int dialogFailures = runWindowTest(&dialogTest, argc, argv);
    // The exit code is the sum of both sets' failures, so it is 0 only if both pass.
    return dialogFailures + runGridKitWidgetsTests(argc, argv);
}

#include "test_config_dialog.moc"
