// Leaving a quantity page after a few quantity edits computes only what the edited rows reach;
// every table must come out as a full recalculation of the same project leaves it.
#include "core/data/SqliteConnection.h"
#include "core/settings/ConfigSettings.h"
#include "workbench/engine/PageDispatch.h"
#include "workbench/engine/QuantityPageLeave.h"
#include "workbench/quantity/QuotaRows.h"

#include "GeneratedProject.h"
#include "TestRows.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>

using namespace Qt::StringLiterals;

namespace {

// 1,500 quota rows: the installation sheet holds about 500 of them in 24 leaf divisions.
constexpr int GeneratedRows = 1500;
constexpr int Sheet = 2;

QStringList columnsOf(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    query.exec(u"select name from pragma_table_info('"_s + table + u"') order by cid"_s);
    QStringList columns;
    while (query.next())
        columns.append(query.value(0).toString());
    return columns;
}

// Every row of a table, every column but the key, in the order the program reads them: the
// budget table by division and place, the named values by kind, the rest by sheet and key (the
// keys of rows written again differ, their order does not).
QStringList tableRows(const QSqlDatabase &db, const QString &table)
{
    const QStringList columns = columnsOf(db, table);
    QStringList order;
    for (const QString &column : {u"GCID"_s, u"ZLB"_s, u"blType"_s, u"HFPX"_s, u"PX"_s}) {
        const bool placed = column != u"HFPX"_s && column != u"PX"_s;
        if (columns.contains(column) && (placed || table == u"pYSB"_s))
            order.append(column);
    }
    order.append(u"ID"_s);
    QStringList shown = columns;
    shown.removeAll(u"ID"_s);
    // The marks of computed sheets are the page leave's own: a recalculated copy has none. Those
    // of computed fees are written again, in another order, by the copy's recalculations.
    const QString marks = table == u"GCCS"_s ? u" where csName not like 'computed%'"_s : QString();
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(u"select "_s + shown.join(u',') + u" from "_s + table + marks + u" order by "_s
                           + order.join(u',')));
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < shown.size(); ++i)
            values.append(query.isNull(i) ? u"null"_s : query.value(i).toString());
        rows.append(table + u": "_s + values.join(u'|'));
    }
    return rows;
}

QStringList tablesOf(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    // The change record holds what each database went through, not what it computed.
    query.exec(u"select name from sqlite_master where type='table' and name not like 'sqlite%' "
               "and name<>'InputChange' order by name"_s);
    QStringList tables;
    while (query.next())
        tables.append(query.value(0).toString());
    return tables;
}

// A calculated generated project and a copy of it, edited alike.
class QuantityPageLeaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        generated = generateCalculatedSubProject(project, GeneratedRows);
        original = generated.context.connection;
        QSqlQuery vacuum(original);
        ASSERT_TRUE(vacuum.exec(u"vacuum into '"_s + folder.filePath(u"copy.db"_s) + u"'"_s));
        QString error;
        copy = openSqliteConnection(u"leave-copy"_s, folder.filePath(u"copy.db"_s), &error);
        ASSERT_TRUE(copy.isOpen()) << error.toStdString();
    }

    void TearDown() override
    {
        copy = {};
        closeSqliteConnection(u"leave-copy"_s);
    }

    std::vector<int> quotaRowsOfSheet() const
    {
        QSqlQuery query(original);
        query.prepare(u"select ID from GCL where GCID=? and ZLB=? and SJLB=33 order by ID"_s);
        query.addBindValue(generated.context.gcid);
        query.addBindValue(Sheet);
        query.exec();
        std::vector<int> rows;
        while (query.next())
            rows.push_back(query.value(0).toInt());
        return rows;
    }

    // The same edit on both databases, as the quantity page saves it.
    void edit(const std::function<RowOutcome(QuotaRows &)> &change, SheetEdits &edits)
    {
        for (const QSqlDatabase &db : {original, copy}) {
            QuotaRows rows(db, generated.context.gcid, Sheet);
            const RowOutcome outcome = change(rows);
            ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
            if (db.connectionName() == original.connectionName())
                edits.rowEdited(outcome.rowId);
        }
    }

    QuantityPageLeave::Outcome leave(QuantityPageLeave &pageLeave, const SheetEdits &edits)
    {
        QString error;
        const QuantityPageLeave::Outcome outcome = pageLeave.leave(project.program.dm(), generated.context, Sheet, true,
                                                                   false, edits, &error);
        EXPECT_NE(outcome, QuantityPageLeave::Outcome::Failed) << error.toStdString();
        return outcome;
    }

    void recalculateCopy()
    {
        CalculationContext context = generated.context;
        context.connection = copy;
        QString error;
        ASSERT_TRUE(runCalculationSteps(project.program.dm(), context, PageDispatch::fullOrder(), &error))
            << error.toStdString();
    }

    void allComputed(QuantityPageLeave &pageLeave)
    {
        QString error;
        ASSERT_TRUE(pageLeave.allComputed(generated.context, &error)) << error.toStdString();
    }

    // One statement on both databases.
    void onBoth(const QString &sql, const QVariantList &values)
    {
        for (const QSqlDatabase &db : {original, copy}) {
            QSqlQuery query(db);
            query.prepare(sql);
            for (const QVariant &value : values)
                query.addBindValue(value);
            ASSERT_TRUE(query.exec()) << sql.toStdString();
        }
    }

    // Every table of both databases, row by row.
    void expectSameTables() const
    {
        const QStringList tables = tablesOf(original);
        ASSERT_FALSE(tables.isEmpty());
        for (const QString &table : tables) {
            const QStringList left = tableRows(original, table);
            const QStringList right = tableRows(copy, table);
            ASSERT_EQ(left.size(), right.size()) << table.toStdString();
            for (qsizetype i = 0; i < left.size(); ++i)
                ASSERT_EQ(left.at(i).toStdString(), right.at(i).toStdString());
        }
    }

    OpenProjectFixture project;
    QTemporaryDir folder;
    GeneratedSubProject generated;
    QSqlDatabase original;
    QSqlDatabase copy;
};

