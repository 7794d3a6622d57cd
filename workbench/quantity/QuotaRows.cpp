/*
 * Edits the quota rows of one sheet in GCL. Each public operation runs its body through
 * runInTransaction: a refusal is thrown as DatabaseError from inside the body, outcome.ok takes
 * the call's result, and outcome.message is passed along for its text. Pricing a row from the book
 * copies deB's columns into the row, rebuilds its ZMCJ lines, recomputes HJ from SL and JJ, and
 * refreshes the division's flags, in that order. Quantities go through the unit's divisor: the
 * stored formula is in base units wrapped as "(f)/d", and SL is what that formula evaluates to,
 * rounded to 3 decimals.
 */
#include "workbench/quantity/QuotaRows.h"

#include "core/data/uDM.h"
#include "core/formula/Parser.h"
#include "core/formula/Rounding.h"
#include "workbench/quantity/DivisionTree.h"
#include "core/data/SheetStatements.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Binds GCID then ZLB, in that order, wherever it is appended.
const QString SheetFilter = u"GCID=? and ZLB=? and SJLB=33"_s;

// A number written without an exponent and without trailing zeros.
QString plainNumber(double value, int decimals)
{
    // For example, 2.500 gives "2.5" and 3.000 gives "3". A value of -0.0004 at 3 decimals becomes
    // "-0.000", then "-0", and the last line turns that into "0".
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text == u"-0"_s ? u"0"_s : text;
}

} // namespace

// The fields are in the order of readRow's select, because readRow fills them positionally.
struct QuotaRows::Row {
    int id = 0;
    QString ZLID;
    QString FLID;
    int SJLB = 0;
    bool HFDC = false;
    int HFPX = 0;
    int PX = 0;
    QString BH;
    QString DW;
    bool YCFY = false;

    bool quota() const { return SJLB == 33; }
    // insertBlank gives an unpriced row the ZLID "LS" plus its padded ID. Pricing rewrites ZLID to
    // the padded ID alone, so the prefix marks a row not yet priced.
    bool blank() const { return ZLID.startsWith(u"LS"_s); }
};

UnitDivisor unitDivisor(const QString &unit)
{
    const QString trimmed = unit.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && (trimmed.at(end).isDigit() || trimmed.at(end) == QLatin1Char('.')))
        ++end;
    UnitDivisor divisor;
    divisor.text = trimmed.left(end);
    bool number = false;
    divisor.value = divisor.text.toDouble(&number);
    if (!number)
        divisor = {};
    return divisor;
}

QuotaRows::QuotaRows(QSqlDatabase database, int GCID, int ZLB)
    : m_database(std::move(database))
    , m_GCID(GCID)
    , m_ZLB(ZLB)
{
}

QString QuotaRows::completeCode(const QString &typed, const CodePrefix &prefix)
{
    const QString code = typed.trimmed().toUpper();
    const qsizetype dash = code.indexOf(QLatin1Char('-'));
    // "12" with chapter JD7 gives "JD7-12". "7-12" passes TDM::IsNum on "7" and gets the letters.
    // "-5", with its dash first, stays as typed.
    if (dash < 0)
        return prefix.chapter + u"-"_s + code;
    if (dash > 0 && TDM::IsNum(code.left(dash)))
        return prefix.letters + code;
    return code;
}

QString QuotaRows::wrapFormula(const QString &formula, const UnitDivisor &divisor)
{
    // A formula that already ends in "/d" is left alone, so a stored formula is never wrapped
    // twice. "2*3" with "100m" becomes "(2*3)/100".
    if (!divisor.present() || formula.endsWith(u"/"_s + divisor.text))
        return formula;
    return u"("_s + formula + u")/"_s + divisor.text;
}

