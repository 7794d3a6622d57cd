// Writing the rows of an Excel import into their targets by kind: quota rows with their
// components, market prices matched by name or code, new library rows and new main-material or
// equipment rows, each from a workbook the test writes in both formats.
#include "core/data/AttachedDatabase.h"
#include "core/data/SqlStatement.h"
#include "costing/excelimport/ExcelImportSession.h"
#include "costing/excelimport/ExcelImportWriter.h"

#include "CancellingJobRunner.h"
#include "ExcelFixture.h"
#include "OpenProjectTest.h"
#include "XlsFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString xlsReader = QStringLiteral(KOVA_PROGRAM_DIR "/kova-xlsread");

// The tables of the libraries that a quantity sheet links in and that the library editors open,
// made in the project database here: the import reaches them by their names either way.
const QStringList libraryTables = {
    u"create table deB(ID INTEGER PRIMARY KEY AUTOINCREMENT,BH TEXT,XM TEXT,DW TEXT,JJ REAL DEFAULT 0,"
    "RG REAL DEFAULT 0,CL REAL DEFAULT 0,JX REAL DEFAULT 0,bzJJ REAL DEFAULT 0,bzRG REAL DEFAULT 0,bzCL REAL DEFAULT 0,bzJX REAL DEFAULT 0,PX INTEGER DEFAULT 0)"_s,
    u"create table deRCJF(ID INTEGER PRIMARY KEY AUTOINCREMENT,BH TEXT,DH TEXT,DWYL REAL DEFAULT 0,"
    "bzDWYL REAL DEFAULT 0,BZ INTEGER NOT NULL DEFAULT 0,PX INTEGER DEFAULT 0)"_s,
    u"create table deRCJ(ID INTEGER PRIMARY KEY AUTOINCREMENT,DH TEXT,MC TEXT,GG TEXT,DW TEXT,JG REAL DEFAULT 0,"
    "SCJG REAL DEFAULT 0,CJLB INTEGER DEFAULT 0,LY TEXT,ZJF TEXT,BeiZhu TEXT,BZ INTEGER NOT NULL DEFAULT 0,"
    "PX INTEGER DEFAULT 0)"_s,
    u"create table SCB(ID INTEGER PRIMARY KEY AUTOINCREMENT,PX INTEGER DEFAULT 0,DH TEXT,MC TEXT,GG TEXT,DW TEXT,"
    "SB INTEGER NOT NULL DEFAULT 0,SCJG REAL DEFAULT 0,DZ NUMERIC DEFAULT 0,BZXS NUMERIC DEFAULT 0,YSFL TEXT,"
    "XHXS NUMERIC DEFAULT 0,LY TEXT,ZL TEXT,ZJF TEXT,CLYT TEXT,Ini TEXT,ppbz INTEGER DEFAULT 0,BeiZhu TEXT)"_s};

// What is in the target before the import: sub-project 7, sheet 2.
const QStringList targetRows = {
    // The book: JD1-1 is a quota with two components, one of another version; its labour was
    // raised above the standard.
    u"insert into deB(BH,XM,DW,JJ,RG,CL,JX,bzJJ,bzRG,bzCL,bzJX) values('JD1-1','立杆','基',155,65,80,10,150,60,80,10)"_s,
    u"insert into deRCJF(BH,DH,DWYL,bzDWYL,PX) values('JD1-1','R1',2,2,1),('JD1-1','C9',1,1,2)"_s,
    u"insert into deRCJ(DH,MC,GG,DW,JG,SCJG,CJLB,LY,PX) values"
    "('R1','普工',NULL,'工日',30,35,1,'10技改',1),('C9','旧料',NULL,'kg',1,1,3,'10检修',2),"
    "('C1','水泥','P.O 42.5','t',300,300,3,'10技改,10检修',3)"_s,
    // A quota row already in the sheet.
    u"insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,BH,PX) values(7,2,33,'00001','HF01','JD9-9',4)"_s,
    // Main materials: one without a model, one with.
    u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,GG,DW,SCJG,PX) values"
    "(7,2,33,'00001','HF01','Z1','钢管',NULL,'t',1,1),(7,2,33,'00002','HF01','Z2','钢管','DN50','t',2,2),"
    "(7,2,43,'00003','HF01','S1','变压器','S11','台',3,3)"_s,
    // The materials list with its old total row.
    u"insert into pCLJX(GCID,ZLB,CJLB,DH,MC,GG,DW,SL,JG,SCJG) values"
    "(7,2,3,'C1','水泥','P.O 42.5','t',2.5,300,300),(7,2,3,'C2','砂',NULL,'m3',4,50,50),"
    "(7,2,39,NULL,'合计',NULL,NULL,0,0,0)"_s,
    u"insert into SCB(PX,DH,MC,GG,DW,SCJG) values(7,'S1','电缆','YJV-3x50','m',10)"_s};

