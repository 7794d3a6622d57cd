/*
 * Decides which rows of the system database's report catalogue are offered for a project.
 * readCatalogue reads the printed rows of one project kind. readListFacts counts the project facts
 * that the rules need. isReportListed applies the rules to one row, and listedReports runs them
 * over the whole catalogue. Any failed look-up stops the whole list, with the database's reason or
 * a message of its own in error.
 */
#include "costing/print/ReportCatalogue.h"

#include "core/data/FirstValue.h"
#include "core/data/SqlStatement.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// The whole number in the first cell that a statement reads; nothing on failure.
std::optional<qint64> readNumber(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                                 QString *error)
{
    const std::optional<QVariant> value = firstValue(db, sql, values, error);
    // A value that is not a number reads as 0, as QVariant::toLongLong gives it.
    return value ? std::optional<qint64>(value->toLongLong()) : std::nullopt;
}

// Whether the report's table in the project holds a row. The name comes from the catalogue, so
// it reaches the statement only as the name of a table that exists, quoted.
std::optional<bool> tableHasRows(const QSqlDatabase &project, const CatalogueReport &report, QString *error)
{
    const QString &table = report.requiredTable;
    QSqlQuery query(project);
    // The table is looked up case-insensitively. The name then used is the one sqlite_master
    // stores, so a catalogue entry "zcsb" counts the rows of a table stored as "ZCSB".
    if (!runStatement(query, u"select name from sqlite_master where type='table' and name=? collate nocase"_s,
                      {table}, error))
        return std::nullopt;
    // A missing table is an error for the whole list, not a reason to hide the row.
    if (!query.next()) {
        *error = u"报表［%1］要查的数据表［%2］在本工程中不存在，报表目录无法列出。"
                 "请改正报表目录中该报表所需的数据表，或修复工程文件后再试。"_s.arg(report.name, table);
        return std::nullopt;
    }
    // The stored name is quoted by the driver before it is joined into the count statement.
    const QString quoted = project.driver()->escapeIdentifier(query.value(0).toString(), QSqlDriver::TableName);
    const std::optional<qint64> count = readNumber(project, u"select count(1) from "_s + quoted, {}, error);
    if (!count)
        return std::nullopt;
    return *count > 0;
}

// True when any word is a substring of the text; an empty word list gives false.
bool containsAny(const QString &text, std::initializer_list<const char16_t *> words)
{
    for (const char16_t *word : words) {
        if (text.contains(QString::fromUtf16(word)))
            return true;
    }
    return false;
}

} // namespace

std::optional<QList<CatalogueReport>> readCatalogue(const QSqlDatabase &system, int projectKind, QString *error)
{
    QSqlQuery query(system);
    // SZ<>0 keeps only printed rows, and the ID order becomes the order of the list.
    if (!runStatement(query, u"select ID,MC,TJ,GZBM,BJ,BH from glBGBH where SZ<>0 and LB=? order by ID"_s,
                      {projectKind}, error))
        return std::nullopt;
    QList<CatalogueReport> reports;
    while (query.next()) {
        reports.append({query.value(0).toInt(), query.value(1).toString(), query.value(2).toString(),
                        query.value(3).toString(), query.value(4).toInt(), query.value(5).toString()});
    }
    return reports;
}

bool readListFacts(const QSqlDatabase &project, ReportListFacts *facts, QString *error)
{
    // Counts header rows with XM=0 whose project type is substation or communication.
    const std::optional<qint64> special = readNumber(
        project, u"select count(1) from JBXX where XM=0 and GCLX in ('变电工程','通信工程')"_s, {}, error);
    if (!special)
        return false;
    // The project setting cjJGYG equal to '-1' is what turns on the supplier split.
    const std::optional<qint64> split = readNumber(
        project, u"select count(1) from GCCS where csName='cjJGYG' and csValue='-1'"_s, {}, error);
    if (!split)
        return false;
    // Both facts are written only after both reads succeed, so a failure leaves them as they were.
    facts->hasSubstationOrCommunication = *special > 0;
    facts->supplierSplit = *split > 0;
    return true;
}

std::optional<bool> isReportListed(const QSqlDatabase &project, const CatalogueReport &report,
                                   const ReportListFacts &facts, QString *error)
{
    const QString &name = report.name;
    // The first matching rule decides. In a kind 0 project, a name holding both 建筑 and 主材 is
    // decided by hasSubstationOrCommunication and never by the supplier split.
    if (name == u"工程总汇总表"_s)
        return facts.subProjectCount > 1;
    if (facts.projectKind == 0 && containsAny(name, {u"建筑", u"表二乙附表"}))
        return facts.hasSubstationOrCommunication;
    if (containsAny(name, {u"主材", u"设备", u"配件"}))
        return containsAny(name, {u"甲供", u"乙供"}) == facts.supplierSplit;
    if (!report.requiredTable.isEmpty())
        return tableHasRows(project, report, error);
    return true;
}

std::optional<QList<CatalogueReport>> listedReports(const QSqlDatabase &system, const QSqlDatabase &project,
                                                    const ReportListFacts &facts, QString *error)
{
    const std::optional<QList<CatalogueReport>> catalogue = readCatalogue(system, facts.projectKind, error);
    if (!catalogue)
        return std::nullopt;
    QList<CatalogueReport> listed;
    for (const CatalogueReport &report : *catalogue) {
        // The first failing row abandons the whole list rather than just that row.
        const std::optional<bool> shown = isReportListed(project, report, facts, error);
        if (!shown)
            return std::nullopt;
        if (*shown)
            listed.append(report);
    }
    return listed;
}