QString QuotaRows::unwrapFormula(const QString &formula, const UnitDivisor &divisor)
{
    const QString suffix = u"/"_s + divisor.text;
    if (!divisor.present() || !formula.endsWith(suffix))
        return formula;
    const QString inner = formula.left(formula.size() - suffix.size());
    if (!inner.startsWith(QLatin1Char('(')) || !inner.endsWith(QLatin1Char(')')))
        return inner;
    // The outer parentheses are the wrapper's only when they enclose the whole formula.
    int depth = 0;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        depth += inner.at(i) == QLatin1Char('(') ? 1 : inner.at(i) == QLatin1Char(')') ? -1 : 0;
        // Depth back at 0 before the last character means the first parenthesis closed early.
        // "(a)+(b)/100" gives "(a)+(b)" with its parentheses kept.
        if (depth == 0 && i + 1 < inner.size())
            return inner;
    }
    return inner.mid(1, inner.size() - 2);
}

QString QuotaRows::quantityFormula(double quantity, const UnitDivisor &divisor)
{
    // With no divisor, the quantity is written with 3 decimals, the same rounding SL gets.
    if (!divisor.present() || divisor.zero())
        return plainNumber(quantity, 3);
    // The fewest digits whose quotient is the quantity itself, not merely near it.
    const double base = quantity * divisor.value;
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(quantity));
    // For 0.125 in "100m", base is 12.5. Zero decimals gives 12 or 13 over 100, which misses, so
    // one decimal gives "(12.5)/100". The tolerance grows with the quantity's size, with a floor
    // of 1e-9.
    for (int decimals = 0; decimals < 15; ++decimals) {
        const QString formula = u"("_s + plainNumber(base, decimals) + u")/"_s + divisor.text;
        if (std::fabs(evaluateFormula(formula).value - quantity) <= tolerance)
            return formula;
    }
    return u"("_s + plainNumber(base, 15) + u")/"_s + divisor.text;
}

FormulaResult QuotaRows::evaluateFormula(const QString &formula)
{
    QString expression = formula;
    // Square brackets are turned into parentheses before parsing, so either kind may be typed.
    expression.replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'));
    TMathParser parser;
    return evaluateArithmetic(parser, expression);
}

QString QuotaRows::formulaErrorText(const QString &formula, const QString &reason)
{
    return u"计算式［%1］有误：%2"_s.arg(formula, reason);
}

QuotaRows::Row QuotaRows::readRow(SheetStatements &sql, int id) const
{
    // Besides this sheet's quota rows, the filter also accepts the project's rows of SJLB 0 to 9
    // on any sheet. quota() reports those as non-quota rows.
    const auto rows = sql.rows(u"select ID,ZLID,FLID,SJLB,HFDC,HFPX,PX,BH,DW,YCFY from GCL where ID=? and GCID=? "
                               "and ((ZLB=? and SJLB=33) or SJLB between 0 and 9)"_s,
                               {id, m_GCID, m_ZLB});
    if (rows.empty())
        throw DatabaseError(u"该行已不存在，请刷新。"_s.toStdString());
    const QVariantList &v = rows.front();
    return {v.at(0).toInt(), v.at(1).toString(), v.at(2).toString(), v.at(3).toInt(), storedFlag(v.at(4)),
            v.at(5).toInt(), v.at(6).toInt(), v.at(7).toString(), v.at(8).toString(), storedFlag(v.at(9))};
}

int QuotaRows::nextOrder(SheetStatements &sql) const
{
    // One past the sheet's largest PX, or 1 on an empty sheet, so the new row sorts after every
    // quota row of the sheet.
    return sql.value(u"select coalesce(max(PX),0)+1 from GCL where "_s + SheetFilter, {m_GCID, m_ZLB}).toInt();
}

int QuotaRows::insertBlank(SheetStatements &sql, const QString &FLID, int HFPX, int PX, const QString &code,
                           bool lumpSum)
{
    sql.exec(u"insert into GCL(GCID,ZLB,SJLB,FLID,HFPX,BH,PX) values(?,?,33,?,?,?,?)"_s,
             {m_GCID, m_ZLB, FLID, HFPX, code, PX});
    // ZLID is built from the ID, which exists only after the insert. A lump-sum row gets formula
    // 1, quantity 1 and YCFY 1, which setPrice requires.
    const int id = sql.value(u"select last_insert_rowid()"_s).toInt();
    if (lumpSum)
        sql.exec(u"update GCL set ZLID=printf('%05d',ID),XM='自定义费用',JSS='1',SL=1,YCFY=1 where ID=?"_s, {id});
    else
        sql.exec(u"update GCL set ZLID='LS'||printf('%05d',ID) where ID=?"_s, {id});
    return id;
}