struct WriteCase {
    const char *name;
    ImportKind kind;
    QList<QStringList> sheet;
    QList<qint64> selected; // scratch table IDs (sheet rows)
    QString check;          // a query whose rows, "|"-joined, are expected
    QStringList expected;
    qint64 position = 0;
    qint64 count = 0; // rows that took a price, or library rows added
};

QList<WriteCase> writeCases()
{
    const QList<QStringList> quantities = {
        {u"编号"_s, u"项目名称"_s, u"单位"_s, u"数量"_s, u"单价"_s},
        {u"JD1-1"_s, u"立杆"_s, u"基"_s, u"2"_s, u"100"_s},
        {u"X-1"_s, u"自定义线路"_s, u"100m"_s, u"2.5"_s, u"40"_s},
        {u"JD1-2"_s, u"拉线"_s, u"组"_s, u"约10"_s, u"12"_s},
        {u"X-2"_s, u"无单价"_s, u"个"_s, u"3"_s, u"面议"_s}};
    QList<QStringList> numbered = {{u"编号"_s, u"项目"_s, u"单位"_s, u"数量"_s}};
    for (int row = 2; row <= 10; ++row)
        numbered << QStringList{u"A%1"_s.arg(row), u"项%1"_s.arg(row), u"个"_s, QString::number(row)};
    return {
        // The header row's quantity is no number and goes with 约10; 5 and 6 follow PX 4.
        {"quantities", {1, 0, 1}, quantities, {},
         u"select BH,XM,DW,JSS,SL,JJ,HJ,bzJJ,bzRG,FLID,HFPX,PX,ZLID=printf('%05d',ID) from GCL where PX>4 order by PX"_s,
         {u"JD1-1|立杆|基|2|2|100|200|150|60|HF0102|3|6|1"_s,
          u"X-1|自定义线路|100m|(250)/100|2.5|40|100|40|0|HF0102|3|7|1"_s,
          u"X-2|无单价|个|3|3|0|0|0|0|HF0102|3|9|1"_s},
         6},
        // Without price columns a quota of the book is priced as typed: 2 × 155 = 310; X-1 is no
        // quota and has no price.
        {"quantities without prices", {1, 0, 1},
         {{u"编号"_s, u"项目"_s, u"单位"_s, u"数量"_s}, {u"JD1-1"_s, u"立杆"_s, u"基"_s, u"2"_s},
          {u"X-1"_s, u"自定义线路"_s, u"100m"_s, u"2.5"_s}},
         {}, u"select BH,JJ,RG,CL,JX,HJ,bzJJ,bzRG from GCL where PX>4 order by PX"_s,
         {u"JD1-1|155|65|80|10|310|150|60"_s, u"X-1|0|0|0|0|0|0|0"_s}, 6},
        // A price column given stays; the prices it does not give come from the book.
        {"quantities with a unit price only", {1, 0, 1}, quantities, {},
         u"select BH,JJ,RG,CL,JX,HJ from GCL where PX>4 order by PX"_s,
         {u"JD1-1|100|65|80|10|200"_s, u"X-1|40|0|0|0|100"_s, u"X-2|0|0|0|0|0"_s}, 6},
        // Price cells left empty or holding no number are the book's for a quota, as a missing
        // column: 2 × 155 = 310; the labour given stays. X-1 is no quota: 0.
        {"quantities with empty price cells", {1, 0, 1},
         {{u"编号"_s, u"项目"_s, u"单位"_s, u"数量"_s, u"单价"_s, u"人工费"_s},
          {u"JD1-1"_s, u"立杆"_s, u"基"_s, u"2"_s, u""_s, u"70"_s},
          {u"JD1-1"_s, u"立杆"_s, u"基"_s, u"1"_s, u"见说明"_s, u""_s},
          {u"X-1"_s, u"自定义线路"_s, u"100m"_s, u"2.5"_s, u""_s, u""_s}},
         {}, u"select BH,JJ,RG,CL,JX,HJ,bzJJ,bzRG from GCL where PX>4 order by PX"_s,
         {u"JD1-1|155|70|80|10|310|150|60"_s, u"JD1-1|155|65|80|10|155|150|60"_s, u"X-1|0|0|0|0|0|0|0"_s}, 6},
        // Only the version's component, with the library's name and prices; X-1 gets none.
        {"components", {1, 0, 1}, quantities, {},
         u"select g.BH,z.DH,z.MC,z.DWYL,z.JG,z.SCJG,z.CJLB,z.DEPX from ZMCJ z join GCL g on g.ID=z.DEID order by z.ID"_s,
         {u"JD1-1|R1|普工|2|30|35|1|6"_s}, 6},
        {"selected rows", {1, 0, 1}, numbered, {5, 6, 9}, u"select BH,SL,PX from GCL where PX>4 order by PX"_s,
         {u"A5|5|9"_s, u"A6|6|10"_s, u"A9|9|13"_s}, 9},
        // By name: an empty model cell matches the row without one; 约10 is no price.
        {"main materials by name", {2, 33, 1},
         {{u"名称"_s, u"规格"_s, u"单位"_s, u"市场价"_s}, {u"钢管"_s, u""_s, u"t"_s, u"5000"_s},
          {u"钢管"_s, u"DN50"_s, u"t"_s, u"约10"_s}},
         {}, u"select DH,SCJG from ZCSB order by ID"_s, {u"Z1|5000"_s, u"Z2|2"_s, u"S1|3"_s}, 0, 1},
        {"equipment by code", {2, 43, 2}, {{u"编号"_s, u"价格"_s}, {u"S1"_s, u"8800"_s}, {u"Z1"_s, u"7"_s}}, {},
         u"select DH,SCJG from ZCSB order by ID"_s, {u"Z1|1"_s, u"Z2|2"_s, u"S1|8800"_s}, 0, 1},
        // 2.5 × 320 = 800, 2.5 × 300 = 750; 4 × 50 unchanged: the total row sums both rows.
        {"material prices with the total row", {3, 3, 2}, {{u"编号"_s, u"市场价格"_s}, {u"C1"_s, u"320"_s}}, {},
         u"select CJLB,MC,SCJG,HJG,HSCJG,JDJ,JHJ from pCLJX order by CJLB,ID"_s,
         {u"3|水泥|320|750|800|20|50"_s, u"3|砂|50|200|200|0|0"_s, u"39|合计|0|950|1000|0|50"_s}, 0, 1},
        {"equipment library prices", {4, 0, 1},
         {{u"材料名称"_s, u"规格型号"_s, u"单位"_s, u"价格"_s}, {u"电缆"_s, u"YJV-3x50"_s, u"m"_s, u"12.5"_s}}, {},
         u"select DH,SCJG from SCB"_s, {u"S1|12.5"_s}, 0, 1},
        {"resource library prices", {7, 0, 2}, {{u"代号"_s, u"价格"_s}, {u"C1"_s, u"310"_s}, {u"R1"_s, u"0"_s}}, {},
         u"select DH,SCJG from deRCJ order by ID"_s, {u"R1|35"_s, u"C9|1"_s, u"C1|310"_s}, 0, 1},
        // 是, as the library export writes it, and True are equipment flags; the header row
        // repeated lower down goes by its unit.
        {"library rows", {5, 0, 1},
         {{u"编码"_s, u"名称"_s, u"单位"_s, u"单价"_s, u"设备"_s},
          {u"S2"_s, u"开关"_s, u"台"_s, u"900"_s, u"是"_s},
          {u"编码"_s, u"名称"_s, u"单位"_s, u"单价"_s, u"设备"_s},
          {u"S3"_s, u"刀闸"_s, u"台"_s, u"待定"_s, u"True"_s}},
         {}, u"select DH,MC,DW,SCJG,SB,PX from SCB order by PX"_s,
         {u"S1|电缆|m|10|0|7"_s, u"S2|开关|台|900|-1|9"_s, u"S3|刀闸|台|0|-1|11"_s}, 7, 2},
        {"equipment rows", {6, 43, 1},
         {{u"设备名称"_s, u"单位"_s, u"数量"_s, u"单价"_s}, {u"电容器"_s, u"组"_s, u"2"_s, u"3000"_s}}, {},
         u"select MC,DW,SL,SCJG,SJLB,FLID,HFPX,ZLID=printf('%05d',ID),PX from ZCSB where MC='电容器'"_s,
         {u"电容器|组|2|3000|43|HF0102|3|1|5"_s}, 5},
    };
}

