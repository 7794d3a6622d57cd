/*
 * Gives the tests one path for running a statement on a Qt SQL connection: it is prepared, its
 * values are bound by position, and it is executed, and every reader here builds on that step.
 * When a statement fails, the reader returns the failure text as its data instead of raising an
 * error. The text readers turn cells into strings through one conversion. OpenedDatabase gives
 * each opened file a connection name of its own and closes that connection by name when it goes.
 */
#include "TestRows.h"

#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

bool run(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    // When prepare fails, exec is never reached, and lastError still holds the prepare message for
    // failure().
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

QString failure(const QSqlQuery &query, const QString &sql)
{
    return QStringLiteral("failed: %1: %2").arg(sql, query.lastError().text());
}

QString cellText(const QVariant &value)
{
    // For example, 0.1 + 0.2 reads "0.3" here and not "0.30000000000000004". A NULL double falls
    // through to toString, which gives empty text.
    if (value.typeId() == QMetaType::Double && !value.isNull())
        return QString::number(value.toDouble(), 'g', 12);
    return value.toString();
}

} // namespace

QString statementError(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    return run(query, sql, values) ? QString() : failure(query, sql);
}

QList<QVariantList> readRows(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    // The failure text takes the place of the rows: one row with one cell.
    if (!run(query, sql, values))
        return {{failure(query, sql)}};
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList cells;
        for (int column = 0; column < query.record().count(); ++column)
            cells.append(query.value(column));
        rows.append(cells);
    }
    return rows;
}

QStringList readLines(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QStringList lines;
    for (const QVariantList &row : readRows(db, sql, values)) {
        QStringList cells;
        for (const QVariant &value : row)
            cells.append(cellText(value));
        lines.append(cells.join(u'|'));
    }
    return lines;
}

QStringList readColumn(const QSqlDatabase &db, const QString &sql, const QVariantList &values, const QString &column)
{
    QSqlQuery query(db);
    // A failure gives a one-element list that holds the failure text, as readRows does.
    if (!run(query, sql, values))
        return {failure(query, sql)};
    QStringList cells;
    while (query.next())
        cells.append(cellText(query.record().value(column)));
    return cells;
}

QVariant readValue(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    // With no rows, both value(0) calls return defaults, so the result is an invalid QVariant. A
    // failed statement gives its failure text instead.
    return readRows(db, sql, values).value(0).value(0);
}

int readCount(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    bool number = false;
    // The failure text and an invalid value do not convert to a number, so both give -1.
    const int count = readValue(db, sql, values).toInt(&number);
    return number ? count : -1;
}

OpenedDatabase::OpenedDatabase(const QString &path)
{
    // The counter is static and counts across every instance in the process, giving names like
    // opened_database_1, opened_database_2.
    static int opened = 0;
    m_name = QStringLiteral("opened_database_%1").arg(++opened);
    m_db = openSqliteConnection(m_name, path, &m_error);
}

OpenedDatabase::~OpenedDatabase()
{
    // Drops this object's handle first, so that it holds no copy of the connection while the
    // connection is closed by name.
    m_db = QSqlDatabase();
    closeSqliteConnection(m_name);
}

QStringList readPackedLines(const TDM &dm, const QString &file, const QString &sql)
{
    const QString copy = dm.DecDataFile(file);
    // An empty path from DecDataFile means no working copy was made.
    if (copy.isEmpty())
        return {QStringLiteral("not extracted")};
    QStringList rows;
    {
        OpenedDatabase opened(copy);
        rows = readLines(opened.connection(), sql);
    }
    QFile::remove(copy);
    return rows;
}
