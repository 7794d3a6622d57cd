// Commands of the project window's pages that change what other sheets are priced from: leaving
// the page leaves every computed table as a full recalculation of the same project computes it.
#include "app/frame/Main.h"
#include "app/register/uXMGL.h"
#include "core/data/SheetStatements.h"
#include "core/data/SqliteConnection.h"
#include "core/frame/FrameTags.h"
#include "core/gridkit/GridKit.h"
#include "core/gridkit/GridKitWidgets.h"
#include "workbench/quantity/uGCL.h"

#include "core/settings/ConfigSettings.h"

#include "GridRows.h"
#include "ProjectPageEdits.h"
#include "SavedProjectWindow.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <random>

using namespace Qt::StringLiterals;

namespace {

// The tables the calculation writes, and the amounts it writes into the cost lines.
const QStringList ComputedTables = {u"pYSB"_s, u"pCLJX"_s, u"pZCSB"_s, u"pHZQF"_s, u"HZB"_s, u"GCBL"_s,
                                    u"QFB"_s,  u"QTF"_s,   u"BZJC"_s};

// Every row of the computed tables of sub-project gcid, without its key, sorted.
QStringList computedRows(const QSqlDatabase &db, int gcid)
{
    QStringList rows;
    for (const QString &table : ComputedTables) {
        QSqlQuery query(db);
        query.prepare(u"select * from "_s + table + u" where GCID=?"_s);
        query.addBindValue(gcid);
        if (!query.exec()) {
            rows.append(table + u": unreadable"_s);
            continue;
        }
        while (query.next()) {
            QStringList values;
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i) {
                if (record.fieldName(i) != u"ID"_s)
                    values.append(query.isNull(i) ? u"null"_s : query.value(i).toString());
            }
            rows.append(table + u": "_s + values.join(u'|'));
        }
    }
    rows.sort();
    return rows;
}

// The rows of the computed tables of the context's sub-project that differ from those of a full
// recalculation of a copy of its database, each marked "-" (only in the database) or "+" (only in
// the recalculation).
QStringList differencesFromFullRecalculation(TDM &dm, const CalculationContext &context)
{
    QTemporaryDir folder;
    const QString copyFile = folder.filePath(u"copy.db"_s);
    QSqlQuery vacuum(context.connection);
    vacuum.prepare(u"vacuum main into ?"_s);
    vacuum.addBindValue(copyFile);
    if (!vacuum.exec())
        return {u"no copy"_s};
    const QStringList shown = computedRows(context.connection, context.gcid);
    QStringList recalculated;
    {
        QString error;
        CalculationContext copy = context;
        copy.connection = openSqliteConnection(u"full-copy"_s, copyFile, &error);
        if (!runCalculationSteps(dm, copy, PageDispatch::fullOrder(), &error))
            recalculated.append(error);
        recalculated += computedRows(copy.connection, copy.gcid);
    }
    closeSqliteConnection(u"full-copy"_s);
    QStringList differences;
    for (const QString &row : shown) {
        if (!recalculated.contains(row))
            differences.append(u"- "_s + row);
    }
    for (const QString &row : std::as_const(recalculated)) {
        if (!shown.contains(row))
            differences.append(u"+ "_s + row);
    }
    return differences;
}

QStringList differencesFromFullRecalculation(SavedProject &project)
{
    return differencesFromFullRecalculation(project.fixture.dm(), project.calculationContext());
}

// The total of the sub-project in the project's database, its header's and the register's,
// when they differ: "" when they agree.
QString totalsApart(const QSqlDatabase &db, const QSqlDatabase &system, int gcid, const QString &projectKey)
{
    const double total = readValue(db, u"select HJ from HZB where GCID=? and SJLB=38"_s, {gcid}).toDouble();
    const double header = readValue(db, u"select GCZJ from JBXX where XM<>0"_s).toDouble();
    const double registered =
        readValue(system, u"select GCZJ from glXMGL where ZLID=FLID and ZLID=?"_s, {projectKey}).toDouble();
    if (header == total && registered == total)
        return {};
    return u"project %1, header %2, register %3"_s.arg(total).arg(header).arg(registered);
}

// The line editor open in a grid of owner or under it (a grid's frozen column is a grid of its
// own).
QLineEdit *openCellEditor(const QWidget *owner)
{
    for (auto *line : owner->findChildren<QLineEdit *>()) {
        const auto *view = qobject_cast<const QAbstractItemView *>(line->parentWidget()->parentWidget());
        if (line->isVisible() && view != nullptr && line->parentWidget() == view->viewport())
            return line;
    }
    return nullptr;
}

} // namespace

class TestFiguresFollowChanges : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aDivisionAddedInTheMiddleOfASheet();
    void aDivisionRenamedWhoseRowsLieOnAnotherSheet();
    void restoredMarketPricesReachTheFiguresAndTheRegister();
    void reopeningAtOtherDecimalsComputesWhatAPriceChangeLeft();
    void aQuantityPageEnteredAgainKeepsItsSheetAndStartsAfresh();
    void randomCommandsKeepTheFiguresOfAFullRecalculation_data();
    void randomCommandsKeepTheFiguresOfAFullRecalculation();

