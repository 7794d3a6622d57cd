/*
 * Rewrites quota rows and condition lines of one sub-project's sheet. QuotaAdjustment scales a
 * row's quantity and formula, the consumptions of its labour, material and machine lines in ZMCJ
 * and its RG, CL and JX costs, then derives JJ and HJ and appends the cost factors to XM; adjust
 * checks each row before adjustRow changes it. ConditionAdjustments edits DETZ lines, and every
 * factor write is followed by compose, which normalises the three texts and rebuilds the HJ
 * summary.
 */
#include "workbench/quantity/QuotaAdjustments.h"

#include "core/data/uDM.h"
#include "core/formula/Rounding.h"
#include "core/data/SheetStatements.h"

using namespace Qt::StringLiterals;

namespace {

// Up to 15 significant digits without trailing zeros, so 1.05 prints as "1.05" and 2.0 as "2".
QString shortest(double value)
{
    return QString::number(value, 'g', 15);
}

// The factor of a text such as "×1.05": what follows the first "×".
QString factorOf(const QString &text)
{
    // A text without "×" yields an empty factor and drops out of the summary even when it is not
    // empty.
    const qsizetype at = text.indexOf(u'×');
    return at < 0 ? QString() : text.mid(at + 1);
}

} // namespace

QuotaAdjustment::QuotaAdjustment(QSqlDatabase database, int GCID, int ZLB)
    : m_database(std::move(database))
    , m_GCID(GCID)
    , m_ZLB(ZLB)
{
}

QString QuotaAdjustment::nameSuffix(const AdjustmentFactors &factors)
{
    QStringList parts;
    // The quantity factor never appears in the name.
    if (factors.quota > 0) {
        parts.append(u"定额×"_s + shortest(factors.quota));
    } else {
        // Each part factor above 0 is listed in this order; labour 1.2, material 0 and machine 1.1
        // give "(人工×1.2,机械×1.1)".
        const std::pair<const char16_t *, double> costs[] = {
            {u"人工×", factors.labour}, {u"材料×", factors.material}, {u"机械×", factors.machine}};
        for (const auto &[label, factor] : costs) {
            if (factor > 0)
                parts.append(QString::fromUtf16(label) + shortest(factor));
        }
    }
    return parts.isEmpty() ? QString() : u"("_s + parts.join(u","_s) + u")"_s;
}

QString QuotaAdjustment::multipliedFormula(const QString &formula, double factor, const UnitDivisor &divisor)
{
    QString inner = QuotaRows::unwrapFormula(formula, divisor);
    // Any "+" or "-", a leading sign included, makes the product cover the whole expression: "3+4"
    // by 2 becomes "(3+4)*2", while "3*4" becomes "3*4*2".
    if (inner.contains(u'+') || inner.contains(u'-'))
        inner = u"("_s + inner + u")"_s;
    return QuotaRows::wrapFormula(inner + u"*"_s + shortest(factor), divisor);
}

QList<int> QuotaAdjustment::divisionRows(const QString &division) const
{
    QList<int> ids;
    QString error;
    // The error text is dropped; a failed query leaves the list empty.
    runInTransaction(m_database, [&](SheetStatements &sql) {
        for (const QVariantList &row : sql.rows(u"select ID from GCL where GCID=? and ZLB=? and SJLB=33 and FLID=? "
                                                "and YCFY=0 order by PX"_s,
                                                {m_GCID, m_ZLB, division}))
            ids.append(row.at(0).toInt());
    }, &error);
    return ids;
}

RowOutcome QuotaAdjustment::adjust(const QList<int> &ids, const AdjustmentFactors &factors)
{
    RowOutcome outcome;
    const QString suffix = nameSuffix(factors);
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        for (const int id : ids) {
            // A row outside this sub-project, sheet kind or SJLB 33 returns nothing and is
            // skipped, as is a row whose YCFY flag is set.
            const auto row = sql.rows(u"select YCFY from GCL where ID=? and GCID=? and ZLB=? and SJLB=33"_s,
                                      {id, m_GCID, m_ZLB});
            if (row.empty() || storedFlag(row.front().at(0)))
                continue;
            adjustRow(sql, id, factors, suffix);
            // rowId counts the adjusted rows: ids 5, 6 and 7 with 6 flagged give 2. An ID listed
            // twice is adjusted twice.
            ++outcome.rowId;
        }
    }, &outcome.message);
    return outcome;
}

