/*
 * Reads and edits the ZSTZ adjustment lines of one list, selected by sub-project, sheet kind and
 * item kind. Formula edits and restores act on one line by ID and are checked only against the
 * sub-project. toggleAll reads the first line in display order and gives every line of the list
 * the opposite tick, within one transaction.
 */
#include "costing/materials/MaterialAdjustments.h"

#include "core/data/SheetStatements.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

MaterialAdjustments::MaterialAdjustments(QSqlDatabase database, int gcid, int zlb, int itemKind)
    : m_database(std::move(database))
    , m_gcid(gcid)
    , m_zlb(zlb)
    , m_kind(itemKind)
{
}

BoundStatement MaterialAdjustments::rowsStatement() const
{
    return {u"select * from ZSTZ where GCID=? and ZLB=? and SJLB=? order by PX,ID"_s, {m_gcid, m_zlb, m_kind}};
}

QString MaterialAdjustments::storedFormula(const QString &typed)
{
    QString formula = typed;
    // replace changes only the local copy: a*b*2 is stored as a×b×2.
    return formula.replace(QLatin1Char('*'), u"×"_s);
}

bool MaterialAdjustments::setFormula(int id, const QString &formula, QString *error)
{
    QSqlQuery query(m_database);
    return runStatement(query, u"update ZSTZ set GX=? where ID=? and GCID=?"_s, {storedFormula(formula), id, m_gcid},
                        error);
}

bool MaterialAdjustments::restoreStandard(int id, QString *error)
{
    QSqlQuery query(m_database);
    // A line with BZTZ 0 is left as it is, and the call still succeeds.
    return runStatement(query, u"update ZSTZ set GX=bzGX where ID=? and GCID=? and BZTZ<>0"_s, {id, m_gcid}, error);
}

bool MaterialAdjustments::toggleAll(QString *error)
{
    return runInTransaction(m_database, [&](SheetStatements &sql) {
        const QVariantList list = {m_gcid, m_zlb, m_kind};
        const QVariant first = sql.value(u"select TZ from ZSTZ where GCID=? and ZLB=? and SJLB=? order by PX,ID limit 1"_s,
                                         list);
        // An empty list has no first line, so nothing is toggled and the call succeeds.
        if (!first.isValid())
            return;
        sql.exec(u"update ZSTZ set TZ=? where GCID=? and ZLB=? and SJLB=?"_s,
                 QVariantList{storedFlag(first) ? 0 : 1} + list);
    }, error);
}
