// The fee table (QFB) of one sheet, evaluated once for every leaf division with the division's
// totals as named values: the direct cost from its components first, then the other lines
// level by level. Each division's lines go into the budget table under the division; the fee
// table keeps each line's sum over the divisions, added as the decimals the amounts are.
#include "workbench/engine/CalculationEngine.h"

#include "core/data/DatabaseFailure.h"
#include "core/data/uDM.h"
#include "workbench/engine/FormulaRange.h"
#include "workbench/engine/FormulaTable.h"
#include "workbench/project/ProjectInfo.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <optional>

namespace {

// What a fee table shows when it has no divisions to evaluate over.
const QString clearAmounts = QStringLiteral("update QFB set FY=0,lsJJ=0 where GCID={g} and ZLB={z}");

// A division subtotal row of the sheet with the amount of its lump-sum quota lines.
struct Division {
    QString code; // FLID of the subtotal row: the leaf division
    int order = 0;
    double mainMaterials = 0, equipment = 0, quotas = 0, labour = 0, materials = 0, machines = 0, lumpSums = 0;
};

// The fee rows of a division in the budget table, one per line of the fee table in its order,
// with the amount and base each holds.
struct DivisionFees {
    QString code;
    QList<int> rowIds;
    QList<std::pair<double, double>> amounts;
};

// A line's sum over the divisions in whole units of the amounts' last decimal, so that adding
// every division afresh and adjusting the sum by the change of a few divisions give the same
// figure; and its base in the last division.
struct LineTotal {
    int id = 0;
    qint64 units = 0;
    double lastBase = 0;
};

// The name among the sub-project's parameters of the digest of what the fees of sheet zlb
// were last evaluated with.
QString feeMarkName(int zlb)
{
    return QStringLiteral("computedFees%1").arg(zlb);
}

// " and column in (the divisions of the quota rows)"; nothing without rows, for every division.
QString inDivisionsOfRows(const QString &column, const std::optional<QVariantList> &rows)
{
    return rows ? QStringLiteral(" and %1 in (select FLID from GCL where ID in (%2))")
                      .arg(column, placeholderList(rows->size()))
                : QString();
}

// A line written "base×rate%" is a rate line: "×" and, after it, "%". Any other line is an
// amount ("元") line, whatever else its formula holds.
bool isRateLine(const QString &formula)
{
    const qsizetype times = formula.indexOf(u'×');
    return times >= 0 && formula.indexOf(u'%', times + 1) > 0;
}

class FeeSheet
{
public:
    // Lines::Prepared takes the levels and units that the last evaluation wrote.
    enum class Lines { Rewritten, Prepared };

    FeeSheet(TDM &dm, const CalculationEngine &engine, const CalculationContext &context, int zlb,
             Lines lines = Lines::Rewritten)
        : m_dm(dm), m_engine(engine), m_connection(context.connection), m_zlb(zlb), m_word(engine.sheetWord(zlb)),
          m_unitsPerAmount(std::pow(10.0, context.amountDecimals)),
          m_table(dm, context.amountDecimals, rules(), readLines(lines))
    {
    }

    void evaluate()
    {
        if (m_table.isEmpty())
            return;
        writeRates();
        const QList<Division> divisions = readDivisions();
        if (divisions.isEmpty()) {
            open(clearAmounts);
            return;
        }
        findDirectCost();
        open(QStringLiteral("insert into pYSB(GCID,ZLID,FLID,XMMC,ZLB,SJLB,HFPX,PX) select {g},'QFBT'||"
                            "printf('%02d',HFPX)||'71',FLID,'［取费］',{z},?,HFPX,? from pYSB where GCID={g} "
                            "and ZLB={z} and SJLB=? group by FLID,HFPX order by HFPX"),
             {RowKind::FeeTitle, OrderBand::Fees, RowKind::DivisionSubtotal});
        for (const Division &division : divisions)
            evaluateDivision(division);
        writeTotals();
    }

