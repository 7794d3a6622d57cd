// Structure, defaults and first rows of the system and software-information databases,
// checked against the SQL text that the build turns into the shipped databases.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class Kind { Autonumber, Long, Double, Text, YesNo, DateTime, Picture };

struct Column {
    std::string name;
    Kind kind;
};

struct Table {
    std::string name;
    std::vector<Column> columns;
};

struct Schema {
    std::string file;
    std::vector<Table> tables;
};

// Written by hand from the data model the program relies on, not from the SQL files.
std::vector<Table> systemTables()
{
    using enum Kind;
    return {
        {"glXMGL", {{"ID", Autonumber}, {"ZLID", Text}, {"FLID", Text}, {"GCPC", Text},
                    {"GCMC", Text}, {"GCBH", Text}, {"YSLX", Text}, {"GCXZ", Text},
                    {"GCZJ", Double}, {"GCLX", Text}, {"GCMS", Text}, {"JSDW", Text},
                    {"SGDW", Text}, {"BZDW", Text}, {"SJDW", Text}, {"SJFZ", Text},
                    {"SJZH", Text}, {"SHR", Text}, {"SHZH", Text}, {"BZR", Text},
                    {"BZZH", Text}, {"BZRQ", DateTime}, {"SBCLK", Text}, {"PX", Long},
                    {"FXPX", Long}, {"XMLJ", Text}, {"WJBB1", Text}, {"WJBB2", Text},
                    {"SZ", YesNo}, {"ZHDK", YesNo}}},
        {"glGZML", {{"ID", Autonumber}, {"ML", Text}, {"BZ", Text}, {"MR", YesNo},
                    {"YX", YesNo}, {"PX", Long}}},
        {"glOpenList", {{"ID", Autonumber}, {"XMID", Long}, {"XMLJ", Text}, {"JYLJ", Text}}},
        {"glYHGL", {{"ID", Autonumber}, {"YHM", Text}, {"MM", Text}, {"CJRQ", DateTime},
                    {"MRYH", YesNo}}},
        {"glVer", {{"BBH", Text}}},
        {"glSFCS", {{"ID", Autonumber}, {"SF", Text}, {"CS", Text}}},
        {"glBGBH", {{"ID", Autonumber}, {"LB", Long}, {"MC", Text}, {"TJ", Text},
                    {"GZBM", Text}, {"BJ", Long}, {"BH", Text}, {"SZ", YesNo}}},
        {"glZSTZ", {{"ID", Autonumber}, {"LX", Long}, {"TZ", YesNo}, {"XM", Text},
                    {"GX", Text}, {"BZTZ", YesNo}, {"bzGX", Text}, {"PX", Long}}},
        {"glDEBB", {{"BB", Text}, {"LJ", Text}, {"GJZ", Text}}},
        {"glXMHF", {{"ZLB", Long}, {"ZLID", Text}, {"FLID", Text}, {"BH", Text}, {"MC", Text},
                    {"SM", Text}, {"DW", Text}, {"SJLB", Long}, {"DC", YesNo}, {"TJ", Text},
                    {"PX", Long}}},
        {"glBZJC", {{"ZLID", Text}, {"FLID", Text}, {"ZLB", Long}, {"XH", Text}, {"XM", Text},
                    {"YJ", Text}, {"FY", Double}, {"BeiZhu", Text}, {"SJLB", Long},
                    {"PX", Long}, {"bzYJ", Text}}},
        {"glRGTZ", {{"ID", Autonumber}, {"WJH", Text}, {"SF", Text}, {"TZ", Text}}},
        {"glCJTZ", {{"WJH", Text}, {"SF", Text}, {"LB", Text}, {"TZ1", Text}, {"TZ2", Text},
                    {"TZ3", Text}, {"TZ4", Text}}},
        {"flDYZJ", {{"ZL", Text}, {"FL", Text}, {"DQ1", Double}, {"DQ2", Double},
                    {"DQ3", Double}, {"DQ4", Double}, {"DQ5", Double}}},
        {"flSJ", {{"FL", Double}, {"WJ", Text}, {"LX", Text}}},
        {"flTSZJ", {{"ZL", Text}, {"DQ1", Double}, {"DQ2", Double}, {"DQ3", Double},
                    {"DQ4", Double}}},
        {"glTXSL", {{"ID", Autonumber}, {"LX", Text}, {"MC", Text}, {"GS", Text},
                    {"TP", Picture}, {"BL", Text}, {"BM", Text}}},
        {"glWJJS", {{"ID", Autonumber}, {"LX", Text}, {"MC", Text}, {"GS", Text},
                    {"SL", YesNo}, {"LM", Text}, {"TP", Picture}, {"NM", Text},
                    {"BL", Text}, {"SM", Text}, {"L1", Text}, {"L2", Text}, {"L3", Text},
                    {"L4", Text}, {"L5", Text}, {"L6", Text}, {"L7", Text}, {"L8", Text},
                    {"L9", Text}, {"L10", Text}, {"L11", Text}, {"L12", Text}}},
    };
}

