// Every price list the program exports to a workbook reads back through its matching import as
// the same prices: the material and machine lists as market prices of the lists, the
// equipment-material library as prices of the library, of the main-material and of the equipment
// list, and as new library rows with their equipment flag.
#include "costing/excelimport/ExcelImportSession.h"
#include "costing/excelimport/ExcelImportWriter.h"
#include "costing/materials/PriceList.h"
#include "costing/materials/PriceListExport.h"
#include "libraries/equipment/EquipmentLibraryExport.h"

#include "OpenProjectTest.h"
#include "TestRows.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The library table as the library files hold it, made in the project database: the export
// reads it there and the library imports write it there.
const QString LibraryTable =
    u"create table SCB(ID INTEGER PRIMARY KEY AUTOINCREMENT,PX INTEGER DEFAULT 0,DH TEXT,MC TEXT,GG TEXT,DW TEXT,"
    "SB INTEGER NOT NULL DEFAULT 0,SCJG REAL DEFAULT 0,DZ NUMERIC DEFAULT 0,BZXS NUMERIC DEFAULT 0,YSFL TEXT,"
    "XHXS NUMERIC DEFAULT 0,LY TEXT,ZL TEXT,ZJF TEXT,CLYT TEXT,Ini TEXT,ppbz INTEGER DEFAULT 0,BeiZhu TEXT)"_s;

// The columns the library editor shows and exports, in its order.
const QList<GridColumn> LibraryColumns = {
    GridColumn::text(u"DH"_s, u"编号"_s),          GridColumn::text(u"MC"_s, u"名称"_s),
    GridColumn::text(u"GG"_s, u"规格"_s),          GridColumn::text(u"DW"_s, u"单位"_s),
    GridColumn::check(u"SB"_s, u"设备"_s),         GridColumn::number(u"SCJG"_s, u"市场价格"_s, u"0.00;;  "_s),
    GridColumn::number(u"DZ"_s, u"单重"_s, u"0.00;;  "_s), GridColumn::text(u"BeiZhu"_s, u"备注"_s)};

class PriceRoundTripTest : public OpenProjectTest
{
protected:
    void SetUp() override
    {
        // 1500 kg of wire at 6.80 come to 10200.00 in the amount column beside the price.
        exec(u"insert into pCLJX(GCID,ZLB,CJLB,DH,MC,GG,DW,SL,JG,SCJG,HJG,HSCJG,JDJ,JHJ) values"
             "(7,2,3,'C01','镀锌铁丝','8#','kg',1500,6,6.8,9000,10200,0.8,1200),"
             "(7,2,3,'C02','水泥',null,'t',2.5,300,312.5,750,781.25,12.5,31.25),"
             "(7,2,39,null,'合计',null,null,0,0,0,9750,10981.25,0,1231.25),"
             "(7,2,5,'J01','吊车','5t','台班',3,120,135.4,360,406.2,15.4,46.2),"
             "(7,2,59,null,'合计',null,null,0,0,0,360,406.2,0,46.2)"_s);
        exec(LibraryTable);
        exec(u"insert into SCB(PX,DH,MC,GG,DW,SB,SCJG,DZ) values"
             "(1,'C0101','钢芯铝绞线','LGJ-240/30','t',0,16800,1.25),(2,'S0001','主变压器','SZ11','台',1,900000.5,0),"
             "(3,'C0102','钢管',null,'t',0,5230.75,0)"_s);
        exec(u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,GG,DW,SCJG,PX) values"
             "(7,2,33,'00001','HF01','C0101','钢芯铝绞线','LGJ-240/30','t',1,1),"
             "(7,2,33,'00002','HF01','C0102','钢管',null,'t',1,2),"
             "(7,2,43,'00003','HF01','S0001','主变压器','SZ11','台',1,3)"_s);
    }

    // Reads the workbook's first sheet as the import window does: roles detected from its titles.
    std::unique_ptr<ExcelImportSession> read(const ImportKind &kind, const QString &path)
    {
        auto session = std::make_unique<ExcelImportSession>(db, kind, m_folder.path(), m_folder.path());
        ExcelSheetRead read;
        QString error;
        EXPECT_TRUE(session->load(path, 0, read, &error)) << error.toStdString();
        session->detectRoles();
        return session;
    }

    // Imports the workbook with every row, as a user who selects none.
    ExcelImportOutcome importBack(const ImportKind &kind, const QString &path)
    {
        const auto session = read(kind, path);
        ExcelImportTarget target;
        target.GCID = u"7"_s;
        target.ZLB = 2;
        target.priceDecimals = 2;
        const ExcelImportOutcome outcome = writeExcelImport(*session, target, {});
        EXPECT_TRUE(outcome.written) << outcome.message.toStdString();
        return outcome;
    }

    QString exportLibrary()
    {
        QList<qint64> ids;
        for (const QString &id : readLines(db, u"select ID from SCB order by PX"_s))
            ids << id.toLongLong();
        const QString path = m_folder.filePath(u"样本库.xlsx"_s);
        QString error;
        EXPECT_TRUE(EquipmentLibraryExport::write(db, LibraryColumns, u"样本库"_s, ids, path, {}, &error))
            << error.toStdString();
        return path;
    }

    QTemporaryDir m_folder;
    QSqlDatabase db = document.connection();
};

