/*
 * Moves fee and other-cost lines between a project and template containers, and finds the policy
 * documents that price-difference remarks name. Export copies the scope's rows into a scratch
 * SQLite file attached to the project, then has m_dm encrypt it into the target file. Import
 * attaches a working copy of the file and checks that it has the table, every template column and
 * at least one line. Only then, in one transaction, are the scope's rows replaced and the template
 * name saved to GCCS. The columns are written in the order templateColumns gives, and importFrom
 * relies on that order.
 */
#include "costing/fees/CostTemplateFile.h"

#include "core/data/AttachedDatabase.h"
#include "core/data/AttachedWorkingCopy.h"
#include "core/data/DataFileContainer.h"
#include "core/data/ForeignReads.h"
#include "core/data/SqlTransaction.h"
#include "core/data/uDM.h"
#include "workbench/project/ProjectInfo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <utility>

namespace {

// Far more lines than any fee table or other-cost sheet has.
constexpr qint64 MaxTemplateLines = 10000;
// Passed to StatementTimeLimit in importFrom. When it has expired, the time-limit refusal replaces
// any other error.
constexpr std::chrono::seconds ImportTimeLimit{30};

bool fees(const CostLineScope &scope)
{
    return scope.table == CostLineScope::Table::Fees;
}

QString kindWord(const CostLineScope &scope)
{
    return fees(scope) ? QStringLiteral("取费文件") : QStringLiteral("其他费文件");
}

// The template columns besides ID, in the order a template stores them.
QStringList templateColumns(const CostLineScope &scope)
{
    // ID is left out: export lists it separately, and import lets the project table give new IDs.
    QStringList columns = {QStringLiteral("ZLID"), QStringLiteral("FLID"), QStringLiteral("XH"),
                           QStringLiteral("XM"),   QStringLiteral("YJ"),   QStringLiteral("BeiZhu"),
                           QStringLiteral("SM"),   QStringLiteral("PX"),   QStringLiteral("bzFY"),
                           QStringLiteral("bzYJ")};
    // Only other-cost tables carry ZD, so fee templates neither need nor write it.
    if (!fees(scope))
        columns.append(QStringLiteral("ZD"));
    return columns;
}

} // namespace

CostTemplateFile::CostTemplateFile(const TDM &dm, QSqlDatabase project, CostLineScope scope)
    : m_dm(dm)
    , m_project(std::move(project))
    , m_scope(scope)
{
}

QString CostTemplateFile::extension() const
{
    return fees(m_scope) ? QStringLiteral("bqf") : QStringLiteral("btf");
}

QString CostTemplateFile::templateParameter() const
{
    // The fee parameter is per sheet kind, e.g. zlb 3 gives "qfBM3"; other costs share one
    // parameter.
    return fees(m_scope) ? QStringLiteral("qfBM%1").arg(m_scope.zlb) : QStringLiteral("qtBM");
}

QString CostTemplateFile::templateName() const
{
    // A template file has no project or GCID, so there is nothing to look up.
    if (m_scope.wholeTable)
        return {};
    QSqlQuery query(m_project);
    QString error;
    // A failed query and a missing row both give "", so a caller cannot tell them apart.
    if (!runStatement(query, QStringLiteral("select csValue from GCCS where GCID=? and csName=?"),
                      {m_scope.gcid, templateParameter()}, &error)
        || !query.next())
        return {};
    return query.value(0).toString();
}

QString CostTemplateFile::columnList() const
{
    return templateColumns(m_scope).join(QLatin1Char(','));
}

QString CostTemplateFile::createTableStatement(const QString &alias) const
{
    // Must name the same columns as templateColumns, plus ID, so that the export insert's column
    // list fits.
    QString columns = QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT, ZLID TEXT, FLID TEXT, XH TEXT, XM TEXT, "
                                     "YJ TEXT, BeiZhu TEXT, SM TEXT, PX INTEGER DEFAULT 0, "
                                     "bzFY INTEGER NOT NULL DEFAULT 0, bzYJ TEXT");
    if (!fees(m_scope))
        columns += QStringLiteral(", ZD INTEGER NOT NULL DEFAULT 0");
    return QStringLiteral("create table %1.%2 (%3)").arg(alias, m_scope.tableName(), columns);
}

bool CostTemplateFile::exportTo(const QString &file, QString *error) const
{
    // A scratch database of its own name, so that neither a leftover nor another window's
    // export gets in the way.
    const QString scratch = DataFileContainer::workingCopyName(UserDataPath, QDateTime::currentDateTime());
    // Creates the scratch file empty under the new name before it is attached; close() is needed
    // so that only the database holds it.
    QFile reserve(scratch);
    if (!reserve.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("导出失败，请检查。") + reserve.errorString();
        return false;
    }
    reserve.close();
    bool written = false;
    {
        const AttachedDatabase target(m_project, scratch, QStringLiteral("tplout"));
        if (!target.attached()) {
            *error = target.error();
        } else {
            written = runInTransaction(
                m_project,
                [&] {
                    QSqlQuery query(m_project);
                    runStatementOrThrow(query, createTableStatement(target.alias()));
                    // ID is copied too, so the template keeps the project's IDs; rows go in by PX
                    // then ID.
                    const QString columns = QStringLiteral("ID,") + columnList();
                    runStatementOrThrow(query,
                                        QStringLiteral("insert into %1.%2(%3) select %3 from main.%2 where %4 "
                                                       "order by PX,ID")
                                            .arg(target.alias(), m_scope.tableName(), columns, m_scope.condition()),
                                        m_scope.values());
                    return true;
                },
                error);
        }
    }
    if (written && m_dm.EncDataFile(scratch, file, true, error))
        return true;
    // Reached on any failure after the scratch file was made, including a failed encryption.
    QFile::remove(scratch);
    return false;
}