    // After only the totals of the divisions of some quota rows changed, of a sheet whose fee
    // rows and sums this table wrote: those divisions' fee rows in place, and each line's sum
    // adjusted by their change, which gives the sum of the full evaluation. False, having
    // written nothing, when an edited division's fee rows are not one per line.
    bool evaluateDivisionsOfRows(const QVariantList &rows)
    {
        if (m_table.isEmpty())
            return false;
        const QList<Division> edited = readDivisions(rows);
        QList<DivisionFees> fees;
        for (const Division &division : edited) {
            fees.append({division.code, {}, {}});
            if (!readFeeRows(fees.last()))
                return false;
        }
        if (edited.isEmpty())
            return true;
        std::optional<QList<LineTotal>> totals = readLineTotals();
        if (!totals)
            return false;
        const QString last = lastDivision();
        findDirectCost();
        for (qsizetype i = 0; i < edited.size(); ++i) {
            const QList<std::pair<double, double>> amounts = divisionAmounts(edited.at(i));
            for (qsizetype line = 0; line < totals->size(); ++line) {
                LineTotal &total = (*totals)[line];
                total.units += units(amounts.at(line).first) - units(fees.at(i).amounts.at(line).first);
                if (edited.at(i).code == last)
                    total.lastBase = amounts.at(line).second;
            }
            fees[i].amounts = amounts;
            updateFeeRows(fees.at(i));
        }
        writeTotalRows(rows);
        writeLineTotals(*totals);
        return true;
    }

private:
    FormulaTableRules rules() const
    {
        FormulaTableRules rules;
        rules.integerNumbers = true;
        rules.numbersAreNames = true;
        rules.tableName = m_word + QStringLiteral("取费表的行");
        return rules;
    }

    KeptQuery open(const QString &statement, const QVariantList &extra = {}) const
    {
        return m_engine.open(statement, m_zlb, extra);
    }

    QList<FormulaLine> readLines(Lines lines) const
    {
        if (lines == Lines::Rewritten)
            open(QStringLiteral("update QFB set Lev=(case when ZLID=FLID then 1 else CInt(length(FLID)/2.0)+1 end),"
                                "lsDW='元',lsSL=0 where GCID={g} and ZLB={z}"));
        return readFormulaLines(open(QStringLiteral("select ID,ZLID,FLID,XH,XM,YJ,Lev from QFB where GCID={g} "
                                                    "and ZLB={z} order by PX,ID")));
    }

    // The rate of a rate line in percent: the number between "×" and "%", else the text after
    // "×" evaluated with no names (a rejected one is reported and gives 0).
    double rateOf(const QString &formula) const
    {
        const qsizetype times = formula.indexOf(u'×');
        const qsizetype percent = formula.indexOf(u'%', times + 1);
        bool numeric = false;
        const double rate = formula.mid(times + 1, percent - times - 1).trimmed().toDouble(&numeric);
        if (numeric)
            return rate;
        return TDM::wktRound(m_dm.MSEval(TDM::ConLegaExp(formula.mid(times + 1))) * 100, 3);
    }

    void writeRates() const
    {
        QList<LineColumns> rates;
        for (const FormulaLine &line : m_table.lines()) {
            if (isRateLine(line.formula))
                rates.append(LineColumns{line.id, {QStringLiteral("%"), rateOf(line.formula)}});
        }
        writeInBatches(m_engine, QStringLiteral("QFB"), {QStringLiteral("lsDW"), QStringLiteral("lsSL")}, rates);
    }

