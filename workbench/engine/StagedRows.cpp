#include "workbench/engine/StagedRows.h"

#include "core/data/ColumnUpdates.h"
#include "core/data/SqlStatement.h"
#include "workbench/engine/CalculationEngine.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <utility>

using namespace Qt::StringLiterals;

// Table names come from the steps, never from input; the temporary table is declared as the
// table is, so that a column a statement leaves out takes the same default. A temporary table
// lives as long as the connection to its database, so one made by an earlier step is reused.
StagedRows::StagedRows(const CalculationEngine &engine, const QString &table, QString part, QVariantList values)
    : m_engine(engine)
    , m_table(table)
    , m_name(u"temp.Staged"_s + table)
    , m_part(std::move(part))
    , m_values(std::move(values))
{
    m_columns = valueColumns(u"temp"_s, u"Staged"_s + table);
    if (m_columns.isEmpty()) {
        declare();
        m_columns = valueColumns(u"main"_s, table);
    }
    m_engine.open(u"delete from "_s + m_name);
}

void StagedRows::declare() const
{
    KeptQuery declared = m_engine.open(u"select sql from main.sqlite_master where type='table' and name=?"_s, 0, {m_table});
    const QString sql = declared.next() ? declared.value(0).toString() : QString();
    const qsizetype columns = sql.indexOf(u'(');
    if (columns < 0)
        throw DatabaseError(u"找不到数据表%1。"_s.arg(m_table).toStdString());
    // Without AUTOINCREMENT, whose counters would live in a temporary sqlite_sequence that
    // hides the project's own from statements that do not name the schema.
    static const QRegularExpression autoincrement(u"\\s+autoincrement\\b"_s, QRegularExpression::CaseInsensitiveOption);
    m_engine.open(u"create temp table Staged"_s + m_table + u' ' + sql.mid(columns).remove(autoincrement));
}

// Every column but the key, in their order, joined by commas; empty for a table that does not exist.
QString StagedRows::valueColumns(const QString &schema, const QString &table) const
{
    KeptQuery names = m_engine.open(u"select name from pragma_table_info(?,?) where pk=0 order by cid"_s, 0,
                                    {table, schema});
    QStringList columns;
    while (names.next())
        columns.append(names.value(0).toString());
    return columns.join(u',');
}

bool StagedRows::write(bool inPlace) const
{
    if (inPlace && writeInPlace())
        return false;
    m_engine.open(u"delete from main."_s + m_table + u" where "_s + m_part, 0, m_values);
    m_engine.open(u"insert into main."_s + m_table + u'(' + m_columns + u") select "_s + m_columns + u" from "_s
                  + m_name + u" order by ID"_s);
    return true;
}

bool StagedRows::writeInPlace() const
{
    KeptQuery counts = m_engine.open(u"select (select count(*) from main."_s + m_table + u" where "_s + m_part
                                         + u"),count(*),coalesce(min(ID),1),coalesce(max(ID),0) from "_s + m_name,
                                     0, m_values);
    if (!counts.next())
        return false;
    const qint64 staged = counts.value(1).toLongLong();
    if (counts.value(0).toLongLong() != staged)
        return false;
    // The new rows pair with the part's in the order of their keys: keys that number the new
    // rows from 1 on, as they do unless a step removed some, are that order themselves.
    const bool numbered = counts.value(2).toLongLong() == 1 && counts.value(3).toLongLong() == staged;
    const QString newRows = numbered ? QString(m_name + u" s on s.ID=p.n"_s)
                                     : u"(select row_number() over (order by ID) as n,* from "_s + m_name
                                           + u") s on s.n=p.n"_s;
    const QStringList columns = m_columns.split(u',');
    m_engine.open(u"update main."_s + m_table + u" as a set "_s + columnsFrom(columns, u"b"_s)
                      + u" from (select p.ID as target,s.* from (select ID,row_number() over (order by ID) as n "
                        "from main."_s
                      + m_table + u" where "_s + m_part + u") p join "_s + newRows
                      + u") as b where a.ID=b.target and "_s + columnsDiffer(columns, u"a"_s, u"b"_s),
                  0, m_values);
    return true;
}
