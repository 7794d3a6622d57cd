#include "workbench/engine/StagedRows.h"

#include "core/data/ColumnUpdates.h"
#include "core/data/SqlStatement.h"
#include "workbench/engine/CalculationEngine.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <utility>

using namespace Qt::StringLiterals;

// Table names come from the steps, never from input; the temporary table is declared as the
// table is, so that a column a statement leaves out takes the same default.
StagedRows::StagedRows(const CalculationEngine &engine, const QString &table, QString part, QVariantList values)
    : m_engine(engine)
    , m_table(table)
    , m_name(u"temp.Staged"_s + table)
    , m_part(std::move(part))
    , m_values(std::move(values))
{
    QSqlQuery declared = m_engine.open(u"select sql from main.sqlite_master where type='table' and name=?"_s, 0, {table});
    const QString sql = declared.next() ? declared.value(0).toString() : QString();
    const qsizetype columns = sql.indexOf(u'(');
    if (columns < 0)
        throw DatabaseError(u"找不到数据表%1。"_s.arg(table).toStdString());
    // Without AUTOINCREMENT, whose counters would live in a temporary sqlite_sequence that
    // hides the project's own from statements that do not name the schema.
    static const QRegularExpression autoincrement(u"\\s+autoincrement\\b"_s, QRegularExpression::CaseInsensitiveOption);
    m_engine.open(u"create temp table if not exists Staged"_s + table + u' '
                  + sql.mid(columns).remove(autoincrement));
    m_engine.open(u"delete from "_s + m_name);
    QSqlQuery names = m_engine.open(u"select name from pragma_table_info(?) where pk=0 order by cid"_s, 0, {table});
    QStringList valueColumns;
    while (names.next())
        valueColumns.append(names.value(0).toString());
    m_columns = valueColumns.join(u',');
}

bool StagedRows::write(bool inPlace) const
{
    QSqlQuery counts = m_engine.open(u"select (select count(*) from main."_s + m_table + u" where "_s + m_part
                                         + u"),(select count(*) from "_s + m_name + u')',
                                     0, m_values);
    const bool sameCount = counts.next() && counts.value(0) == counts.value(1);
    if (inPlace && sameCount) {
        const QStringList columns = m_columns.split(u',');
        m_engine.open(u"update main."_s + m_table + u" as a set "_s + columnsFrom(columns, u"b"_s)
                          + u" from (select p.ID as target,s.* from (select ID,row_number() over (order by ID) as n "
                            "from main."_s
                          + m_table + u" where "_s + m_part
                          + u") p join (select row_number() over (order by ID) as n,* from "_s + m_name
                          + u") s on s.n=p.n) as b where a.ID=b.target and "_s + columnsDiffer(columns, u"a"_s, u"b"_s),
                      0, m_values);
        return false;
    }
    m_engine.open(u"delete from main."_s + m_table + u" where "_s + m_part, 0, m_values);
    m_engine.open(u"insert into main."_s + m_table + u'(' + m_columns + u") select "_s + m_columns + u" from "_s
                  + m_name + u" order by ID"_s);
    return true;
}