// The material list's export has 市场价 under both 单价 and 合价: only the unit price is read,
// so the list gets its own prices back and never its amounts.
TEST_F(PriceRoundTripTest, MaterialAndMachineListsReadBackAsTheirPrices)
{
    const struct {
        const char *name;
        PriceList::Kind list;
        int matchMode;
        QStringList titles;
    } cases[] = {
        {"materials by name", PriceList::Materials, 1,
         {u"A|↓"_s, u"B|名称↓"_s, u"C|规格↓"_s, u"D|单位↓"_s, u"E|↓"_s, u"F|↓"_s, u"G|价格↓"_s, u"H|↓"_s, u"I|↓"_s,
          u"J|↓"_s, u"K|↓"_s, u"L|↓"_s}},
        {"materials by code", PriceList::Materials, 2,
         {u"A|编号↓"_s, u"B|↓"_s, u"C|↓"_s, u"D|↓"_s, u"E|↓"_s, u"F|↓"_s, u"G|价格↓"_s, u"H|↓"_s, u"I|↓"_s, u"J|↓"_s,
          u"K|↓"_s, u"L|↓"_s}},
        {"machines by name", PriceList::Machines, 1, {}},
        {"machines by code", PriceList::Machines, 2, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int kind = static_cast<int>(c.list);
        const QString rows = u"select MC,SCJG from pCLJX where CJLB=%1 order by ID"_s.arg(kind);
        const QStringList before = readLines(db, rows);
        const QString path = m_folder.filePath(u"list.xlsx"_s);
        QString error;
        ASSERT_TRUE(exportPriceList(db, PriceList(db, 7, 2, c.list, {2, 2}), u"汇总"_s, path, &error))
            << error.toStdString();
        exec(u"update pCLJX set SCJG=1 where CJLB=?"_s, {kind});

        const ImportKind importKind{3, kind, c.matchMode};
        if (!c.titles.isEmpty()) {
            EXPECT_EQ(read(importKind, path)->titles(), c.titles);
        }
        const ExcelImportOutcome outcome = importBack(importKind, path);
        EXPECT_EQ(outcome.count, before.size());
        EXPECT_EQ(readLines(db, rows), before);
    }
}

// The library's export reads back as prices of the library and of both lists, by name or by
// code, and as new library rows whose equipment flag is the one exported.
TEST_F(PriceRoundTripTest, TheEquipmentLibraryReadsBackAsItsPricesAndRows)
{
    const QString path = exportLibrary();
    const QString libraryPrices = u"select MC,SCJG from SCB order by PX"_s;
    const QStringList prices = readLines(db, libraryPrices);
    const struct {
        const char *name;
        ImportKind kind;
        QString reset;
        QString read;
        QStringList expected;
    } cases[] = {
        {"library by name", {4, 0, 1}, u"update SCB set SCJG=1"_s, libraryPrices, prices},
        {"library by code", {4, 0, 2}, u"update SCB set SCJG=1"_s, libraryPrices, prices},
        {"main materials by name", {2, 33, 1}, u"update ZCSB set SCJG=1"_s,
         u"select MC,SCJG from ZCSB where SJLB=33 order by PX"_s, {u"钢芯铝绞线|16800"_s, u"钢管|5230.75"_s}},
        {"equipment by code", {2, 43, 2}, u"update ZCSB set SCJG=1"_s,
         u"select MC,SCJG from ZCSB where SJLB=43 order by PX"_s, {u"主变压器|900000.5"_s}},
        {"new library rows", {5, 0, 1}, u"delete from SCB"_s,
         u"select DH,MC,ifnull(GG,''),DW,SB<>0,SCJG,DZ from SCB order by PX"_s,
         {u"C0101|钢芯铝绞线|LGJ-240/30|t|0|16800|1.25"_s,
          u"S0001|主变压器|SZ11|台|1|900000.5|0"_s, u"C0102|钢管||t|0|5230.75|0"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(c.reset);
        importBack(c.kind, path);
        EXPECT_EQ(readLines(db, c.read), c.expected);
    }
}

} // namespace