struct EditCase {
    unsigned seed;
    int quantities; // rows whose quantity changes
    int formulas;   // rows whose formula changes
};

TEST_F(QuantityPageLeaveTest, EditedRowsGiveTheTablesOfAFullRecalculation)
{
    const EditCase cases[] = {{1, 1, 0}, {2, 1, 0}, {3, 2, 0}, {4, 0, 1}, {5, 2, 1}, {6, 3, 0}};
    QuantityPageLeave pageLeave;
    allComputed(pageLeave);
    const std::vector<int> rows = quotaRowsOfSheet();
    ASSERT_GT(rows.size(), 400U);
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.seed);
        std::mt19937 random(c.seed);
        std::uniform_int_distribution<std::size_t> pick(0, rows.size() - 1);
        SheetEdits edits;
        for (int i = 0; i < c.quantities; ++i) {
            const int id = rows.at(pick(random));
            const double quantity = std::uniform_int_distribution<int>(0, 4000)(random) / 100.0;
            edit([&](QuotaRows &sheet) { return sheet.setQuantity(id, quantity); }, edits);
        }
        for (int i = 0; i < c.formulas; ++i) {
            const int id = rows.at(pick(random));
            const QString formula = u"(%1*3.5+%2)/7"_s.arg(std::uniform_int_distribution<int>(1, 90)(random))
                                        .arg(std::uniform_int_distribution<int>(0, 9)(random));
            edit([&](QuotaRows &sheet) { return sheet.setFormula(id, formula); }, edits);
        }
        ASSERT_EQ(leave(pageLeave, edits), QuantityPageLeave::Outcome::EditedRows);
        recalculateCopy();
        expectSameTables();
    }
}

// The first and the last quota row, in different divisions: both divisions and the root above
// them change.
TEST_F(QuantityPageLeaveTest, RowsOfTwoDivisions)
{
    QuantityPageLeave pageLeave;
    allComputed(pageLeave);
    const std::vector<int> rows = quotaRowsOfSheet();
    SheetEdits edits;
    edit([&](QuotaRows &sheet) { return sheet.setQuantity(rows.front(), 0); }, edits);
    edit([&](QuotaRows &sheet) { return sheet.setQuantity(rows.back(), 123.456); }, edits);
    ASSERT_EQ(leave(pageLeave, edits), QuantityPageLeave::Outcome::EditedRows);
    recalculateCopy();
    expectSameTables();
}