std::vector<Schema> schemas()
{
    using enum Kind;
    return {
        {"system_schema.sql", systemTables()},
        {"softinfo_schema.sql",
         {{"Ver", {{"ID", Autonumber}, {"BBH", Text}, {"BBRQ", DateTime}, {"GXNR", Text}}}}},
    };
}

// What PRAGMA table_info reports for a column of each kind.
struct Declared {
    std::string type;
    bool notNull;
    std::optional<std::string> defaultValue;
    bool primaryKey;
};

Declared declaredFor(Kind kind)
{
    switch (kind) {
    case Kind::Autonumber: return {"INTEGER", false, std::nullopt, true};
    case Kind::Long: return {"INTEGER", false, "0", false};
    case Kind::Double: return {"REAL", false, "0", false};
    case Kind::Text: return {"TEXT", false, std::nullopt, false};
    case Kind::YesNo: return {"INTEGER", true, "0", false};
    case Kind::DateTime: return {"DATETIME", false, std::nullopt, false};
    case Kind::Picture: return {"BLOB", false, std::nullopt, false};
    }
    return {};
}

using Value = std::optional<std::string>;
using Row = std::vector<Value>;
using Rows = std::vector<Row>;

std::string readSql(const std::string &name)
{
    std::ifstream in(std::string(KOVA_SOURCE_DIR "/resources/sql/") + name, std::ios::binary);
    EXPECT_TRUE(in.is_open()) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void replaceAll(std::string &text, const std::string &from, const std::string &to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The build substitutes these; the test uses values of its own.
std::string readSeed(const std::string &name)
{
    std::string sql = readSql(name);
    replaceAll(sql, "@KOVA_VERSION@", "1.0.0.0");
    replaceAll(sql, "@KOVA_RELEASE_DATE@", "2026-12-12");
    EXPECT_EQ(sql.find("@KOVA_"), std::string::npos) << name << " has an unknown placeholder";
    return sql;
}

struct CloseDatabase {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};

// A fresh in-memory database configured like the program's connections.
class Database {
public:
    Database()
    {
        sqlite3 *raw = nullptr;
        sqlite3_open(":memory:", &raw);
        db_.reset(raw);
        sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    }

    ::testing::AssertionResult run(const std::string &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK)
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << (error ? error : "unknown error");
        sqlite3_free(error);
        return failure;
    }

    // Runs one statement with text parameters; every value is read back as text.
    Rows query(const std::string &sql, const std::vector<std::string> &parameters = {})
    {
        sqlite3_stmt *raw = nullptr;
        const int prepared = sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &raw, nullptr);
        std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement(raw);
        EXPECT_EQ(prepared, SQLITE_OK) << sql << ": " << sqlite3_errmsg(db_.get());
        if (prepared != SQLITE_OK)
            return {};
        for (std::size_t i = 0; i < parameters.size(); ++i)
            sqlite3_bind_text(raw, static_cast<int>(i + 1), parameters[i].c_str(), -1,
                              SQLITE_TRANSIENT);
        Rows rows;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(raw)) == SQLITE_ROW)
            rows.push_back(currentRow(raw));
        EXPECT_EQ(step, SQLITE_DONE) << sql << ": " << sqlite3_errmsg(db_.get());
        return rows;
    }

    sqlite3_int64 lastInsertedRow() const { return sqlite3_last_insert_rowid(db_.get()); }

private:
    static Row currentRow(sqlite3_stmt *statement)
    {
        Row row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const unsigned char *text = sqlite3_column_text(statement, c);
            row.push_back(text ? Value(reinterpret_cast<const char *>(text)) : std::nullopt);
        }
        return row;
    }

    std::unique_ptr<sqlite3, CloseDatabase> db_;
};