class ExcelImportTargetTest : public OpenProjectTest
{
protected:
    void SetUp() override
    {
        for (const QString &sql : libraryTables + targetRows)
            exec(sql);
    }

    // The session with the sheet read and its roles detected from the header cells.
    std::unique_ptr<ExcelImportSession> read(const ImportKind &kind, const QList<QStringList> &rows, bool xls)
    {
        const QString path = m_folder.filePath(xls ? u"sheet.xls"_s : u"sheet.xlsx"_s);
        const bool written = xls ? writeXlsFixture(path, {{u"表"_s, rows}}) : writeExcelFixture(path, {{u"表"_s, rows}});
        EXPECT_TRUE(written);
        auto session = std::make_unique<ExcelImportSession>(db, kind, m_folder.path(), m_folder.path());
        ExcelSheetRead read;
        read.xlsReader = xlsReader;
        QString error;
        EXPECT_TRUE(session->load(path, 0, read, &error)) << error.toStdString();
        session->detectRoles();
        return session;
    }

    static ExcelImportTarget target()
    {
        ExcelImportTarget target;
        target.GCID = u"7"_s;
        target.ZLB = 2;
        target.ParentID = u"HF0102"_s;
        target.HFPX = 3;
        target.GJZ = u"10技改"_s;
        return target;
    }

