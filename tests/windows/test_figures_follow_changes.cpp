// Commands of the project window's pages that change what other sheets are priced from: leaving
// the page leaves every computed table as a full recalculation of the same project computes it.
#include "core/data/SqliteConnection.h"
#include "core/gridkit/GridKit.h"
#include "workbench/quantity/uGCL.h"

#include "core/settings/ConfigSettings.h"

#include "GridRows.h"
#include "ProjectPageEdits.h"
#include "SavedProjectWindow.h"

#include <QAction>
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

// The rows of the computed tables that differ from those of a full recalculation of a copy of
// the project, each marked "-" (only in the project) or "+" (only in the recalculation).
QStringList differencesFromFullRecalculation(SavedProject &project)
{
    QTemporaryDir folder;
    const QString copyFile = folder.filePath(u"copy.db"_s);
    QSqlQuery vacuum(project.window->acPub());
    if (!vacuum.exec(u"vacuum main into '"_s + copyFile + u"'"_s))
        return {u"no copy"_s};
    const int gcid = project.window->GCID.toInt();
    const QStringList shown = computedRows(project.window->acPub(), gcid);
    QStringList recalculated;
    {
        QString error;
        CalculationContext context = project.calculationContext();
        context.connection = openSqliteConnection(u"full-copy"_s, copyFile, &error);
        if (!runCalculationSteps(project.fixture.dm(), context, PageDispatch::fullOrder(), &error))
            recalculated.append(error);
        recalculated += computedRows(context.connection, gcid);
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

} // namespace

class TestFiguresFollowChanges : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aDivisionAddedInTheMiddleOfASheet();
    void aDivisionRenamedWhoseRowsLieOnAnotherSheet();
    void randomCommandsKeepTheFiguresOfAFullRecalculation_data();
    void randomCommandsKeepTheFiguresOfAFullRecalculation();

private:
    // One random command of a page, left unless it is a save; its name, empty when the project
    // offered no place for it.
    QString randomCommand(std::mt19937 &random);
    QString editQuantity(std::mt19937 &random);
    QString changeDivisions(std::mt19937 &random);
    QString switchSplitMixes();
    QString save();
    // The installation sheet shown, with the division of its quota row chosen in its tree.
    TfrmGCL *showInstallationSheet(const QString &division);
    QTreeView *divisionTree(TfrmGCL *sheet) const { return sheet->findChild<QTreeView *>(u"dtXMHF"_s); }

    std::unique_ptr<SavedProject> m_project;
    // The first leaf division, holding the installation row, and the last, holding a building
    // row and a building main material.
    QString m_firstLeaf;
    QString m_lastLeaf;
};

// A 技改 变电工程 project: its quota row on the installation sheet under the first leaf
// division, and a quota row and a main material on the building sheet under the last (a
// division of the user's, which can be renamed), all computed.
void TestFiguresFollowChanges::init()
{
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
                       "ZLID,'ZC-2','水泥','t',10,400,HFPX,1 from GCL where GCID=? and ZLB=0 and ZLID=?"_s,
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
}

TfrmGCL *TestFiguresFollowChanges::showInstallationSheet(const QString &division)
{
    m_project->pages()->setCurrentIndex(TfrmDGXM::PageAZGCL);
    auto *sheet = m_project->window->findChild<TfrmGCL *>();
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

void TestFiguresFollowChanges::randomCommandsKeepTheFiguresOfAFullRecalculation_data()
{
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed : {1U, 2U, 3U})
        QTest::addRow("seed %u", seed) << seed;
}

// Random commands of the quantity pages, the material summary, the cost pages and the settings,
// and saves: after each, the computed tables are those of a full recalculation, and a save
// writes their total into the file and the register.
void TestFiguresFollowChanges::randomCommandsKeepTheFiguresOfAFullRecalculation()
{
    QFETCH(unsigned, seed);
    std::mt19937 random(seed);
    QStringList done;
    for (int step = 0; step < 14; ++step) {
        const QString command = randomCommand(random);
        if (command.isEmpty())
            continue;
        done.append(command);
        const QString trace = u"seed %1: "_s.arg(seed) + done.join(u", "_s);
        QVERIFY2(!command.startsWith(u"failed"_s), qPrintable(trace));
        const QStringList differences = differencesFromFullRecalculation(*m_project);
        QVERIFY2(differences.isEmpty(), qPrintable(trace + u"\n"_s + differences.join(u'\n')));
    }
    const QStringList messages = m_project->messagesBesidesTheLibrary();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n')));
}