// Mixes kept whole, the supplier split with and without the owner's supply in the subtotals,
// an adjustment line (whose divisions the quota step then computes whole) and a lump sum, whose
// price is edited as well: set on both databases one after the other, which are calculated
// again before the edits; each shows in the results.
TEST_F(QuantityPageLeaveTest, SettingsAndAdjustments)
{
    struct Case {
        const char *what;
        const char *statement;
        const char *shown; // counts rows that the setting brings
    };
    const Case cases[] = {
        {"mixes kept whole", "insert into GCCS(GCID,csName,csValue) values(?,'cjFJPB','0')",
         "select count(*) from pCLJX where GCID=? and ZLB=2 and MC like '配比%'"},
        {"supplier split", "insert into GCCS(GCID,csName,csValue) values(?,'cjJGYG','-1')",
         "select count(*) from pYSB where GCID=? and ZLB=2 and ZLID like '甲供%'"},
        {"owner's supply counted", "insert into GCCS(GCID,csName,csValue) values(?,'cjJQJGC','-1')",
         "select count(*) from pYSB where GCID=? and ZLB=2 and SJLB=66 and HJ_ZC>0"},
        {"adjustment line", "insert into DETZ(GCID,ZLB,LX,XM,XM2,HJ,RGHJ,CLHJ,JXHJ,TZ,[SQL],PX) "
                            "values(?,2,'调整','人工调整','','人工*0.1','人工*0.1','0','0',1,'BH like ''JD1%''',1)",
         "select count(*) from pYSB where GCID=? and ZLB=2 and SJLB=37"},
        {"lump sum", "update GCL set YCFY=1 where ID=(select min(ID) from GCL where GCID=? and ZLB=2 and SJLB=33)",
         "select count(*) from pYSB where GCID=? and ZLB=2 and SJLB=33 and YCFY<>0 and HJ_FYJE=250"},
    };
    const std::vector<int> rows = quotaRowsOfSheet();
    std::mt19937 random(7);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QSqlDatabase &db : {original, copy}) {
            QSqlQuery query(db);
            query.prepare(QString::fromUtf8(c.statement));
            query.addBindValue(generated.context.gcid);
            ASSERT_TRUE(query.exec());
        }
        QuantityPageLeave pageLeave;
        QString error;
        ASSERT_TRUE(runCalculationSteps(project.program.dm(), generated.context, PageDispatch::fullOrder(), &error))
            << error.toStdString();
        allComputed(pageLeave);
        SheetEdits edits;
        for (int i = 0; i < 2; ++i) {
            const int id = rows.at(std::uniform_int_distribution<std::size_t>(0, rows.size() - 1)(random));
            edit([&](QuotaRows &sheet) { return sheet.setQuantity(id, 11.5 + i); }, edits);
        }
        QSqlQuery lumpSums(original);
        lumpSums.exec(u"select ID,SL from GCL where ZLB=2 and SJLB=33 and YCFY<>0"_s);
        // 250 a unit over the quantity: an amount of 250.
        if (lumpSums.next()) {
            const double price = 250 / lumpSums.value(1).toDouble();
            edit([&](QuotaRows &sheet) { return sheet.setPrice(lumpSums.value(0).toInt(), price); }, edits);
        }
        ASSERT_EQ(leave(pageLeave, edits), QuantityPageLeave::Outcome::EditedRows);
        recalculateCopy();
        expectSameTables();
        QSqlQuery shown(original);
        shown.prepare(QString::fromUtf8(c.shown));
        shown.addBindValue(generated.context.gcid);
        ASSERT_TRUE(shown.exec() && shown.next());
        EXPECT_GT(shown.value(0).toInt(), 0);
    }
}

// The full steps run whenever the edits or the sheet's results leave a doubt.
TEST_F(QuantityPageLeaveTest, FallsBackToTheWholeSheet)
{
    const std::vector<int> rows = quotaRowsOfSheet();
    struct Case {
        const char *what;
        bool known;       // the sheet's results are known to be current
        bool otherChange; // something besides the rows changed
        int editedRows;
    };
    const Case cases[] = {
        {"results not known to be current", false, false, 1},
        {"another change on the sheet", true, true, 1},
        {"more than a twentieth of the rows", true, false, 26},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QuantityPageLeave pageLeave;
        if (c.known)
            allComputed(pageLeave);
        SheetEdits edits;
        for (int i = 0; i < c.editedRows; ++i)
            edit([&](QuotaRows &sheet) { return sheet.setQuantity(rows.at(static_cast<std::size_t>(i)), 7.5 + i); },
                 edits);
        if (c.otherChange)
            edits.sheetChanged();
        EXPECT_EQ(leave(pageLeave, edits), QuantityPageLeave::Outcome::Full);
        recalculateCopy();
        expectSameTables();
    }
}