private:
    // One random command, the page it was given on left unless it is a save; its name, empty
    // when the project offered no place for it, starting "failed" when it could not be given.
    QString randomCommand(std::mt19937 &random);
    QString editQuotaRow(std::mt19937 &random);
    QString rowCommand(std::mt19937 &random);
    // 插入 before the row shown: the blank row takes a quota code typed into its editor, and
    // now and then a quantity.
    QString insertQuotaRow(std::mt19937 &random);
    QString changeDivisions(std::mt19937 &random);
    QString materialSummaryCommand(std::mt19937 &random);
    // The main material the summary lists: that of the sheet left last.
    QString listedMainMaterial() const;
    // 插入 or 删除 of a main material or an equipment item on the material summary's lists.
    QString summaryItemCommand(std::mt19937 &random);
    QString switchSplitMixes();
    QString switchEngineeringKind(std::mt19937 &random);
    QString save();
    QString closeAndReopen(std::mt19937 &random);
    QString batchCommand(std::mt19937 &random);
    // Closes the project and runs the manager's batch item of this caption over it; what the
    // batch left different from a full recalculation of the file, or failed to do.
    QStringList runBatchOverTheClosedProject(const QString &caption);
    // A random quota row of a random quantity sheet shown, the sheet shown, and how many rows
    // the sheet holds; 0 when it holds none.
    int showRandomRow(std::mt19937 &random, qsizetype *sheetRows = nullptr);
    // The installation sheet shown, with the division of its quota row chosen in its tree.
    TfrmGCL *showInstallationSheet(const QString &division);
    // A quantity typed into the installation row's quantity cell and ended with Enter, whose move
    // to the next row is still waiting; the sheet, or null when the cell could not be typed into.
    TfrmGCL *typeInstallationQuantity(double quantity);
    QTreeView *divisionTree(TfrmGCL *sheet) const { return sheet->findChild<QTreeView *>(u"dtXMHF"_s); }
    void leave() { m_project->pages()->setCurrentIndex(TfrmDGXM::PageGCHZ); }
    // A division, or one under it, holds quota rows or main materials of a sheet.
    bool holdsRows(const QString &division) const
    {
        return readValue(m_project->window->acPub(),
                         u"select exists(select 1 from GCL where FLID like ?||'%' and ZLB>0) or "
                         "exists(select 1 from ZCSB where FLID like ?||'%' and ZLB>0)"_s,
                         {division, division})
            .toBool();
    }
    // The quantity page of a random sheet of those the engineering kind shows, and its kind.
    int showRandomSheet(std::mt19937 &random);
    // The open project's header apart from its total, or the register apart from its file: ""
    // when both agree. The register holds what the file holds, whatever opening computed since.
    QString headerOrRegisterApart();

    std::unique_ptr<SavedProject> m_project;
    // The first leaf division, holding the installation row, and the last, holding a building
    // row and a building main material.
    QString m_firstLeaf;
    QString m_lastLeaf;
    int m_decimals = 2;
    // The rate of the fee line and the hundreds of the other cost typed last.
    int m_feeRate = 0;
    int m_otherCost = 0;
};

// A 技改 变电工程 project: its quota row on the installation sheet under the first leaf
// division, and a quota row and a main material (coded as a material of the sample
// equipment-material library) on the building sheet under the last (a division of the user's,
// which can be renamed), all computed.
void TestFiguresFollowChanges::init()
{
    m_decimals = AmountDecimals;
    m_feeRate = 0;
    m_otherCost = 0;
    m_project = std::make_unique<SavedProject>();
    m_project->kind = u"技改工程"_s;
    m_project->engineering = u"变电工程"_s;
    QVERIFY(m_project->start());
    const QSqlDatabase db = m_project->window->acPub();
    const int gcid = m_project->window->GCID.toInt();
    m_firstLeaf = readValue(db, u"select FLID from GCL where ID=900"_s).toString();
    m_lastLeaf = readValue(db, u"select ZLID from GCL where GCID=? and ZLB=0 and HFDC<>0 order by HFPX desc limit 1"_s,
                           {gcid})
                     .toString();
    QVERIFY(!m_firstLeaf.isEmpty() && !m_lastLeaf.isEmpty() && m_firstLeaf != m_lastLeaf);
    const QStringList failures = {
        statementError(db, u"update GCL set HFSJ1=1 where GCID=? and ZLB=0"_s, {gcid}),
        statementError(db, u"update GCL set HFTJ='1' where GCID=? and ZLB=0 and ZLID=?"_s, {gcid, m_lastLeaf}),
        statementError(db, u"update ZCSB set HFSJ1=1 where GCID=? and ZLB=0"_s, {gcid}),
        statementError(db,
                       u"insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,BH,XM,DW,JSS,SL,JJ,RG,CL,JX,bzJJ,bzRG,bzCL,bzJX,HJ,"
                       "HFPX,PX) select ?,1,33,'00901',ZLID,'J-1','建筑项','项','2',2,600,200,300,100,600,200,300,"
                       "100,1200,HFPX,1 from GCL where GCID=? and ZLB=0 and ZLID=?"_s,
                       {gcid, gcid, m_lastLeaf}),
        statementError(db,
                       u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,DW,SL,SCJG,HFPX,PX) select ?,1,33,'00501',"
                       "ZLID,'C0101','水泥','t',10,400,HFPX,1 from GCL where GCID=? and ZLB=0 and ZLID=?"_s,
                       {gcid, gcid, m_lastLeaf})};
    QCOMPARE(failures, QStringList(failures.size()));
    m_project->pages()->setCurrentIndex(TfrmDGXM::PageGCHZ);
    m_project->window->ApplyConfig(true);
    QCOMPARE(differencesFromFullRecalculation(*m_project), QStringList());
    QVERIFY(readValue(db, u"select count(1) from pYSB where GCID=? and ZLB=1 and SJLB=33"_s, {gcid}).toInt() > 0);
}

