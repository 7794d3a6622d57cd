// Structure, kinds and sample contents of the library and template databases: the quota books,
// the labour/material/machine library, the fee and other-cost templates, the equipment-material
// libraries and the empty export database, checked against the SQL text and the built files.
#include "core/data/DataFileContainer.h"

#include "SchemaChecks.h"
#include "TestSupport.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The kinds of library, each with the tables the program's statements use.
const DatabaseKind QuotaBook = {u"quota_book_schema.sql"_s,
                                {u"deB"_s, u"deBM"_s, u"deGZNR"_s, u"deRCJF"_s, u"deTM"_s, u"deZJZS"_s, u"deZS"_s}};
const DatabaseKind ResourceLibrary = {u"resource_library_schema.sql"_s, {u"dePJF"_s, u"deRCJ"_s, u"rcjBM"_s}};
const DatabaseKind FeeTemplate = {u"fee_template_schema.sql"_s, {u"QFB"_s}};
const DatabaseKind OtherCostTemplate = {u"other_cost_template_schema.sql"_s, {u"QTF"_s}};
const DatabaseKind EquipmentLibrary = {u"equipment_library_schema.sql"_s, {u"SCB"_s}};
const DatabaseKind EmptyDatabase = {u"empty_database.sql"_s, {}};

const std::vector<DatabaseKind> LibraryKinds = {QuotaBook, ResourceLibrary, FeeTemplate, OtherCostTemplate,
                                                EquipmentLibrary};

// A built file of the program folder, the kind its extension packs it as, and what it is made of.
struct BuiltFile {
    QString path; // relative to the program folder
    DataFileKind kind;
    DatabaseKind schema;
};

std::vector<BuiltFile> builtFiles()
{
    using enum DataFileKind;
    return {{u"定额库/2010技改定额.bde"_s, Library, QuotaBook},
            {u"定额库/2010拆除定额.bde"_s, Library, QuotaBook},
            {u"定额库/2010检修定额.bde"_s, Library, QuotaBook},
            {u"定额库/RCJ.bde"_s, Library, ResourceLibrary},
            {u"定额库/标准费用/取费文件/线路检修_架空_取费表.bqf"_s, Library, FeeTemplate},
            {u"定额库/标准费用/其他费文件/线路检修_架空_其他费.btf"_s, Library, OtherCostTemplate},
            {u"设备材料库/2008华中送电装材.jgsc"_s, Other, EquipmentLibrary},
            {u"BZ/SCK.bsc"_s, Other, EquipmentLibrary},
            {u"BZ/temp.bls"_s, Other, EmptyDatabase}};
}

QString programFile(const QString &relative)
{
    return QStringLiteral(KOVA_PROGRAM_DIR "/") + relative;
}

// A fresh database for each kind of library, made from its SQL text.
class LibrarySchemaTest : public ::testing::Test
{
protected:
    QSqlDatabase freshDatabase(const QString &schemaFile)
    {
        m_schemas.push_back(std::make_unique<SchemaDatabase>(QStringList{schemaFile}));
        EXPECT_EQ(m_schemas.back()->error(), QString()) << schemaFile.toStdString();
        return m_schemas.back()->connection();
    }

    std::vector<std::unique_ptr<SchemaDatabase>> m_schemas;
};

TEST_F(LibrarySchemaTest, EveryKindHoldsTheTablesTheProgramUses)
{
    for (const DatabaseKind &library : LibraryKinds)
        EXPECT_EQ(tableNames(freshDatabase(library.sqlFile)), library.tables) << library.sqlFile.toStdString();
}

TEST_F(LibrarySchemaTest, EveryColumnIsOfAKindTheProgramStores)
{
    checkEveryTable(LibraryKinds, expectStoredKinds);
}

// The codes a writer always gives; everything else must read 0 (numbers) or false (flags).
KeyValues insertedKeys()
{
    KeyValues keys;
    for (const QString &column : {u"BH"_s, u"DH"_s, u"FLID"_s, u"ZLID"_s, u"QSH"_s, u"ZZH"_s, u"zDH"_s, u"fDH"_s})
        keys.insert(column, u"JD1-1"_s);
    return keys;
}

