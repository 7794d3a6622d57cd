#include "SchemaExpectations.h"

#include "core/data/SqliteConnection.h"

#include "TestSupport.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString cell(const QVariant &value)
{
    return value.isNull() ? u"NULL"_s : value.toString();
}

// What a column left out of an insert reads back as: "typeof value".
QString leftOutReads(Kind kind)
{
    switch (kind) {
    case Kind::Long:
    case Kind::Decimal:
    // NUMERIC affinity stores a default 0 as an integer, so Decimal reads like Long.
    case Kind::YesNo: return u"integer 0"_s;
    case Kind::Double: return u"real 0"_s;
    case Kind::Text:
    case Kind::Date:
    case Kind::Binary: return u"null NULL"_s;
    case Kind::Autonumber: break; // numbered by the insert, never left at a default
    }
    return {};
}

void insertKeysOnly(const QSqlDatabase &db, const Table &table, const KeyValues &keys)
{
    QStringList names, marks;
    QVariantList values;
    for (const Column &column : table.columns) {
        if (keys.contains(column.name)) {
            names << column.name;
            marks << u"?"_s;
            values << keys.value(column.name);
        }
    }
    // Values follow table.columns order, matching the names and marks built alongside them.
    rows(db, names.isEmpty() ? u"INSERT INTO %1 DEFAULT VALUES"_s.arg(table.name)
                             : u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table.name, names.join(u", "),
                                                                        marks.join(u", ")),
         values);
}

} // namespace

QString declaredFor(const Column &column)
{
    switch (column.kind) {
    case Kind::Autonumber: return column.name + u" INTEGER 0 NULL 1"_s;
    case Kind::Long: return column.name + u" INTEGER 0 0 0"_s;
    case Kind::Double: return column.name + u" REAL 0 0 0"_s;
    case Kind::Decimal: return column.name + u" NUMERIC 0 0 0"_s;
    case Kind::Text: return column.name + u" TEXT 0 NULL 0"_s;
    // Yes/no is the only kind that refuses NULL, defaulting to 0: e.g. "Done INTEGER 1 0 0".
    case Kind::YesNo: return column.name + u" INTEGER 1 0 0"_s;
    case Kind::Date: return column.name + u" DATETIME 0 NULL 0"_s;
    case Kind::Binary: return column.name + u" BLOB 0 NULL 0"_s;
    }
    return {};
}

QStringList rows(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    // A failed statement is reported but not fatal; next() then yields nothing and an empty list
    // returns.
    EXPECT_TRUE(query.exec()) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    QStringList result;
    while (query.next()) {
        QStringList cells;
        for (int c = 0; c < query.record().count(); ++c)
            cells << cell(query.value(c));
        result << cells.join(u' ');
    }
    return result;
}

QStringList tableNames(const QSqlDatabase &db)
{
    return rows(db, u"SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"_s);
}

QStringList sortedTableNames(const std::vector<Table> &tables)
{
    QStringList names;
    for (const Table &table : tables)
        names << table.name;
    // Sorted by UTF-16 code units, which for ASCII names agrees with SQLite's ORDER BY name.
    std::sort(names.begin(), names.end());
    return names;
}

void expectColumnsAsListed(const QSqlDatabase &db, const std::vector<Table> &tables)
{
    for (const Table &table : tables) {
        QStringList expected;
        for (const Column &column : table.columns)
            expected << declaredFor(column);
        EXPECT_EQ(rows(db, u"SELECT name, type, [notnull], dflt_value, pk FROM pragma_table_info(?) ORDER BY cid"_s,
                       {table.name}),
                  expected)
            << table.name.toStdString();
    }
}

void expectTablesAsListed(const QSqlDatabase &db, const std::vector<Table> &tables)
{
    EXPECT_EQ(tableNames(db), sortedTableNames(tables));
    expectColumnsAsListed(db, tables);
}

bool runSqlFile(const QSqlDatabase &db, const QString &file)
{
    QFile text(QStringLiteral(KOVA_SOURCE_DIR "/resources/sql/") + file);
    if (!text.open(QIODevice::ReadOnly))
        return false;
    char *message = nullptr;
    const int result = sqlite3_exec(nativeHandle(db), text.readAll().constData(), nullptr, nullptr, &message);
    // The message is reported as a test failure, and the result still tells the caller whether the
    // script ran.
    if (message != nullptr)
        ADD_FAILURE() << file.toStdString() << ": " << message;
    sqlite3_free(message);
    return result == SQLITE_OK;
}

void expectKeysOnlyRowReadsZero(const QSqlDatabase &db, const Table &table, const KeyValues &keys)
{
    insertKeysOnly(db, table, keys);
    QStringList reads, expected;
    for (const Column &column : table.columns) {
        if (keys.contains(column.name) || column.kind == Kind::Autonumber)
            continue;
        // With no rowid filter each SELECT reads every row, so the table must hold only the row
        // just inserted.
        reads << u"SELECT '%1', typeof(%2), %2 FROM %3"_s.arg(column.name, u'[' + column.name + u']', table.name);
        expected << column.name + u' ' + leftOutReads(column.kind);
    }
    EXPECT_EQ(rows(db, reads.join(u" UNION ALL "_s)), expected) << table.name.toStdString();
}