    QTemporaryDir m_folder;
    QSqlDatabase db = document.connection();
};

class ExcelImportWriterTest : public ExcelImportTargetTest, public ::testing::WithParamInterface<bool>
{
protected:
    std::unique_ptr<ExcelImportSession> read(const ImportKind &kind, const QList<QStringList> &rows)
    {
        return ExcelImportTargetTest::read(kind, rows, GetParam());
    }
};

using ExcelImportCancelTest = ExcelImportTargetTest;

// Every row of every table of the database, table by table.
QStringList everyRow(const QSqlDatabase &db)
{
    QStringList rows;
    for (const QString &table : readLines(db, u"select name from sqlite_master where type='table' order by name"_s))
        rows << table + u":\n"_s + readLines(db, u"select * from "_s + quotedIdentifier(table)).join(u'\n');
    return rows;
}

} // namespace

// A large import cancelled once its first rows were written leaves every table as it was, for
// each way of writing: quota rows with components, prices, library rows and list rows. The window
// keeps its rows.
TEST_F(ExcelImportCancelTest, ACancelledImportOfManyRowsLeavesEveryTableAsItWas)
{
    constexpr int rowCount = 100'000;
    QList<QStringList> rows = {{u"编号"_s, u"名称"_s, u"单位"_s, u"数量"_s, u"价格"_s}};
    for (int row = 1; row <= rowCount; ++row)
        rows << QStringList{row % 2 == 0 ? u"JD1-1"_s : u"S1"_s, u"电缆"_s, u"m"_s, QString::number(row), u"9.5"_s};
    const QStringList before = everyRow(db);
    for (const ImportKind &kind : {ImportKind{1, 0, 1}, ImportKind{2, 43, 2}, ImportKind{5, 0, 1}, ImportKind{6, 43, 1}}) {
        SCOPED_TRACE(kind.kind);
        auto session = read(kind, rows, false);
        ExcelImportOutcome outcome;
        qint64 doneWhenCancelled = -1;
        {
            const CancellingJobRunner runner;
            outcome = writeExcelImport(*session, target(), {});
            doneWhenCancelled = runner.doneWhenCancelled;
        }
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_FALSE(outcome.written);
        EXPECT_EQ(outcome.message, QString());
        EXPECT_GT(doneWhenCancelled, 0);
        EXPECT_LT(doneWhenCancelled, rowCount);
        EXPECT_EQ(everyRow(db), before);
        EXPECT_EQ(readLines(session->scratch(), u"select count(*) from temReadXLS"_s),
                  QStringList{QString::number(rowCount + 1)});
    }
}

