#include "SchemaChecks.h"

#include "core/data/SqliteConnection.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

struct DeclaredColumn {
    QString name;
    QString type;
    bool notNull = false;
    QVariant defaultValue;
    bool key = false;

    // Compares the declared type exactly as written, so a column declared "integer" or "DOUBLE"
    // does not count as a number here.
    bool isNumber() const { return type == u"INTEGER" || type == u"REAL" || type == u"NUMERIC"; }
};

QList<DeclaredColumn> declaredColumns(const QSqlDatabase &db, const QString &table)
{
    QList<DeclaredColumn> columns;
    for (const QVariantList &row :
         readRows(db, u"SELECT name, type, [notnull], dflt_value, pk FROM pragma_table_info(?) ORDER BY cid"_s, {table}))
        columns.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toInt() != 0, row.value(3),
                        row.value(4).toInt() != 0});
    EXPECT_FALSE(columns.isEmpty()) << "no table " << table.toStdString();
    return columns;
}

QString bracketed(const QString &name)
{
    // Brackets let names that are SQL keywords be used as column names; table names are used as
    // given.
    return u'[' + name + u']';
}

// Inserts one row giving the named columns the values.
void insertRow(const QSqlDatabase &db, const QString &table, const KeyValues &values)
{
    QStringList names, marks;
    // QMap walks its keys in sorted order, and values() follows the same order, so each ? lines up
    // with its column.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        names << bracketed(it.key());
        marks << u"?"_s;
    }
    // With no columns given, the row takes every default.
    const QString sql = names.isEmpty() ? u"INSERT INTO %1 DEFAULT VALUES"_s.arg(table)
                                        : u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, names.join(u", "),
                                                                                   marks.join(u", "));
    EXPECT_EQ(statementError(db, sql, values.values()), QString()) << table.toStdString();
}

// Each column named as "name|typeof|value" in the row inserted last.
QStringList readBack(const QSqlDatabase &db, const QString &table, const QStringList &columns)
{
    // max(rowid) picks the row inserted last, so rows inserted earlier in the same table do not
    // disturb the reading.
    QStringList reads;
    for (const QString &column : columns)
        reads << u"SELECT '%1', typeof(%2), %2 FROM %3 WHERE rowid = (SELECT max(rowid) FROM %3)"_s.arg(
            column, bracketed(column), table);
    return reads.isEmpty() ? QStringList() : readLines(db, reads.join(u" UNION ALL "_s));
}

// Under INTEGER or NUMERIC affinity SQLite would store "0101" as the number 101 and lose the zero;
// only TEXT affinity keeps it as written.
const QStringList CodeColumns = {u"ZLID"_s, u"FLID"_s, u"BH"_s,    u"DH"_s,  u"XH"_s,    u"QSH"_s,   u"ZZH"_s,
                                 u"zDH"_s,  u"fDH"_s,  u"GCBH"_s,  u"BBH"_s, u"WJBB1"_s, u"WJBB2"_s};

} // namespace

QString sqlFileText(const QString &file)
{
    return QString::fromUtf8(readFile(QStringLiteral(KOVA_SOURCE_DIR "/resources/sql/") + file));
}

QString scriptError(const QSqlDatabase &db, const QString &script)
{
    char *message = nullptr;
    // sqlite3_exec runs the statements in order and stops at the first one that fails.
    const int result = sqlite3_exec(nativeHandle(db), script.toUtf8().constData(), nullptr, nullptr, &message);
    QString error;
    // A failure that came with no message still gives a non-empty error.
    if (result != SQLITE_OK)
        error = message != nullptr ? QString::fromUtf8(message) : u"failed"_s;
    sqlite3_free(message);
    return error;
}

SchemaDatabase::SchemaDatabase(const QStringList &sqlFiles)
{
    // Connections open existing files only.
    const QString path = m_dir.filePath(u"schema.db"_s);
    // The empty file comes first so the connection has something to open.
    writeFile(path, {});
    m_db = std::make_unique<OpenedDatabase>(path);
    m_error = m_db->error();
    for (const QString &file : sqlFiles) {
        const QString text = sqlFileText(file);
        // After the first error the remaining scripts are not run, so m_error names only the first
        // failure.
        if (m_error.isEmpty())
            m_error = text.isEmpty() ? file + u" is empty or missing"_s : scriptError(connection(), text);
    }
}

void checkEveryTable(const std::vector<DatabaseKind> &kinds,
                     const std::function<void(const QSqlDatabase &, const QString &)> &check)
{
    for (const DatabaseKind &kind : kinds) {
        SCOPED_TRACE(kind.sqlFile.toStdString());
        const SchemaDatabase db({kind.sqlFile});
        // ASSERT returns from checkEveryTable, so a kind whose script fails ends the run, and
        // later kinds are not checked.
        ASSERT_EQ(db.error(), QString());
        for (const QString &table : kind.tables)
            check(db.connection(), table);
    }
}

QStringList tableNames(const QSqlDatabase &db)
{
    // Leaves out SQLite's own tables, such as sqlite_sequence, which AUTOINCREMENT creates.
    return readLines(db, u"SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"_s);
}