    // Every division of the sheet, or only those of the given quota rows, whose lump sums alone
    // are then read.
    QList<Division> readDivisions(const std::optional<QVariantList> &rows = std::nullopt) const
    {
        const QVariantList rowValues = rows.value_or(QVariantList());
        KeptQuery query = open(
            QStringLiteral("select d.FLID,d.HFPX,d.HJ_ZC,d.HJ_SB,d.HJ_FYJE,d.HJ_QZGZ,d.HJ_CL,d.HJ_JX,coalesce(l.JE,0) "
                           "from pYSB d left join (select FLID,sum(HJ_FYJE) as JE from pYSB where GCID={g} "
                           "and ZLB={z} and SJLB=? and YCFY<>0")
                + inDivisionsOfRows(QStringLiteral("FLID"), rows)
                + QStringLiteral(" group by FLID) l on l.FLID=d.FLID where d.GCID={g} and d.ZLB={z} and d.SJLB=?")
                + inDivisionsOfRows(QStringLiteral("d.FLID"), rows) + QStringLiteral(" order by d.HFPX,d.ID"),
            QVariantList{RowKind::QuotaLine} + rowValues + QVariantList{RowKind::DivisionSubtotal} + rowValues);
        QList<Division> divisions;
        while (query.next()) {
            divisions.append({query.value(0).toString(), query.value(1).toInt(), query.value(2).toDouble(),
                              query.value(3).toDouble(), query.value(4).toDouble(), query.value(5).toDouble(),
                              query.value(6).toDouble(), query.value(7).toDouble(), query.value(8).toDouble()});
        }
        return divisions;
    }

    // The first line named K直接费; a table without it is reported once, its direct cost is 0.
    void findDirectCost()
    {
        const QString name = m_word + QStringLiteral("直接费");
        for (const FormulaLine &line : m_table.lines()) {
            if (line.name == name) {
                m_direct = line;
                return;
            }
        }
        m_dm.ShowMessage(QStringLiteral("%1取费表没有“%2”行，直接费按0计算。").arg(m_word, name));
    }

    bool isComponent(const FormulaLine &line) const
    {
        return m_direct && line.parent == m_direct->code && line.id != m_direct->id;
    }

    void addDivisionNames(const Division &division)
    {
        const std::pair<const char *, double> names[] = {
            {"主材合计", division.mainMaterials}, {"设备合计", division.equipment}, {"定额合计", division.quotas},
            {"定额人工费", division.labour},      {"定额材料费", division.materials}, {"定额机械费", division.machines},
            {"人工调整", 0},                      {"一笔性费用", division.lumpSums}};
        for (const auto &[name, value] : names)
            m_table.addName(m_word + QString::fromUtf8(name), value);
    }

    // The components in table order, every amount written; a rate line among them keeps no base.
    // The direct cost is their sum, within its own range when its formula is one.
    void evaluateDirectCost(QList<LineColumns> &written)
    {
        double sum = 0.0;
        const std::optional<FormulaRange> range =
            m_direct ? parseFormulaRange(m_direct->formula) : std::optional<FormulaRange>();
        for (const FormulaLine &line : m_table.lines()) {
            if (!isComponent(line))
                continue;
            const double value = m_table.evaluateLine(line);
            if (!line.name.isEmpty())
                m_table.addName(line.name, value);
            written.append(LineColumns{line.id, {value, isRateLine(line.formula) ? 0.0 : value}});
            if (!range || range->contains(line.number, true))
                sum += value;
        }
        m_table.addName(m_word + QStringLiteral("直接费"), sum);
        if (m_direct) {
            m_table.recordValue(*m_direct, sum);
            written.append(LineColumns{m_direct->id, {sum, 0.0}});
        }
    }

    // The other lines, deepest level first. A line of 0 or less keeps 0 while its value enters
    // the later formulas; a rate line records its base, a "元" line its amount.
    void evaluateOtherLines(QList<LineColumns> &written)
    {
        const auto skip = [&](const FormulaLine &line) {
            return m_direct && (line.code == m_direct->code || line.parent == m_direct->code);
        };
        m_table.evaluateByLevel(skip, [&](const FormulaLine &line, double value) {
            if (value <= 0)
                return;
            const double base = isRateLine(line.formula)
                                    ? m_table.evaluate(line.formula.left(line.formula.indexOf(u'×')), 2, line)
                                    : value;
            written.append(LineColumns{line.id, {value, base}});
        });
    }