// The write runs on a connection of its own: the book attached to the target connection, as a
// quantity sheet attaches it, is reached there under the same name, and the target connection
// sees the rows afterwards.
TEST_F(ExcelImportCancelTest, TheWriteReachesTheBookAttachedToTheTarget)
{
    for (const QString &table : {u"deB"_s, u"deRCJF"_s, u"deRCJ"_s})
        exec(u"drop table "_s + table);
    const QString bookFile = m_folder.filePath(u"book.db"_s);
    QFile file(bookFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const AttachedDatabase book(db, bookFile, u"quotabook"_s);
    ASSERT_TRUE(book.attached()) << book.error().toStdString();
    for (const QString &sql : libraryTables.mid(0, 3))
        exec(QString(sql).replace(u"create table "_s, u"create table quotabook."_s));
    for (const QString &sql : targetRows.mid(0, 3))
        exec(sql);
    auto session = read({1, 0, 1}, {{u"编号"_s, u"数量"_s}, {u"JD1-1"_s, u"2"_s}}, false);
    const ExcelImportOutcome outcome = writeExcelImport(*session, target(), {});
    ASSERT_TRUE(outcome.written) << outcome.message.toStdString();
    EXPECT_EQ(readLines(db, u"select g.BH,g.bzRG,z.DH,z.MC from GCL g join ZMCJ z on z.DEID=g.ID"_s),
              QStringList{u"JD1-1|60|R1|普工"_s});
}

TEST_P(ExcelImportWriterTest, WritesEachKindIntoItsTarget)
{
    for (const WriteCase &test : writeCases()) {
        SCOPED_TRACE(test.name);
        // Each case starts from the same target rows.
        exec(u"delete from GCL"_s);
        exec(u"delete from ZMCJ"_s);
        exec(u"delete from ZCSB"_s);
        exec(u"delete from pCLJX"_s);
        for (const QString &table : {u"deB"_s, u"deRCJF"_s, u"deRCJ"_s, u"SCB"_s})
            exec(u"delete from "_s + table);
        for (const QString &sql : targetRows)
            exec(sql);
        auto session = read(test.kind, test.sheet);
        const ExcelImportOutcome outcome = writeExcelImport(*session, target(), test.selected);
        EXPECT_TRUE(outcome.written) << outcome.message.toStdString();
        EXPECT_EQ(readLines(db, test.check), test.expected);
        EXPECT_EQ(outcome.position, test.position);
        EXPECT_EQ(outcome.count, test.count);
        // The window keeps its rows until it closes.
        EXPECT_EQ(readLines(session->scratch(), u"select count(*) from temReadXLS"_s),
                  QStringList{QString::number(test.sheet.size())});
    }
}

TEST(ExcelImportMessages, AWrittenImportSaysHowManyRowsTookAPriceOrWereAdded)
{
    ExcelImportOutcome outcome;
    outcome.written = true;
    outcome.count = 12;
    EXPECT_EQ(writtenMessage(3, outcome), u"读入完成：12条记录的价格已更新。"_s);
    EXPECT_EQ(writtenMessage(5, outcome), u"读入完成：添加了12条记录。"_s);
    EXPECT_EQ(writtenMessage(1, outcome), QString()) << "the quantity sheet shows its new rows";
    outcome.count = 0;
    EXPECT_EQ(writtenMessage(7, outcome), u"读入完成：Excel中没有与之对应的记录，价格未更新。"_s);
}

// The fee table takes in labour, material and machine costs and lump sums: a new row with only a
// price (X-1, sheet row 3) is named, a quota of the book (its costs from the book), a row without
// a price and one with a labour cost are not. Made lump sums, the named rows reach the fees.
TEST_P(ExcelImportWriterTest, RowsWithAPriceOnlyAreNamedAndBecomeLumpSumsOnRequest)
{
    auto session = read({1, 0, 1}, {{u"编号"_s, u"项目名称"_s, u"单位"_s, u"数量"_s, u"单价"_s, u"人工"_s},
                                    {u"JD1-1"_s, u"立杆"_s, u"基"_s, u"2"_s, u"100"_s, u""_s},
                                    {u"X-1"_s, u"运输"_s, u"项"_s, u"1"_s, u"2426"_s, u""_s},
                                    {u"X-2"_s, u"无单价"_s, u"个"_s, u"3"_s, u""_s, u""_s},
                                    {u"X-3"_s, u"人工"_s, u"工日"_s, u"2"_s, u"50"_s, u"50"_s}});
    const ExcelImportOutcome outcome = writeExcelImport(*session, target(), {});
    ASSERT_TRUE(outcome.written) << outcome.message.toStdString();
    EXPECT_EQ(outcome.priceOnlyRows, QStringList{u"3"_s});
    ASSERT_EQ(outcome.priceOnlyIds.size(), 1);
    QString error;
    ASSERT_TRUE(makeLumpSums(db, outcome.priceOnlyIds, &error)) << error.toStdString();
    EXPECT_EQ(readLines(db, u"select BH,HJ,coalesce(YCFY,0) from GCL where PX>4 order by PX"_s),
              (QStringList{u"JD1-1|200|0"_s, u"X-1|2426|1"_s, u"X-2|0|0"_s, u"X-3|100|0"_s}));
}

// The role shows on the column that is read.
TEST_P(ExcelImportWriterTest, TheLaterOfTwoColumnsWithOneRoleCounts)
{
    auto session = read({1, 0, 1}, {{u"编号"_s, u"数量"_s, u"定额基价"_s, u"单价"_s}, {u"X-1"_s, u"2"_s, u"5"_s, u"7"_s}});
    ASSERT_EQ(session->titles().mid(2), (QStringList{u"C|↓"_s, u"D|单价↓"_s}));
    ASSERT_TRUE(writeExcelImport(*session, target(), {}).written);
    EXPECT_EQ(readLines(db, u"select BH,JJ,HJ from GCL where PX>4"_s), QStringList{u"X-1|7|14"_s});
}

TEST_P(ExcelImportWriterTest, AMissingRequiredRoleIsNamedAndWritesNothing)
{
    auto session = read({3, 3, 1}, {{u"名称"_s, u"单位"_s, u"价格"_s}, {u"水泥"_s, u"t"_s, u"320"_s}});
    const ExcelImportOutcome outcome = writeExcelImport(*session, target(), {});
    EXPECT_TRUE(outcome.refused);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.message, u"请选择［规格］列。"_s);
    EXPECT_EQ(readLines(db, u"select SCJG,HSCJG from pCLJX where CJLB=3 order by ID"_s),
              (QStringList{u"300|0"_s, u"50|0"_s}));
    EXPECT_EQ(session->titles(), (QStringList{u"A|名称↓"_s, u"B|单位↓"_s, u"C|价格↓"_s}));
}