void QuotaAdjustment::adjustRow(SheetStatements &sql, int id, const AdjustmentFactors &factors,
                                const QString &suffix) const
{
    const QVariantList row =
        sql.rows(u"select coalesce(XM,''),coalesce(JSS,''),coalesce(SL,0),coalesce(RG,0),coalesce(CL,0),"
                 "coalesce(JX,0),DW from GCL where ID=?"_s,
                 {id})
            .front();
    double quantity = row.at(2).toDouble();
    QString formula = row.at(1).toString();
    if (factors.quantity > 0) {
        const UnitDivisor divisor = unitDivisor(row.at(6).toString());
        // A row without a formula gets one built from its stored quantity, so the factor can be
        // written into it.
        if (formula.isEmpty())
            formula = QuotaRows::quantityFormula(quantity, divisor);
        formula = multipliedFormula(formula, factors.quantity, divisor);
        // Scaled apart from the formula and rounded to 3 decimals: 2 by 1.5 gives 3.000.
        quantity = wktRound(quantity * factors.quantity, 3);
    }
    double costs[] = {row.at(3).toDouble(), row.at(4).toDouble(), row.at(5).toDouble()};
    // Each entry pairs a factor with its ZMCJ categories and its index in costs; categories 4 and
    // 6 have no entry, so their lines never change here.
    const std::tuple<double, const char16_t *, std::size_t> parts[] = {
        {factors.labourFactor(), u"CJLB=1", 0}, {factors.materialFactor(), u"CJLB in (2,3)", 1},
        {factors.machineFactor(), u"CJLB=5", 2}};
    for (const auto &[factor, condition, cost] : parts) {
        if (factor <= 0)
            continue;
        // The tiny addend makes values stored just below a half round upwards at 4 decimals.
        sql.exec(u"update ZMCJ set DWYL=round(DWYL*?+0.0000000001,4) where DEID=? and "_s + QString::fromUtf16(condition),
                 {factor, id});
        // The cost is scaled directly rather than summed from the lines again: RG 10.00 with
        // labour 1.2 becomes 12.00.
        costs[cost] = wktRound(costs[cost] * factor, 2);
    }
    // RG 12.00, CL 22.00 and JX 5.50 give a price of 39.50; a quantity of 3.000 then gives an
    // amount of 118.50 at 2 decimals.
    const double price = wktRound(costs[0] + costs[1] + costs[2], 2);
    // The suffix is appended to the current name, so a second adjustment adds a second suffix.
    sql.exec(u"update GCL set XM=?,JSS=?,SL=?,RG=?,CL=?,JX=?,JJ=?,HJ=? where ID=?"_s,
             {QString(row.at(0).toString() + suffix), formula, quantity, costs[0], costs[1], costs[2], price,
              wktRound(quantity * price, m_amountDecimals), id});
}

ConditionAdjustments::ConditionAdjustments(QSqlDatabase database, int GCID, int ZLB)
    : m_database(std::move(database))
    , m_GCID(GCID)
    , m_ZLB(ZLB)
{
}

QString ConditionAdjustments::summary(const QString &labour, const QString &material, const QString &machine)
{
    const QString r = factorOf(labour);
    const QString m2 = factorOf(material);
    const QString m3 = factorOf(machine);
    QStringList parts;
    if (!r.isEmpty())
        parts.append(u"人工×"_s + r);
    if (!m2.isEmpty())
        parts.append(u"材料×"_s + m2);
    if (!m3.isEmpty())
        parts.append(u"机械×"_s + m3);
    // Exactly two equal parts are merged: labour "×1.05", material "×1.05" and no machine text
    // give "(人工+材料)×1.05", while "×1.2" and "×1.05" stay "人工×1.2+材料×1.05".
    if (parts.size() == 2) {
        if (!r.isEmpty() && r == m2)
            return u"(人工+材料)×"_s + r;
        if (!r.isEmpty() && r == m3)
            return u"(人工+机械)×"_s + r;
        if (!m2.isEmpty() && m2 == m3)
            return u"(材料+机械)×"_s + m2;
    }
    // Three equal factors read as a quota factor; three unequal ones fall through to the joined
    // form.
    if (parts.size() == 3 && r == m2 && r == m3)
        return u"定额×"_s + r;
    return parts.join(u"+"_s);
}

BoundStatement ConditionAdjustments::listStatement() const
{
    return {u"select * from DETZ where GCID=? and ZLB=? order by PX"_s, {m_GCID, m_ZLB}};
}

bool ConditionAdjustments::factorField(const QString &field)
{
    return field == u"RGHJ"_s || field == u"CLHJ"_s || field == u"JXHJ"_s;
}