// Editors insert rows naming only a few columns and then sum, compare and test the others.
TEST_F(LibrarySchemaTest, RowWithOnlyItsKeysReadsZeroAndFalseElsewhere)
{
    checkEveryTable(LibraryKinds, [](const QSqlDatabase &db, const QString &table) {
        expectKeysOnlyRowReadsZero(db, table, insertedKeys());
    });
}

TEST_F(LibrarySchemaTest, CodesKeepTheirLeadingZeros)
{
    checkEveryTable(LibraryKinds, expectCodesStayText);
}

// Quota rows are referred to by their ID, so a deleted key must never come back.
TEST_F(LibrarySchemaTest, AutonumberIsNeverReused)
{
    checkEveryTable(LibraryKinds, expectAutonumberNeverReused);
}

// Notes apply to the codes between QSH and ZZH compared as text: JD1-5 sorts after JD1-10.
TEST_F(LibrarySchemaTest, NotesRangeComparesCodesAsText)
{
    const QSqlDatabase db = freshDatabase(u"quota_book_schema.sql"_s);
    ASSERT_EQ(statementError(db, u"INSERT INTO deZS (QSH, ZZH, ZS) VALUES (?, ?, ?)"_s,
                             {u"JD1-01"_s, u"JD1-10"_s, u"挖坑注释"_s}),
              QString());
    const struct {
        const char *code;
        QStringList notes;
    } cases[] = {{"JD1-05", {u"挖坑注释"_s}}, {"JD1-01", {u"挖坑注释"_s}}, {"JD1-10", {u"挖坑注释"_s}},
                 {"JD1-5", {}},             {"JD1-11", {}},            {"JD1-00", {}}};
    for (const auto &c : cases)
        EXPECT_EQ(readLines(db, u"SELECT ZS FROM deZS WHERE ? BETWEEN QSH AND ZZH"_s, {QString::fromUtf8(c.code)}), c.notes)
            << c.code;
}

// The built files, extracted with the program's own passwords into a private folder.
class BuiltLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(DataPasswords::load(programFile(u"datakeys.ini"_s), &m_passwords, &error)) << error.toStdString();
    }

    QString extract(const QString &container) const
    {
        return DataFileContainer(m_passwords).extract(container, m_dir.path() + u'/');
    }
    QSqlDatabase openBuilt(const QString &relative)
    {
        const QString copy = extract(programFile(relative));
        EXPECT_FALSE(copy.isEmpty()) << relative.toStdString();
        m_opened.push_back(std::make_unique<OpenedDatabase>(copy));
        EXPECT_EQ(m_opened.back()->error(), QString()) << relative.toStdString();
        return m_opened.back()->connection();
    }

    DataPasswords m_passwords;
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<OpenedDatabase>> m_opened;
};

TEST_F(BuiltLibraryTest, EachFileExtractsAsItsKindMadeFromItsSqlText)
{
    for (const BuiltFile &file : builtFiles()) {
        SCOPED_TRACE(file.path.toStdString());
        EXPECT_EQ(DataFileContainer::kindOfFile(file.path), file.kind);
        const SchemaDatabase schema({file.schema.sqlFile});
        EXPECT_EQ(structureOf(openBuilt(file.path)), structureOf(schema.connection()));
    }
}

// New equipment-material libraries and exports are copied from these, so they hold no rows.
TEST_F(BuiltLibraryTest, TheEmptyLibrariesHaveNoRows)
{
    for (const QString &path : {u"BZ/SCK.bsc"_s, u"BZ/temp.bls"_s}) {
        const QSqlDatabase db = openBuilt(path);
        for (const QString &table : tableNames(db))
            EXPECT_EQ(readLines(db, u"SELECT count(*) FROM %1"_s.arg(table)), QStringList{u"0"_s})
                << path.toStdString() << " " << table.toStdString();
    }
}