TEST_P(ExcelImportWriterTest, AFailingStatementInTheMiddleLeavesEverythingAsItWas)
{
    // The components are written after the quota rows: refusing them must take the rows back.
    exec(u"create trigger refuse after insert on ZMCJ begin select raise(abort,'磁盘已满'); end"_s);
    auto session = read({1, 0, 1}, {{u"编号"_s, u"数量"_s}, {u"JD1-1"_s, u"2"_s}});
    const ExcelImportOutcome outcome = writeExcelImport(*session, target(), {});
    EXPECT_FALSE(outcome.written);
    EXPECT_TRUE(outcome.message.contains(u"磁盘已满"_s)) << outcome.message.toStdString();
    EXPECT_EQ(readLines(db, u"select count(*) from GCL"_s), QStringList{u"1"_s});
    EXPECT_EQ(readLines(db, u"select name from sqlite_temp_master"_s), QStringList{});
}

// A number, or a quantity at its price, that no sheet holds (1e308 × 1e308 is infinite) refuses
// the whole import with the row named, the book's price counting as the sheet's.
TEST_P(ExcelImportWriterTest, ANumberBeyondTheRangeRefusesTheImportNamingTheRow)
{
    const struct {
        const char *name;
        ImportKind kind;
        QList<QStringList> sheet;
        QString message;
    } cases[] = {
        {"infinite amount", {1, 0, 1},
         {{u"编号"_s, u"数量"_s, u"单价"_s}, {u"X-1"_s, u"2"_s, u"3"_s}, {u"X-2"_s, u"1e308"_s, u"1e308"_s}},
         u"Excel第3行的［数量］超出了数值范围，没有导入。"_s},
        {"amount", {1, 0, 1}, {{u"编号"_s, u"数量"_s, u"单价"_s}, {u"X-1"_s, u"2e7"_s, u"5e7"_s}},
         u"Excel第2行的［数量］×［单价］超出了数值范围，没有导入。"_s},
        {"quantity", {1, 0, 1}, {{u"编号"_s, u"数量"_s}, {u"X-1"_s, u"1e15"_s}},
         u"Excel第2行的［数量］超出了数值范围，没有导入。"_s},
        {"amount at the book's price", {1, 0, 1}, {{u"编号"_s, u"数量"_s}, {u"JD1-1"_s, u"1e14"_s}},
         u"Excel第2行的［数量］×［单价］超出了数值范围，没有导入。"_s},
        {"library price", {4, 0, 1},
         {{u"名称"_s, u"规格"_s, u"单位"_s, u"价格"_s}, {u"电缆"_s, u"YJV-3x50"_s, u"m"_s, u"-1e300"_s}},
         u"Excel第2行的［价格］超出了数值范围，没有导入。"_s},
        {"library weight", {5, 0, 1}, {{u"名称"_s, u"单位"_s, u"单重"_s}, {u"开关"_s, u"台"_s, u"1e20"_s}},
         u"Excel第2行的［单重］超出了数值范围，没有导入。"_s},
        {"equipment amount", {6, 43, 1},
         {{u"名称"_s, u"单位"_s, u"数量"_s, u"单价"_s}, {u"电容器"_s, u"组"_s, u"1e8"_s, u"1e8"_s}},
         u"Excel第2行的［数量］×［价格］超出了数值范围，没有导入。"_s},
    };
    const QStringList before = everyRow(db);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto session = read(c.kind, c.sheet);
        const ExcelImportOutcome outcome = writeExcelImport(*session, target(), {});
        EXPECT_FALSE(outcome.written);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(everyRow(db), before);
    }
}

TEST_P(ExcelImportWriterTest, CellTextNeverBecomesSql)
{
    auto session = read({1, 0, 1}, {{u"编号"_s, u"项目"_s, u"数量"_s}, {u"X'); drop table GCL; --"_s, u"a\"b"_s, u"1"_s}});
    ASSERT_TRUE(writeExcelImport(*session, target(), {}).written);
    EXPECT_EQ(readLines(db, u"select BH,XM from GCL where PX>4"_s), QStringList{u"X'); drop table GCL; --|a\"b"_s});
}

INSTANTIATE_TEST_SUITE_P(Formats, ExcelImportWriterTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &format) { return format.param ? "xls" : "xlsx"; });
