/*
 * Moves a book's non-standard quotas to and from exchange files by attaching the file under the
 * schema name zbde on the book's connection. exportTo gets a working copy of an empty template
 * from DecDataFile, creates the tables in it and hands it to EncDataFile to write the target.
 * importFrom attaches a working copy of the file, bounds its row counts and the time its
 * statements may take, then copies new codes in one transaction.
 */
#include "libraries/quotabook/CustomQuotaExchange.h"

#include "core/data/AttachedDatabase.h"
#include "core/data/AttachedWorkingCopy.h"
#include "core/data/ForeignReads.h"
#include "core/data/uDM.h"
#include "core/data/SheetStatements.h"

#include <QDateTime>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Imports read and write exactly these columns, so a file's other columns are never copied.
const QString QuotaColumns = u"BH,ZLID,FLID,XM,DW,JJ,RG,CL,JX,ZJF,PX"_s;
const QString ComponentColumns = u"BH,DH,DWYL,PX"_s;

// Far more than any book's own quotas and their components: a file beyond them is refused
// before a row of it is copied.
constexpr qint64 MaxQuotas = 100000;
constexpr qint64 MaxComponents = 2000000;
// While importFrom runs, every statement on the book is bound by this limit.
constexpr std::chrono::seconds ImportTimeLimit{60};

} // namespace

CustomQuotaExchange::CustomQuotaExchange(const TDM &dm, QSqlDatabase book)
    : m_dm(dm)
    , m_book(std::move(book))
{
}

QString CustomQuotaExchange::exportFileName(const QString &folder)
{
    return folder + u"/ZBDEK"_s + QDateTime::currentDateTime().toString(u"yyyyMMddhhmmsszzz"_s) + u".mdb"_s;
}

bool CustomQuotaExchange::exportTo(const QString &emptyTemplate, const QString &target, QString *error) const
{
    // An empty path means no working copy could be made, and nothing has been attached.
    const QString copy = m_dm.DecDataFile(emptyTemplate);
    if (copy.isEmpty()) {
        *error = u"无法读取模板文件 "_s + emptyTemplate;
        return false;
    }
    bool written = false;
    {
        // The attachment lives only inside this block, so it is released before the copy is
        // encrypted.
        AttachedDatabase exchange(m_book, copy, u"zbde"_s);
        if (!exchange.attached()) {
            *error = exchange.error();
        } else {
            written = runInTransaction(m_book, [](SheetStatements &sql) {
                // The tables are created by the select itself, with main's columns, holding only
                // quotas whose BZ is false.
                sql.exec(u"create table zbde.deB as select * from main.deB where not BZ"_s);
                // A component is exported only when its code belongs to an exported quota.
                sql.exec(u"create table zbde.deRCJF as select * from main.deRCJF where exists"
                         "(select 1 from main.deB where not deB.BZ and deRCJF.BH=deB.BH)"_s);
            }, error);
        }
    }
    if (written && m_dm.EncDataFile(copy, target, true, error))
        return true;
    // When either step fails, the working copy is deleted.
    QFile::remove(copy);
    return false;
}

bool CustomQuotaExchange::importFrom(const QString &file, ImportCounts *counts, QString *error)
{
    AttachedWorkingCopy exchange(m_dm, m_book, file, u"zbde"_s);
    if (!exchange.attached()) {
        *error = exchange.error();
        return false;
    }
    const StatementTimeLimit limit(m_book, ImportTimeLimit);
    // rowCountAtMost reports a table over its bound, or an error, as a negative count and fills in
    // error. The && chain then stops before the transaction starts.
    const bool imported =
        rowCountAtMost(m_book, u"zbde.deB"_s, MaxQuotas, error) >= 0
        && rowCountAtMost(m_book, u"zbde.deRCJF"_s, MaxComponents, error) >= 0
        && runInTransaction(m_book, [counts](SheetStatements &sql) {
               // Both reads fail on a file without the tables or columns, before anything is written.
               sql.exec(u"select "_s + QuotaColumns + u" from zbde.deB limit 0"_s);
               sql.exec(u"select "_s + ComponentColumns + u" from zbde.deRCJF limit 0"_s);
               // Counted before any filtering, so it includes repeated codes and codes the book
               // already has.
               const qint64 offered = sql.value(u"select count(*) from zbde.deB"_s).toLongLong();
               // A code the book has keeps its quota: adding the file's components to it would
               // count them twice against a price that counts them once.
               sql.exec(u"create temp table ImportedCodes(BH text primary key)"_s);
               // Empty codes are never imported. The primary key together with "insert or ignore"
               // keeps a code that appears more than once only once.
               sql.exec(u"insert or ignore into temp.ImportedCodes select BH from zbde.deB f where f.BH<>'' "
                        "and not exists(select 1 from main.deB b where b.BH=f.BH)"_s);
               // For each code and resource pair in the file, only the row with the lowest rowid
               // is added.
               sql.exec(u"insert into main.deRCJF("_s + ComponentColumns + u") select "_s + ComponentColumns +
                        u" from zbde.deRCJF where BH in (select BH from temp.ImportedCodes) and "
                        "rowid in (select min(rowid) from zbde.deRCJF group by BH,DH)"_s);
               // For a repeated code, the file's first row supplies the quota.
               sql.exec(u"insert into main.deB("_s + QuotaColumns + u") select "_s + QuotaColumns +
                        u" from zbde.deB where BH in (select BH from temp.ImportedCodes) and "
                        "rowid in (select min(rowid) from zbde.deB group by BH)"_s);
               counts->imported = sql.value(u"select count(*) from temp.ImportedCodes"_s).toLongLong();
               // Take a file of 10 rows where 3 codes are already in the book and one new code
               // appears 3 times. That leaves 5 distinct new codes: 5 imported and 5 skipped.
               counts->skipped = offered - counts->imported;
               sql.exec(u"drop table temp.ImportedCodes"_s);
           }, error);
    // Once the time limit has run out, its refusal replaces any other error text.
    if (limit.expired())
        *error = limit.refusal(file);
    return imported;
}
