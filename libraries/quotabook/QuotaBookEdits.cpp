/*
 * Reads and changes a quota book through a single connection. The views get BoundStatements to run
 * themselves. Every change of more than one statement runs in a runInTransaction lambda that
 * returns true on success and throws DatabaseError to abort. Code lookups accept zero-padded
 * variants of a typed code. New codes are built from the code they follow, and renaming a code
 * carries its components along. The note, work-content and chapter-explanation texts share one
 * read and write path, which textSource picks.
 */
#include "libraries/quotabook/QuotaBookEdits.h"

#include "core/data/FirstValue.h"
#include "core/data/SqlTransaction.h"
#include "core/data/uDM.h"

#include <QSqlQuery>
#include <QStringBuilder>

using namespace Qt::StringLiterals;

namespace {

// Where each kind of text is kept, and which of its rows applies to a code or a chapter.
std::pair<QString, QString> textSource(BookTextTable table)
{
    // Notes and work content apply by range: a row applies when the bound code lies between its
    // QSH and ZZH.
    switch (table) {
    case BookTextTable::Notes:
        return {u"deZS"_s, u"? between QSH and ZZH"_s};
    case BookTextTable::WorkContent:
        return {u"deGZNR"_s, u"? between QSH and ZZH"_s};
    case BookTextTable::ChapterExplanation:
        break;
    }
    // Chapter explanations, and any value not listed above, key on FLID against the first four
    // characters of the argument.
    return {u"deZJZS"_s, u"FLID=substr(?,1,4)"_s};
}

bool codeExists(const QSqlDatabase &database, const QString &code)
{
    QSqlQuery query(database);
    runStatementOrThrow(query, u"select 1 from deB where BH=?"_s, {code});
    // True when at least one quota has the code; duplicate codes still count as present.
    return query.next();
}

} // namespace

QuotaBookEdits::QuotaBookEdits(QSqlDatabase database)
    : m_database(std::move(database))
{
}

BoundStatement QuotaBookEdits::chapters()
{
    return {u"select * from deBM order by PX"_s, {}};
}

BoundStatement QuotaBookEdits::quotasOfChapter(const QString &chapter)
{
    // Matches on the chapter's length as a prefix of FLID, so chapter "0102" also takes quotas
    // filed under "010203".
    return {u"select * from deB where substr(FLID,1,?)=? order by PX"_s, {chapter.size(), chapter}};
}

QStringList QuotaBookEdits::codeVariants(const QString &code)
{
    const int last = TDM::GetLastStr(code, u"-"_s);
    // A result of 0 or less leaves the code as its only variant. Otherwise the code splits at
    // last, and a one- or two-character tail is padded with zeros: tail "5" also gives "05" and
    // "005".
    if (last <= 0)
        return {code};
    const QString head = code.left(last);
    const QString tail = code.mid(last);
    if (tail.size() == 1)
        return {code, head % u"0"_s % tail, head % u"00"_s % tail};
    if (tail.size() == 2)
        return {code, head % u"0"_s % tail};
    return {code};
}

std::optional<QString> QuotaBookEdits::storedCode(const QString &code, QString *error) const
{
    const QStringList variants = codeVariants(code);
    QSqlQuery query(m_database);
    // One query checks every variant at once. An error comes back as nullopt.
    if (!runStatement(query, u"select BH from deB where BH in ("_s % placeholderList(variants.size()) % u")"_s,
                      QVariantList(variants.cbegin(), variants.cend()), error))
        return std::nullopt;
    QStringList found;
    while (query.next())
        found.append(query.value(0).toString());
    // The list order decides, not the order the query returned rows in. The typed form wins
    // whenever it is stored. When nothing matches, the typed code is returned unchanged.
    for (const QString &variant : variants) {
        if (found.contains(variant))
            return variant;
    }
    return code;
}