// A material group whose summary row was lost, or is held twice, cannot be moved by the edit:
// the leave summarises the sheet's materials anew, and the tables are those of a full
// recalculation.
TEST_F(QuantityPageLeaveTest, MaterialGroupsWithoutTheirOneRow)
{
    const QVariant row = readValue(original, u"select a.DEID from ZMCJ a join GCL b on b.ID=a.DEID where b.ZLB=2 "
                                             "and b.SJLB=33 and a.CJLB=3 and a.DWYL>0.01 order by a.ID limit 1"_s);
    ASSERT_TRUE(row.isValid());
    const QString group = u"from pCLJX where ID=(select min(t.ID) from pCLJX t join ZMCJ a on t.GCID=a.GCID "
                          "and t.MC=a.MC and t.GG=ifnull(a.GG,'') and t.DW=a.DW and t.JG=a.JG where a.DEID=? "
                          "and a.CJLB=3 and t.ZLB=2 and t.CJLB=3)"_s;
    const struct {
        const char *what;
        QString change;
    } cases[] = {
        {"a group without its row", u"delete "_s + group},
        {"a group with two rows",
         u"insert into pCLJX(GCID,ZLB,DH,MC,GG,DW,SL,JG,SCJG,CJLB) select GCID,ZLB,DH,MC,GG,DW,SL,JG,SCJG,CJLB "_s
             + group},
    };
    QuantityPageLeave pageLeave;
    allComputed(pageLeave);
    double quantity = 10;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QSqlQuery change(original);
        change.prepare(c.change);
        change.addBindValue(row);
        ASSERT_TRUE(change.exec() && change.numRowsAffected() == 1);
        SheetEdits edits;
        quantity += 7.5;
        edit([&](QuotaRows &sheet) { return sheet.setQuantity(row.toInt(), quantity); }, edits);
        ASSERT_EQ(leave(pageLeave, edits), QuantityPageLeave::Outcome::EditedRows);
        recalculateCopy();
        expectSameTables();
    }
}

// The cost summary follows the edited rows in its rows of the last run. Rows of HZB other than
// those a full calculation writes over (one lost, one moved after the totals) make it summarise
// the sub-project again; a division renamed makes the leave compute the whole sheet. Each edit
// falls in another level-1 division, and every leave gives the tables of a full recalculation.
TEST_F(QuantityPageLeaveTest, SummaryRowsOfTheLastRun)
{
    const struct {
        const char *what;
        const char *change; // of the sub-project's rows
        bool input;         // made on both databases, as the user's
    } cases[] = {
        {"nothing between", nullptr, false},
        {"a division row lost", "delete from HZB where ID=(select max(ID) from HZB where GCID=? and SJLB=1)", false},
        {"a total row lost", "delete from HZB where GCID=? and SJLB=21", false},
        {"a division row moved after the totals",
         "update HZB set ID=(select max(ID)+1 from HZB) where ID=(select min(ID) from HZB where GCID=? and SJLB=1)",
         false},
        {"a division renamed",
         "update GCL set XM=XM||'甲' where ID=(select min(ID) from GCL where GCID=? and ZLB=0 and SJLB=1)", true},
        {"nothing after the rename", nullptr, false},
    };
    QuantityPageLeave pageLeave;
    allComputed(pageLeave);
    const std::vector<int> rows = quotaRowsOfSheet();
    std::set<QString> divisions;
    std::mt19937 random(59);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.change != nullptr && c.input) {
            onBoth(QString::fromUtf8(c.change), {generated.context.gcid});
        } else if (c.change != nullptr) {
            QSqlQuery change(original);
            change.prepare(QString::fromUtf8(c.change));
            change.addBindValue(generated.context.gcid);
            ASSERT_TRUE(change.exec() && change.numRowsAffected() == 1);
        }
        SheetEdits edits;
        const int id = rows.at(std::uniform_int_distribution<std::size_t>(0, rows.size() - 1)(random));
        divisions.insert(readValue(original, u"select FLID from GCL where ID=?"_s, {id}).toString());
        edit([&](QuotaRows &sheet) { return sheet.setQuantity(id, 20.5 + static_cast<double>(divisions.size())); },
             edits);
        EXPECT_EQ(leave(pageLeave, edits),
                  c.input ? QuantityPageLeave::Outcome::Full : QuantityPageLeave::Outcome::EditedRows);
        recalculateCopy();
        expectSameTables();
    }
    EXPECT_GT(divisions.size(), 3U);
}