std::optional<QString> CostTemplateFile::checkAttached(const QString &alias) const
{
    const QString notTemplate = QStringLiteral("不是%1（缺少%2）。");
    QSqlQuery query(m_project);
    QString error;
    if (!runStatement(query, QStringLiteral("select name from pragma_table_info(?, ?)"), {m_scope.tableName(), alias},
                      &error))
        return error;
    QStringList present;
    while (query.next())
        present.append(query.value(0).toString().toLower());
    if (present.isEmpty())
        return notTemplate.arg(kindWord(m_scope), QStringLiteral("表") + m_scope.tableName());
    for (const QString &column : templateColumns(m_scope)) {
        if (!present.contains(column.toLower()))
            return notTemplate.arg(kindWord(m_scope), QStringLiteral("列") + column);
    }
    // A negative count means the count failed and error holds why; MaxTemplateLines is passed as
    // the bound.
    const qint64 lines = rowCountAtMost(m_project, alias + QLatin1Char('.') + m_scope.tableName(), MaxTemplateLines,
                                        &error);
    if (lines < 0)
        return error;
    if (lines == 0)
        return QStringLiteral("其中没有费用行。");
    return std::nullopt;
}

bool CostTemplateFile::importFrom(const QString &file, const QString &name, QString *error) const
{
    const QString refused = QStringLiteral("导入失败：文件［%1］").arg(QFileInfo(file).fileName());
    // The suffix is compared case-insensitively, so "A.BQF" is accepted for fees.
    if (QFileInfo(file).suffix().toLower() != extension()) {
        *error = refused + QStringLiteral("不是%1（*.%2）。").arg(kindWord(m_scope), extension());
        return false;
    }
    const AttachedWorkingCopy copy(m_dm, m_project, file, QStringLiteral("tplin"));
    if (!copy.attached()) {
        *error = refused + QStringLiteral("无法打开，它已损坏或不是%1。\n").arg(kindWord(m_scope)) + copy.error();
        return false;
    }
    // The limit covers both the checks and the copy below; from here until limit goes out of
    // scope, an expired limit replaces any other error.
    const StatementTimeLimit limit(m_project, ImportTimeLimit);
    if (const std::optional<QString> fault = checkAttached(copy.alias())) {
        *error = limit.expired() ? limit.refusal(file) : refused + *fault;
        return false;
    }
    const bool imported = runInTransaction(
        m_project,
        [&] {
            QSqlQuery query(m_project);
            runStatementOrThrow(query,
                                QStringLiteral("delete from %1 where %2").arg(m_scope.tableName(), m_scope.condition()),
                                m_scope.values());
            // Scope values are bound into the leading "?," placeholders, one per value. For a fee
            // table this gives insert into QFB(GCID,ZLB,ZLID,...) select ?,?,ZLID,... For a
            // template file both parts are empty and the columns copy straight across. ID is not
            // copied, so the table assigns new ones.
            runStatementOrThrow(query,
                                QStringLiteral("insert into %1(%2%3) select %4%3 from %5.%1 order by PX,ID")
                                    .arg(m_scope.tableName(), m_scope.scopeColumns(), columnList(),
                                         QStringLiteral("?,").repeated(m_scope.values().size()), copy.alias()),
                                m_scope.values());
            // A template file has no GCCS parameter to record.
            if (m_scope.wholeTable)
                return true;
            QString failure;
            // Done inside the transaction, so a failure to record the name also leaves the lines
            // unreplaced.
            if (!ProjectInfo::saveParameter(query, m_scope.gcid, templateParameter(), name, &failure))
                throw DatabaseError(failure.toStdString());
            return true;
        },
        error);
    if (limit.expired())
        *error = limit.refusal(file);
    return imported;
}

std::optional<QString> policyDocumentTopic(const QString &lineName, const QString &remark)
{
    static const QStringList lines = {QStringLiteral("税金"), QStringLiteral("人工费调整"), QStringLiteral("材料费调整"),
                                      QStringLiteral("机械费调整")};
    const QString name = remark.trimmed();
    // Rejects leading dots, path separators, drive or URL colons and "..", so the topic stays a
    // single name under one year folder.
    if (!lines.contains(lineName.trimmed()) || name.isEmpty() || name.startsWith(QLatin1Char('.'))
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':'))
        || name.contains(QStringLiteral("..")))
        return std::nullopt;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    // Worked example: the remark "苏建2014号" has "20" at index 2, giving "2014". With no "20",
    // indexOf gives -1, which is raised to 0, so the first four characters are used.
    const qsizetype yearAt = std::max<qsizetype>(name.indexOf(QStringLiteral("20")), 0);
    return name.mid(yearAt, 4) + QStringLiteral("年文件/") + name + QStringLiteral(".html");
}

QString policyDocumentFile(const QString &helpFolder, const QString &topic)
{
    // canonicalFilePath is "" for a path that does not exist, and it resolves links and "..". The
    // prefix test below is therefore made on real locations, and the "/" suffix keeps a sibling
    // folder sharing the name's prefix from matching.
    const QString folder = QFileInfo(helpFolder).canonicalFilePath();
    const QString file = QFileInfo(helpFolder + QLatin1Char('/') + topic).canonicalFilePath();
    if (folder.isEmpty() || file.isEmpty() || !file.startsWith(folder + QLatin1Char('/')) || !QFileInfo(file).isFile())
        return {};
    return file;
}