void QuotaRows::rebuildComponents(SheetStatements &sql, int rowId)
{
    // The old lines are deleted first, so rebuilding replaces them instead of adding to them. The
    // insert joins the row's code to deRCJF, and deRCJF to deRCJ by DH, keeping only items whose
    // LY contains the version keyword.
    sql.exec(u"delete from ZMCJ where DEID=?"_s, {rowId});
    sql.exec(u"insert into ZMCJ(GCID,DEID,DH,MC,GG,DW,DWYL,JG,SCJG,CJLB,LY,BeiZhu,BZ,DEPX,PX,bzDWYL) "
             "select g.GCID,g.ID,a.DH,b.MC,b.GG,b.DW,a.DWYL,b.JG,b.SCJG,b.CJLB,b.LY,b.BeiZhu,a.BZ,g.PX,a.PX,a.bzDWYL "
             "from GCL g,deRCJF a,deRCJ b where g.ID=? and a.BH=g.BH and instr(b.LY,?)>0 and a.DH=b.DH "
             "order by b.CJLB,a.PX"_s,
             {rowId, m_keyword});
}

void QuotaRows::updateAmount(SheetStatements &sql, int rowId)
{
    const auto rows = sql.rows(u"select SL,JJ from GCL where ID=?"_s, {rowId});
    // HJ is SL × JJ, or 0 when the row is missing, rounded by wktRound to m_amountDecimals.
    const double amount = rows.empty() ? 0 : rows.front().at(0).toDouble() * rows.front().at(1).toDouble();
    sql.exec(u"update GCL set HJ=? where ID=?"_s, {wktRound(amount, m_amountDecimals), rowId});
}

RowOutcome QuotaRows::enterCode(int rowId, const QString &typed, CodePrefix *prefix)
{
    const QString code = completeCode(typed, *prefix);
    RowOutcome outcome;
    outcome.rowId = rowId;
    bool found = false;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        const Row row = readRow(sql, rowId);
        // The code is already upper-case, so it is compared with upper(BH). When codes repeat, PX
        // and then ID choose one.
        const QVariant quota = sql.value(u"select ID from deB where upper(BH)=? order by PX,ID limit 1"_s, {code});
        found = quota.isValid();
        if (!found) {
            // A blank row keeps what was typed, for the user to correct; a priced or lump-sum
            // row keeps its code, prices, lines and adjustments.
            if (row.ZLID.startsWith(u"LS"_s))
                sql.exec(u"update GCL set BH=? where ID=?"_s, {typed.trimmed().toUpper(), rowId});
            return;
        }
        // Copies code, name, unit, prices and book prices from deB. Replacing ZLID drops the "LS"
        // prefix, and YCFY 0 ends any lump sum. The lines and the amount must follow this, since
        // they read BH and JJ.
        sql.exec(u"update GCL set ZLID=printf('%05d',GCL.ID),BH=b.BH,XM=b.XM,DW=b.DW,JJ=b.JJ,RG=b.RG,CL=b.CL,"
                 "JX=b.JX,bzJJ=b.bzJJ,bzRG=b.bzRG,bzCL=b.bzCL,bzJX=b.bzJX,YCFY=0 from deB b "
                 "where GCL.ID=? and b.ID=?"_s,
                 {rowId, quota});
        rebuildComponents(sql, rowId);
        updateAmount(sql, rowId);
        DivisionTree(m_database, m_GCID, m_ZLB).refreshItemDataFlagsOrThrow(row.FLID);
    }, &outcome.message);
    // The transaction succeeded (a blank row may have taken the typed code), yet the user is still
    // told the code is unknown.
    if (outcome.ok && !found)
        outcome.message = u"无此定额编号！"_s;
    if (outcome.ok && found) {
        // "JD7-12" sets the chapter to "JD7" and the letters to "JD", so the next typed code
        // completes from it.
        prefix->chapter = code.left(code.lastIndexOf(QLatin1Char('-')));
        prefix->letters = QuotaLibrary::CodeLetters(prefix->chapter);
    }
    return outcome;
}

