/*
 * Builds the data for quantity-sheet tests. QuantityLibraryFiles turns SQL statements into
 * databases and packs each with EncDataFile into its temporary folder. addSampleDivisions writes a
 * fixed division tree into a project connection. QuantitySheetTest::SetUp puts them together in
 * that order and then attaches the packed files through SheetLibraries.
 */
#include "QuantitySheetFixture.h"

using namespace Qt::StringLiterals;

namespace {

// Both quota books share this table layout, so they differ only in the rows that pack inserts
// after these create statements.
const QStringList BookTables = {
    u"create table deB(ID integer primary key,BH text,ZLID text,FLID text,XM text,DW text,JJ real,RG real,"
    "CL real,JX real,bzJJ real,bzRG real,bzCL real,bzJX real,BZ integer default 0,ZJF text,PX integer)"_s,
    u"create table deBM(FLID text,ZLID text,XM text,PX integer)"_s,
    u"create table deZS(QSH text,ZZH text,ZS text)"_s,
    u"create table deGZNR(QSH text,ZZH text,ZS text)"_s,
    u"create table deZJZS(FLID text,ZLID text,XM text,ZS text)"_s,
    u"create table deRCJF(ID integer primary key,BH text,DH text,DWYL real,bzDWYL real,BZ integer,PX integer)"_s};

} // namespace

QuantityLibraryFiles::QuantityLibraryFiles(const TDM &dm)
{
    // PX sets the book order: JD10-1 has 1 and JD1-1 has 2, so JD10-1 comes first. The deRCJF rows
    // give JD7-12 two component lines, R1 and C1, and give JD1-1 the single line R1.
    m_book = pack(dm, u"book.bde"_s, BookTables + QStringList{
        u"insert into deBM values('01','','第一册 变电',1),('0101','01','第一章 变压器',2),"
        "('0110','01','第十章 调试',3),('0107','01','第七章 电缆',4),('010701','0107','第一节 敷设',5)"_s,
        u"insert into deB values(1,'JD10-1','01','0110','系统调试 10kV','系统',100,60,30,10,100,60,30,10,1,'XTTS',1),"
        "(2,'JD1-1','01','0101','变压器安装 35kV','台',200,120,50,30,200,120,50,30,1,'BYQAZ',2),"
        "(3,'JD7-12','01','010701','电缆敷设','100m',1000,500,400,100,1000,500,400,100,1,'DLFS',3),"
        "(4,'JD7-13','01','010701','接地极制作','0.5t',50,20,20,10,50,20,20,10,1,'JDJZZ',4),"
        "(5,'JD7-14','01','010701','试验','0t',10,10,0,0,10,10,0,0,1,'SY',5)"_s,
        u"insert into deRCJF(BH,DH,DWYL,bzDWYL,BZ,PX) values('JD7-12','R1',2.5,2.5,1,1),('JD7-12','C1',101,101,1,2),"
        "('JD1-1','R1',3,3,1,1)"_s,
        u"insert into deZS values('JD7-1','JD7-99','电缆长度按设计计算。')"_s,
        u"insert into deGZNR values('JD7-12','JD7-12','开挖、敷设、回填。'),('JD1-1','JD1-9','搬运、安装。')"_s,
        u"insert into deZJZS values('01','','第一册 变电','本册适用于变电工程。'),"
        "('0107','01','第七章 电缆','本章说明。')"_s});
    // This book holds the same JD1-1 quota at higher prices (210 and 130 against 200 and 120) and
    // no other row.
    m_otherBook = pack(dm, u"other.bde"_s, BookTables + QStringList{
        u"insert into deB values(1,'JD1-1','01','0101','变压器安装 35kV','台',210,130,50,30,210,130,50,30,1,"
        "'BYQAZ',1)"_s});
    // C1 is inserted twice, with different LY values and prices, so one code has two priced rows.
    m_resources = pack(dm, u"RCJ.bde"_s, {
        u"create table deRCJ(ID integer primary key,DH text,MC text,GG text,DW text,JG real,SCJG real,CJLB integer,"
        "LY text,ZJF text,BeiZhu text,BZ integer default 0,PX integer)"_s,
        u"create table rcjBM(FLID text,ZLID text,XM text,CJLB integer,PX integer)"_s,
        u"create table dePJF(zDH text,fDH text,DWYL real)"_s,
        u"insert into deRCJ(DH,MC,GG,DW,JG,SCJG,CJLB,LY) values('R1','人工','','工日',50,55,1,'10技改10拆除'),"
        "('C1','电缆','YJV-3*70','m',10,12,3,'10技改'),('C1','电缆','YJV-3*70','m',11,13,3,'10检修')"_s});
    m_equipment = pack(dm, u"设备.jgsc"_s, {u"create table SCB(ID integer primary key,MC text)"_s});
    m_damaged = m_folder.filePath(u"damaged.bde"_s);
    // A text file packed the same way gives a file shaped like a library that holds no database.
    const QString text = m_folder.filePath(u"damaged.txt"_s);
    writeFile(text, "not a database");
    dm.EncDataFile(text, m_damaged, true);
}