// Each kind has its own password, so a file renamed to another family's extension is refused,
// while another extension of the same family opens.
TEST_F(BuiltLibraryTest, FilePackedAsOneKindDoesNotOpenAsAnother)
{
    const struct {
        const char *source;
        const char *renamed;
        bool opens;
    } cases[] = {{"定额库/RCJ.bde", "RCJ.jgsc", false},      {"定额库/RCJ.bde", "RCJ.bgl", false},
                 {"定额库/RCJ.bde", "RCJ.kova", false},      {"定额库/RCJ.bde", "RCJ.btf", true},
                 {"BZ/SCK.bsc", "SCK.bde", false},           {"BZ/SCK.bsc", "SCK.jgsc", true},
                 {"定额库/2010技改定额.bde", "book.bqf", true}, {"BZ/temp.bls", "temp.bxm", false}};
    for (const auto &c : cases) {
        const QString renamed = m_dir.filePath(QString::fromUtf8(c.renamed));
        QFile::remove(renamed);
        ASSERT_TRUE(QFile::copy(programFile(QString::fromUtf8(c.source)), renamed)) << c.source;
        EXPECT_EQ(!extract(renamed).isEmpty(), c.opens) << c.source << " as " << c.renamed;
    }
}

// The registered books of the system database name the built book files and their keywords.
TEST_F(BuiltLibraryTest, RegisteredBooksAreTheBuiltBooks)
{
    const QSqlDatabase system = openBuilt(u"BZ/GL.bgl"_s);
    EXPECT_EQ(readLines(system, u"SELECT BB, LJ, GJZ FROM glDEBB ORDER BY rowid"_s),
              (QStringList{u"2010技改定额|./定额库/2010技改定额.bde|10技改"_s,
                           u"2010拆除定额|./定额库/2010拆除定额.bde|10拆除"_s,
                           u"2010检修定额|./定额库/2010检修定额.bde|10检修"_s}));
}

// A book sees the resources whose LY contains its keyword: a resource of "10技改10检修" is
// visible to those two books and not to the demolition book.
TEST_F(BuiltLibraryTest, ResourceKeywordsDecideWhichBooksSeeThem)
{
    const QSqlDatabase db = openBuilt(u"定额库/RCJ.bde"_s);
    ASSERT_EQ(readLines(db, u"SELECT LY FROM deRCJ WHERE DH = ?"_s, {u"C001"_s}), QStringList{u"10技改10检修"_s});
    const QString visible = u"SELECT count(*) FROM deRCJ WHERE DH = ? AND instr(LY, ?) > 0"_s;
    EXPECT_EQ(readLines(db, visible, {u"C001"_s, u"10技改"_s}), QStringList{u"1"_s});
    EXPECT_EQ(readLines(db, visible, {u"C001"_s, u"10检修"_s}), QStringList{u"1"_s});
    EXPECT_EQ(readLines(db, visible, {u"C001"_s, u"10拆除"_s}), QStringList{u"0"_s});
    EXPECT_EQ(readLines(db, u"SELECT group_concat(DH) FROM deRCJ WHERE instr(LY, ?) > 0 AND CJLB = 3"_s, {u"10拆除"_s}),
              QStringList{u"C002,C003,C004,C005,C006,C007,C008"_s});
}

// A mix's budget price is the rounded sum of its parts: 0.33×380 + 0.46×60 + 0.85×70 + 0.18×4.
TEST_F(BuiltLibraryTest, MixPriceIsTheSumOfItsParts)
{
    const QSqlDatabase db = openBuilt(u"定额库/RCJ.bde"_s);
    EXPECT_EQ(readLines(db, u"SELECT DH, JG FROM deRCJ WHERE CJLB = 2"_s), QStringList{u"P001|213.22"_s});
    EXPECT_EQ(readLines(db, u"SELECT m.DH FROM deRCJ m WHERE m.CJLB = 2 AND abs(m.JG - (SELECT wktround(sum(p.DWYL * r.JG), 2) "
                       u"FROM dePJF p JOIN deRCJ r ON r.DH = p.fDH WHERE p.zDH = m.DH)) > 0.001"_s),
              QStringList{});
}