void TestFiguresFollowChanges::cleanup()
{
    m_project.reset();
    AmountDecimals = m_decimals;
}

TfrmGCL *TestFiguresFollowChanges::showInstallationSheet(const QString &division)
{
    m_project->pages()->setCurrentIndex(TfrmDGXM::PageAZGCL);
    auto *sheet = shownSheet(*m_project->window);
    if (sheet == nullptr)
        return nullptr;
    const QModelIndex row = gridRowWith(divisionTree(sheet), u"ZLID"_s, division);
    if (!row.isValid())
        return nullptr;
    divisionTree(sheet)->setCurrentIndex(row);
    return sheet;
}

// 添加项目 under the first division renumbers the divisions after it on every sheet.
void TestFiguresFollowChanges::aDivisionAddedInTheMiddleOfASheet()
{
    TfrmGCL *sheet = showInstallationSheet(m_firstLeaf);
    QVERIFY(sheet != nullptr);
    const int divisions = readValue(m_project->window->acPub(), u"select count(1) from GCL where ZLB=0"_s).toInt();
    auto *add = sheet->findChild<QAction *>(u"N1"_s);
    QVERIFY(add != nullptr && add->isEnabled());
    add->trigger();
    QCOMPARE(readValue(m_project->window->acPub(), u"select count(1) from GCL where ZLB=0"_s).toInt(), divisions + 1);
    m_project->pages()->setCurrentIndex(TfrmDGXM::PageGCHZ);
    QCOMPARE(differencesFromFullRecalculation(*m_project), QStringList());
}

// The last division renamed on the installation sheet, where it holds no row: its building
// row keeps its place in the summary.
void TestFiguresFollowChanges::aDivisionRenamedWhoseRowsLieOnAnotherSheet()
{
    TfrmGCL *sheet = showInstallationSheet(m_lastLeaf);
    QVERIFY(sheet != nullptr);
    QTreeView *tree = divisionTree(sheet);
    auto *model = qobject_cast<GridModel *>(tree->model());
    const QModelIndex name = tree->currentIndex().siblingAtColumn(model->columnOf(u"XM"_s));
    QVERIFY(name.isValid());
    QVERIFY(model->setData(name, u"改名的项目"_s));
    QTest::qWait(0);
    QCOMPARE(readValue(m_project->window->acPub(), u"select XM from GCL where ZLB=0 and ZLID=?"_s, {m_lastLeaf})
                 .toString(),
             u"改名的项目"_s);
    m_project->pages()->setCurrentIndex(TfrmDGXM::PageGCHZ);
    QCOMPARE(differencesFromFullRecalculation(*m_project), QStringList());
}

// 批量处理 → 恢复材料市场价 of the manager over the closed project: its building main material
// C0101 takes the sample library's 16800 a t; the file's computed tables are those of a full
// recalculation, and its header and the register show its total.
void TestFiguresFollowChanges::restoredMarketPricesReachTheFiguresAndTheRegister()
{
    QCOMPARE(runBatchOverTheClosedProject(u"按（编号）对应"_s), QStringList());
    QCOMPARE(readPackedLines(m_project->fixture.dm(), m_project->file, u"select SCJG from ZCSB where DH='C0101'"_s),
             QStringList{u"16800"_s});
}

// Computed with amounts of no decimals, a market price changed on the material summary, the
// project closed and opened again with two: its figures are those of a full recalculation
// with two.
void TestFiguresFollowChanges::reopeningAtOtherDecimalsComputesWhatAPriceChangeLeft()
{
    AmountDecimals = 0;
    QVERIFY(m_project->closeAndReopen());
    QCOMPARE(differencesFromFullRecalculation(*m_project), QStringList());
    m_project->pages()->setCurrentIndex(TfrmDGXM::PageCJHZ);
    // The summary lists the main materials of the sheet left last.
    QVERIFY(editMarketPrice(*m_project->window, u"ZC-1"_s, 412.37)
            || editMarketPrice(*m_project->window, u"C0101"_s, 412.37));
    leave();
    QVERIFY(m_project->closeAndReopen([] { AmountDecimals = 2; }));
    QCOMPARE(differencesFromFullRecalculation(*m_project), QStringList());
    QCOMPARE(headerOrRegisterApart(), QString());
}

TfrmGCL *TestFiguresFollowChanges::typeInstallationQuantity(double quantity)
{
    m_project->pages()->setCurrentIndex(TfrmDGXM::PageAZGCL);
    QTreeView *grid = showQuotaRow(*m_project->window, 900);
    if (grid == nullptr)
        return nullptr;
    const auto *model = qobject_cast<GridModel *>(grid->model());
    editVisibleCell(grid, grid->currentIndex().siblingAtColumn(model->columnOf(u"SL"_s)));
    QLineEdit *editor = openCellEditor(grid);
    if (editor == nullptr)
        return nullptr;
    editor->setText(QString::number(quantity));
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor commits; the move comes round after that.
    QTest::qWait(0);
    return shownSheet(*m_project->window);
}