// The material summary and the settings dialog write their options on every save, changed or
// not: a setting written with the meaning it had (the value a missing row has, or another
// spelling) keeps the sheet current, and gives the tables of a full recalculation; another
// meaning makes the leave compute the whole sheet.
TEST_F(QuantityPageLeaveTest, SettingsWrittenAgain)
{
    struct Case {
        const char *what;
        const char *name;
        const char *value;
        bool current;
    };
    const Case cases[] = {
        {"supplier split saved off where no row was", "cjJGYG", "0", true},
        {"owner's supply saved off where no row was", "cjJQJGC", "0", true},
        {"mixes split saved on where no row was", "cjFJPB", "-1", true},
        {"mixes split on in another spelling", "cjFJPB", "True", true},
        {"supplier split switched on", "cjJGYG", "-1", false},
        {"mixes split switched off", "cjFJPB", "0", false},
    };
    const std::vector<int> rows = quotaRowsOfSheet();
    {
        QSqlQuery settings(original);
        ASSERT_TRUE(settings.exec(u"select count(1) from GCCS where csName in ('cjFJPB','cjJGYG','cjJQJGC')"_s)
                    && settings.next());
        ASSERT_EQ(settings.value(0).toInt(), 0) << "the sub-project starts with no row of these settings";
    }
    QString error;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QuantityPageLeave pageLeave;
        allComputed(pageLeave);
        onBoth(u"insert into GCCS(GCID,csName,csValue) values(?,?,?)"_s,
               {generated.context.gcid, QString::fromLatin1(c.name), QString::fromLatin1(c.value)});
        SheetEdits edits;
        edit([&](QuotaRows &sheet) { return sheet.setQuantity(rows.at(5), 4.25); }, edits);
        EXPECT_EQ(leave(pageLeave, edits),
                  c.current ? QuantityPageLeave::Outcome::EditedRows : QuantityPageLeave::Outcome::Full);
        if (c.current) {
            recalculateCopy();
            expectSameTables();
        }
        // Back to no row, every sheet computed in full, for the next case.
        onBoth(u"delete from GCCS where GCID=? and csName=?"_s, {generated.context.gcid, QString::fromLatin1(c.name)});
        ASSERT_TRUE(runCalculationSteps(project.program.dm(), generated.context, PageDispatch::fullOrder(), &error))
            << error.toStdString();
        recalculateCopy();
    }
}

// Every row of every table by key, as "table: values" without the key: what a leave found.
std::map<std::pair<QString, qint64>, QString> rowsByKey(const QSqlDatabase &db)
{
    std::map<std::pair<QString, qint64>, QString> rows;
    for (const QString &table : tablesOf(db)) {
        QStringList values = columnsOf(db, table);
        values.removeAll(u"ID"_s);
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(u"select rowid,"_s + values.join(u',') + u" from "_s + table));
        while (query.next()) {
            QStringList row;
            for (int i = 1; i <= values.size(); ++i)
                row.append(query.isNull(i) ? u"null"_s : query.value(i).toString());
            rows[{table, query.value(0).toLongLong()}] = table + u": "_s + row.join(u'|');
        }
    }
    return rows;
}

// The rows of the project a leave writes, inserted or updated and still there, gathered through
// SQLite's update hook; a row deleted again is not among them.
class RowsWritten
{
public:
    explicit RowsWritten(const QSqlDatabase &db)
        : m_handle(nativeHandle(db))
    {
        sqlite3_update_hook(m_handle, &RowsWritten::record, this);
    }
    ~RowsWritten() { sqlite3_update_hook(m_handle, nullptr, nullptr); }
    RowsWritten(const RowsWritten &) = delete;
    RowsWritten &operator=(const RowsWritten &) = delete;

    std::set<std::pair<QString, qint64>> rows;

private:
    static void record(void *self, int operation, const char *database, const char *table, sqlite3_int64 rowid)
    {
        if (qstrcmp(database, "main") != 0)
            return;
        auto &rows = static_cast<RowsWritten *>(self)->rows;
        const std::pair<QString, qint64> row{QString::fromUtf8(table), rowid};
        if (operation == SQLITE_DELETE)
            rows.erase(row);
        else
            rows.insert(row);
    }

    sqlite3 *m_handle;
};