struct Book {
    const char *file;
    const char *keyword;
};

const Book books[] = {{"定额库/2010技改定额.bde", "10技改"},
                      {"定额库/2010拆除定额.bde", "10拆除"},
                      {"定额库/2010检修定额.bde", "10检修"}};

// RG, CL and JX of a quota: the sum over its components of one kind visible to the book.
QString componentSum(const QString &kinds)
{
    return u"(SELECT coalesce(wktround(sum(c.DWYL * r.JG), 2), 0) FROM deRCJF c JOIN lib.deRCJ r ON r.DH = c.DH "
           u"WHERE c.BH = q.BH AND instr(r.LY, :kw) > 0 AND r.CJLB IN (%1))"_s.arg(kinds);
}

TEST_F(BuiltLibraryTest, QuotaPricesAreTheRoundedSumsOfTheirComponents)
{
    const QString library = extract(programFile(u"定额库/RCJ.bde"_s));
    for (const Book &book : books) {
        SCOPED_TRACE(book.file);
        const QSqlDatabase db = openBuilt(QString::fromUtf8(book.file));
        ASSERT_EQ(statementError(db, u"ATTACH DATABASE ? AS lib"_s, {library}), QString());
        QSqlQuery query(db);
        ASSERT_TRUE(query.prepare(u"SELECT q.BH FROM deB q WHERE abs(q.RG - %1) > 0.001 OR abs(q.CL - %2) > 0.001 "
                                  u"OR abs(q.JX - %3) > 0.001 OR abs(q.JJ - (q.RG + q.CL + q.JX)) > 0.001 "
                                  u"OR q.bzJJ <> q.JJ OR q.bzRG <> q.RG OR q.bzCL <> q.CL OR q.bzJX <> q.JX"_s
                                      .arg(componentSum(u"1"_s), componentSum(u"2, 3"_s), componentSum(u"5"_s))));
        query.bindValue(u":kw"_s, QString::fromUtf8(book.keyword));
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
        EXPECT_FALSE(query.next()) << "quota " << query.value(0).toString().toStdString();
        EXPECT_EQ(readLines(db, u"SELECT count(*) FROM deRCJF c WHERE NOT EXISTS (SELECT 1 FROM lib.deRCJ r "
                           u"WHERE r.DH = c.DH AND instr(r.LY, ?) > 0)"_s,
                       {QString::fromUtf8(book.keyword)}),
                  QStringList{u"0"_s});
    }
}

// Worked by hand: 1.2×48 + 2.4×34 = 139.20; 1.015×213.22 + 2.5×4.2 + 0.3×6.5 = 228.8683 → 228.87;
// 0.02×380 = 7.60; 139.20 + 228.87 + 7.60 = 375.67.
TEST_F(BuiltLibraryTest, WorkedQuotaPrice)
{
    const QSqlDatabase db = openBuilt(u"定额库/2010技改定额.bde"_s);
    EXPECT_EQ(readLines(db, u"SELECT printf('%.2f %.2f %.2f %.2f', JJ, RG, CL, JX) FROM deB WHERE BH = ?"_s, {u"JD7-2"_s}),
              QStringList{u"375.67 139.20 228.87 7.60"_s});
}

// Chapters take two characters per level below their parent, and every quota lies in a leaf
// chapter whose parent is the quota's ZLID.
TEST_F(BuiltLibraryTest, ChapterCodesGrowByTwoCharactersPerLevel)
{
    for (const Book &book : books) {
        SCOPED_TRACE(book.file);
        const QSqlDatabase db = openBuilt(QString::fromUtf8(book.file));
        EXPECT_EQ(readLines(db, u"SELECT FLID FROM deBM WHERE NOT ((ZLID = '' AND length(FLID) = 2) OR "
                           u"(length(FLID) = length(ZLID) + 2 AND substr(FLID, 1, length(ZLID)) = ZLID))"_s),
                  QStringList{});
        EXPECT_EQ(readLines(db, u"SELECT BH FROM deB q WHERE NOT EXISTS (SELECT 1 FROM deBM c WHERE c.FLID = q.FLID "
                           u"AND c.ZLID = q.ZLID)"_s),
                  QStringList{});
    }
}