std::string joined(const std::vector<std::string> &parts, const std::string &separator)
{
    std::string text;
    for (const auto &part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

TEST(DatabaseSchema, HoldsExactlyTheListedTables)
{
    for (const auto &schema : schemas()) {
        SCOPED_TRACE(schema.file);
        Database db;
        ASSERT_TRUE(db.run(readSql(schema.file)));
        Rows expected;
        for (const auto &table : schema.tables)
            expected.push_back({table.name});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(db.query("SELECT name FROM sqlite_schema WHERE type = 'table' "
                           "AND name NOT LIKE 'sqlite%' ORDER BY name"),
                  expected);
    }
}

TEST(DatabaseSchema, EveryColumnHasItsNameOrderAndType)
{
    for (const auto &schema : schemas()) {
        Database db;
        ASSERT_TRUE(db.run(readSql(schema.file)));
        for (const auto &table : schema.tables) {
            SCOPED_TRACE(table.name);
            Rows expected;
            for (std::size_t i = 0; i < table.columns.size(); ++i) {
                const auto &column = table.columns[i];
                const Declared declared = declaredFor(column.kind);
                expected.push_back({std::to_string(i), column.name, declared.type,
                                    declared.notNull ? "1" : "0", declared.defaultValue,
                                    declared.primaryKey ? "1" : "0"});
            }
            EXPECT_EQ(db.query("SELECT * FROM pragma_table_info(?)", {table.name}), expected);
        }
    }
}

// Rows are inserted without their numbers and flags and then summed or tested,
// so a long must read integer 0, a double real 0.0 and a yes/no integer 0.
TEST(DatabaseSchema, RowsGivenOnlyTextReadZeroInNumbersAndFlags)
{
    for (const auto &schema : schemas()) {
        Database db;
        ASSERT_TRUE(db.run(readSql(schema.file)));
        for (const auto &table : schema.tables) {
            SCOPED_TRACE(table.name);
            std::vector<std::string> names, texts, marks;
            Row expected;
            for (const auto &column : table.columns) {
                names.push_back(column.name);
                if (column.kind == Kind::Text) {
                    texts.push_back(column.name);
                    marks.push_back("?");
                }
                const bool integer = column.kind == Kind::Long || column.kind == Kind::YesNo;
                expected.push_back(column.kind == Kind::Text ? Value("x")
                                   : integer                 ? Value("0")
                                   : column.kind == Kind::Double ? Value("0.0")
                                                                 : std::nullopt);
            }
            db.query("INSERT INTO " + table.name + " (" + joined(texts, ", ") + ") VALUES (" +
                         joined(marks, ", ") + ")",
                     std::vector<std::string>(texts.size(), "x"));
            const auto rows = db.query("SELECT " + joined(names, ", ") + " FROM " + table.name);
            ASSERT_EQ(rows.size(), 1U);
            for (std::size_t c = 0; c < table.columns.size(); ++c) {
                if (table.columns[c].kind != Kind::Autonumber) {
                    EXPECT_EQ(rows[0][c], expected[c]) << table.columns[c].name;
                }
            }
        }
    }
}

TEST(DatabaseSchema, AutonumberIsNeverReused)
{
    for (const auto &schema : schemas()) {
        Database db;
        ASSERT_TRUE(db.run(readSql(schema.file)));
        for (const auto &table : schema.tables) {
            if (table.columns.front().kind != Kind::Autonumber)
                continue;
            SCOPED_TRACE(table.name);
            const std::string insert = "INSERT INTO " + table.name + " DEFAULT VALUES";
            ASSERT_TRUE(db.run(insert + "; " + insert));
            ASSERT_TRUE(db.run("DELETE FROM " + table.name + " WHERE ID = 2; " + insert));
            EXPECT_EQ(db.lastInsertedRow(), 3);
            ASSERT_TRUE(db.run("DELETE FROM " + table.name + "; " + insert));
            EXPECT_EQ(db.lastInsertedRow(), 4);
        }
    }
}

TEST(DatabaseSeed, SystemSeedGivesTheDefaultFolderAndTheVersion)
{
    Database db;
    ASSERT_TRUE(db.run(readSql("system_schema.sql")));
    ASSERT_TRUE(db.run(readSeed("system_seed.sql")));
    EXPECT_EQ(db.query("SELECT ML, BZ, MR, YX, PX FROM glGZML"),
              (Rows{{"./工程文件", "", "1", "1", "1"}}));
    EXPECT_EQ(db.query("SELECT ML FROM glGZML WHERE MR <> 0"), (Rows{{"./工程文件"}}));
    EXPECT_EQ(db.query("SELECT BBH FROM glVer"), (Rows{{"1.0.0.0"}}));
}

TEST(DatabaseSeed, SoftwareInfoSeedGivesTheRunningRelease)
{
    Database db;
    ASSERT_TRUE(db.run(readSql("softinfo_schema.sql")));
    ASSERT_TRUE(db.run(readSeed("softinfo_seed.sql")));
    EXPECT_EQ(db.query("SELECT ID, BBH, BBRQ, GXNR FROM Ver"),
              (Rows{{"1", "1.0.0.0", "2026-12-12 00:00:00", ""}}));
}

TEST(SystemUsers, NameLookupIgnoresCaseButPasswordDoesNot)
{
    Database db;
    ASSERT_TRUE(db.run(readSql("system_schema.sql")));
    db.query("INSERT INTO glYHGL (YHM, MM) VALUES (?, ?)", {"Admin", "Secret"});
    db.query("INSERT INTO glYHGL (YHM, MM) VALUES (?, ?)", {"ADMIN", "other"});

    const std::string byName = "SELECT ID FROM glYHGL WHERE YHM = ? ORDER BY ID";
    EXPECT_EQ(db.query(byName, {"admin"}), (Rows{{"1"}, {"2"}}));
    EXPECT_EQ(db.query(byName, {"guest"}), Rows{});
    EXPECT_EQ(db.query("SELECT ID FROM glYHGL WHERE MM = ?", {"secret"}), Rows{});
    EXPECT_EQ(db.query("SELECT ID FROM glYHGL WHERE MM = ?", {"Secret"}), (Rows{{"1"}}));
}

} // namespace