QuotaRows::QuantityEntry QuotaRows::evaluatedEntry(const QString &formula)
{
    const FormulaResult result = evaluateFormula(formula);
    QuantityEntry entry{formula, result.value, {}};
    if (!result.error.isEmpty())
        entry.error = formulaErrorText(formula, result.error);
    return entry;
}

RowOutcome QuotaRows::writeQuantity(int rowId, const std::function<QuantityEntry(const UnitDivisor &)> &entryOf,
                                    const std::optional<QString> &descriptions)
{
    RowOutcome outcome;
    outcome.rowId = rowId;
    QString evaluationError;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        const Row row = readRow(sql, rowId);
        const UnitDivisor divisor = unitDivisor(row.DW);
        if (divisor.zero())
            throw DatabaseError(u"单位［%1］的数量为0，不能计算工程量。"_s.arg(row.DW).toStdString());
        const QuantityEntry entry = entryOf(divisor);
        evaluationError = entry.error;
        // An evaluation error does not abort: the formula is written with the entry's quantity.
        // The error only becomes the message after the commit.
        sql.exec(u"update GCL set JSS=?,SL=? where ID=?"_s, {entry.formula, wktRound(entry.quantity, 3), rowId});
        if (descriptions)
            sql.exec(u"update GCL set JSSSM=? where ID=?"_s, {*descriptions, rowId});
        updateAmount(sql, rowId);
    }, &outcome.message);
    // This is set only on success, so it never overwrites the failure text.
    if (outcome.ok)
        outcome.message = evaluationError;
    return outcome;
}

RowOutcome QuotaRows::setFormula(int rowId, const QString &formula)
{
    return writeQuantity(rowId, [&](const UnitDivisor &divisor) {
        return evaluatedEntry(wrapFormula(formula.trimmed(), divisor));
    }, std::nullopt);
}

RowOutcome QuotaRows::setQuantity(int rowId, double quantity)
{
    return writeQuantity(rowId, [&](const UnitDivisor &divisor) {
        // The quantity is rounded first and then written as a formula that is evaluated again, so
        // SL is always the formula's value. 0.125 in "100m" stores "(12.5)/100".
        return evaluatedEntry(quantityFormula(wktRound(quantity, 3), divisor));
    }, std::nullopt);
}

// The quantity is the editor's sum, in which a term it could not evaluate counts 0; evaluating
// the whole text again would lose every term for one bad one.
RowOutcome QuotaRows::setComposedFormula(int rowId, const ComposedFormula &composed)
{
    return writeQuantity(rowId, [&](const UnitDivisor &divisor) {
        if (composed.formula.isEmpty())
            return QuantityEntry{};
        const QString formula = wrapFormula(composed.formula, divisor);
        const bool wrapped = formula != composed.formula;
        // The editor's sum is in base units, so it is divided only when the wrapper was added
        // here. A sum of 250 in "100m" gives 2.5.
        return QuantityEntry{formula, wrapped ? composed.result / divisor.value : composed.result, {}};
    }, composed.descriptions);
}

RowOutcome QuotaRows::setPrice(int rowId, double price)
{
    RowOutcome outcome;
    outcome.rowId = rowId;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        if (!readRow(sql, rowId).YCFY)
            throw DatabaseError(u"只有一笔性费用可以修改单价。"_s.toStdString());
        // JJ is stored unrounded, and only HJ is rounded.
        sql.exec(u"update GCL set JJ=? where ID=?"_s, {price, rowId});
        updateAmount(sql, rowId);
    }, &outcome.message);
    return outcome;
}