// Returns the packed path, or an empty string when building the database or packing it fails. The
// intermediate name.db stays in the folder.
QString QuantityLibraryFiles::pack(const TDM &dm, const QString &name, const QStringList &statements)
{
    const QString database = m_folder.filePath(name + u".db"_s);
    const QString file = m_folder.filePath(name);
    if (!makeDatabase(database, statements) || !dm.EncDataFile(database, file, true))
        return {};
    return file;
}

bool addSampleDivisions(const QSqlDatabase &db, int GCID)
{
    struct Division {
        const char16_t *code, *parent, *number, *name;
        int level;
        bool leaf;
        const char16_t *repeatable;
        int order;
    };
    // Top-level rows name themselves as parent (HF01 under HF01). The repeatable text is empty for
    // top rows and for HF9901.
    const Division divisions[] = {
        {u"HF01", u"HF01", u"一", u"主变压器系统", 0, false, u"", 1},
        {u"HF0101", u"HF01", u"1", u"1号主变", 1, false, u"1", 2},
        {u"HF010101", u"HF0101", u"1.1", u"110kV进线", 2, true, u"1", 3},
        {u"HF010102", u"HF0101", u"1.2", u"35kV出线", 2, true, u"1", 4},
        {u"HF99", u"HF99", u"", u"其他", 0, false, u"", 5},
        {u"HF9901", u"HF99", u"9", u"其他项目", 1, false, u"", 6},
        {u"HF990101", u"HF9901", u"9.9", u"杂项", 2, true, u"1", 7},
    };
    // Each division goes into both GCL and ZCSB with the same values. GCL stores number and name
    // in BH and XM, and ZCSB stores them in DH and MC. The first failing statement returns false
    // and leaves any rows already written in place.
    for (const Division &d : divisions) {
        const QVariantList values = {GCID, QString::fromUtf16(d.code), QString::fromUtf16(d.parent),
                                     QString::fromUtf16(d.number), QString::fromUtf16(d.name), d.level, d.leaf ? 1 : 0,
                                     QString::fromUtf16(d.repeatable), d.order};
        for (const QString &sql : {u"insert into GCL(GCID,ZLB,ZLID,FLID,BH,XM,SJLB,HFDC,HFTJ,HFPX) "
                                   "values(?,0,?,?,?,?,?,?,?,?)"_s,
                                   u"insert into ZCSB(GCID,ZLB,ZLID,FLID,DH,MC,SJLB,HFDC,HFTJ,HFPX) "
                                   "values(?,0,?,?,?,?,?,?,?,?)"_s}) {
            if (!statementError(db, sql, values).isEmpty())
                return false;
        }
    }
    return true;
}

void QuantitySheetTest::SetUp()
{
    // Each ASSERT ends SetUp at the first failure, so later steps never run over a half-built
    // fixture.
    ASSERT_TRUE(addSampleDivisions(db, 7));
    files = std::make_unique<QuantityLibraryFiles>(fixture.dm());
    libraries = std::make_unique<SheetLibraries>(fixture.dm(), db);
    ASSERT_TRUE(libraries->attachLibraries(files->resources(), files->equipment()).isEmpty());
    ASSERT_EQ(libraries->attachBook(files->book()), QString());
}

int QuantitySheetTest::divisionId(const QString &code)
{
    // The SJLB range keeps the lookup to division rows, whose levels here are 0 to 2. GCID 7 is
    // the sub-project that SetUp fills.
    return readValue(db, u"select ID from GCL where GCID=7 and ZLID=? and SJLB between 0 and 9"_s, {code}).toInt();
}