std::optional<QString> QuotaBookEdits::newCodeAfter(const QString &code, QString *error) const
{
    try {
        // indexOf returns -1 when there is no '-', so first is 0 exactly in that case.
        const int first = int(code.indexOf(u'-')) + 1;
        const int last = TDM::GetLastStr(code, u"-"_s);
        if (first == 0) {
            QString candidate = code % u"-1"_s;
            // Tries "-1", then "-2" and so on until the book lacks the code.
            for (int n = 2; codeExists(m_database, candidate); ++n)
                candidate = code % u"-"_s % QString::number(n);
            return candidate;
        }
        const QString prefix = first == last ? code % u"-"_s : code.left(last);
        // If three codes contain the prefix, the first try is prefix + 4. Codes already taken are
        // skipped by counting on. Because of the instr test, the count also includes codes that
        // hold the prefix anywhere, not only at the start.
        int n = firstValueOrThrow(m_database, u"select count(BH) from deB where instr(BH,?)>0"_s, {prefix}).toInt() + 1;
        while (codeExists(m_database, prefix % QString::number(n)))
            ++n;
        return prefix % QString::number(n);
    } catch (const DatabaseError &failure) {
        if (error != nullptr)
            *error = failure.text();
        return std::nullopt;
    }
}

std::optional<qint64> QuotaBookEdits::insertAfter(qint64 quotaId, QString *error)
{
    qint64 newId = 0;
    const bool done = runInTransaction(m_database, [&] {
        QSqlQuery query(m_database);
        runStatementOrThrow(query, u"select BH, ZLID, FLID, PX from deB where ID=?"_s, {quotaId});
        // A quota deleted meanwhile aborts the transaction before anything shifts.
        if (!query.next())
            throw DatabaseError("定额已不存在。");
        const QString code = query.value(0).toString();
        const QVariant parent = query.value(1);
        const QVariant chapter = query.value(2);
        const qint64 order = query.value(3).toLongLong();
        QString reason;
        const std::optional<QString> newCode = newCodeAfter(code, &reason);
        if (!newCode)
            throw DatabaseError(reason.toStdString());
        // Every quota in the book after the source, not only those in its chapter, moves down one
        // place to free order + 1.
        runStatementOrThrow(query, u"update deB set PX=PX+1 where PX>?"_s, {order});
        // Only the listed columns are copied. The source's components stay with its own code.
        runStatementOrThrow(query,
                            u"insert into deB(BH,ZLID,FLID,PX,XM,DW,JJ,RG,CL,JX,ZJF) "
                            "select ?,?,?,?,XM,DW,JJ,RG,CL,JX,ZJF from deB where ID=?"_s,
                            {*newCode, parent, chapter, order + 1, quotaId});
        newId = query.lastInsertId().toLongLong();
        return true;
    }, error);
    return done ? std::optional<qint64>(newId) : std::nullopt;
}

std::optional<qint64> QuotaBookEdits::appendToChapter(const QString &chapter, const QString &parent, QString *error)
{
    qint64 newId = 0;
    const bool done = runInTransaction(m_database, [&] {
        QSqlQuery query(m_database);
        // Placed after every quota, so that the new row has a place in the book's order.
        runStatementOrThrow(query, u"insert into deB(ZLID,FLID,PX) select ?,?,ifnull(max(PX),0)+1 from deB"_s,
                            {parent, chapter});
        newId = query.lastInsertId().toLongLong();
        return true;
    }, error);
    return done ? std::optional<qint64>(newId) : std::nullopt;
}

bool QuotaBookEdits::deleteQuota(qint64 quotaId, QString *error)
{
    return runInTransaction(m_database, [&] {
        QSqlQuery query(m_database);
        runStatementOrThrow(query, u"select BH, BZ from deB where ID=?"_s, {quotaId});
        if (!query.next())
            throw DatabaseError("定额已不存在。");
        // Any BZ other than 0 counts as standard.
        if (query.value(1).toInt() != 0)
            throw DatabaseError("标准定额不能删除。");
        const QVariant code = query.value(0);
        runStatementOrThrow(query, u"select 1 from deB where BH=? and ID<>?"_s, {code, quotaId});
        // Components belong to a code: another quota with the same code keeps them.
        if (!query.next())
            runStatementOrThrow(query, u"delete from deRCJF where BH=?"_s, {code});
        runStatementOrThrow(query, u"delete from deB where ID=?"_s, {quotaId});
        return true;
    }, error);
}

