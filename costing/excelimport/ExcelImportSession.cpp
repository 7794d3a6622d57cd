#include "costing/excelimport/ExcelImportSession.h"

#include "core/data/SqlStatement.h"
#include "core/data/SqlTransaction.h"
#include "costing/excelimport/ImportScheme.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

ExcelImportSession::ExcelImportSession(QSqlDatabase connection, ImportKind kind, QString schemeFolder)
    : m_connection(std::move(connection)), m_kind(kind), m_schemeFolder(std::move(schemeFolder))
{
}

ExcelImportSession::~ExcelImportSession()
{
    dropTable();
}

QString ExcelImportSession::schemePath() const
{
    return QDir(m_schemeFolder).filePath(schemeFileName(m_kind));
}

bool ExcelImportSession::hasScheme() const
{
    return QFileInfo(schemePath()).isFile();
}

void ExcelImportSession::dropTable()
{
    m_letters.clear();
    m_titles.clear();
    if (!m_connection.isOpen())
        return;
    QSqlQuery query(m_connection);
    runStatement(query, QStringLiteral("drop table if exists temp.") + tableName, {}, nullptr);
}

bool ExcelImportSession::load(const ExcelSheet &sheet, QString *error)
{
    dropTable();
    if (!runInTransaction(m_connection,
                          [&] { return createTable(sheet.width, error) && insertRows(sheet, error); }, error)) {
        dropTable();
        return false;
    }
    for (int column = 1; column <= sheet.width; ++column) {
        m_letters << columnLetters(column);
        m_titles << columnTitle(m_letters.last(), {});
    }
    return true;
}

bool ExcelImportSession::createTable(int width, QString *error)
{
    // The field names are column letters the program makes, never sheet text.
    QString sql = QStringLiteral("create temp table ") + tableName
                  + QStringLiteral("(ID INTEGER PRIMARY KEY,XH INTEGER");
    for (int column = 1; column <= width; ++column)
        sql += QLatin1Char(',') + columnLetters(column) + QStringLiteral(" VARCHAR(255)");
    sql += QLatin1Char(')');
    QSqlQuery query(m_connection);
    return runStatement(query, sql, {}, error);
}

bool ExcelImportSession::insertRows(const ExcelSheet &sheet, QString *error)
{
    QString fields = QStringLiteral("XH");
    for (int column = 1; column <= sheet.width; ++column)
        fields += QLatin1Char(',') + columnLetters(column);
    const QString sql = QStringLiteral("insert into %1(%2) values(%3)")
                            .arg(tableName, fields, placeholderList(sheet.width + 1));
    QSqlQuery query(m_connection);
    for (qsizetype row = 0; row < sheet.rows.size(); ++row) {
        QVariantList values{row + 1};
        for (const QString &text : sheet.rows.at(row))
            values << (text.isEmpty() ? QVariant() : QVariant(text));
        if (!runStatement(query, sql, values, error))
            return false;
    }
    return true;
}

bool ExcelImportSession::applyScheme(QString *message)
{
    ImportScheme scheme;
    if (!loadImportScheme(schemePath(), scheme, message))
        return false;
    for (const QString &line : std::as_const(scheme.titles)) {
        const qsizetype column = m_letters.indexOf(line.section(QLatin1Char('|'), 0, 0));
        if (column >= 0)
            m_titles[column] = line;
    }
    const std::optional<int> firstRow = scheme.firstDataRow();
    if (!firstRow) {
        if (message)
            *message = QStringLiteral("方案文件的最后一行不是行号：") + scheme.firstRowLine;
        return false;
    }
    QSqlQuery query(m_connection);
    return runStatement(query, QStringLiteral("delete from %1 where XH<?").arg(tableName), {*firstRow}, message);
}

void ExcelImportSession::detectRoles(const ExcelSheet &sheet)
{
    const QStringList roles = ::detectRoles(m_kind, sheet);
    for (qsizetype column = 0; column < m_letters.size() && column < roles.size(); ++column)
        m_titles[column] = columnTitle(m_letters.at(column), roles.at(column));
}

void ExcelImportSession::setRole(int column, const QString &role)
{
    if (column >= 0 && column < m_letters.size())
        m_titles[column] = columnTitle(m_letters.at(column), role);
}

bool ExcelImportSession::saveScheme(QString *error) const
{
    QSqlQuery query(m_connection);
    if (!runStatement(query, QStringLiteral("select XH from %1 order by ID limit 1").arg(tableName), {}, error))
        return false;
    if (!query.next()) {
        if (error)
            *error = QStringLiteral("没有数据行，无法保存方案。");
        return false;
    }
    QStringList withRole;
    for (const QString &title : m_titles)
        if (!roleOfTitle(title).isEmpty())
            withRole << title;
    return saveImportScheme(schemePath(), withRole, query.value(0).toInt(), error);
}

bool ExcelImportSession::deleteRows(const QList<qint64> &ids, QString *error)
{
    // In slices, so that a selection of a whole large sheet stays within the placeholder limit.
    constexpr qsizetype slice = 500;
    return runInTransaction(
        m_connection,
        [&] {
            QSqlQuery query(m_connection);
            for (qsizetype start = 0; start < ids.size(); start += slice) {
                QVariantList values;
                for (qint64 id : ids.mid(start, slice))
                    values << id;
                const QString sql = QStringLiteral("delete from %1 where ID in (%2)")
                                        .arg(tableName, placeholderList(values.size()));
                if (!runStatement(query, sql, values, error))
                    return false;
            }
            return true;
        },
        error);
}