    // The IDs, amounts and bases of a division's fee rows, in the lines' order; false when they
    // are not the lines' rows.
    bool readFeeRows(DivisionFees &division) const
    {
        KeptQuery query = open(QStringLiteral("select ID,ZLID,HJ_FYJE,DEJJ from pYSB where GCID={g} and ZLB={z} "
                                              "and SJLB in (?,?) and FLID=? order by ID"),
                               {RowKind::FeeLine, RowKind::FeeTotal, division.code});
        const QList<FormulaLine> &lines = m_table.lines();
        while (query.next()) {
            const qsizetype line = division.rowIds.size();
            if (line >= lines.size() || query.value(1).toString() != QStringLiteral("QF") + lines.at(line).code)
                return false;
            division.rowIds.append(query.value(0).toInt());
            division.amounts.append({query.value(2).toDouble(), query.value(3).toDouble()});
        }
        return division.rowIds.size() == lines.size();
    }

    // Each line's sum and last base as the table holds them; nullopt when its lines are not
    // those evaluated.
    std::optional<QList<LineTotal>> readLineTotals() const
    {
        KeptQuery query = open(QStringLiteral("select ID,FY,lsJJ from QFB where GCID={g} and ZLB={z} order by PX,ID"));
        const QList<FormulaLine> &lines = m_table.lines();
        QList<LineTotal> totals;
        while (query.next()) {
            if (totals.size() == lines.size() || query.value(0).toInt() != lines.at(totals.size()).id)
                return std::nullopt;
            totals.append({query.value(0).toInt(), units(query.value(1).toDouble()), query.value(2).toDouble()});
        }
        if (totals.size() != lines.size())
            return std::nullopt;
        return totals;
    }

    // The code of the division evaluated last.
    QString lastDivision() const
    {
        KeptQuery query = open(QStringLiteral("select FLID from pYSB where GCID={g} and ZLB={z} and SJLB=? "
                                              "order by HFPX desc,ID desc limit 1"),
                               {RowKind::DivisionSubtotal});
        return query.next() ? query.value(0).toString() : QString();
    }

    // An amount in whole units of its last decimal.
    qint64 units(double amount) const { return std::llround(amount * m_unitsPerAmount); }

    // The amount and base of every line in the division, in the lines' order; 0 for a line
    // that writes none.
    QList<std::pair<double, double>> divisionAmounts(const Division &division)
    {
        QHash<int, std::pair<double, double>> written;
        for (const LineColumns &line : evaluateLines(division))
            written.insert(line.id, {line.values.at(0).toDouble(), line.values.at(1).toDouble()});
        QList<std::pair<double, double>> amounts;
        for (const FormulaLine &line : m_table.lines())
            amounts.append(written.value(line.id, {0.0, 0.0}));
        return amounts;
    }

    void updateFeeRows(const DivisionFees &division) const
    {
        QVariantList values;
        for (qsizetype line = 0; line < division.rowIds.size(); ++line)
            values << division.rowIds.at(line) << division.amounts.at(line).first << division.amounts.at(line).second;
        open(QStringLiteral("with v(ID,FY,JJ) as (values ")
                 + QStringList(division.rowIds.size(), QStringLiteral("(?,?,?)")).join(u',')
                 + QStringLiteral(") update pYSB set HJ_FYJE=v.FY,DEJJ=v.JJ from v where pYSB.ID=v.ID "
                                  "and (pYSB.HJ_FYJE,pYSB.DEJJ) is not (v.FY,v.JJ)"),
             values);
    }

    void writeLineTotals(const QList<LineTotal> &totals) const
    {
        QList<LineColumns> written;
        for (const LineTotal &total : totals)
            written.append(LineColumns{total.id, {static_cast<double>(total.units) / m_unitsPerAmount, total.lastBase}});
        writeInBatches(m_engine, QStringLiteral("QFB"), {QStringLiteral("FY"), QStringLiteral("lsJJ")}, written);
    }

    // The amount and base of each line that writes them in the division.
    QList<LineColumns> evaluateLines(const Division &division)
    {
        m_table.reset();
        addDivisionNames(division);
        QList<LineColumns> written;
        evaluateDirectCost(written);
        evaluateOtherLines(written);
        return written;
    }