// The installation page left right after a quantity was typed, and entered again: it shows the
// same sheet, without the marks of the last visit or its Enter's move to the next row; a
// quantity typed then is computed on leaving.
void TestFiguresFollowChanges::aQuantityPageEnteredAgainKeepsItsSheetAndStartsAfresh()
{
    const QPointer<TfrmGCL> sheet = typeInstallationQuantity(3);
    QVERIFY(sheet != nullptr);
    QVERIFY(sheet->holdsChanges());
    leave();
    QCOMPARE(differencesFromFullRecalculation(*m_project), QStringList());

    m_project->pages()->setCurrentIndex(TfrmDGXM::PageAZGCL);
    QCOMPARE(shownSheet(*m_project->window), sheet.data());
    QVERIFY(!sheet->holdsChanges());
    QTest::qWait(20);
    auto *grid = sheet->findChild<QTreeView *>(u"dtDE"_s);
    QCOMPARE(grid->currentIndex(), grid->model()->index(0, 0));
    QCOMPARE(openCellEditor(sheet), nullptr);

    QCOMPARE(typeInstallationQuantity(5), sheet.data());
    leave();
    QCOMPARE(readValue(m_project->window->acPub(), u"select SL from GCL where ID=900"_s).toDouble(), 5.0);
    QCOMPARE(differencesFromFullRecalculation(*m_project), QStringList());
    QCOMPARE(m_project->messagesBesidesTheLibrary(), QStringList());
}

QString TestFiguresFollowChanges::headerOrRegisterApart()
{
    const QSqlDatabase db = m_project->window->acPub();
    const double total =
        readValue(db, u"select HJ from HZB where GCID=? and SJLB=38"_s, {m_project->window->GCID.toInt()}).toDouble();
    const double header = readValue(db, u"select GCZJ from JBXX where XM<>0"_s).toDouble();
    const double saved = m_project->savedTotal();
    const double registered = m_project->registeredTotal();
    if (header == total && registered == saved)
        return {};
    return u"project %1, header %2, file %3, register %4"_s.arg(total).arg(header).arg(saved).arg(registered);
}

QStringList TestFiguresFollowChanges::runBatchOverTheClosedProject(const QString &caption)
{
    const QString library = u"2008华中送电装材"_s;
    const QString libraryFile = AppPath + u"设备材料库/"_s + library + u".jgsc"_s;
    if (!QFileInfo::exists(libraryFile)
        && (!QDir().mkpath(AppPath + u"设备材料库"_s)
            || !QFile::copy(QStringLiteral(KOVA_PROGRAM_DIR "/设备材料库/") + library + u".jgsc"_s, libraryFile)))
        return {u"no library"_s};
    CalculationContext context = m_project->calculationContext();
    context.connection = {};
    const QString projectKey = m_project->window->XMKey;
    if (!m_project->close())
        return {u"failed close"_s};
    // The main window takes the decimals of the program's settings; the batch computes with
    // them, and the project is opened again with those the test had.
    const auto keepDecimals = qScopeGuard([amounts = AmountDecimals, prices = PriceDecimals] {
        AmountDecimals = amounts;
        PriceDecimals = prices;
    });
    auto frame = std::make_unique<TfrmMain>();
    frame->show();
    context.amountDecimals = AmountDecimals;
    context.priceDecimals = PriceDecimals;
    if (frmXMGL == nullptr)
        frame->AddChildWindow(new TfrmXMGL, u"工程管理"_s, TabTag::Manager);
    // The manager clears the marks as it opens; the user marks the project then.
    QStringList failures = {statementError(DM->acSys(), u"update glXMGL set SBCLK=? where ZLID<>FLID and FLID=?"_s,
                                           {library, projectKey}),
                            statementError(DM->acSys(), u"update glXMGL set SZ=(ZLID=?) where ZLID=FLID"_s,
                                           {projectKey})};
    m_project->fixture.notifier().messages.clear();
    RecordingPrompter &prompter = m_project->fixture.prompter();
    prompter.standingAnswer = UserPrompter::Answer::Yes;
    QAction *command = nullptr;
    for (QAction *action : frmXMGL->pmBatch->findChildren<QAction *>()) {
        if (action->text() == caption)
            command = action;
    }
    if (command != nullptr)
        command->trigger();
    else
        failures.append(u"no batch item "_s + caption);
    if (frame->hasProjectWindows())
        failures.append(u"a project window stayed open"_s);
    failures += m_project->fixture.notifier().messages;
    prompter.standingAnswer = UserPrompter::Answer::No;
    frame->close();
    frame.reset();
    const QString copy = DM->DecDataFile(m_project->file);
    {
        const OpenedDatabase saved(copy);
        context.connection = saved.connection();
        failures += differencesFromFullRecalculation(m_project->fixture.dm(), context);
        failures.append(totalsApart(saved.connection(), DM->acSys(), context.gcid, projectKey));
        context.connection = {};
    }
    QFile::remove(copy);
    failures.removeAll(QString());
    return failures;
}

