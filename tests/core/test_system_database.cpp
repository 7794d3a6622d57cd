// Structure, defaults and first rows of the system and software-information databases,
// checked against the SQL text that the build turns into the shipped databases.
#include "SchemaChecks.h"
#include "core/data/uDM.h"
#include "core/formula/ScriptEvaluator.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The system and software-information databases, each with the tables the program's statements
// use.
const DatabaseKind SystemDatabase = {u"system_schema.sql"_s,
                                     {u"flDYZJ"_s, u"flSJ"_s, u"flTSZJ"_s, u"glBGBH"_s, u"glBZJC"_s, u"glCJTZ"_s,
                                      u"glDEBB"_s, u"glGZML"_s, u"glOpenList"_s, u"glRGTZ"_s, u"glSFCS"_s, u"glTXSL"_s,
                                      u"glVer"_s, u"glWJJS"_s, u"glXMGL"_s, u"glXMHF"_s, u"glYHGL"_s, u"glZSTZ"_s}};
const DatabaseKind SoftwareInformation = {u"softinfo_schema.sql"_s, {u"Ver"_s}};

const std::vector<DatabaseKind> Kinds = {SystemDatabase, SoftwareInformation};

// The build substitutes these; the test uses values of its own.
QString seedText(const QString &file)
{
    QString sql = sqlFileText(file);
    sql.replace(u"@KOVA_VERSION@"_s, u"1.0.0.0"_s);
    sql.replace(u"@KOVA_RELEASE_DATE@"_s, u"2026-12-12"_s);
    EXPECT_FALSE(sql.contains(u"@KOVA_"_s)) << file.toStdString() << " has an unknown placeholder";
    return sql;
}

TEST(DatabaseSchema, HoldsTheTablesTheProgramUses)
{
    for (const DatabaseKind &kind : Kinds) {
        const SchemaDatabase db({kind.sqlFile});
        ASSERT_EQ(db.error(), QString());
        EXPECT_EQ(tableNames(db.connection()), kind.tables) << kind.sqlFile.toStdString();
    }
}

TEST(DatabaseSchema, EveryColumnIsOfAKindTheProgramStores)
{
    checkEveryTable(Kinds, expectStoredKinds);
}

// Rows are inserted without their numbers and flags and then summed or tested, so a whole
// number must read integer 0, a double real 0 and a yes/no integer 0.
TEST(DatabaseSchema, RowsGivenOnlyTextReadZeroInNumbersAndFlags)
{
    checkEveryTable(Kinds, [](const QSqlDatabase &db, const QString &table) {
        expectKeysOnlyRowReadsZero(db, table, {{u"ZLID"_s, u"x"_s}, {u"GCMC"_s, u"x"_s}});
    });
}

TEST(DatabaseSchema, CodesKeepTheirLeadingZeros)
{
    checkEveryTable(Kinds, expectCodesStayText);
}

TEST(DatabaseSchema, AutonumberIsNeverReused)
{
    checkEveryTable(Kinds, expectAutonumberNeverReused);
}

// Registers and open-project rows refer to their rows by ID.
TEST(DatabaseSchema, RowsReferredToByIdHaveAnAutonumber)
{
    const SchemaDatabase db({SystemDatabase.sqlFile});
    for (const QString &table : {u"glXMGL"_s, u"glGZML"_s, u"glOpenList"_s, u"glYHGL"_s, u"glBGBH"_s, u"glZSTZ"_s})
        EXPECT_TRUE(hasAutonumber(db.connection(), table)) << table.toStdString();
    const SchemaDatabase info({SoftwareInformation.sqlFile});
    EXPECT_TRUE(hasAutonumber(info.connection(), u"Ver"_s));
}

TEST(DatabaseSeed, SystemSeedGivesTheDefaultFolderAndTheVersion)
{
    const SchemaDatabase db({SystemDatabase.sqlFile});
    ASSERT_EQ(scriptError(db.connection(), seedText(u"system_seed.sql"_s)), QString());
    EXPECT_EQ(readLines(db.connection(), u"SELECT ML, BZ, MR, YX, PX FROM glGZML"_s),
              QStringList{u"./工程文件||1|1|1"_s});
    EXPECT_EQ(readLines(db.connection(), u"SELECT ML FROM glGZML WHERE MR <> 0"_s), QStringList{u"./工程文件"_s});
    EXPECT_EQ(readLines(db.connection(), u"SELECT BBH FROM glVer"_s), QStringList{u"1.0.0.0"_s});
}

TEST(DatabaseSeed, SoftwareInfoSeedGivesTheRunningRelease)
{
    const SchemaDatabase db({SoftwareInformation.sqlFile});
    ASSERT_EQ(scriptError(db.connection(), seedText(u"softinfo_seed.sql"_s)), QString());
    EXPECT_EQ(readLines(db.connection(), u"SELECT ID, BBH, BBRQ, GXNR FROM Ver"_s),
              QStringList{u"1|1.0.0.0|2026-12-12 00:00:00|"_s});
}

// The main-material step evaluates an applied adjustment line with the division's subtotal as
// 税前主材费, 税前设备费 and 税前配件费; a line naming anything else shows a script error for
// every division once it is ticked.
TEST(DatabaseSeed, AdjustmentLinesUseTheNamesTheMainMaterialStepSupplies)
{
    const SchemaDatabase db({SystemDatabase.sqlFile});
    ASSERT_EQ(scriptError(db.connection(), seedText(u"system_seed.sql"_s)), QString());
    const QStringList formulas = readLines(db.connection(), u"SELECT GX FROM glZSTZ UNION SELECT bzGX FROM glZSTZ"_s);
    ASSERT_FALSE(formulas.isEmpty());
    const QList<NamedValue> subtotal = {{u"税前主材费"_s, 200.0}, {u"税前设备费"_s, 200.0}, {u"税前配件费"_s, 200.0}};
    ScriptEvaluator evaluator;
    for (const QString &formula : formulas) {
        const FormulaResult result = evaluator.evaluateWithValues(TDM::ConLegaExp(formula), subtotal);
        EXPECT_TRUE(result.ok()) << formula.toStdString() << ": " << result.error.toStdString();
        EXPECT_EQ(result.value, 0.0) << formula.toStdString(); // the sample lines adjust by 0%
    }
}

TEST(SystemUsers, NameLookupIgnoresCaseButPasswordDoesNot)
{
    const SchemaDatabase db({SystemDatabase.sqlFile});
    const QSqlDatabase users = db.connection();
    ASSERT_EQ(statementError(users, u"INSERT INTO glYHGL (YHM, MM) VALUES (?, ?), (?, ?)"_s,
                             {u"Admin"_s, u"Secret"_s, u"ADMIN"_s, u"other"_s}),
              QString());

    const QString byName = u"SELECT ID FROM glYHGL WHERE YHM = ? ORDER BY ID"_s;
    EXPECT_EQ(readLines(users, byName, {u"admin"_s}), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(readLines(users, byName, {u"guest"_s}), QStringList{});
    EXPECT_EQ(readLines(users, u"SELECT ID FROM glYHGL WHERE MM = ?"_s, {u"secret"_s}), QStringList{});
    EXPECT_EQ(readLines(users, u"SELECT ID FROM glYHGL WHERE MM = ?"_s, {u"Secret"_s}), QStringList{u"1"_s});
}

} // namespace
