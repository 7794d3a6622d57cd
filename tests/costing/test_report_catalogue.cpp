// Which catalogue rows the report window lists for a project.
#include "costing/print/ReportCatalogue.h"

#include "OpenProjectTest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One case of the listing rules: a catalogue report's name and required table, the project facts
// passed to isReportListed (project kind, sub-project count, substation, supplier split), and
// whether the report must be listed.
struct ListCase {
    const char16_t *name;
    const char16_t *requiredTable;
    int projectKind;
    int subProjects;
    bool substation;
    bool supplierSplit;
    bool listed;
};

// The first rule that applies decides: the grand summary, then building tables of renovation
// projects, then the supplier split of material tables.
const ListCase ListCases[] = {
    {u"工程总汇总表", u"", 0, 1, true, false, false},
    {u"工程总汇总表", u"", 0, 2, false, false, true},
    {u"建筑工程预算表", u"", 0, 1, false, false, false},
    {u"建筑工程预算表", u"", 0, 1, true, false, true},
    {u"建筑工程预算表", u"", 1, 1, false, false, true},
    {u"变电站表二乙附表", u"", 0, 1, false, false, false},
    {u"建筑主材汇总表", u"", 0, 1, false, false, false},
    {u"主材汇总表", u"", 0, 1, false, false, true},
    {u"主材汇总表", u"", 0, 1, false, true, false},
    {u"甲供主材汇总表", u"", 0, 1, false, true, true},
    {u"甲供主材汇总表", u"", 0, 1, false, false, false},
    {u"乙供设备明细表", u"", 1, 1, false, true, true},
    {u"配件明细表", u"", 1, 1, false, false, true},
    {u"配件明细表", u"DETZ", 1, 1, false, false, true},
    {u"安装工程预算表", u"", 0, 1, false, true, true},
};

TEST(ReportListRules, DecideByNameAndProject)
{
    OpenProjectFixture project;
    for (const ListCase &c : ListCases) {
        // Every case builds its report with ID 1, kind 16 and number "01", so only the name, the
        // required table and the facts change from case to case; an empty required table leaves no
        // table to check.
        const CatalogueReport report{1, QString::fromUtf16(c.name), QString::fromUtf16(c.requiredTable), u"表"_s, 16,
                                     u"01"_s};
        const ReportListFacts facts{c.projectKind, c.subProjects, c.substation, c.supplierSplit};
        QString error;
        // isReportListed answers with an optional: a value when the rules decide, nullopt with an
        // error text when they cannot. Comparing against optional(c.listed) also fails on nullopt,
        // and the message then shows that error.
        EXPECT_EQ(isReportListed(project.document.connection(), report, facts, &error), std::optional<bool>(c.listed))
            << report.name.toStdString() << " kind " << c.projectKind << " sub-projects " << c.subProjects << " "
            << error.toStdString();
    }
}

// Gives each test the connection of the opened project, whose tables start without rows.
class ReportCatalogueTest : public OpenProjectTest
{
protected:
    QSqlDatabase db = document.connection();
};

TEST_F(ReportCatalogueTest, RequiredTableListsOnlyWhileItHoldsARow)
{
    // The report needs table DETZ. With facts of kind 0, one sub-project and no substation or
    // split, only that table's rows decide.
    const CatalogueReport report{1, u"定额调整表"_s, u"DETZ"_s, u"调整"_s, 50, u"50"_s};
    const ReportListFacts facts{0, 1, false, false};
    QString error;
    // DETZ holds no row yet, so the report is not listed.
    EXPECT_EQ(isReportListed(db, report, facts, &error), std::optional<bool>(false));
    // A row of any sub-project lists it.
    exec(u"insert into DETZ(GCID) values(99)"_s);
    EXPECT_EQ(isReportListed(db, report, facts, &error), std::optional<bool>(true));
}

TEST_F(ReportCatalogueTest, UnknownRequiredTableIsAnError)
{
    // One name is simply absent and the other reads as two statements. Each must give nullopt and
    // an error that names the table.
    for (const QString &table : {u"NoSuchTable"_s, u"JBXX; drop table JBXX"_s}) {
        const CatalogueReport report{1, u"报表"_s, table, u"表"_s, 50, u"50"_s};
        QString error;
        EXPECT_EQ(isReportListed(db, report, {0, 1, false, false}, &error), std::nullopt);
        EXPECT_TRUE(error.contains(table)) << error.toStdString();
        // Said in the user's words, naming the report.
        EXPECT_TRUE(error.startsWith(u"报表［报表］要查的数据表"_s)) << error.toStdString();
        EXPECT_FALSE(error.contains(u"no such table"_s));
    }
    // The count still reads 0 from JBXX, so that table still exists after both calls.
    EXPECT_EQ(readCount(db, u"select count(*) from JBXX"_s), 0);
}