RowOutcome QuotaRows::insertRow(int currentId, bool lumpSum, bool atEnd, CodePrefix *prefix)
{
    RowOutcome outcome;
    // The caller's prefix is replaced only after a commit, so a refused insert leaves it as it
    // was.
    CodePrefix taken = *prefix;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        const Row current = readRow(sql, currentId);
        QString flid = current.FLID;
        QString codeText = prefix->chapter + u"-"_s;
        int px = 0;
        // Before a quota row, the row takes that row's PX, and every row at or after it moves down
        // one. At the end, a quota row keeps its division, while a division row with HFDC becomes
        // the new row's FLID. Anything else is refused.
        if (current.quota() && !atEnd) {
            px = current.PX;
            codeText = current.BH;
            sql.exec(u"update GCL set PX=PX+1 where "_s + SheetFilter + u" and PX>=?"_s, {m_GCID, m_ZLB, px});
        } else if (current.quota() || current.HFDC) {
            if (!current.quota())
                flid = current.ZLID;
            px = nextOrder(sql);
        } else {
            throw DatabaseError(u"定额只能放在末级项目下。"_s.toStdString());
        }
        const qsizetype dash = codeText.lastIndexOf(QLatin1Char('-'));
        // The code is kept up to and including its last dash. A current "JD7-12" gives "JD7-", and
        // a lump-sum row gets no code.
        const QString code = lumpSum || dash < 0 ? QString() : codeText.left(dash + 1);
        if (!code.isEmpty()) {
            taken.chapter = code.left(dash);
            taken.letters = QuotaLibrary::CodeLetters(taken.chapter);
        }
        outcome.rowId = insertBlank(sql, flid, current.HFPX, px, code, lumpSum);
        outcome.codeText = code;
        // Only a lump-sum row refreshes the division's flags here. A blank row waits until it is
        // priced.
        if (lumpSum)
            DivisionTree(m_database, m_GCID, m_ZLB).refreshItemDataFlagsOrThrow(flid);
    }, &outcome.message);
    if (outcome.ok)
        *prefix = taken;
    return outcome;
}

RowOutcome QuotaRows::putLibraryQuota(int currentId, int libraryId, CodePrefix *prefix)
{
    RowOutcome outcome;
    QString code;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        Row current = readRow(sql, currentId);
        if (!current.quota() && !current.HFDC)
            throw DatabaseError(u"定额只能放在末级项目下。"_s.toStdString());
        code = sql.value(u"select BH from deB where ID=?"_s, {libraryId}).toString();
        if (code.isEmpty())
            throw DatabaseError(u"定额库中没有这条定额。"_s.toStdString());
        int rowId = current.id;
        // A division row gets a new row at its end and is read again, so the refresh below uses
        // that division. A priced row gets a new row in its own division, and a blank row is
        // filled in place.
        if (!current.quota()) {
            rowId = insertBlank(sql, current.ZLID, current.HFPX, nextOrder(sql), {}, false);
            current = readRow(sql, rowId);
        } else if (!current.blank()) {
            rowId = insertBlank(sql, current.FLID, current.HFPX, nextOrder(sql), {}, false);
        }
        sql.exec(u"update GCL set ZLID=printf('%05d',GCL.ID),BH=b.BH,XM=b.XM,DW=b.DW,JJ=b.JJ,RG=b.RG,CL=b.CL,"
                 "JX=b.JX,bzJJ=b.bzJJ,bzRG=b.bzRG,bzCL=b.bzCL,bzJX=b.bzJX,YCFY=0 from deB b where GCL.ID=? and b.ID=?"_s,
                 {rowId, libraryId});
        rebuildComponents(sql, rowId);
        updateAmount(sql, rowId);
        DivisionTree(m_database, m_GCID, m_ZLB).refreshItemDataFlagsOrThrow(current.FLID);
        outcome.rowId = rowId;
    }, &outcome.message);
    if (outcome.ok) {
        // Taken from the book's code: "JX4-3" gives chapter "JX4" and letters "JX".
        prefix->chapter = code.left(code.lastIndexOf(QLatin1Char('-')));
        prefix->letters = QuotaLibrary::CodeLetters(prefix->chapter);
    }
    return outcome;
}