// After one quantity edit the leave writes only rows whose values change: no row is written
// again with the values it held, nor deleted and inserted alike. The edited row's quota line and
// its division's quota total follow the edit. DE000049 (the first row of the installation
// sheet) is priced 398 a unit (148 labour, 218 materials, 58 machines) and goes from 3 units to
// 2.5: its line holds 2.5 × 398 = 995, and its division's total falls by 0.5 × 398 = 199, the
// labour by 74, the materials by 109 and the machines by 29.
TEST_F(QuantityPageLeaveTest, OneEditWritesOnlyTheRowsItChanges)
{
    QuantityPageLeave pageLeave;
    allComputed(pageLeave);
    const QVariant row = readValue(original, u"select ID from GCL where ZLID='DE000049' and ZLB=2"_s);
    ASSERT_TRUE(row.isValid());
    const QString divisionTotal = u"select HJ_FYJE||'|'||HJ_QZGZ||'|'||HJ_CL||'|'||HJ_JX from pYSB where SJLB=38 "
                                  "and FLID=(select FLID from GCL where ID=?)"_s;
    const QStringList totalsBefore = readValue(original, divisionTotal, {row}).toString().split(u'|');
    ASSERT_EQ(totalsBefore.size(), 4);
    SheetEdits edits;
    edit([&](QuotaRows &sheet) { return sheet.setQuantity(row.toInt(), 2.5); }, edits);
    const std::map<std::pair<QString, qint64>, QString> before = rowsByKey(original);
    std::set<QString> valuesBefore;
    for (const auto &[key, values] : before)
        valuesBefore.insert(values);
    std::set<std::pair<QString, qint64>> written;
    {
        const RowsWritten hook(original);
        ASSERT_EQ(leave(pageLeave, edits), QuantityPageLeave::Outcome::EditedRows);
        written = hook.rows;
    }
    const std::map<std::pair<QString, qint64>, QString> after = rowsByKey(original);
    std::set<QString> tablesWritten;
    for (const auto &key : written) {
        if (key.first == u"InputChange"_s)
            continue;
        ASSERT_TRUE(after.contains(key));
        EXPECT_FALSE(valuesBefore.contains(after.at(key))) << "written with values it held: "
                                                             << after.at(key).toStdString();
        tablesWritten.insert(key.first);
    }
    for (const QString &table : {u"pYSB"_s, u"pCLJX"_s, u"QFB"_s, u"HZB"_s, u"GCBL"_s, u"JBXX"_s})
        EXPECT_TRUE(tablesWritten.contains(table)) << table.toStdString();
    EXPECT_EQ(readValue(original, u"select HJ_FYJE||'|'||HJ_QZGZ||'|'||HJ_CL||'|'||HJ_JX from pYSB where SJLB=33 "
                                  "and ZLID='DE000049'"_s)
                  .toString(),
              u"995.0|370.0|545.0|145.0"_s);
    const QStringList totalsAfter = readValue(original, divisionTotal, {row}).toString().split(u'|');
    ASSERT_EQ(totalsAfter.size(), 4);
    const double falls[] = {199, 74, 109, 29};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(totalsBefore.at(i).toDouble() - totalsAfter.at(i).toDouble(), falls[i], 0.001) << i;
    recalculateCopy();
    expectSameTables();
}

// A sheet left once is current for the next leave; a failed or foreign calculation forgets it.
TEST_F(QuantityPageLeaveTest, RemembersTheSheetItComputed)
{
    const std::vector<int> rows = quotaRowsOfSheet();
    QuantityPageLeave pageLeave;
    SheetEdits edits;
    edit([&](QuotaRows &sheet) { return sheet.setQuantity(rows.at(10), 3); }, edits);
    EXPECT_EQ(leave(pageLeave, edits), QuantityPageLeave::Outcome::Full);
    EXPECT_EQ(leave(pageLeave, edits), QuantityPageLeave::Outcome::EditedRows);
    QString error;
    ASSERT_TRUE(pageLeave.forget(original, generated.context.gcid, &error)) << error.toStdString();
    EXPECT_EQ(leave(pageLeave, edits), QuantityPageLeave::Outcome::Full);
}