void TestFiguresFollowChanges::randomCommandsKeepTheFiguresOfAFullRecalculation_data()
{
    QTest::addColumn<unsigned>("seed");
    // 25 hides the building sheet through the engineering kind after rows were put on it.
    for (unsigned seed : {1U, 2U, 3U, 4U, 5U, 25U})
        QTest::addRow("seed %u", seed) << seed;
}

// Random commands of the quantity pages, the material summary, the cost pages, the settings and
// the manager's batch, saves, and closing and opening the project again: after each, the
// computed tables are those of a full recalculation, and a save writes their total into the
// file, its header and the register.
void TestFiguresFollowChanges::randomCommandsKeepTheFiguresOfAFullRecalculation()
{
    QFETCH(unsigned, seed);
    std::mt19937 random(seed);
    QStringList done;
    for (int step = 0; step < 20; ++step) {
        const QString command = randomCommand(random);
        if (command.isEmpty())
            continue;
        done.append(command);
        const QString trace = u"seed %1: "_s.arg(seed) + done.join(u", "_s);
        QVERIFY2(!command.contains(u"failed"_s), qPrintable(trace));
        const QStringList differences = differencesFromFullRecalculation(*m_project);
        QVERIFY2(differences.isEmpty(), qPrintable(trace + u"\n"_s + differences.join(u'\n')));
    }
    const QStringList messages = m_project->messagesBesidesTheLibrary();
    QVERIFY2(messages.isEmpty(), qPrintable(u"seed %1: "_s.arg(seed) + messages.join(u'\n')));
}

QString TestFiguresFollowChanges::randomCommand(std::mt19937 &random)
{
    TfrmDGXM &window = *m_project->window;
    const auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    const auto left = [&](const QString &name, bool made) {
        leave();
        return made ? name : u"failed "_s + name;
    };
    switch (pick(11)) {
    case 0:
        return editQuotaRow(random);
    case 1:
        return rowCommand(random);
    case 2:
        return changeDivisions(random);
    case 3:
        return materialSummaryCommand(random);
    case 4: {
        // A line takes a formula only when it is another than the one it holds.
        m_feeRate = m_feeRate % 9 + 1 + pick(8);
        m_project->pages()->setCurrentIndex(TfrmDGXM::PageQFB);
        return left(u"fee line"_s, editFeeLine(window, u"人工费*%1%"_s.arg(m_feeRate)));
    }
    case 5:
        m_otherCost = m_otherCost % 20 + 1 + pick(19);
        m_project->pages()->setCurrentIndex(TfrmDGXM::PageQTF);
        return left(u"other cost"_s, editOtherCostLine(window, QString::number(100 * m_otherCost)));
    case 6:
        return pick(2) == 0 ? switchSplitMixes() : switchEngineeringKind(random);
    case 7:
        return closeAndReopen(random);
    case 8:
        return batchCommand(random);
    default:
        return save();
    }
}

int TestFiguresFollowChanges::showRandomSheet(std::mt19937 &random)
{
    const bool buildingShown = m_project->pages()->isTabVisible(TfrmDGXM::PageJZGCL);
    const int zlb = buildingShown ? std::uniform_int_distribution<int>(1, 2)(random) : 2;
    m_project->pages()->setCurrentIndex(zlb == 1 ? TfrmDGXM::PageJZGCL : TfrmDGXM::PageAZGCL);
    return zlb;
}

int TestFiguresFollowChanges::showRandomRow(std::mt19937 &random, qsizetype *sheetRows)
{
    const int zlb = showRandomSheet(random);
    QList<int> rows;
    for (const QString &id : readLines(m_project->window->acPub(),
                                       u"select ID from GCL where GCID=? and ZLB=? and SJLB=33 order by ID"_s,
                                       {m_project->window->GCID.toInt(), zlb}))
        rows.append(id.toInt());
    if (sheetRows != nullptr)
        *sheetRows = rows.size();
    return rows.isEmpty() ? 0 : rows.at(std::uniform_int_distribution<qsizetype>(0, rows.size() - 1)(random));
}

// A quantity or a formula typed on a random quota row of a random sheet; the page is left or
// the project saved.
QString TestFiguresFollowChanges::editQuotaRow(std::mt19937 &random)
{
    const int row = showRandomRow(random);
    if (row == 0)
        return {};
    const int amount = std::uniform_int_distribution<int>(1, 400)(random);
    const bool formula = std::uniform_int_distribution<int>(0, 1)(random) == 0;
    const QString name = formula ? u"formula %1/8+1 of row %2"_s.arg(amount).arg(row)
                                 : u"quantity %1 of row %2"_s.arg(amount / 4.0).arg(row);
    const bool made = formula ? editRowCell(*m_project->window, row, u"JSS"_s, u"%1/8+1"_s.arg(amount))
                              : editRowQuantity(*m_project->window, row, amount / 4.0);
    if (!made)
        return u"failed "_s + name;
    if (std::uniform_int_distribution<int>(0, 2)(random) == 0)
        return name + u" and "_s + save();
    leave();
    return name;
}

