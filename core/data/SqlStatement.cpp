#include "core/data/SqlStatement.h"

#include "core/data/DatabaseFailure.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

namespace {

const QString DetailLine = QStringLiteral("\n详细信息：");

// What the user was doing when the statement failed, by the statement's first word.
QString failedOperation(const QString &sql)
{
    static const QStringList reading = {QStringLiteral("select"), QStringLiteral("with"), QStringLiteral("pragma")};
    static const QStringList writing = {QStringLiteral("insert"), QStringLiteral("update"), QStringLiteral("delete"),
                                        QStringLiteral("replace"), QStringLiteral("create"), QStringLiteral("drop"),
                                        QStringLiteral("alter")};
    static const QStringList saving = {QStringLiteral("release"), QStringLiteral("commit")};
    const QString word = statementVerb(sql);
    if (reading.contains(word))
        return QStringLiteral("读取数据失败");
    if (writing.contains(word))
        return QStringLiteral("写入数据失败");
    if (saving.contains(word))
        return QStringLiteral("保存数据失败");
    if (word == QLatin1String("attach"))
        return QStringLiteral("连接数据文件失败");
    if (word == QLatin1String("detach"))
        return QStringLiteral("断开数据文件失败");
    return QStringLiteral("数据库操作失败");
}

// A statement refused because its connection is closed, which says nothing of its own.
QString closedDatabaseText(const QString &sql)
{
    return failedOperation(sql) + QStringLiteral("：数据库未打开。请关闭窗口，重新打开后再试。");
}

// Why, in the user's words, and what the user can do, by SQLite's result code and, for the
// generic code, by the database's text.
QString reasonAndAdvice(int code, const QString &databaseText)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("数据正被其他操作占用。请稍候重试，或关闭其他使用这些数据的窗口后重试。");
    case SQLITE_READONLY:
        return QStringLiteral("数据文件只读。请检查文件及所在文件夹是否允许写入。");
    case SQLITE_IOERR:
        return QStringLiteral("读写磁盘出错。请检查磁盘是否可用后重试。");
    case SQLITE_FULL:
        return diskFullText();
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("数据文件已损坏或不是本程序的数据文件。请改用备份的文件。");
    case SQLITE_CANTOPEN:
        return QStringLiteral("数据文件无法打开。请检查文件是否存在、能否访问。");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("数据不符合要求（编号重复或必填的内容为空）。请检查所填的数据后重试。");
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
        return QStringLiteral("数据的类型或大小不符。请检查所填的数据后重试。");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足。请关闭其他程序后重试。");
    case SQLITE_INTERRUPT:
        return QStringLiteral("操作被中断。请重试。");
    default:
        break;
    }
    if (databaseText.contains(QLatin1String("already in use")))
        return QStringLiteral("该数据文件已经连接。请关闭其他使用它的窗口后重试。");
    if (databaseText.contains(QLatin1String("no such table")) || databaseText.contains(QLatin1String("no such column"))
        || databaseText.contains(QLatin1String("has no column")))
        return QStringLiteral("数据文件缺少本程序需要的表或字段，可能来自其他版本或已损坏。请转换或修复该文件后重试。");
    return QStringLiteral("数据库未能完成这一操作。请重试；仍然失败时请关闭窗口，重新打开后再试。");
}

// What failed, why and what to do, then the database's text as detail.
QString failureText(const QString &operation, const QSqlError &error)
{
    bool numbered = false;
    const int code = error.nativeErrorCode().toInt(&numbered);
    // The driver's own text ("Unable to fetch row") adds nothing to the database's.
    const QString detail = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    QString text =
        operation + QStringLiteral("：") + reasonAndAdvice(numbered ? code : SQLITE_ERROR, error.databaseText());
    if (!detail.isEmpty())
        text += DetailLine + detail;
    return text;
}

} // namespace

QString diskFullText()
{
    return QStringLiteral("磁盘空间已满。请清理磁盘后重试。");
}

QString databaseFailureText(const QSqlError &error, const QString &sql)
{
    return failureText(failedOperation(sql), error);
}

QString databaseOpenFailureText(const QSqlError &error)
{
    return failureText(QStringLiteral("打开数据文件失败"), error);
}

namespace {

// The failure of the statement sql on query, in the user's words.
QString statementFailureText(const QSqlQuery &query, const QString &sql)
{
    // A closed connection refuses the statement without a message of its own.
    const QSqlDriver *driver = query.driver();
    return driver != nullptr && driver->isOpen() ? databaseFailureText(query.lastError(), sql) : closedDatabaseText(sql);
}

} // namespace

bool prepareStatement(QSqlQuery &query, const QString &sql, QString *error)
{
    const bool done = query.prepare(sql);
    if (!done && error)
        *error = statementFailureText(query, sql);
    return done;
}

bool runPreparedStatement(QSqlQuery &query, const QString &sql, const QVariantList &values, QString *error)
{
    // By position, so that a statement run again replaces the values of its last run.
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(static_cast<int>(i), values.at(i));
    const bool done = query.exec();
    if (!done && error)
        *error = statementFailureText(query, sql);
    return done;
}

bool runStatement(QSqlQuery &query, const QString &sql, const QVariantList &values, QString *error)
{
    return prepareStatement(query, sql, error) && runPreparedStatement(query, sql, values, error);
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

QString statementVerb(const QString &sql)
{
    const QStringView text = QStringView(sql).trimmed();
    qsizetype end = 0;
    while (end < text.size() && text.at(end).isLetter())
        ++end;
    return text.left(end).toString().toLower();
}

QString placeholderList(qsizetype count)
{
    return QStringList(count, QStringLiteral("?")).join(QLatin1Char(','));
}

QString quotedIdentifier(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}