// Between randomized edits the project goes on as a user takes it: the fee, other-cost and
// summary pages are visited, market prices and the supplier split change (and the material
// summary's steps run), a fee line changes (with or without its fees computed), the
// settings dialog switches the splitting of mixes (and the window calculates the sub-project
// again, as after the dialog; or, as from elsewhere, nothing follows the write), the decimals
// change between closing and opening, and the project is closed and opened again with a new
// page leave, which knows only what the project holds. Every leave gives the tables of a full
// recalculation, and computes only the edited rows where nothing the sheet is priced from changed.
TEST_F(QuantityPageLeaveTest, ChangesBetweenEditsAndReopening)
{
    enum class Between {
        Nothing,
        OtherPages,
        Prices,
        SupplySplit,
        SplitMixes,
        SplitMixesWritten,
        Decimals,
        Reopening,
        FeeLineEdited,
        FeeLineComputedAndRestored,
    };
    std::vector<Between> rounds = {Between::Nothing,    Between::OtherPages,        Between::Prices,
                                   Between::SupplySplit, Between::SplitMixes,       Between::Decimals,
                                   Between::Reopening,  Between::OtherPages,        Between::Prices,
                                   Between::SupplySplit, Between::SplitMixesWritten, Between::Reopening,
                                   Between::SplitMixes, Between::Decimals,          Between::SplitMixesWritten,
                                   Between::Nothing,    Between::FeeLineEdited,     Between::FeeLineComputedAndRestored,
                                   Between::FeeLineEdited, Between::FeeLineComputedAndRestored};
    std::mt19937 random(39);
    std::shuffle(rounds.begin(), rounds.end(), random);
    const std::vector<int> rows = quotaRowsOfSheet();
    auto pageLeave = std::make_unique<QuantityPageLeave>();
    allComputed(*pageLeave);
    QString error;
    bool split = false;
    bool splitMixes = true;
    // The settings dialog's write of the option on both databases.
    const auto switchSplitMixes = [&] {
        splitMixes = !splitMixes;
        for (const QSqlDatabase &db : {original, copy})
            ASSERT_TRUE(writeProjectSplitMixes(db, generated.context.gcid, splitMixes, &error)) << error.toStdString();
    };
    // An amount line of the sheet's fee table: its formula doubled on the fee page.
    QSqlQuery feeLine(original);
    ASSERT_TRUE(feeLine.exec(u"select ID,YJ from QFB where ZLB=2 and XM<>'合计' and YJ<>'' and YJ not like '%×%' "
                             "and YJ not like '%之和%' order by PX limit 1"_s)
                && feeLine.next());
    const QVariant feeLineId = feeLine.value(0);
    const QString feeFormula = feeLine.value(1).toString();
    bool feeLineDoubled = false;
    const auto doubleFeeLine = [&](const QSqlDatabase &db) {
        feeLineDoubled = !feeLineDoubled;
        QSqlQuery query(db);
        query.prepare(u"update QFB set YJ=? where ID=?"_s);
        query.addBindValue(feeLineDoubled ? u"("_s + feeFormula + u")×2"_s : feeFormula);
        query.addBindValue(feeLineId);
        ASSERT_TRUE(query.exec());
    };
    for (const Between between : rounds) {
        SCOPED_TRACE(static_cast<int>(between));
        bool current = true;
        switch (between) {
        case Between::Nothing:
            break;
        case Between::OtherPages:
            ASSERT_TRUE(runCalculationSteps(project.program.dm(), generated.context, PageDispatch::afterFeeTable(u"2"_s),
                                            &error))
                << error.toStdString();
            break;
        case Between::Prices: {
            QSqlQuery material(original);
            material.prepare(u"select DH from ZMCJ where GCID=? and CJLB=2 group by DH order by DH limit 1 offset ?"_s);
            material.addBindValue(generated.context.gcid);
            material.addBindValue(std::uniform_int_distribution<int>(0, 20)(random));
            ASSERT_TRUE(material.exec() && material.next());
            // The summary's prices are the sheet's own.
            onBoth(u"update ZMCJ set SCJG=round(SCJG*1.1+0.5,2) where GCID=? and DH=? "
                   "and DEID in (select ID from GCL where ZLB=?)"_s,
                   {generated.context.gcid, material.value(0), Sheet});
            ASSERT_TRUE(pageLeave->forget(original, generated.context.gcid, &error)) << error.toStdString();
            ASSERT_TRUE(runCalculationSteps(project.program.dm(), generated.context,
                                            PageDispatch::afterMaterialSummary(0, u"2"_s), &error))
                << error.toStdString();
            current = false;
            break;
        }
        case Between::SupplySplit:
            // The material summary's option of the whole sub-project, saved as its page saves it,
            // and that page left as the project window leaves it after a change of every sheet.
            onBoth(u"delete from GCCS where GCID=? and csName='cjJGYG'"_s, {generated.context.gcid});
            split = !split;
            onBoth(u"insert into GCCS(GCID,csName,csValue) values(?,'cjJGYG',?)"_s,
                   {generated.context.gcid, split ? u"-1"_s : u"0"_s});
            ASSERT_TRUE(pageLeave->forget(original, generated.context.gcid, &error)) << error.toStdString();
            ASSERT_TRUE(runCalculationSteps(project.program.dm(), generated.context,
                                            PageDispatch::afterMaterialSummary(9, {}, true), &error))
                << error.toStdString();
            current = false;
            break;
        case Between::SplitMixes:
            switchSplitMixes();
            ASSERT_TRUE(pageLeave->recalculateSubProject(project.program.dm(), generated.context, &error))
                << error.toStdString();
            break;
        case Between::SplitMixesWritten:
            // The sheet's mark names the earlier option, and the record holds the write.
            switchSplitMixes();
            current = false;
            break;
        case Between::Decimals:
            // Changed while the project was closed: the marks name the earlier decimals, so that
            // opening the project calculates the sub-project again, as the project window does.
            generated.context.priceDecimals = generated.context.priceDecimals == 2 ? 3 : 2;
            generated.context.amountDecimals = generated.context.amountDecimals == 0 ? 1 : 0;
            ASSERT_FALSE(pageLeave->allCurrent(generated.context));
            ASSERT_TRUE(pageLeave->recalculateSubProject(project.program.dm(), generated.context, &error))
                << error.toStdString();
            break;
        case Between::FeeLineEdited:
            // Left without computing the fees: the record holds the line.
            doubleFeeLine(original);
            feeLineDoubled = !feeLineDoubled;
            doubleFeeLine(copy);
            current = false;
            break;
        case Between::FeeLineComputedAndRestored:
            // The fee page computes the sheet's fees with the changed line, then the line takes
            // its formula back: the fees on record are of neither the first nor the last table.
            doubleFeeLine(original);
            ASSERT_TRUE(runCalculationSteps(project.program.dm(), generated.context,
                                            {{CalculationStep::Fees, Sheet}}, &error))
                << error.toStdString();
            doubleFeeLine(original);
            current = false;
            break;
        case Between::Reopening:
            EXPECT_TRUE(pageLeave->allCurrent(generated.context));
            original = generated.context.connection = {};
            project.document.close();
            ASSERT_TRUE(project.document.open(project.workingCopy, SysDBFile, &error)) << error.toStdString();
            original = generated.context.connection = project.document.connection();
            pageLeave = std::make_unique<QuantityPageLeave>();
            break;
        }
        SheetEdits edits;
        const int id = rows.at(std::uniform_int_distribution<std::size_t>(0, rows.size() - 1)(random));
        const double quantity = std::uniform_int_distribution<int>(1, 4000)(random) / 100.0;
        edit([&](QuotaRows &sheet) { return sheet.setQuantity(id, quantity); }, edits);
        EXPECT_EQ(leave(*pageLeave, edits),
                  current ? QuantityPageLeave::Outcome::EditedRows : QuantityPageLeave::Outcome::Full);
        recalculateCopy();
        expectSameTables();
    }
}