// A random quota row of a random sheet copied and pasted, moved, deleted (while its sheet
// keeps another), or a row inserted before it.
QString TestFiguresFollowChanges::rowCommand(std::mt19937 &random)
{
    if (std::uniform_int_distribution<int>(0, 4)(random) == 0)
        return insertQuotaRow(random);
    qsizetype rows = 0;
    const int row = showRandomRow(random, &rows);
    if (row == 0)
        return {};
    if (showQuotaRow(*m_project->window, row) == nullptr)
        return u"failed to show row %1"_s.arg(row);
    auto *sheet = shownSheet(*m_project->window);
    const auto command = [sheet](const QString &name) { return sheet->findChild<QAction *>(name); };
    QString name;
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
    case 0:
        command(u"N5"_s)->trigger();
        command(u"N6"_s)->trigger();
        name = u"row %1 copied and pasted"_s;
        break;
    case 1:
        if (rows < 2)
            return {};
        command(u"N16"_s)->trigger();
        name = u"row %1 deleted"_s;
        break;
    default: {
        QAction *move = command(row % 2 == 0 ? u"RzToolButton8"_s : u"RzToolButton9"_s);
        if (!move->isEnabled())
            return {};
        move->trigger();
        name = u"row %1 moved"_s;
        break;
    }
    }
    QTest::qWait(0);
    leave();
    return name.arg(row);
}

QString TestFiguresFollowChanges::insertQuotaRow(std::mt19937 &random)
{
    const int row = showRandomRow(random);
    if (row == 0)
        return {};
    QTreeView *grid = showQuotaRow(*m_project->window, row);
    if (grid == nullptr)
        return u"failed to show row %1"_s.arg(row);
    grid->findChild<QAction *>(u"N15"_s)->trigger();
    const auto *model = qobject_cast<GridModel *>(grid->model());
    const int inserted = model->value(grid->currentIndex(), u"ID"_s).toInt();
    QLineEdit *editor = openCellEditor(shownSheet(*m_project->window));
    if (inserted == row || editor == nullptr)
        return u"failed insert before row %1"_s.arg(row);
    static const QStringList codes = {u"JD1-2"_s, u"JD1-3"_s, u"JD7-1"_s, u"JD7-2"_s};
    const QString code = codes.at(std::uniform_int_distribution<qsizetype>(0, codes.size() - 1)(random));
    editor->setText(code);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(0);
    // Enter goes on to the formula cell; the user leaves it as it is.
    if (QLineEdit *next = openCellEditor(shownSheet(*m_project->window)))
        QTest::keyClick(next, Qt::Key_Escape);
    QString name = u"row %1 %2 inserted before row %3"_s.arg(inserted).arg(code).arg(row);
    if (readValue(m_project->window->acPub(), u"select BH from GCL where ID=?"_s, {inserted}).toString() != code)
        return u"failed "_s + name;
    if (std::uniform_int_distribution<int>(0, 2)(random) > 0) {
        const int amount = std::uniform_int_distribution<int>(1, 40)(random);
        name += u" with quantity %1"_s.arg(amount);
        if (!editRowQuantity(*m_project->window, inserted, amount))
            return u"failed "_s + name;
    }
    leave();
    return name;
}

// 添加项目 or 删除项目 on the material summary, an item inserted or deleted, or a main
// material's market price or supplier.
QString TestFiguresFollowChanges::materialSummaryCommand(std::mt19937 &random)
{
    TfrmDGXM &window = *m_project->window;
    m_project->pages()->setCurrentIndex(TfrmDGXM::PageCJHZ);
    const auto left = [this](const QString &name, bool made) {
        leave();
        return made ? name : u"failed "_s + name;
    };
    switch (std::uniform_int_distribution<int>(0, 4)(random)) {
    case 3:
    case 4:
        return summaryItemCommand(random);
    case 0: {
        auto *summary = window.findChild<TfrmCJHZ *>();
        auto *tree = summary != nullptr ? summary->findChild<QTreeView *>(u"dtXMHF"_s) : nullptr;
        // A division added before may go again; the others hold what the sheets priced.
        const bool remove = std::uniform_int_distribution<int>(0, 1)(random) == 0;
        const QString name = remove ? u"summary division deleted"_s : u"summary division added"_s;
        auto *command = summary != nullptr
                            ? summary->findChild<QAction *>(remove ? u"btDeleteItem"_s : u"btAddItem"_s)
                            : nullptr;
        if (tree == nullptr || command == nullptr)
            return left(name, false);
        QModelIndexList divisions;
        for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i))
            divisions.append(i);
        if (divisions.isEmpty())
            return left(name, false);
        const QModelIndex chosen =
            divisions.at(std::uniform_int_distribution<qsizetype>(0, divisions.size() - 1)(random));
        tree->setCurrentIndex(chosen);
        const QString division = qobject_cast<GridModel *>(tree->model())->value(chosen, u"ZLID"_s).toString();
        if (!command->isEnabled() || (remove && holdsRows(division)))
            return left({}, true);
        command->trigger();
        return left(name + u" at "_s + division, true);
    }
    case 1: {
        // A price the listed main material does not have already, which would change nothing.
        const QString code = listedMainMaterial();
        const double held = readValue(window.acPub(), u"select SCJG from ZCSB where DH=?"_s, {code}).toDouble();
        double price = held;
        while (price == held)
            price = 10 + std::uniform_int_distribution<int>(0, 89)(random);
        return left(u"market price %1 of %2"_s.arg(price).arg(code), editMarketPrice(window, code, price));
    }
    default: {
        const QString code = listedMainMaterial();
        const QString supplier = readValue(window.acPub(), u"select LY from ZCSB where DH=?"_s, {code}) == u"甲供"_s
                                     ? u"乙供"_s
                                     : u"甲供"_s;
        return left(u"supplier %1 of %2"_s.arg(supplier, code), editMainMaterial(window, code, u"LY"_s, supplier));
    }
    }
}

