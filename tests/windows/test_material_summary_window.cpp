// The material summary as a page form: set-up on the right tab and page, a market price and a
// restore on the price lists, a library row taken into the main materials, the supply options,
// the export, and what closing reports to the project window.
#include "costing/excelimport/uReadXLS.h"
#include "costing/materials/uCJHZ.h"
#include "workbench/pickers/uTHZS.h"
#include "core/gridkit/GridKit.h"
#include "core/data/SheetStatements.h"

#include "ExcelFixture.h"
#include "GridRows.h"
#include "MouseGestures.h"
#include "QuantitySheetFixture.h"
#include "SaveDialogDriver.h"
#include "TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QHeaderView>

using namespace Qt::StringLiterals;

class TestMaterialSummaryWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { removeFileDialogState(); }

    void init()
    {
        m_project = std::make_unique<OpenProjectFixture>();
        m_db = m_project->document.connection();
        QVERIFY(addSampleDivisions(m_db, 7));
        exec(u"update ZCSB set HFSJ2=1 where SJLB between 0 and 9"_s);
        exec(u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,DW,SL,SCJG,HFPX,PX) "
             "values(7,2,33,'00500','HF010101','ZC-1','电缆','m',100,50,3,1)"_s);
        exec(u"insert into pCLJX(GCID,ZLB,CJLB,DH,MC,DW,SL,JG,SCJG,HJG,HSCJG) values"
             "(7,2,3,'C01','钢材','kg',20,5,5,100,100),(7,2,39,null,'合计',null,0,0,0,100,100),"
             "(7,2,5,'J01','吊车','台班',1,120,100,120,100),(7,2,59,null,'合计',null,0,0,0,120,100)"_s);
        exec(u"insert into GCL(ID,GCID,ZLB,SJLB,ZLID,FLID) values(101,7,2,33,'Q1','HF010101')"_s);
        exec(u"insert into ZMCJ(GCID,DEID,MC,GG,DW,CJLB,JG,SCJG) values(7,101,'钢材',null,'kg',3,5,5)"_s);
        const QString library = m_project->program.appPath() + u"设备材料库/样本库.jgsc"_s;
        const QString database = m_project->program.appPath() + u"样本库.db"_s;
        QDir().mkpath(m_project->program.appPath() + u"设备材料库"_s);
        QVERIFY(makeDatabase(database,
                             {u"create table SCB(ID integer primary key,PX int,DH text,MC text,GG text,DW text,SB int,"
                              "SCJG real,DZ real,BZXS real,YSFL text,XHXS real,LY text,ZL text,ZJF text,CLYT text,"
                              "Ini text,ppbz int,BeiZhu text)"_s,
                              u"insert into SCB(ID,PX,DH,MC,GG,DW,SB,SCJG,YSFL,LY,ZL,ZJF) values"
                              "(1,1,'C0101','钢芯铝绞线','LGJ-240/30','t',0,16800,'线材','甲供','导线','GXLJX'),"
                              "(2,2,'S0001','主变压器','SZ11','台',1,900000,null,'甲供','变压器','ZBYQ')"_s}));
        QVERIFY(m_project->program.dm().EncDataFile(database, library, true));
        QFile::remove(database);
    }

    void cleanup()
    {
        m_form.reset();
        m_db = {};
        m_project.reset();
    }

    // A 技改工程 opens on the installation tab and the main materials; the demolition tab shows
    // the price lists only.
    void opensOnTheInstallationMainMaterials()
    {
        open(0);
        QCOMPARE(m_form->findChild<QTabBar *>(u"tcGCLX"_s)->currentIndex(), 1);
        auto *pages = m_form->findChild<QTabWidget *>(u"pcCJHZ"_s);
        QCOMPARE(pages->currentIndex(), int(TfrmCJHZ::PageZCHZ));
        auto *list = m_form->findChild<QTreeView *>(u"dtZCHZ"_s);
        QVERIFY(gridRowWith(list, u"MC"_s, u"电缆"_s).isValid());
        auto *library = m_form->findChild<QTreeView *>(u"ehCLK"_s);
        QCOMPARE(library->model()->rowCount(), 2);
        m_form->findChild<QTabBar *>(u"tcGCLX"_s)->setCurrentIndex(2);
        QVERIFY(!pages->isTabVisible(TfrmCJHZ::PageZCHZ));
        QVERIFY(!pages->isTabVisible(TfrmCJHZ::PageSBHZ));
        QCOMPARE(pages->currentIndex(), int(TfrmCJHZ::PageCLHZ));
        const PageFormChanges changes = closeForm();
        QCOMPARE(changes.tag, 0);
        QCOMPARE(changes.LastZLB, 3);
        QCOMPARE(changes.changedZLB, QString());
    }

    // With no sheet left last, the page opens on the installation sheet unless only another
    // shown sheet holds quota rows.
    void opensOnTheSheetThatHoldsQuotas_data()
    {
        QTest::addColumn<int>("quotaSheet");
        QTest::addColumn<bool>("otherSheetsShown");
        QTest::addColumn<int>("opened");
        QTest::addRow("installation") << 2 << true << 1;
        QTest::addRow("demolition only") << 3 << true << 2;
        QTest::addRow("building only") << 1 << true << 0;
        QTest::addRow("demolition only, not shown") << 3 << false << 1;
    }
    void opensOnTheSheetThatHoldsQuotas()
    {
        QFETCH(int, quotaSheet);
        QFETCH(bool, otherSheetsShown);
        QFETCH(int, opened);
        exec(u"update GCL set ZLB=%1 where ID=101"_s.arg(quotaSheet));
        open(0, otherSheetsShown);
        QCOMPARE(m_form->findChild<QTabBar *>(u"tcGCLX"_s)->currentIndex(), opened);
    }

    // A main-material list without items still shows its titles whole.
    void anEmptyListShowsItsTitlesWhole()
    {
        exec(u"delete from ZCSB where SJLB=33"_s);
        open(0);
        auto *list = m_form->findChild<QTreeView *>(u"dtZCHZ"_s);
        for (int column = 0; column < list->header()->count(); ++column)
            QVERIFY2(list->columnWidth(column) >= list->header()->sectionSizeHint(column),
                     qPrintable(list->model()->headerData(column, Qt::Horizontal).toString()));
    }

    // On the page area of a 1024×768 screen all three sheet-kind tabs show their captions whole.
    void sheetTabsFitASmallScreen()
    {
        open(0);
        m_form->resize(830, 640);
        QCoreApplication::processEvents();
        auto *sheets = m_form->findChild<QTabBar *>(u"tcGCLX"_s);
        for (int tab = 0; tab < sheets->count(); ++tab)
            QVERIFY2(sheets->rect().contains(sheets->tabRect(tab)), qPrintable(sheets->tabText(tab)));
    }

    // The list's popup menu names the row commands 插入 and 删除; their buttons say more.
    void listPopupNamesTheRowCommandsShort()
    {
        open(0);
        auto *list = m_form->findChild<QTreeView *>(u"dtZCHZ"_s);
        QCOMPARE(list->contextMenuPolicy(), Qt::ActionsContextMenu);
        QStringList popup;
        for (const QAction *action : list->actions())
            popup.append(action->text());
        QCOMPARE(popup.mid(0, 3), (QStringList{u"插入"_s, u"插入相同项"_s, u"删除"_s}));
        QCOMPARE(m_form->findChild<QToolButton *>(u"btInsertZC"_s)->text(), u"插入空行"_s);
        QCOMPARE(m_form->findChild<QToolButton *>(u"btDeleteZC"_s)->text(), u"删除当前主材"_s);
    }

    // Here the building and demolition sheets are hidden, as the project window hides them.
    void maintenanceOpensOnSpareParts()
    {
        open(1, false);
        auto *pages = m_form->findChild<QTabWidget *>(u"pcCJHZ"_s);
        QCOMPARE(pages->currentIndex(), int(TfrmCJHZ::PageSBHZ));
        QCOMPARE(pages->tabText(TfrmCJHZ::PageSBHZ), u"配件汇总"_s);
        QVERIFY(!pages->isTabVisible(TfrmCJHZ::PageZCHZ));
        QCOMPARE(m_form->findChild<QToolButton *>(u"btDeleteSB"_s)->text(), u"删除当前配件"_s);
        auto *sheets = m_form->findChild<QTabBar *>(u"tcGCLX"_s);
        QCOMPARE(sheets->tabText(1), u"检修工程"_s);
        QCOMPARE(sheets->currentIndex(), 1);
        QVERIFY(!sheets->isTabVisible(0));
        QVERIFY(!sheets->isTabVisible(2));
        // The equipment page lists the library's equipment only.
        QCOMPARE(m_form->findChild<QTreeView *>(u"ehSBK"_s)->model()->rowCount(), 1);
    }

    void equipmentCommandsNameTheItemWord_data()
    {
        QTest::addColumn<int>("projectKind");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("otherWord");
        QTest::newRow("renovation") << 0 << u"设备"_s << u"配件"_s;
        QTest::newRow("maintenance") << 1 << u"配件"_s << u"设备"_s;
    }

    // Every caption and question of the equipment page built from the item word says 配件 in a
    // maintenance project; answering No to the bulk question keeps the items.
    void equipmentCommandsNameTheItemWord()
    {
        QFETCH(int, projectKind);
        QFETCH(QString, word);
        QFETCH(QString, otherWord);
        addEquipment();
        open(projectKind, projectKind == 0);
        auto *list = m_form->findChild<QTreeView *>(u"dtSBHZ"_s);
        QStringList captions;
        QList<QAction *> pending = list->actions();
        while (!pending.isEmpty()) {
            QAction *action = pending.takeFirst();
            captions.append(action->text());
            if (action->menu() != nullptr)
                pending.append(action->menu()->actions());
        }
        for (const QString &caption : {u"%1供给方统一设置"_s, u"根据当前库恢复%1"_s, u"删除全部%1"_s, u"删除数量为零的%1"_s,
                                       u"删除价格为零的%1"_s, u"清除所有%1数量"_s, u"清除所有%1价格"_s})
            QVERIFY2(captions.contains(caption.arg(word)), qPrintable(caption.arg(word)));
        QVERIFY2(captions.filter(otherWord).isEmpty(), qPrintable(captions.filter(otherWord).join(u' ')));
        QCOMPARE(m_form->findChild<QToolButton *>(u"btDeleteSB"_s)->text(), u"删除当前"_s + word);

        auto *pages = m_form->findChild<QTabWidget *>(u"pcCJHZ"_s);
        pages->setCurrentIndex(TfrmCJHZ::PageSBHZ);
        RecordingPrompter &prompter = m_project->program.prompter();
        prompter.answers = {UserPrompter::Answer::No};
        submenuAction(u"mnBulkSB"_s, 0)->trigger();
        QCOMPARE(prompter.questions, QStringList{u"确实要删除全部%1吗？"_s.arg(word)});
        QCOMPARE(readValue(m_db, u"select count(*) from ZCSB where SJLB=43"_s).toInt(), 1);
    }

    // The word search and the category tree narrow the library; a root lists it whole again.
    void librarySearchAndCategories()
    {
        open(0);
        auto *library = m_form->findChild<QTreeView *>(u"ehCLK"_s);
        auto *search = m_form->findChild<QLineEdit *>(u"beSXCL"_s);
        search->setText(u"gx 钢芯"_s);
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(library->model()->rowCount(), 1);
        auto *categories = m_form->findChild<QTreeWidget *>(u"tlCLFL"_s);
        const QList<QTreeWidgetItem *> suppliers = categories->findItems(u"供给方"_s, Qt::MatchExactly);
        QCOMPARE(suppliers.size(), 1);
        categories->setCurrentItem(suppliers.front()->child(0));
        QVERIFY(search->text().isEmpty());
        QCOMPARE(library->model()->rowCount(), 2);
        const QList<QTreeWidgetItem *> kinds = categories->findItems(u"总类"_s, Qt::MatchExactly);
        categories->setCurrentItem(kinds.front()->child(1));
        QCOMPARE(library->model()->rowCount(), 1);
        categories->setCurrentItem(kinds.front());
        QCOMPARE(library->model()->rowCount(), 2);
        // A double click in the search box lists the whole library again.
        search->setText(u"zbyq"_s);
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(library->model()->rowCount(), 1);
        QTest::mouseDClick(search, Qt::LeftButton);
        QVERIFY(search->text().isEmpty());
        QCOMPARE(library->model()->rowCount(), 2);
    }

    // A formula typed with "*" is stored with "×"; the title "调" ticks every line like the
    // first one's opposite; both mark the sheet.
    void adjustmentLines()
    {
        exec(u"insert into ZSTZ(GCID,ZLB,SJLB,TZ,XM,GX,BZTZ,bzGX,PX) values(7,2,33,1,'税金','主材费×0.1',1,'主材费×0.1',1),"
             "(7,2,33,0,'运费','主材费×0.05',0,null,2)"_s);
        open(0);
        auto *lower = m_form->findChild<QTabWidget *>(u"pcZCFS"_s);
        lower->setCurrentIndex(TfrmCJHZ::SubPageAdjustments);
        auto *grid = m_form->findChild<QTreeView *>(u"ehZCTZ"_s);
        QCOMPARE(grid->model()->rowCount(), 2);
        QVERIFY(grid->model()->setData(grid->model()->index(0, 2), u"主材费*0.2"_s));
        QTRY_COMPARE(readValue(m_db, u"select GX from ZSTZ where XM='税金'"_s).toString(), u"主材费×0.2"_s);
        QTRY_COMPARE(grid->model()->index(0, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 157));
        emit grid->header()->sectionClicked(0);
        QCOMPARE(readColumn(m_db, u"select TZ from ZSTZ order by PX"_s, {}, u"TZ"_s), (QStringList{u"0"_s, u"0"_s}));
        emit grid->doubleClicked(grid->model()->index(0, 2));
        QCOMPARE(readValue(m_db, u"select GX from ZSTZ where XM='税金'"_s).toString(), u"主材费×0.1"_s);
        QCOMPARE(closeForm().tag, 8);
    }

    // A library name without its file is reported; the browser stays empty and the lists work.
    void missingLibraryLeavesTheBrowserEmpty()
    {
        open(0, true, u"无"_s);
        QVERIFY(m_project->program.notifier().messages.join(u"\n"_s).contains(u"设备材料库［无］"_s));
        QCOMPARE(m_form->findChild<QComboBox *>(u"cbCLK"_s)->currentIndex(), -1);
        QCOMPARE(m_form->findChild<QTreeView *>(u"ehCLK"_s)->model()->rowCount(), 0);
        auto *list = m_form->findChild<QTreeView *>(u"dtZCHZ"_s);
        list->setCurrentIndex(gridRowWith(list, u"MC"_s, u"电缆"_s));
        m_form->findChild<QToolButton *>(u"btInsertSameZC"_s)->click();
        QCOMPARE(readCount(m_db, u"select count(*) from ZCSB where SJLB=33 and MC='电缆'"_s), 2);
        QCOMPARE(closeForm().tag, 8);
    }

    // A market price typed into the material list recomputes the row and the subtotal, lists the
    // sheet kind for its price difference and reaches the quota rows' components on close.
    void marketPriceEntry()
    {
        open(0);
        auto *pages = m_form->findChild<QTabWidget *>(u"pcCJHZ"_s);
        pages->setCurrentIndex(TfrmCJHZ::PageCLHZ);
        auto *grid = m_form->findChild<QTreeView *>(u"ehCLHZ"_s);
        auto *model = qobject_cast<GridModel *>(grid->model());
        const QModelIndex price = gridRowWith(grid, u"MC"_s, u"钢材"_s).siblingAtColumn(model->columnOf(u"SCJG"_s));
        QVERIFY(model->flags(price) & Qt::ItemIsEditable);
        const QModelIndex total = gridRowWith(grid, u"CJLB"_s, 39).siblingAtColumn(model->columnOf(u"SCJG"_s));
        QVERIFY(!(model->flags(total) & Qt::ItemIsEditable));
        QVERIFY(model->setData(price, u"6"_s));
        QCoreApplication::processEvents();
        QCOMPARE(readLines(m_db, u"select CJLB,HSCJG,JDJ,JHJ from pCLJX where CJLB in (3,39) order by CJLB"_s),
                 (QStringList{u"3|120|1|20"_s, u"39|120|0|20"_s}));
        const PageFormChanges changes = closeForm();
        QCOMPARE(changes.changedZLB, u"2"_s);
        QCOMPARE(changes.tag, 0);
        QCOMPARE(readValue(m_db, u"select SCJG from ZMCJ"_s).toDouble(), 6.0);
    }

    // "导入市场价" by code opens the import on the materials page; its import reaches the list.
    void marketPricesFromAWorkbook()
    {
        const QString workbook = m_project->program.appPath() + u"市场价.xlsx"_s;
        QVERIFY(writeExcelFixture(workbook, {{u"价格"_s, {{u"编号"_s, u"市场价"_s}, {u"C01"_s, u"6.5"_s}}}}));
        m_project->program.prompter().paths = {workbook};
        open(0);
        m_form->findChild<QTabWidget *>(u"pcCJHZ"_s)->setCurrentIndex(TfrmCJHZ::PageCLHZ);
        auto *button = m_form->findChild<QToolButton *>(u"btImportCLHZ"_s);
        QVERIFY(button != nullptr);
        QAction *byCode = button->defaultAction()->menu()->actions().at(1);
        QCOMPARE(byCode->text(), u"按（编号）对应"_s);
        byCode->trigger();
        auto *window = m_form->findChild<TfrmReadXLS *>();
        QVERIFY(window != nullptr);
        QCOMPARE(window->windowTitle().section(u"    "_s, 0, 0), u"导入市场价(材料汇总)_按（编号）对应"_s);
        QCOMPARE(window->ehReadXLS->model()->rowCount(), 2);
        QTest::mouseClick(window->RzBB_OK, Qt::LeftButton);
        QTRY_VERIFY(m_form->findChild<TfrmReadXLS *>() == nullptr);
        // 20 × 6.5 = 130 at market price, 30 more than at the budget price of 5.
        auto *grid = m_form->findChild<QTreeView *>(u"ehCLHZ"_s);
        auto *model = qobject_cast<GridModel *>(grid->model());
        QCOMPARE(model->value(gridRowWith(grid, u"MC"_s, u"钢材"_s), u"HSCJG"_s).toDouble(), 130.0);
        QCOMPARE(model->value(gridRowWith(grid, u"CJLB"_s, 39), u"JHJ"_s).toDouble(), 30.0);
        QCOMPARE(closeForm().changedZLB, u"2"_s);
        QFile::remove(workbook);
    }

    // "恢复预算价" works on the machine list.
    void restoreOnTheMachineList()
    {
        open(0);
        m_form->findChild<QTabWidget *>(u"pcCJHZ"_s)->setCurrentIndex(TfrmCJHZ::PageJXHZ);
        auto *grid = m_form->findChild<QTreeView *>(u"ehJXHZ"_s);
        grid->setCurrentIndex(gridRowWith(grid, u"MC"_s, u"吊车"_s));
        m_form->findChild<QToolButton *>(u"btRestoreJXHZ"_s)->click();
        QCOMPARE(readLines(m_db, u"select CJLB,SCJG,HSCJG,JDJ,JHJ from pCLJX where CJLB in (5,59) order by CJLB"_s),
                 (QStringList{u"5|120|120|0|0"_s, u"59|0|120|0|0"_s}));
        QCOMPARE(closeForm().changedZLB, u"2"_s);
    }

    // A double click on a library row appends it to the focused division; the sheet is marked.
    void libraryRowTakenIntoTheList()
    {
        open(0);
        auto *list = m_form->findChild<QTreeView *>(u"dtZCHZ"_s);
        list->setCurrentIndex(gridRowWith(list, u"ZLID"_s, u"HF010102"_s));
        auto *library = m_form->findChild<QTreeView *>(u"ehCLK"_s);
        library->setCurrentIndex(library->model()->index(0, 0));
        emit library->doubleClicked(library->currentIndex());
        QCOMPARE(readLines(m_db, u"select DH,MC,SCJG,LY,FLID,HFPX from ZCSB where SJLB=33 order by PX"_s),
                 (QStringList{u"ZC-1|电缆|50||HF010101|3"_s, u"C0101|钢芯铝绞线|16800|甲供|HF010102|4"_s}));
        QVERIFY(gridRowWith(list, u"MC"_s, u"钢芯铝绞线"_s).isValid());
        QCOMPARE(closeForm().tag, 8);
    }

    // The division tree marks a division as soon as a row is taken into it and unmarks it when
    // its last item is deleted, while the list stays on the row in hand.
    void divisionMarksFollowTheList()
    {
        exec(u"update ZCSB set HFSJ2=0 where ZLID='HF010102'"_s);
        open(0);
        auto *divisions = m_form->findChild<QTreeView *>(u"dtXMHF"_s);
        auto *list = m_form->findChild<QTreeView *>(u"dtZCHZ"_s);
        const auto marked = [divisions] {
            auto *model = qobject_cast<GridModel *>(divisions->model());
            const QModelIndex division = gridRowWith(divisions, u"ZLID"_s, u"HF010102"_s);
            return division.data(Qt::DecorationRole).value<QColor>() == QColor(Qt::darkGreen)
                   && storedFlag(model->value(division, u"HFSJ"_s));
        };
        QVERIFY(!marked());
        list->setCurrentIndex(gridRowWith(list, u"ZLID"_s, u"HF010102"_s));
        auto *library = m_form->findChild<QTreeView *>(u"ehCLK"_s);
        library->setCurrentIndex(library->model()->index(0, 0));
        emit library->doubleClicked(library->currentIndex());
        QVERIFY(marked());
        auto *listModel = qobject_cast<GridModel *>(list->model());
        QCOMPARE(listModel->value(list->currentIndex(), u"MC"_s).toString(), u"钢芯铝绞线"_s);
        m_form->findChild<QToolButton *>(u"btDeleteZC"_s)->click();
        QVERIFY(!marked());
        QVERIFY(gridRowWith(list, u"MC"_s, u"电缆"_s).isValid());
    }

    // Typing a digit on a library row appends it at the end of the focused item's division with the
    // quantity started; Enter stores it and goes back to the library, one row further.
    void libraryRowTakenByTypingItsQuantity()
    {
        open(0);
        QApplication::setActiveWindow(m_form.get());
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        auto *list = m_form->findChild<QTreeView *>(u"dtZCHZ"_s);
        list->setCurrentIndex(gridRowWith(list, u"MC"_s, u"电缆"_s));
        auto *library = m_form->findChild<QTreeView *>(u"ehCLK"_s);
        library->setFocus();
        library->setCurrentIndex(library->model()->index(0, 0));
        QTest::keyClick(library, Qt::Key_5);
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor != nullptr);
        QTest::keyClick(editor, Qt::Key_Period);
        QTest::keyClick(editor, Qt::Key_5);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), library);
        QCOMPARE(readLines(m_db, u"select MC,SL,FLID from ZCSB where SJLB=33 order by PX"_s),
                 (QStringList{u"电缆|100|HF010101"_s, u"钢芯铝绞线|5.5|HF010101"_s}));
        QCOMPARE(library->currentIndex().row(), 1);
    }

    // With the code look-up on, typing a code narrows the library; accepting a code that leaves one
    // library row fills the blank row from it. The setting is kept in config.ini.
    void codeLookUpFillsTheBlankRow()
    {
        open(0);
        QApplication::setActiveWindow(m_form.get());
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        m_form->findChild<QCheckBox *>(u"ckZSAutoFind2"_s)->click();
        QVERIFY(m_form->findChild<QCheckBox *>(u"ckZSAutoFind"_s)->isChecked());
        auto *list = m_form->findChild<QTreeView *>(u"dtZCHZ"_s);
        list->setCurrentIndex(gridRowWith(list, u"MC"_s, u"电缆"_s));
        m_form->findChild<QToolButton *>(u"btInsertZC"_s)->click();
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit *>(editor) != nullptr);
        QTest::keyClicks(editor, u"c0"_s);
        auto *library = m_form->findChild<QTreeView *>(u"ehCLK"_s);
        QCOMPARE(library->model()->rowCount(), 1);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(library->model()->rowCount(), 2);
        QCOMPARE(readLines(m_db, u"select DH,MC,SCJG from ZCSB where SJLB=33 order by PX"_s),
                 (QStringList{u"C0101|钢芯铝绞线|16800"_s, u"ZC-1|电缆|50"_s}));
        closeForm();
        QVERIFY(readFile(m_project->program.appPath() + u"config.ini"_s).contains("ZSAutoFind=1"));
    }

    // A division renamed on this page reaches the quantity sheets on close; adding an item after
    // the group's last one marks the sheet; the first item of a group cannot be deleted.
    void divisionTreeCommands()
    {
        open(0);
        auto *tree = m_form->findChild<QTreeView *>(u"dtXMHF"_s);
        auto *model = qobject_cast<GridModel *>(tree->model());
        const QModelIndex leaf = gridRowWith(tree, u"ZLID"_s, u"HF010101"_s);
        tree->setCurrentIndex(leaf);
        QVERIFY(!m_form->findChild<QToolButton *>(u"btDeleteItem"_s)->isEnabled());
        QVERIFY(model->setData(leaf.siblingAtColumn(1), u"220kV进线"_s));
        QCoreApplication::processEvents();
        m_form->findChild<QToolButton *>(u"btAddItem"_s)->click();
        QCOMPARE(model->value(tree->currentIndex(), u"DH"_s).toString(), u"1.3"_s);
        const PageFormChanges changes = closeForm();
        QCOMPARE(changes.tag, 8);
        QCOMPARE(readLines(m_db, u"select ZLID,BH,XM from GCL where FLID='HF0101' and SJLB=2 order by HFPX"_s),
                 (QStringList{u"HF010101|1.1|220kV进线"_s, u"HF010102|1.2|35kV出线"_s, u"HF010103|1.3|××kV出线"_s}));
    }

    // The split on the equipment page checks its twin, enables the fee-base boxes and marks every
    // sheet kind; closing stores it.
    void supplySplitMarksEverySheet()
    {
        open(0);
        m_form->findChild<QTabWidget *>(u"pcCJHZ"_s)->setCurrentIndex(TfrmCJHZ::PageSBHZ);
        auto *split = m_form->findChild<QCheckBox *>(u"ckJGYG2"_s);
        QVERIFY(!m_form->findChild<QCheckBox *>(u"ckJQJGC"_s)->isEnabled());
        split->click();
        QVERIFY(m_form->findChild<QCheckBox *>(u"ckJGYG"_s)->isChecked());
        QVERIFY(m_form->findChild<QCheckBox *>(u"ckJQJGC"_s)->isEnabled());
        const PageFormChanges changes = closeForm();
        QCOMPARE(changes.tag, 9);
        QVERIFY(changes.demolitionChanged);
        QCOMPARE(readLines(m_db, u"select csName,csValue from GCCS where GCID=7 order by csName"_s),
                 (QStringList{u"cjJGYG|-1"_s, u"cjJQJGC|0"_s}));
    }

    void exportOfTheMaterialList()
    {
        open(0);
        m_form->findChild<QTabWidget *>(u"pcCJHZ"_s)->setCurrentIndex(TfrmCJHZ::PageCLHZ);
        const QString target = m_project->program.documentsPath() + u"/材料"_s;
        m_project->program.prompter().paths = {target};
        m_form->findChild<QToolButton *>(u"btExportCLHZ"_s)->click();
        QVERIFY(QFile::exists(target + u".xlsx"_s));
        QVERIFY(m_project->program.prompter().dialogs.front().path.endsWith(u".xlsx"_s));
        QCOMPARE(m_project->program.prompter().dialogs.front().title, u"导出材料汇总"_s);
        QFile::remove(target + u".xlsx"_s);
    }

    // The list's own export, read back by code, gives each row its market price again, not the
    // amount at market price beside it (the later 市场价 column, which once won: 6.80 became
    // the 136 of 20 kg).
    void exportedListReadsBackAsItsMarketPrices()
    {
        exec(u"update pCLJX set SCJG=6.8,HSCJG=136,JDJ=1.8,JHJ=36 where DH='C01'"_s);
        open(0);
        m_form->findChild<QTabWidget *>(u"pcCJHZ"_s)->setCurrentIndex(TfrmCJHZ::PageCLHZ);
        const QString workbook = m_project->program.documentsPath() + u"/材料汇总.xlsx"_s;
        m_project->program.prompter().paths = {workbook, workbook};
        m_form->findChild<QToolButton *>(u"btExportCLHZ"_s)->click();
        QVERIFY(QFile::exists(workbook));
        exec(u"update pCLJX set SCJG=1 where DH='C01'"_s);
        QAction *byCode = m_form->findChild<QToolButton *>(u"btImportCLHZ"_s)->defaultAction()->menu()->actions().at(1);
        byCode->trigger();
        auto *window = m_form->findChild<TfrmReadXLS *>();
        QVERIFY(window != nullptr);
        QTest::mouseClick(window->RzBB_OK, Qt::LeftButton);
        QTRY_VERIFY(m_form->findChild<TfrmReadXLS *>() == nullptr);
        QCOMPARE(readLines(m_db, u"select SCJG,HSCJG from pCLJX where DH='C01'"_s), QStringList{u"6.8|136"_s});
        QFile::remove(workbook);
    }

    // The save dialog asks about the workbook that will be written, ".xlsx" and all; before, it
    // asked about nothing for "材料" and the export then replaced "材料.xlsx" without a word.
    void exportAsksBeforeReplacingTheWorkbook()
    {
        open(0);
        m_form->findChild<QTabWidget *>(u"pcCJHZ"_s)->setCurrentIndex(TfrmCJHZ::PageCLHZ);
        const QString folder = m_project->program.documentsPath();
        QVERIFY(writeFile(folder + u"/材料.xlsx"_s, "earlier export"));
        WidgetNotifier notifier;
        DialogsAndRecordedQuestions dialogs(notifier);
        dialogs.standingAnswer = false;
        m_project->program.dm().setPrompter(&dialogs);
        DialogLeftUp left;
        typeIntoNextSaveDialog(u"材料"_s, &left, folder);
        m_form->findChild<QToolButton *>(u"btExportCLHZ"_s)->click();
        m_project->program.dm().setPrompter(&m_project->program.prompter());
        QCOMPARE(dialogs.questions, QStringList{u"已有文件［材料.xlsx］，是否进行覆盖？"_s});
        QCOMPARE(left.nameBox, u"材料.xlsx"_s);
        QCOMPARE(readFile(folder + u"/材料.xlsx"_s), QByteArray("earlier export"));
    }

    // On both lists a drag over rows selects them whole and the top-left corner selects all;
    // the delete command then works on the selection.
    void listRowsSelectedByADragAndAllByTheCorner()
    {
        exec(u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,DW,SL,SCJG,HFPX,PX) "
             "values(7,2,33,'00501','HF010101','ZC-2','钢管','m',5,20,3,2)"_s);
        open(0);
        auto *list = m_form->findChild<QTreeView *>(u"dtZCHZ"_s);
        const QModelIndex first = gridRowWith(list, u"DH"_s, u"ZC-1"_s);
        const QModelIndex second = gridRowWith(list, u"DH"_s, u"ZC-2"_s);
        dragWithLeftButton(list->viewport(), list->visualRect(first.siblingAtColumn(2)).center(),
                           list->visualRect(second.siblingAtColumn(4)).center());
        QCOMPARE(list->selectionModel()->selectedRows(), (QModelIndexList{first, second}));
        RecordingPrompter &prompter = m_project->program.prompter();
        prompter.answers = {UserPrompter::Answer::No};
        m_form->findChild<QAction *>(u"btDeleteZC"_s)->trigger();
        QCOMPARE(prompter.questions, QStringList{u"确实要删除选择的主材吗？"_s});

        for (const QString &name : {u"dtZCHZ"_s, u"dtSBHZ"_s}) {
            m_form->findChild<QTabWidget *>(u"pcCJHZ"_s)->setCurrentIndex(name == u"dtZCHZ"_s ? TfrmCJHZ::PageZCHZ
                                                                                               : TfrmCJHZ::PageSBHZ);
            auto *view = m_form->findChild<QTreeView *>(name);
            view->clearSelection();
            view->collapseAll();
            QTest::mouseClick(view->header()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            int shown = 0;
            for (QModelIndex row = view->model()->index(0, 0); row.isValid(); row = view->indexBelow(row))
                ++shown;
            QVERIFY2(shown > 1, qPrintable(name));
            QCOMPARE(view->selectionModel()->selectedRows().size(), shown);
        }
    }

    // "删除数量为零的主材" asks first: No keeps the list, Yes deletes only the item whose quantity is
    // exactly 0 and marks the sheet; "清除所有主材数量" keeps every row.
    void bulkDeleteAndClear()
    {
        exec(u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,DW,SL,SCJG,HFPX,PX) "
             "values(7,2,33,'00501','HF010102','ZC-2','钢管','m',0,20,4,2)"_s);
        open(0);
        RecordingPrompter &prompter = m_project->program.prompter();
        prompter.answers = {UserPrompter::Answer::No, UserPrompter::Answer::Yes, UserPrompter::Answer::Yes};
        QAction *zeroQuantity = submenuAction(u"mnBulkZC"_s, 1);
        zeroQuantity->trigger();
        QCOMPARE(itemCount(), 2);
        zeroQuantity->trigger();
        QCOMPARE(prompter.questions, (QStringList{u"确实要删除数量为零的主材吗？"_s, u"确实要删除数量为零的主材吗？"_s}));
        QCOMPARE(readLines(m_db, u"select MC from ZCSB where SJLB=33"_s), QStringList{u"电缆"_s});
        QCOMPARE(readValue(m_db, u"select HFSJ2 from ZCSB where ZLID='HF010102'"_s).toInt(), 0);
        submenuAction(u"mnBulkZC"_s, 3)->trigger();
        QCOMPARE(prompter.questions.last(), u"确实要清除所有主材数量吗？"_s);
        QCOMPARE(readLines(m_db, u"select MC,SL from ZCSB where SJLB=33"_s), QStringList{u"电缆|0"_s});
        QCOMPARE(closeForm().tag, 8);
    }

    // "乙供" from the supplier submenu reaches the selected items only, not the selected division;
    // "多选统一设置成当前值" on a price of 120 asks and sets 120 into every selected item.
    void uniformSettingsOnTheSelection()
    {
        exec(u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,DW,SL,SCJG,HFPX,PX) values"
             "(7,2,33,'00501','HF010101','ZC-2','钢管','m',5,120,3,2),(7,2,33,'00502','HF010101','ZC-3','角钢','t',1,7,3,3)"_s);
        open(0);
        selectOnPipePrice();
        submenuAction(u"mnSupplierZC"_s, 2)->trigger();
        QCOMPARE(readLines(m_db, u"select MC,coalesce(LY,'-') from ZCSB where GCID=7 and LY='乙供' or ZLID='HF010101' order by ID"_s),
                 (QStringList{u"110kV进线|-"_s, u"电缆|乙供"_s, u"钢管|乙供"_s}));
        RecordingPrompter &prompter = m_project->program.prompter();
        prompter.answers = {UserPrompter::Answer::Yes};
        selectOnPipePrice();
        m_form->findChild<QAction *>(u"mnSetCurrentZC"_s)->trigger();
        QCOMPARE(prompter.questions.last(), u"是否把选中主材的「市场价格」按〖120〗全部替换？"_s);
        QCOMPARE(readLines(m_db, u"select MC,SCJG from ZCSB where SJLB=33 order by PX"_s),
                 (QStringList{u"电缆|120"_s, u"钢管|120"_s, u"角钢|7"_s}));
        QCOMPARE(closeForm().tag, 8);
    }

    // Restoring by code takes the price and properties of the library row with the same code.
    void restoreByCodeFromTheLibrary()
    {
        exec(u"update ZCSB set DH='C0101' where SJLB=33"_s);
        open(0);
        submenuAction(u"mnRestoreZC"_s, 2)->trigger();
        QCOMPARE(readLines(m_db, u"select MC,SCJG,YSFL,LY from ZCSB where SJLB=33"_s), QStringList{u"电缆|16800|线材|甲供"_s});
        QCOMPARE(closeForm().tag, 8);
    }

    // "导入市场价" on both list pages, from the page's menu and from the tool button's popup: the
    // matched item's price changes on the list and the sheet kind is marked; the other kind's
    // rows keep theirs.
    void listPricesFromAWorkbook_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("fromButton");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<QStringList>>("sheet");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("matched");
        const QList<QStringList> byName = {{u"名称"_s, u"规格"_s, u"单位"_s, u"价格"_s},
                                           {u"电缆"_s, u""_s, u"m"_s, u"55"_s}, {u"变压器"_s, u""_s, u"台"_s, u"99"_s}};
        const QList<QStringList> byCode = {{u"编号"_s, u"价格"_s}, {u"ZC-1"_s, u"99"_s}, {u"SB-1"_s, u"55"_s}};
        for (const bool fromButton : {false, true}) {
            const char *source = fromButton ? "button" : "menu";
            QTest::addRow("main materials by name, %s", source)
                << int(TfrmCJHZ::PageZCHZ) << fromButton << 1 << byName
                << u"导入市场价(维护设备材料库)_按（名称、规格、单位）对应"_s << u"ZC-1"_s;
            QTest::addRow("equipment by code, %s", source)
                << int(TfrmCJHZ::PageSBHZ) << fromButton << 2 << byCode
                << u"导入市场价(维护设备材料库)_按（编号）对应"_s << u"SB-1"_s;
        }
    }

    void listPricesFromAWorkbook()
    {
        QFETCH(int, page);
        QFETCH(bool, fromButton);
        QFETCH(int, mode);
        QFETCH(QList<QStringList>, sheet);
        QFETCH(QString, caption);
        QFETCH(QString, matched);
        addEquipment();
        const QString workbook = m_project->program.appPath() + u"市场价.xlsx"_s;
        QVERIFY(writeExcelFixture(workbook, {{u"价格"_s, sheet}}));
        m_project->program.prompter().paths = {workbook};
        open(0);
        m_form->findChild<QTabWidget *>(u"pcCJHZ"_s)->setCurrentIndex(page);
        const QString suffix = page == TfrmCJHZ::PageSBHZ ? u"SB"_s : u"ZC"_s;
        auto *button = m_form->findChild<QToolButton *>(u"btImportPrices"_s + suffix);
        QCOMPARE(button->popupMode(), QToolButton::InstantPopup);
        QMenu *menu = fromButton ? button->defaultAction()->menu() : m_form->findChild<QMenu *>(u"mnImportPrices"_s + suffix);
        QVERIFY(menu != nullptr);
        menu->actions().at(mode - 1)->trigger();
        auto *window = m_form->findChild<TfrmReadXLS *>();
        QVERIFY(window != nullptr);
        QCOMPARE(window->windowTitle().section(u"    "_s, 0, 0), caption);
        QTest::mouseClick(window->RzBB_OK, Qt::LeftButton);
        QTRY_VERIFY(m_form->findChild<TfrmReadXLS *>() == nullptr);
        auto *list = m_form->findChild<QTreeView *>(u"dt"_s + suffix + u"HZ"_s);
        auto *model = qobject_cast<GridModel *>(list->model());
        QCOMPARE(model->value(gridRowWith(list, u"DH"_s, matched), u"SCJG"_s).toDouble(), 55.0);
        QCOMPARE(readLines(m_db, u"select DH,SCJG from ZCSB where SJLB in (33,43) order by ID"_s),
                 (QStringList{u"ZC-1|"_s + (matched == u"ZC-1"_s ? u"55"_s : u"50"_s),
                              u"SB-1|"_s + (matched == u"SB-1"_s ? u"55"_s : u"800"_s)}));
        QCOMPARE(closeForm().tag, 8);
        QFile::remove(workbook);
    }

    // "读入Excel数据" on both list pages: the rows go after the list's last into the focused bottom
    // division (or the focused item's division), the list shows them with the cursor on the first,
    // and the division flags of the list are set; the 单位 header row repeated lower down is dropped.
    void listRowsFromAWorkbook_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QStringList>("flagged");
        // The top rows carry the flag whenever the list has an item.
        QTest::addRow("main materials under a division")
            << int(TfrmCJHZ::PageZCHZ) << u"HF010102"_s << u"读入Excel数据 - 主材汇总［35kV出线］"_s << u"HFSJ2"_s
            << QStringList{u"HF01"_s, u"HF0101"_s, u"HF010101"_s, u"HF010102"_s, u"HF99"_s};
        QTest::addRow("equipment beside an item")
            << int(TfrmCJHZ::PageSBHZ) << u"00600"_s << u"读入Excel数据 - 设备汇总［110kV进线］"_s << u"HFSJ4"_s
            << QStringList{u"HF01"_s, u"HF0101"_s, u"HF010101"_s, u"HF99"_s};
    }

    void listRowsFromAWorkbook()
    {
        QFETCH(int, page);
        QFETCH(QString, focused);
        QFETCH(QString, caption);
        QFETCH(QString, flag);
        QFETCH(QStringList, flagged);
        addEquipment();
        exec(u"update ZCSB set HFSJ2=0,HFSJ4=0 where SJLB between 0 and 9"_s);
        const QString workbook = m_project->program.appPath() + u"清单.xlsx"_s;
        QVERIFY(writeExcelFixture(workbook, {{u"清单"_s,
                                              {{u"名称"_s, u"规格"_s, u"单位"_s, u"数量"_s, u"单价"_s},
                                               {u"钢管"_s, u"DN50"_s, u"m"_s, u"12"_s, u"30"_s},
                                               {u"名称"_s, u"规格"_s, u"单位"_s, u"数量"_s, u"单价"_s},
                                               {u"角钢"_s, u""_s, u"t"_s, u"2"_s, u"4100"_s}}}}));
        m_project->program.prompter().paths = {workbook};
        open(0);
        m_form->findChild<QTabWidget *>(u"pcCJHZ"_s)->setCurrentIndex(page);
        const bool equipment = page == TfrmCJHZ::PageSBHZ;
        const QString suffix = equipment ? u"SB"_s : u"ZC"_s;
        auto *list = m_form->findChild<QTreeView *>(u"dt"_s + suffix + u"HZ"_s);
        list->setCurrentIndex(gridRowWith(list, u"ZLID"_s, focused));
        auto *button = m_form->findChild<QToolButton *>(u"btReadExcel"_s + suffix);
        QVERIFY(button->isEnabled());
        button->click();
        auto *window = m_form->findChild<TfrmReadXLS *>();
        QVERIFY(window != nullptr);
        QCOMPARE(window->windowTitle().section(u"    "_s, 0, 0), caption);
        QTest::mouseClick(window->RzBB_OK, Qt::LeftButton);
        QTRY_VERIFY(m_form->findChild<TfrmReadXLS *>() == nullptr);

        const QString division = equipment ? u"HF010101"_s : u"HF010102"_s;
        const int kind = equipment ? 43 : 33;
        QCOMPARE(readLines(m_db, u"select MC,GG,DW,SL,SCJG,FLID,PX from ZCSB where SJLB=? and ID>600 order by PX"_s, {kind}),
                 (QStringList{u"钢管|DN50|m|12|30|"_s + division + u"|3"_s, u"角钢||t|2|4100|"_s + division + u"|5"_s}));
        auto *model = qobject_cast<GridModel *>(list->model());
        QCOMPARE(model->value(list->currentIndex(), u"MC"_s).toString(), u"钢管"_s);
        QVERIFY(gridRowWith(list, u"MC"_s, u"角钢"_s).isValid());
        QCOMPARE(readLines(m_db, u"select ZLID from ZCSB where GCID=7 and SJLB between 0 and 9 and "_s + flag
                                     + u"<>0 order by HFPX"_s),
                 flagged);
        QCOMPARE(closeForm().tag, 8);
        QFile::remove(workbook);
    }

    // Without an item or a bottom division under the cursor there is no division to read into.
    void listRowsNeedABottomDivision()
    {
        open(0);
        auto *list = m_form->findChild<QTreeView *>(u"dtZCHZ"_s);
        list->setCurrentIndex(gridRowWith(list, u"ZLID"_s, u"HF0101"_s));
        QVERIFY(!m_form->findChild<QToolButton *>(u"btReadExcelZC"_s)->isEnabled());
        list->setCurrentIndex(gridRowWith(list, u"ZLID"_s, u"HF010101"_s));
        QVERIFY(m_form->findChild<QToolButton *>(u"btReadExcelZC"_s)->isEnabled());
    }

    // Ctrl+H on an item opens the picker on its name; OK takes the chosen library row into it.
    void replaceThroughThePicker()
    {
        open(0);
        QApplication::setActiveWindow(m_form.get());
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        auto *list = m_form->findChild<QTreeView *>(u"dtZCHZ"_s);
        list->setFocus();
        list->setCurrentIndex(gridRowWith(list, u"DH"_s, u"ZC-1"_s));
        QString caption;
        QTimer::singleShot(0, this, [&caption] {
            auto *picker = qobject_cast<TfrmTHZS *>(QApplication::activeModalWidget());
            QVERIFY(picker != nullptr);
            caption = picker->windowTitle();
            picker->ehSBCL->setCurrentIndex(picker->ehSBCL->model()->index(0, 0));
            picker->RzBB_OK->click();
        });
        QTest::keyClick(list, Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(caption, u"替换主材［ZC-1］"_s);
        QCOMPARE(readLines(m_db, u"select DH,MC,SL,SCJG from ZCSB where SJLB=33"_s),
                 QStringList{u"C0101|钢芯铝绞线|100|16800"_s});
        QCOMPARE(closeForm().tag, 8);
    }

private:
    // The cursor on the price of 钢管, the selection its division, 电缆 and 钢管.
    void selectOnPipePrice()
    {
        auto *list = m_form->findChild<QTreeView *>(u"dtZCHZ"_s);
        auto *model = qobject_cast<GridModel *>(list->model());
        const QModelIndex pipe = gridRowWith(list, u"DH"_s, u"ZC-2"_s);
        list->setCurrentIndex(pipe.siblingAtColumn(model->columnOf(u"SCJG"_s)));
        for (const QModelIndex &row : {gridRowWith(list, u"ZLID"_s, u"HF010101"_s), gridRowWith(list, u"DH"_s, u"ZC-1"_s), pipe})
            list->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    QAction *submenuAction(const QString &menu, int position)
    {
        auto *found = m_form->findChild<QMenu *>(menu);
        return found != nullptr ? found->actions().value(position) : nullptr;
    }

    // One equipment item beside the main material, under the same division.
    void addEquipment()
    {
        exec(u"insert into ZCSB(ID,GCID,ZLB,SJLB,ZLID,FLID,DH,MC,DW,SL,SCJG,HFPX,PX) "
             "values(600,7,2,43,'00600','HF010101','SB-1','变压器','台',1,800,3,1)"_s);
    }

    int itemCount() { return readValue(m_db, u"select count(*) from ZCSB where SJLB=33"_s).toInt(); }
    void exec(const QString &sql) { QCOMPARE(statementError(m_db, sql), QString()); }

    void open(int projectKind, bool otherSheetsShown = true, const QString &library = u"样本库"_s)
    {
        m_form = std::make_unique<TfrmCJHZ>();
        m_form->resize(1200, 800);
        m_form->show();
        PageFormInput input;
        input.connection = m_db;
        input.page = 4;
        input.projectKind = projectKind;
        input.GCID = u"7"_s;
        input.JYLJ = m_project->workingCopy;
        input.SBCLK = library;
        input.buildingShown = otherSheetsShown;
        input.demolitionShown = otherSheetsShown;
        m_form->load(input);
    }

    PageFormChanges closeForm()
    {
        const PageFormChanges changes = m_form->close();
        m_form.reset();
        return changes;
    }

    std::unique_ptr<OpenProjectFixture> m_project;
    QSqlDatabase m_db;
    std::unique_ptr<TfrmCJHZ> m_form;
};

QTEST_MAIN(TestMaterialSummaryWindow)
#include "test_material_summary_window.moc"