    // The division's fee rows in the budget table: every line of the table with the amount and
    // base it has in this division (0 for a line that wrote none), through one statement
    // prepared once for all divisions.
    void evaluateDivision(const Division &division)
    {
        m_lastDivision.clear();
        for (const LineColumns &line : evaluateLines(division)) {
            m_totals[line.id] += units(line.values.constFirst().toDouble());
            m_lastDivision.insert(line.id, line.values);
        }
        QVariantList values;
        for (const FormulaLine &line : m_table.lines()) {
            const QVariantList amounts = m_lastDivision.value(line.id, {0.0, 0.0});
            values << line.id << amounts.at(0) << amounts.at(1);
        }
        values << division.code << RowKind::FeeTotal << RowKind::FeeLine << division.order << OrderBand::Fees;
        insertFeeRows(values);
    }

    void insertFeeRows(const QVariantList &values)
    {
        if (!m_insertFeeRows)
            prepareFeeRows(values);
        const QVariantList bound = values + m_feeRowsTrailingValues;
        for (qsizetype i = 0; i < bound.size(); ++i)
            m_insertFeeRows->bindValue(static_cast<int>(i), bound.at(i));
        if (!m_insertFeeRows->exec())
            throw DatabaseError(
                databaseFailureText(m_insertFeeRows->lastError(), m_insertFeeRows->lastQuery()).toStdString());
    }

    // Bound and prepared once for all divisions: the values it binds besides a division's (the
    // sub-project and the sheet) all come after the division's.
    void prepareFeeRows(const QVariantList &values)
    {
        const BoundStatement bound = m_engine.bind(
            QStringLiteral("with v(ID,FY,JJ) as (values ")
                + QStringList(m_table.lines().size(), QStringLiteral("(?,?,?)")).join(u',')
                + QStringLiteral(") insert into pYSB(GCID,ZLID,FLID,BZYJ,XMMC,DW,SL,DEJJ,HJ_FYJE,ZLB,SJLB,HFPX,PX,"
                                 "BeiZhu) select q.GCID,'QF'||q.ZLID,?,q.XH,q.XM,q.lsDW,q.lsSL,v.JJ,v.FY,q.ZLB,"
                                 "(case when q.XM='合计' then ? else ? end),?,?+q.PX,q.BeiZhu from QFB q join v "
                                 "on v.ID=q.ID where q.GCID={g} and q.ZLB={z} order by q.PX,q.ID"),
            m_zlb, values);
        m_feeRowsTrailingValues = bound.values.mid(values.size());
        m_insertFeeRows.emplace(m_connection);
        if (!m_insertFeeRows->prepare(bound.sql))
            throw DatabaseError(databaseFailureText(m_insertFeeRows->lastError(), bound.sql).toStdString());
    }

    // Each line's own sum over the divisions with its base in the last division, then the
    // captions and totals of the 合计 rows.
    void writeTotals() const
    {
        QList<LineTotal> totals;
        for (const FormulaLine &line : m_table.lines()) {
            const double lastBase = m_lastDivision.value(line.id, {0.0, 0.0}).at(1).toDouble();
            totals.append({line.id, m_totals.value(line.id), lastBase});
        }
        writeLineTotals(totals);
        writeTotalRows();
    }

    // The captions and the division totals of the 合计 rows: of every division, or only of
    // those of the given quota rows.
    void writeTotalRows(const std::optional<QVariantList> &rows = std::nullopt) const
    {
        open(QStringLiteral("update pYSB as a set XMMC=b.XMMC||'合计',HJ_ZC=c.HJ_ZC,HJ_SB=c.HJ_SB,HJ_QZGZ=c.HJ_QZGZ,"
                            "HJ_CL=c.HJ_CL,HJ_JX=c.HJ_JX from pYSB b, pYSB c where a.GCID={g} and a.ZLB={z} "
                            "and a.SJLB=? and b.GCID={g} and b.ZLB={z} and (b.SJLB between ? and ?) "
                            "and b.HFDC<>0 and b.ZLID=a.FLID and c.GCID={g} and c.ZLB={z} and c.SJLB=? "
                            "and c.FLID=a.FLID")
                 + inDivisionsOfRows(QStringLiteral("a.FLID"), rows),
             QVariantList{RowKind::FeeTotal, RowKind::DivisionFirst, RowKind::DivisionLast, RowKind::DivisionSubtotal}
                 + rows.value_or(QVariantList()));
    }