TEST_F(ReportCatalogueTest, FactsComeFromTheSubProjectsAndTheSupplierSplit)
{
    // ID 1 with XM=1 is the header row and carries 变电工程; ID 7 with XM=0 is the only sub-project,
    // an overhead line, so neither fact is set yet.
    exec(u"insert into JBXX(ID,XM,GCMC,GCLX) values(1,1,'工程','变电工程'),(7,0,'线路','架空线路')"_s);
    ReportListFacts facts;
    QString error;
    ASSERT_TRUE(readListFacts(db, &facts, &error)) << error.toStdString();
    // The header row's kind does not count.
    EXPECT_FALSE(facts.hasSubstationOrCommunication);
    EXPECT_FALSE(facts.supplierSplit);
    // A second sub-project of 通信工程 sets the substation-or-communication fact. The cjJGYG value '0'
    // on sub-project 7 still leaves the supplier split off.
    exec(u"insert into JBXX(ID,XM,GCMC,GCLX) values(8,0,'通信','通信工程')"_s);
    exec(u"insert into GCCS(GCID,csName,csValue) values(7,'cjJGYG','0')"_s);
    ASSERT_TRUE(readListFacts(db, &facts, &error)) << error.toStdString();
    EXPECT_TRUE(facts.hasSubstationOrCommunication);
    EXPECT_FALSE(facts.supplierSplit);
    // The value '-1' on any one sub-project turns the supplier split on.
    exec(u"insert into GCCS(GCID,csName,csValue) values(8,'cjJGYG','-1')"_s);
    ASSERT_TRUE(readListFacts(db, &facts, &error)) << error.toStdString();
    EXPECT_TRUE(facts.supplierSplit);
}

// A catalogue of its own: rows of both project kinds, one not printed, out of ID order.
TEST_F(ReportCatalogueTest, ListsThePrintedRowsOfTheProjectKindInIdOrder)
{
    // In glBGBH, LB holds the project kind and SZ=0 marks a row that is not printed. IDs are
    // inserted out of order to test the sorting.
    const QString path = fixture.appPath() + u"catalogue.db"_s;
    ASSERT_TRUE(makeDatabase(
        path, {u"create table glBGBH (ID integer primary key, LB integer, MC text, TJ text, GZBM text, BJ integer,"
               " BH text, SZ integer not null default 0)"_s,
               u"insert into glBGBH values (5,0,'安装工程预算表','','表三甲',16,'16',1),"
               "(1,0,'报表封面','','封面',1,'01',1),(2,1,'报表封面','','封面',1,'01',1),"
               "(3,0,'工程总汇总表','','总汇总表',3,'03',1),(4,0,'其他费用预算表','','表四',19,'19',0),"
               "(6,1,'检修工程预算表','','表三',16,'16',1)"_s}));
    OpenedDatabase system(path);
    ASSERT_EQ(system.error(), QString());
    QString error;
    // Kind 0 with one sub-project keeps IDs 1 and 5 in ID order. ID 3 falls to the grand-summary
    // rule with one sub-project, and ID 4 has SZ=0.
    const auto renovation = listedReports(system.connection(), db, {0, 1, false, false}, &error);
    ASSERT_TRUE(renovation) << error.toStdString();
    QStringList names;
    for (const CatalogueReport &report : *renovation)
        names.append(report.name + u'|' + report.sheetName + u'|' + QString::number(report.kind));
    EXPECT_EQ(names, (QStringList{u"报表封面|封面|1"_s, u"安装工程预算表|表三甲|16"_s}));

    // Kind 1 with two sub-projects keeps only the LB=1 rows, IDs 2 and 6.
    const auto maintenance = listedReports(system.connection(), db, {1, 2, false, false}, &error);
    ASSERT_TRUE(maintenance) << error.toStdString();
    ASSERT_EQ(maintenance->size(), 2);
    EXPECT_EQ(maintenance->at(0).id, 2);
    EXPECT_EQ(maintenance->at(1).name, u"检修工程预算表"_s);
}

} // namespace