QString TestFiguresFollowChanges::listedMainMaterial() const
{
    auto *list = m_project->window->findChild<QTreeView *>(u"dtZCHZ"_s);
    return list != nullptr && gridRowWith(list, u"DH"_s, u"ZC-1"_s).isValid() ? u"ZC-1"_s : u"C0101"_s;
}

QString TestFiguresFollowChanges::summaryItemCommand(std::mt19937 &random)
{
    const bool equipment = std::uniform_int_distribution<int>(0, 1)(random) == 0;
    const bool remove = std::uniform_int_distribution<int>(0, 1)(random) == 0;
    const QString name = (equipment ? u"equipment "_s : u"main material "_s) + (remove ? u"deleted"_s : u"inserted"_s);
    const auto left = [this](const QString &done) {
        leave();
        return done;
    };
    auto *summary = m_project->window->findChild<TfrmCJHZ *>();
    if (summary == nullptr)
        return left(u"failed "_s + name);
    auto *tabs = summary->findChild<QTabWidget *>(u"pcCJHZ"_s);
    const int page = equipment ? TfrmCJHZ::PageSBHZ : TfrmCJHZ::PageZCHZ;
    if (!tabs->isTabVisible(page))
        return left({});
    tabs->setCurrentIndex(page);
    const QString suffix = equipment ? u"SB"_s : u"ZC"_s;
    auto *list = summary->findChild<QTreeView *>(u"dt"_s + suffix + u"HZ"_s);
    auto *model = qobject_cast<GridModel *>(list->model());
    const int itemKind = equipment ? 43 : 33;
    // Items go in on a bottom division or before an item; the two main materials the project
    // started with stay for the price and supplier commands.
    QModelIndexList places;
    for (QModelIndex i = model->index(0, 0); i.isValid(); i = list->indexBelow(i)) {
        const int level = model->value(i, u"SJLB"_s).toInt();
        const bool kept = QStringList{u"ZC-1"_s, u"C0101"_s}.contains(model->value(i, u"DH"_s).toString());
        if (remove ? level == itemKind && !kept : level == itemKind || (level <= 9 && storedFlag(model->value(i, u"HFDC"_s))))
            places.append(i);
    }
    if (places.isEmpty())
        return left({});
    list->clearSelection();
    list->setCurrentIndex(places.at(std::uniform_int_distribution<qsizetype>(0, places.size() - 1)(random)));
    const int at = model->value(list->currentIndex(), u"ID"_s).toInt();
    summary->findChild<QAction *>((remove ? u"btDelete"_s : u"btInsert"_s) + suffix)->trigger();
    QTest::qWait(0);
    if (remove)
        return left(name + u" at item %1"_s.arg(at));
    const int inserted = model->value(list->currentIndex(), u"ID"_s).toInt();
    QLineEdit *editor = openCellEditor(list);
    if (inserted == at || editor == nullptr)
        return left(u"failed "_s + name);
    const QString code = suffix + u"-%1"_s.arg(inserted);
    editor->setText(code);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(0);
    const int quantity = std::uniform_int_distribution<int>(1, 30)(random);
    const int price = std::uniform_int_distribution<int>(5, 900)(random);
    const auto type = [&](const QString &field, const QVariant &value) {
        const QModelIndex cell = gridRowWith(list, u"ID"_s, inserted).siblingAtColumn(model->columnOf(field));
        const bool typed = cell.isValid() && model->setData(cell, value);
        QTest::qWait(0);
        return typed;
    };
    const QString done = name + u" %1 of %2 at %3 before item %4"_s.arg(code).arg(quantity).arg(price).arg(at);
    const bool made = readValue(m_project->window->acPub(), u"select DH from ZCSB where ID=?"_s, {inserted}) == code
                      && type(u"SL"_s, quantity) && type(u"SCJG"_s, price);
    return left(made ? done : u"failed "_s + done);
}