QStringList structureOf(const QSqlDatabase &db)
{
    // Unlike tableNames, this also lists indexes, views and triggers, each with the statement that
    // made it.
    return readLines(db, u"SELECT type, name, sql FROM sqlite_schema WHERE name NOT LIKE 'sqlite%' ORDER BY name"_s);
}

void expectStoredKinds(const QSqlDatabase &db, const QString &table)
{
    static const QStringList known = {u"INTEGER"_s, u"REAL"_s, u"NUMERIC"_s, u"TEXT"_s, u"DATETIME"_s, u"BLOB"_s};
    for (const DeclaredColumn &column : declaredColumns(db, table)) {
        SCOPED_TRACE(QString(table + u'.' + column.name).toStdString());
        EXPECT_TRUE(known.contains(column.type)) << column.type.toStdString();
        // Key columns must be INTEGER and are exempt from the default and NOT NULL rules below.
        if (column.key) {
            EXPECT_EQ(column.type, u"INTEGER"_s);
            continue;
        }
        // dflt_value holds the default as written in SQL: DEFAULT 0 gives "0", DEFAULT '' gives
        // "''", which fails for text.
        const QString defaultValue = column.defaultValue.isNull() ? u"none"_s : column.defaultValue.toString();
        EXPECT_EQ(defaultValue, column.isNumber() ? u"0"_s : u"none"_s);
        if (column.notNull) {
            EXPECT_EQ(column.type, u"INTEGER"_s);
        }
    }
}

void expectKeysOnlyRowReadsZero(const QSqlDatabase &db, const QString &table, const KeyValues &keys)
{
    KeyValues given;
    QStringList others, expected;
    for (const DeclaredColumn &column : declaredColumns(db, table)) {
        // Keys the table lacks are skipped, so one set of keys can serve many tables.
        if (keys.contains(column.name))
            given.insert(column.name, keys.value(column.name));
        else if (!column.key) {
            others << column.name;
            // A NUMERIC column defaulting to 0 stores the integer 0, so only REAL reads back as
            // real.
            expected << column.name + (!column.isNumber()         ? u"|null|"_s
                                       : column.type == u"REAL" ? u"|real|0"_s
                                                                : u"|integer|0"_s);
        }
    }
    insertRow(db, table, given);
    EXPECT_EQ(readBack(db, table, others), expected) << table.toStdString();
}

bool hasAutonumber(const QSqlDatabase &db, const QString &table)
{
    for (const DeclaredColumn &column : declaredColumns(db, table)) {
        // Only the first key column in declaration order decides, so a table keyed on ID plus
        // another column still counts.
        if (column.key)
            return column.name == u"ID" && column.type == u"INTEGER";
    }
    return false;
}

void expectAutonumberNeverReused(const QSqlDatabase &db, const QString &table)
{
    // Runs on a fresh, empty table: the IDs traced below start at 1.
    if (!hasAutonumber(db, table))
        return;
    SCOPED_TRACE(table.toStdString());
    const QString insert = u"INSERT INTO %1 DEFAULT VALUES"_s.arg(table);
    const QString lastId = u"SELECT max(ID) FROM %1"_s.arg(table);
    EXPECT_EQ(statementError(db, insert), QString());
    EXPECT_EQ(statementError(db, insert), QString());
    // Inserts gave IDs 1 and 2; deleting 2 and inserting again must give 3. Without AUTOINCREMENT
    // SQLite would hand out max+1, reusing 2.
    EXPECT_EQ(statementError(db, u"DELETE FROM %1 WHERE ID = 2"_s.arg(table)), QString());
    EXPECT_EQ(statementError(db, insert), QString());
    EXPECT_EQ(readLines(db, lastId), QStringList{u"3"_s});
    // Emptying the table must not restart numbering: the next ID is 4, where plain rowid numbering
    // would give 1.
    EXPECT_EQ(statementError(db, u"DELETE FROM %1"_s.arg(table)), QString());
    EXPECT_EQ(statementError(db, insert), QString());
    EXPECT_EQ(readLines(db, lastId), QStringList{u"4"_s});
}

void expectCodesStayText(const QSqlDatabase &db, const QString &table)
{
    KeyValues codes;
    for (const DeclaredColumn &column : declaredColumns(db, table)) {
        if (CodeColumns.contains(column.name))
            codes.insert(column.name, u"0101"_s);
    }
    QStringList expected;
    for (const QString &column : codes.keys())
        expected << column + u"|text|0101"_s;
    insertRow(db, table, codes);
    EXPECT_EQ(readBack(db, table, codes.keys()), expected) << table.toStdString();
}

void expectColumnsFit(const QSqlDatabase &from, const QString &fromTable, const QSqlDatabase &to,
                      const QString &toTable, const QStringList &except)
{
    QMap<QString, QString> target;
    for (const DeclaredColumn &column : declaredColumns(to, toTable))
        target.insert(column.name, column.type);
    QStringList misfits;
    for (const DeclaredColumn &column : declaredColumns(from, fromTable)) {
        // A column missing from toTable reads as an empty type and so is reported with "missing".
        if (!except.contains(column.name) && target.value(column.name) != column.type)
            misfits << column.name + u' ' + column.type + u" -> "_s + target.value(column.name, u"missing"_s);
    }
    EXPECT_EQ(misfits, QStringList()) << fromTable.toStdString() << " into " << toTable.toStdString();
}