// Terrain lines are switched by terrain, the tension-stringing line of 架线工程 among them.
TEST_F(BuiltLibraryTest, EveryBookHasTerrainLinesWithOneTensionStringingLine)
{
    for (const Book &book : books) {
        SCOPED_TRACE(book.file);
        const QSqlDatabase db = openBuilt(QString::fromUtf8(book.file));
        const QString terrain = u"地形增加系数"_s;
        EXPECT_GE(readLines(db, u"SELECT count(*) FROM deTM WHERE XM = ?"_s, {terrain}).value(0).toInt(), 2);
        EXPECT_EQ(readLines(db, u"SELECT count(*) FROM deTM WHERE XM = ? AND LX = ? AND instr(XM2, ?) > 0"_s,
                       {terrain, u"架线工程"_s, u"张力"_s}),
                  QStringList{u"1"_s});
        EXPECT_EQ(readLines(db, u"SELECT count(*) FROM deTM WHERE XM = ? AND (instr(RGHJ, '×') = 0 OR instr(RGHJ, '%') = 0)"_s,
                       {terrain}),
                  QStringList{u"0"_s});
    }
}

QStringList missingLines(const QSqlDatabase &db, const QString &table, const QStringList &names)
{
    QStringList missing;
    for (const QString &name : names)
        if (readLines(db, u"SELECT count(*) FROM %1 WHERE XM = ?"_s.arg(table), {name}) == QStringList{u"0"_s})
            missing << name;
    return missing;
}

// The calculation finds these lines by name; a top line has ZLID = FLID, a child the parent's
// code in FLID and two more characters in ZLID.
TEST_F(BuiltLibraryTest, TemplatesHoldTheLinesTheCalculationFindsByName)
{
    const QSqlDatabase fees = openBuilt(u"定额库/标准费用/取费文件/线路检修_架空_取费表.bqf"_s);
    EXPECT_EQ(missingLines(fees, u"QFB"_s,
                           {u"检修直接费"_s, u"合计"_s, u"人工费"_s, u"材料费"_s, u"机械费"_s, u"主要材料费"_s,
                            u"临时设施费"_s, u"安全文明施工措施费"_s, u"施工工具用具使用费"_s, u"冬雨季施工增加费"_s,
                            u"夜间施工增加费"_s, u"特殊地区施工增加费"_s, u"社会保障费"_s, u"住房公积金"_s,
                            u"危险作业意外伤害保险费"_s, u"企业管理费"_s, u"利润"_s, u"税金"_s}),
              QStringList{});
    EXPECT_EQ(readLines(fees, u"SELECT count(*) FROM QFB WHERE XM = ? AND BeiZhu <> ''"_s, {u"税金"_s}), QStringList{u"1"_s});
    const QSqlDatabase others = openBuilt(u"定额库/标准费用/其他费文件/线路检修_架空_其他费.btf"_s);
    EXPECT_EQ(missingLines(others, u"QTF"_s, {u"合计"_s, u"基本预备费"_s, u"建设期贷款利息"_s, u"工程监理费"_s}),
              QStringList{});
    const QString badCodes = u"SELECT ZLID FROM %1 WHERE NOT (ZLID = FLID AND length(ZLID) = 2 OR "
                             u"length(ZLID) = length(FLID) + 2 AND substr(ZLID, 1, length(FLID)) = FLID)"_s;
    EXPECT_EQ(readLines(fees, badCodes.arg(u"QFB"_s)), QStringList{});
    EXPECT_EQ(readLines(others, badCodes.arg(u"QTF"_s)), QStringList{});
}

} // namespace