    TDM &m_dm;
    const CalculationEngine &m_engine;
    QSqlDatabase m_connection;
    int m_zlb;
    QString m_word;
    double m_unitsPerAmount;
    FormulaTable m_table;
    std::optional<FormulaLine> m_direct;
    QHash<int, qint64> m_totals; // in units
    QHash<int, QVariantList> m_lastDivision; // amount and base of each line written
    std::optional<QSqlQuery> m_insertFeeRows;
    QVariantList m_feeRowsTrailingValues;
};

} // namespace

bool CalculationEngine::calcFees(int zlb, QString *error)
{
    return runSheetStep(
        zlb,
        [&] {
            run(QStringLiteral("delete from pYSB where GCID={g} and ZLB={z} and (SJLB between ? and ?)"), zlb,
                {RowKind::FeeTitle, RowKind::FeeTotal});
            if (m_context.sheetShown.at(static_cast<std::size_t>(zlb))) {
                const WaitScope wait(m_dm, QStringLiteral("正在计算取费，请稍候..."));
                FeeSheet(m_dm, *this, m_context, zlb).evaluate();
                QSqlQuery query(m_context.connection);
                QString markError;
                if (!ProjectInfo::saveParameter(query, m_context.gcid, feeMarkName(zlb), feeTableDigest(zlb),
                                                &markError))
                    throw DatabaseError(markError.toStdString());
            } else {
                // A hidden sheet has no fees: none of an earlier run may count in the named values.
                run(clearAmounts, zlb);
                run(QStringLiteral("delete from GCCS where GCID={g} and csName=?"), 0, {feeMarkName(zlb)});
            }
            replaceVariables(VariableKind::SheetFees);
        },
        error);
}

bool CalculationEngine::calcFeesOfRows(int zlb, const QVariantList &rows, QString *error, bool *inPlace)
{
    if (!knownSheet(zlb, error))
        return false;
    bool matched = false;
    const bool ok = m_context.sheetShown.at(static_cast<std::size_t>(zlb))
                    && runInTransaction(
                        [&] {
                            KeptQuery mark = open(QStringLiteral("select csValue from GCCS where GCID={g} and csName=?"),
                                                  0, {feeMarkName(zlb)});
                            if (!mark.next() || mark.value(0).toString() != feeTableDigest(zlb) || mark.next())
                                return;
                            const WaitScope wait(m_dm, QStringLiteral("正在计算取费，请稍候..."));
                            matched = FeeSheet(m_dm, *this, m_context, zlb, FeeSheet::Lines::Prepared)
                                          .evaluateDivisionsOfRows(rows);
                            if (!matched)
                                return;
                            replaceVariables(VariableKind::SheetFees);
                        },
                        error);
    if (inPlace != nullptr)
        *inPlace = ok && matched;
    return (ok && matched) || calcFees(zlb, error);
}

// What the fee rows of a sheet are evaluated from besides the divisions' totals: the lines of
// its fee table as the evaluation leaves them, the decimals and the sheet's word.
QString CalculationEngine::feeTableDigest(int zlb) const
{
    KeptQuery lines = open(QStringLiteral("select ID,ZLID,FLID,XH,XM,YJ,PX,BeiZhu,Lev,lsDW,lsSL from QFB "
                                          "where GCID={g} and ZLB={z} order by PX,ID"),
                           zlb);
    QStringList basis = {QString::number(m_context.gcid), QString::number(zlb),
                         QString::number(m_context.amountDecimals), sheetWord(zlb)};
    while (lines.next()) {
        for (int column = 0; column < 11; ++column)
            basis.append(lines.isNull(column) ? QStringLiteral("\\N") : lines.value(column).toString());
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(basis.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha256).toHex());
}
