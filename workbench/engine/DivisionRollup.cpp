/*
 * Builds update statements that copy amounts from a source query into one sheet's division rows
 * (kinds 0..9). Each division row is matched where its ZLID equals the source's FLID and the key
 * columns are equal. rollUp runs write once per level, each time with a grouped sum, from the
 * deepest level upward. This way every level is complete before its parents read it. restrictTo
 * narrows every later write to the listed codes.
 */
#include "workbench/engine/DivisionRollup.h"

#include "workbench/engine/CalculationEngine.h"

#include "core/data/ColumnUpdates.h"

#include <QSqlQuery>

#include <utility>

// Table and column names come from the steps, never from input.
DivisionRollup::DivisionRollup(const CalculationEngine &engine, int zlb, QString table, QStringList columns,
                               QStringList keys)
    : m_engine(engine)
    , m_zlb(zlb)
    , m_table(std::move(table))
    , m_columns(std::move(columns))
    , m_keys(std::move(keys))
{
}

void DivisionRollup::write(const QString &source, const QVariantList &values, Divisions which) const
{
    // Only the rows whose amounts change are written.
    QString statement = QStringLiteral("update %1 as a set %2 from (%3) as b where a.GCID={g} and a.ZLB={z} "
                                       "and (a.SJLB between 0 and 9) and a.ZLID=b.FLID and %4")
                            .arg(m_table, columnsFrom(m_columns, QStringLiteral("b")), source,
                                 columnsDiffer(m_columns, QStringLiteral("a"), QStringLiteral("b")));
    for (const QString &key : m_keys)
        statement += QStringLiteral(" and a.%1=b.%1").arg(key);
    // With Leaves, only rows whose HFDC is nonzero are updated.
    if (which == Divisions::Leaves)
        statement += QStringLiteral(" and a.HFDC<>0");
    // On the source's column, so that a grouped source reads only those divisions' rows, and on
    // the key, so that only those divisions' rows are visited.
    if (!m_only) {
        m_engine.open(statement, m_zlb, values);
        return;
    }
    // The code list is bound twice, after the source's values, following the order of the "?"
    // marks in the text. For example, values {3} and codes {A,B} bind 3, A, B, A, B.
    const QString only = placeholderList(m_only->size());
    statement += QStringLiteral(" and a.ZLID in (%1) and b.FLID in (%1)").arg(only);
    m_engine.open(statement, m_zlb, values + *m_only + *m_only);
}

void DivisionRollup::rollUp() const
{
    QStringList sums;
    for (const QString &column : m_columns)
        sums.append(QStringLiteral("sum(%1) as %1").arg(column));
    // Keys are selected and grouped ahead of FLID, with a trailing comma. For example, keys
    // {ZC,LY} give "ZC,LY,FLID". No keys give just "FLID".
    const QString keys = m_keys.isEmpty() ? QString() : m_keys.join(u',') + QLatin1Char(',');
    const QString source = QStringLiteral("select %1FLID,%2 from %3 where GCID={g} and ZLB={z} and SJLB=? "
                                          "group by %1FLID")
                               .arg(keys, sums.join(u','), m_table);
    // Each pass sums the rows of kind SJLB=level by FLID into the divisions they belong to. Going
    // downward, level 3's sums land in level-2 rows before level 2 is itself summed. The last
    // pass, level 1, fills the kind-0 root.
    for (int level = deepestLevel(); level >= 1; --level)
        write(source, {level});
}

int DivisionRollup::deepestLevel() const
{
    KeptQuery query = m_engine.open(
        QStringLiteral("select max(SJLB) from %1 where GCID={g} and ZLB={z} and SJLB between 0 and 9").arg(m_table),
        m_zlb);
    // A sheet with no division rows makes max() null, which reads as 0, so the roll-up loop does
    // not run.
    return query.next() ? query.value(0).toInt() : 0;
}