// Edits written before a save or a stop stay in the project's record: a leave that knows them
// computes only their rows, one that does not (the page of a reopened project) the whole sheet.
TEST_F(QuantityPageLeaveTest, EditsLeftUncomputedInTheProject)
{
    const std::vector<int> rows = quotaRowsOfSheet();
    QuantityPageLeave pageLeave;
    allComputed(pageLeave);
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened);
        SheetEdits edits;
        edit([&](QuotaRows &sheet) { return sheet.setQuantity(rows.at(3), reopened ? 17.25 : 4.5); }, edits);
        QString error;
        const QuantityPageLeave::Outcome outcome =
            QuantityPageLeave().leave(project.program.dm(), generated.context, Sheet, !reopened, false,
                                      reopened ? SheetEdits() : edits, &error);
        EXPECT_EQ(outcome, reopened ? QuantityPageLeave::Outcome::Full : QuantityPageLeave::Outcome::EditedRows)
            << error.toStdString();
        recalculateCopy();
        expectSameTables();
    }
}

// A batch writes the main materials' market prices into the closed project through a connection
// of its own: the reopened project's sheets are not current, and the next leave computes them.
TEST_F(QuantityPageLeaveTest, AWriteFromAnotherConnectionWhileClosed)
{
    QuantityPageLeave pageLeave;
    allComputed(pageLeave);
    original = generated.context.connection = {};
    project.document.close();
    const QString restore = u"update ZCSB set SCJG=SCJG*2+1 where GCID=? and SJLB=33"_s;
    {
        QString error;
        const QSqlDatabase batch = openSqliteConnection(u"batch-write"_s, project.workingCopy, &error);
        ASSERT_TRUE(batch.isOpen()) << error.toStdString();
        QSqlQuery query(batch);
        query.prepare(restore);
        query.addBindValue(generated.context.gcid);
        ASSERT_TRUE(query.exec());
        ASSERT_GT(query.numRowsAffected(), 0);
    }
    closeSqliteConnection(u"batch-write"_s);
    QString error;
    ASSERT_TRUE(project.document.open(project.workingCopy, SysDBFile, &error)) << error.toStdString();
    original = generated.context.connection = project.document.connection();
    QSqlQuery query(copy);
    query.prepare(restore);
    query.addBindValue(generated.context.gcid);
    ASSERT_TRUE(query.exec());
    QuantityPageLeave reopened;
    EXPECT_FALSE(reopened.allCurrent(generated.context));
    SheetEdits edits;
    edit([&](QuotaRows &sheet) { return sheet.setQuantity(quotaRowsOfSheet().at(7), 12.5); }, edits);
    EXPECT_EQ(leave(reopened, edits), QuantityPageLeave::Outcome::Full);
    recalculateCopy();
    expectSameTables();
}

// A command that dropped the marks, then other decimals while the project was closed: the
// reopened sub-project is not current.
TEST_F(QuantityPageLeaveTest, MarksDroppedThenOtherDecimals)
{
    QuantityPageLeave pageLeave;
    allComputed(pageLeave);
    EXPECT_TRUE(pageLeave.allCurrent(generated.context));
    QString error;
    ASSERT_TRUE(pageLeave.forget(original, generated.context.gcid, &error)) << error.toStdString();
    generated.context.amountDecimals = generated.context.amountDecimals == 0 ? 2 : 0;
    EXPECT_FALSE(QuantityPageLeave().allCurrent(generated.context));
}

} // namespace