QString TestFiguresFollowChanges::randomCommand(std::mt19937 &random)
{
    TfrmDGXM &window = *m_project->window;
    const auto leave = [&](const QString &name, bool made) {
        m_project->pages()->setCurrentIndex(TfrmDGXM::PageGCHZ);
        return made ? name : u"failed "_s + name;
    };
    const auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    switch (pick(7)) {
    case 0:
        return editQuantity(random);
    case 1:
        return changeDivisions(random);
    case 2: {
        m_project->pages()->setCurrentIndex(TfrmDGXM::PageCJHZ);
        // The summary shows the materials of the sheet last left.
        const double price = 10 + pick(90);
        return leave(u"market price %1"_s.arg(price),
                     editMarketPrice(window, u"ZC-1"_s, price) || editMarketPrice(window, u"ZC-2"_s, price));
    }
    case 3:
        m_project->pages()->setCurrentIndex(TfrmDGXM::PageQFB);
        return leave(u"fee line"_s, editFeeLine(window, u"人工费*%1%"_s.arg(1 + pick(9))));
    case 4:
        m_project->pages()->setCurrentIndex(TfrmDGXM::PageQTF);
        return leave(u"other cost"_s, editOtherCostLine(window, QString::number(100 * (1 + pick(20)))));
    case 5:
        return switchSplitMixes();
    default:
        return save();
    }
}

// A quantity typed on the sheet of a random quota row; the page is left or the project saved.
QString TestFiguresFollowChanges::editQuantity(std::mt19937 &random)
{
    const bool building = std::uniform_int_distribution<int>(0, 1)(random) == 0;
    const int row = building ? readValue(m_project->window->acPub(), u"select ID from GCL where BH='J-1'"_s).toInt() : 900;
    const double quantity = std::uniform_int_distribution<int>(1, 400)(random) / 4.0;
    m_project->pages()->setCurrentIndex(building ? TfrmDGXM::PageJZGCL : TfrmDGXM::PageAZGCL);
    const QString name = u"quantity %1 of row %2"_s.arg(quantity).arg(row);
    if (!editRowQuantity(*m_project->window, row, quantity))
        return u"failed "_s + name;
    if (std::uniform_int_distribution<int>(0, 2)(random) == 0)
        return name + u" and "_s + save();
    m_project->pages()->setCurrentIndex(TfrmDGXM::PageGCHZ);
    return name;
}

// A division added under, renamed or deleted at a random division of a random sheet.
QString TestFiguresFollowChanges::changeDivisions(std::mt19937 &random)
{
    const bool building = std::uniform_int_distribution<int>(0, 1)(random) == 0;
    m_project->pages()->setCurrentIndex(building ? TfrmDGXM::PageJZGCL : TfrmDGXM::PageAZGCL);
    auto *sheet = m_project->window->findChild<TfrmGCL *>();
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
        const bool empty = readValue(m_project->window->acPub(),
                                     u"select count(1) from GCL where FLID like ?||'%' and ZLB>0"_s, {where})
                               .toInt()
                           + readValue(m_project->window->acPub(),
                                       u"select count(1) from ZCSB where FLID like ?||'%' and ZLB>0"_s, {where})
                                 .toInt()
                       == 0;
        if (!empty || !remove->isEnabled())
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

// Saved where the page is: the file and the register take the total the page shows after it.
QString TestFiguresFollowChanges::save()
{
    if (!m_project->window->SaveProject(1) || !m_project->window->SaveProject(0))
        return u"failed save"_s;
    const double total = readValue(m_project->window->acPub(), u"select HJ from HZB where GCID=? and SJLB=38"_s,
                                   {m_project->window->GCID.toInt()})
                             .toDouble();
    const double header = readValue(m_project->window->acPub(), u"select GCZJ from JBXX where XM<>0"_s).toDouble();
    const double saved = m_project->savedTotal();
    const double registered = m_project->registeredTotal();
    if (saved != total || registered != total || header != total)
        return u"failed save: file %1, register %2, header %3, project %4"_s.arg(saved).arg(registered).arg(header).arg(
            total);
    return u"save"_s;
}

QTEST_MAIN(TestFiguresFollowChanges)
#include "test_figures_follow_changes.moc"