bool QuotaBookEdits::changeCode(qint64 quotaId, const QString &code, QString *error)
{
    const QString newCode = code.trimmed();
    return runInTransaction(m_database, [&] {
        // The check sits inside the lambda so its refusal reaches the caller through error like
        // any other failure.
        if (newCode.isEmpty())
            throw DatabaseError("定额编号不能为空。");
        const QVariant found = firstValueOrThrow(m_database, u"select BH from deB where ID=?"_s, {quotaId});
        if (!found.isValid())
            throw DatabaseError("定额已不存在。");
        const QString oldCode = found.toString();
        QSqlQuery query(m_database);
        // Renaming a quota to its current code succeeds without a write.
        if (oldCode == newCode)
            return true;
        if (codeExists(m_database, newCode))
            throw DatabaseError(QString(u"定额编号“"_s % newCode % u"”已存在。"_s).toStdString());
        runStatementOrThrow(query, u"select 1 from deB where BH=? and ID<>?"_s, {oldCode, quotaId});
        // Components follow only when the old code is not empty and no other quota shares it.
        // Otherwise they stay under the old code.
        if (!oldCode.isEmpty() && !query.next())
            runStatementOrThrow(query, u"update deRCJF set BH=? where BH=?"_s, {newCode, oldCode});
        runStatementOrThrow(query, u"update deB set BH=? where ID=?"_s, {newCode, quotaId});
        return true;
    }, error);
}

std::optional<BookText> QuotaBookEdits::noteOf(BookTextTable table, const QString &codeOrChapter,
                                               QString *error) const
{
    QSqlQuery query(m_database);
    const auto [name, condition] = textSource(table);
    if (!runStatement(query, u"select rowid, ZS from "_s % name % u" where "_s % condition, {codeOrChapter}, error))
        return std::nullopt;
    // No applicable row is not an error; the caller gets rowId 0 and empty text.
    if (!query.next())
        return BookText{};
    return BookText{query.value(0).toLongLong(), query.value(1).toString()};
}

bool QuotaBookEdits::writeText(BookTextTable table, qint64 rowId, const QString &text, QString *error)
{
    QSqlQuery query(m_database);
    return runStatement(query, u"update "_s % textSource(table).first % u" set ZS=? where rowid=?"_s, {text, rowId},
                        error);
}

qint64 QuotaBookEdits::addQuotaText(BookTextTable table, const QString &code, const QString &text, QString *error)
{
    // Only the range-keyed tables have QSH and ZZH columns to fill, per textSource's conditions.
    Q_ASSERT(table != BookTextTable::ChapterExplanation);
    QSqlQuery query(m_database);
    if (!runStatement(query, u"insert into "_s % textSource(table).first % u"(QSH,ZZH,ZS) values(?,?,?)"_s,
                      {code, code, text}, error))
        return 0;
    return query.lastInsertId().toLongLong();
}

bool QuotaBookEdits::tidyInitials(const std::function<void(int, int)> &progress, QString *error)
{
    return runInTransaction(m_database, [&] {
        QSqlQuery rows(m_database);
        runStatementOrThrow(rows, u"select ID, XM from deB order by PX"_s);
        QList<std::pair<qint64, QString>> quotas;
        while (rows.next())
            quotas.append({rows.value(0).toLongLong(), rows.value(1).toString()});
        // All quotas are read before writing, and the reading query is finished first, so the
        // updates do not run over an open read.
        rows.finish();
        QSqlQuery update(m_database);
        for (qsizetype done = 0; done < quotas.size(); ++done) {
            // TDM::GetHzPy derives the initials from the name, and the result is trimmed before it
            // is stored.
            runStatementOrThrow(update, u"update deB set ZJF=? where ID=?"_s,
                                {TDM::GetHzPy(quotas[done].second).trimmed(), quotas[done].first});
            // progress may be empty. When set, it receives the count done so far and the total,
            // such as 3 and 120.
            if (progress)
                progress(int(done + 1), int(quotas.size()));
        }
        return true;
    }, error);
}
