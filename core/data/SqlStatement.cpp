#include "core/data/SqlStatement.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

bool runStatement(QSqlQuery &query, const QString &sql, const QVariantList &values, QString *error)
{
    bool done = query.prepare(sql);
    if (done) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        done = query.exec();
    }
    if (!done && error) {
        // A closed connection refuses the statement without a message of its own.
        const QSqlDriver *driver = query.driver();
        *error = driver != nullptr && driver->isOpen() ? query.lastError().text() : QStringLiteral("数据库未打开");
    }
    return done;
}

bool runStatement(QSqlQuery &query, const BoundStatement &statement, QString *error)
{
    return runStatement(query, statement.sql, statement.values, error);
}

void runStatementOrThrow(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    QString error;
    if (!runStatement(query, sql, values, &error))
        throw DatabaseError(error.toStdString());
}

QString placeholderList(qsizetype count)
{
    return QStringList(count, QStringLiteral("?")).join(QLatin1Char(','));
}

QString quotedIdentifier(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}