// A division added under, renamed or deleted at a random division of a random sheet.
QString TestFiguresFollowChanges::changeDivisions(std::mt19937 &random)
{
    const bool building = showRandomSheet(random) == 1;
    auto *sheet = shownSheet(*m_project->window);
    if (sheet == nullptr)
        return u"failed: no sheet"_s;
    QTreeView *tree = divisionTree(sheet);
    QModelIndexList divisions;
    for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i))
        divisions.append(i);
    if (divisions.isEmpty())
        return {};
    const QModelIndex chosen =
        divisions.at(std::uniform_int_distribution<qsizetype>(0, divisions.size() - 1)(random));
    tree->setCurrentIndex(chosen);
    const auto *model = qobject_cast<GridModel *>(tree->model());
    const QString where = model->value(chosen, u"ZLID"_s).toString();
    QString name;
    switch (std::uniform_int_distribution<int>(0, 2)(random)) {
    case 0:
        sheet->findChild<QAction *>(u"N1"_s)->trigger();
        name = u"division added at "_s + where;
        break;
    case 1: {
        // Only the user's own divisions take another name.
        auto *editable = qobject_cast<GridModel *>(tree->model());
        const QModelIndex cell = chosen.siblingAtColumn(editable->columnOf(u"XM"_s));
        if (!editable->flags(cell).testFlag(Qt::ItemIsEditable))
            return {};
        editable->setData(cell, QString(u"项目"_s + where));
        QTest::qWait(0);
        name = u"division renamed at "_s + where;
        break;
    }
    default: {
        // Only a division that holds nothing goes, so that the sheets keep rows to compute.
        QAction *remove = sheet->findChild<QAction *>(u"N2"_s);
        if (holdsRows(where) || !remove->isEnabled())
            return {};
        remove->trigger();
        name = u"division deleted at "_s + where;
        break;
    }
    }
    m_project->pages()->setCurrentIndex(TfrmDGXM::PageGCHZ);
    return (building ? u"building "_s : u"installation "_s) + name;
}

// 分解混凝土配比 switched in the settings dialog, which the window then applies.
QString TestFiguresFollowChanges::switchSplitMixes()
{
    const bool on = readValue(m_project->window->acPub(), u"select csValue from GCCS where GCID=? and csName='cjFJPB'"_s,
                              {m_project->window->GCID.toInt()})
                        .toString()
                    == u"0"_s;
    QString error;
    if (!writeProjectSplitMixes(m_project->window->acPub(), m_project->window->GCID, on, &error))
        return u"failed split mixes: "_s + error;
    m_project->window->ApplyConfig(true);
    return u"split mixes %1"_s.arg(on);
}

// The engineering kind changed on the basic-information page, confirmed, and the page left: the
// building sheet is shown for 变电工程 and 通信工程 only, and priced only while it is shown.
QString TestFiguresFollowChanges::switchEngineeringKind(std::mt19937 &random)
{
    m_project->pages()->setCurrentIndex(TfrmDGXM::PageJBXX);
    auto *kind = m_project->window->findChild<QComboBox *>(u"cbGCLX"_s);
    QStringList others = GCLXItems;
    others.removeOne(kind->currentText());
    const QString other = others.at(std::uniform_int_distribution<qsizetype>(0, others.size() - 1)(random));
    // The user confirms the change when the sheets already hold rows.
    RecordingPrompter &prompter = m_project->fixture.prompter();
    prompter.answers = {UserPrompter::Answer::Yes};
    kind->setCurrentText(other);
    leave();
    prompter.answers.clear();
    return kind->currentText() == other ? u"engineering kind "_s + other : u"failed engineering kind "_s + other;
}

// Saved where the page is: the file and the register take the total the page shows after it.
// Saved once more right away, the save finds everything in step and writes neither the file
// nor the register's container.
QString TestFiguresFollowChanges::save()
{
    if (!m_project->window->SaveProject(1) || !m_project->window->SaveProject(0))
        return u"failed save"_s;
    const TfrmDGXM &window = *m_project->window;
    const QString apart = totalsApart(window.acPub(), DM->acSys(), window.GCID.toInt(), window.XMKey);
    const double total =
        readValue(window.acPub(), u"select HJ from HZB where GCID=? and SJLB=38"_s, {window.GCID.toInt()}).toDouble();
    if (!apart.isEmpty() || m_project->savedTotal() != total)
        return u"failed save: %1, file %2"_s.arg(apart).arg(m_project->savedTotal());
    const QString registerFile = AppPath + u"Data/GL.xgl"_s;
    const quint64 file = inodeOf(m_project->file);
    const quint64 registered = inodeOf(registerFile);
    if (!m_project->window->SaveProject(1) || !m_project->window->SaveProject(0))
        return u"failed second save"_s;
    if (inodeOf(m_project->file) != file || inodeOf(registerFile) != registered)
        return u"failed second save: it wrote the file or the register"_s;
    return u"save"_s;
}

// The project closed, which saves it, and opened again, now and then with amounts of other
// decimals (set only while no project is open).
QString TestFiguresFollowChanges::closeAndReopen(std::mt19937 &random)
{
    const int decimals = std::uniform_int_distribution<int>(0, 2)(random) == 0 ? 0 : 2;
    if (!m_project->closeAndReopen([decimals] { AmountDecimals = decimals; }))
        return u"failed reopening"_s;
    const QString apart = headerOrRegisterApart();
    return u"reopened with %1 decimals"_s.arg(decimals) + (apart.isEmpty() ? QString() : u" failed: "_s + apart);
}

// 恢复材料市场价 or 主材设备调整 of the manager over the closed project, which is then opened again.
QString TestFiguresFollowChanges::batchCommand(std::mt19937 &random)
{
    const QString caption = std::uniform_int_distribution<int>(0, 1)(random) == 0 ? u"按（编号）对应"_s : u"主材设备调整"_s;
    const QStringList failures = runBatchOverTheClosedProject(caption);
    if (!m_project->reopen())
        return u"failed reopening after "_s + caption;
    return caption + (failures.isEmpty() ? QString() : u" failed:\n"_s + failures.join(u'\n'));
}

QTEST_MAIN(TestFiguresFollowChanges)
#include "test_figures_follow_changes.moc"