void ConditionAdjustments::compose(SheetStatements &sql, int lineId) const
{
    const auto rows = sql.rows(u"select coalesce(RGHJ,''),coalesce(CLHJ,''),coalesce(JXHJ,'') from DETZ "
                               "where ID=? and GCID=? and ZLB=?"_s,
                               {lineId, m_GCID, m_ZLB});
    // A missing line, or one of another sub-project or sheet kind, aborts the change together with
    // the write before it.
    if (rows.empty())
        throw DatabaseError(u"该调整项已不存在，请刷新。"_s.toStdString());
    QStringList texts;
    // "*" becomes "×" here, so a typed "*1.05" counts as factor 1.05 in the summary.
    for (const QVariant &text : rows.front())
        texts.append(factorText(text.toString()));
    sql.exec(u"update DETZ set RGHJ=?,CLHJ=?,JXHJ=?,HJ=? where ID=?"_s,
             {texts.at(0), texts.at(1), texts.at(2), summary(texts.at(0), texts.at(1), texts.at(2)), lineId});
}

bool ConditionAdjustments::setFactor(int lineId, const QString &field, const QString &text, QString *error)
{
    // The field name is pasted into the SQL text, so only the three factor columns get through;
    // any other gives false with error untouched.
    if (!factorField(field))
        return false;
    return runInTransaction(m_database, [&](SheetStatements &sql) {
        sql.exec(u"update DETZ set "_s + field + u"=? where ID=? and GCID=? and ZLB=?"_s,
                 {text.trimmed(), lineId, m_GCID, m_ZLB});
        compose(sql, lineId);
    }, error);
}

bool ConditionAdjustments::restoreFactor(int lineId, const QString &field, QString *error)
{
    if (!factorField(field))
        return false;
    return runInTransaction(m_database, [&](SheetStatements &sql) {
        // Only lines with BZTZ set take the bz column's value; the summary is composed in either
        // case.
        sql.exec(u"update DETZ set "_s + field + u"=bz"_s + field + u" where ID=? and GCID=? and ZLB=? and BZTZ<>0"_s,
                 {lineId, m_GCID, m_ZLB});
        compose(sql, lineId);
    }, error);
}

bool ConditionAdjustments::switchLine(int lineId, bool on, QString *error)
{
    return runInTransaction(m_database, [&](SheetStatements &sql) {
        const auto rows = sql.rows(u"select coalesce(LX,''),coalesce(XM2,'') from DETZ where ID=? and GCID=? and ZLB=?"_s,
                                   {lineId, m_GCID, m_ZLB});
        if (rows.empty())
            throw DatabaseError(u"该调整项已不存在，请刷新。"_s.toStdString());
        sql.exec(u"update DETZ set TZ=? where ID=?"_s, {on ? 1 : 0, lineId});
        const QString type = rows.front().at(0).toString();
        const QString explanation = rows.front().at(1).toString();
        // Switching off, or a line that is not a 架线工程 variant, ends after the TZ write.
        if (!on || type != u"架线工程"_s || !(explanation.contains(u"一般"_s) || explanation.contains(u"张力"_s)))
            return;
        // A text holding both words counts as 一般, so lines holding 张力 go off.
        const QString other = explanation.contains(u"一般"_s) ? u"张力"_s : u"一般"_s;
        sql.exec(u"update DETZ set TZ=0 where GCID=? and ZLB=? and LX='架线工程' and instr(XM2,?)>0 and TZ<>0 "
                 "and ID<>?"_s,
                 {m_GCID, m_ZLB, other, lineId});
    }, error);
}

bool ConditionAdjustments::switchAll(QString *error)
{
    return runInTransaction(m_database, [&](SheetStatements &sql) {
        const QVariant first =
            sql.value(u"select TZ from DETZ where GCID=? and ZLB=? order by PX limit 1"_s, {m_GCID, m_ZLB});
        if (!first.isValid())
            return;
        // The first line by PX decides: if it is on every line goes off, otherwise every line goes
        // on.
        sql.exec(u"update DETZ set TZ=? where GCID=? and ZLB=?"_s, {storedFlag(first) ? 0 : 1, m_GCID, m_ZLB});
        // Runs after the mass switch, so this line ends off whichever way the others went.
        sql.exec(u"update DETZ set TZ=0 where GCID=? and ZLB=? and XM='地形增加系数' and LX='架线工程' "
                 "and instr(XM2,'张力')>0"_s,
                 {m_GCID, m_ZLB});
    }, error);
}
