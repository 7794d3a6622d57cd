/*
 * Edits the numbered lines of the fees, other-costs or price-difference table, restricted by
 * CostLineScope to one project (for fees, also one ZLB value) or to the whole table. Lines form a
 * tree through their codes: ZLID is a line's own code, FLID its parent's code, and PX fixes the
 * display order. Each editing method runs its work through run, reloads the lines into m_lines,
 * then renumbers the lines that follow, shifts PX to open or close a gap, inserts or deletes one
 * row and rewrites the parent's range formula. m_lines keeps the numbers and orders from before
 * the edit, while rangeOverChildren queries the table and so sees the changed rows.
 */
#include "costing/fees/CostLines.h"

#include "core/data/SqlStatement.h"
#include "core/data/SqlTransaction.h"
#include "workbench/engine/FormulaRange.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>
#include <utility>

namespace {

// A whole number such as "3".
std::optional<int> wholeNumber(const QString &text)
{
    // Accepts one to six digits after trimming: " 03 " gives 3, while "3.0" and "-3" give nothing.
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,6}$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toInt();
}

// A sub-number such as "3.2": the whole number and the number after the point.
std::optional<std::pair<int, int>> subNumber(const QString &text)
{
    // "3.2" gives (3, 2); the part after the point may have up to three digits, so "3.10" gives
    // (3, 10).
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,6})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return std::pair(match.captured(1).toInt(), match.captured(2).toInt());
}

// A range over whole numbers, such as the total's "1～3之和".
std::optional<std::pair<int, int>> wholeRange(const FormulaRange &range)
{
    const std::optional<int> from = wholeNumber(range.from);
    const std::optional<int> to = wholeNumber(range.to);
    if (!from.has_value() || !to.has_value())
        return std::nullopt;
    return std::pair(from.value(), to.value());
}

QString subNumberText(int whole, int sub)
{
    return QString::number(whole) + QLatin1Char('.') + QString::number(sub);
}

// Sub-lines count from .1 to .9: a tenth would read as a whole number or as .1 again.
constexpr int LastSubNumber = 9;

} // namespace

QString CostLineScope::tableName() const
{
    switch (table) {
    case Table::Fees:
        return QStringLiteral("QFB");
    case Table::OtherCosts:
        return QStringLiteral("QTF");
    case Table::PriceDifference:
        return QStringLiteral("BZJC");
    }
    return {};
}

// values() supplies the condition's placeholders in the same order; the whole table uses "1=1" so
// that callers can still join the condition with "and".
QString CostLineScope::condition() const
{
    if (wholeTable)
        return QStringLiteral("1=1");
    return table == Table::Fees ? QStringLiteral("GCID=? and ZLB=?") : QStringLiteral("GCID=?");
}

QVariantList CostLineScope::values() const
{
    if (wholeTable)
        return {};
    return table == Table::Fees ? QVariantList{gcid, zlb} : QVariantList{gcid};
}

QString CostLineScope::scopeColumns() const
{
    if (wholeTable)
        return {};
    // The trailing comma lets insert statements put their own columns right after these; the whole
    // table adds none.
    return table == Table::Fees ? QStringLiteral("GCID,ZLB,") : QStringLiteral("GCID,");
}

QString storedFormula(const QString &typed)
{
    QString formula = typed;
    // A typed "2*3" is stored as "2×3".
    return formula.replace(QLatin1Char('*'), QStringLiteral("×"));
}

QString rangeFormula(const QString &first, const QString &last)
{
    return first + QStringLiteral("～") + last + QStringLiteral("之和");
}

CostLineEditor::CostLineEditor(QSqlDatabase database, CostLineScope scope)
    : m_db(std::move(database))
    , m_scope(scope)
{
}

QList<CostLineEditor::Line> CostLineEditor::readLines() const
{
    QSqlQuery query(m_db);
    // Lines come in PX order with ties broken by ID, so the last entry of m_lines, and the last
    // child found, has the highest order.
    runStatementOrThrow(query,
                        QStringLiteral("select ID,ZLID,FLID,XH,XM,YJ,PX from %1 where %2 order by PX,ID")
                            .arg(m_scope.tableName(), m_scope.condition()),
                        m_scope.values());
    QList<Line> lines;
    while (query.next()) {
        lines.append({query.value(0).toInt(), query.value(1).toString(), query.value(2).toString(),
                      query.value(3).toString(), query.value(4).toString(), query.value(5).toString(),
                      query.value(6).toInt()});
    }
    return lines;
}

bool CostLineEditor::run(const std::function<bool()> &work, QString *error) const
{
    // Each outcome's done is what runInTransaction returns for the work.
    return runInTransaction(m_db, work, error);
}

void CostLineEditor::exec(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query(m_db);
    runStatementOrThrow(query, sql, values);
}

void CostLineEditor::setField(int id, const QString &field, const QVariant &value) const
{
    exec(QStringLiteral("update %1 set %2=? where ID=?").arg(m_scope.tableName(), field), {value, id});
}

int CostLineEditor::insertRow(const QString &parent, const QString &number, int order, bool topLine) const
{
    QSqlQuery query(m_db);
    QVariantList values = m_scope.values();
    // Scope values come first to match scopeColumns, then the parent code, the number and the
    // order.
    values << parent << number << order;
    runStatementOrThrow(query,
                        QStringLiteral("insert into %1(%2FLID,XH,PX) values(%3)")
                            .arg(m_scope.tableName(), m_scope.scopeColumns(), placeholderList(values.size())),
                        values);
    const int id = query.lastInsertId().toInt();
    // The code is "TJ" followed by the new ID padded to five digits, so ID 42 gives "TJ00042"; a
    // top line is then made its own parent, which parentOf reads as having none.
    const QString code = QStringLiteral("TJ%1").arg(id, 5, 10, QLatin1Char('0'));
    setField(id, QStringLiteral("ZLID"), code);
    if (topLine)
        setField(id, QStringLiteral("FLID"), code);
    return id;
}

void CostLineEditor::shiftOrders(int from, int by) const
{
    // by comes first, then from, then the scope values, matching the placeholders; every scoped
    // line at or after from moves.
    QVariantList values{by, from};
    values.append(m_scope.values());
    exec(QStringLiteral("update %1 set PX=PX+? where PX>=? and %2").arg(m_scope.tableName(), m_scope.condition()),
         values);
}

const CostLineEditor::Line *CostLineEditor::lineOf(int id) const
{
    const auto found = std::find_if(m_lines.cbegin(), m_lines.cend(), [id](const Line &l) { return l.id == id; });
    return found == m_lines.cend() ? nullptr : &*found;
}

const CostLineEditor::Line *CostLineEditor::parentOf(const Line &line) const
{
    // An empty parent code, a line that is its own parent, or a parent code that no other line
    // holds each make a top line.
    if (line.parent.isEmpty() || line.parent == line.code)
        return nullptr;
    const auto found = std::find_if(m_lines.cbegin(), m_lines.cend(),
                                    [&](const Line &l) { return l.code == line.parent && l.id != line.id; });
    return found == m_lines.cend() ? nullptr : &*found;
}

bool CostLineEditor::isTop(const Line &line) const
{
    return parentOf(line) == nullptr;
}

QList<const CostLineEditor::Line *> CostLineEditor::childrenOf(const Line &line) const
{
    QList<const Line *> children;
    for (const Line &other : m_lines) {
        if (other.id != line.id && other.parent == line.code && !line.code.isEmpty())
            children.append(&other);
    }
    return children;
}

QList<const CostLineEditor::Line *> CostLineEditor::topLines() const
{
    QList<const Line *> tops;
    for (const Line &line : m_lines) {
        if (isTop(line))
            tops.append(&line);
    }
    return tops;
}

int CostLineEditor::subtreeEnd(const Line &line) const
{
    // Gives the last order in the line's branch, through all descendants: a line at 4 with
    // children at 5 and 6 ends at 6.
    int end = line.order;
    for (const Line *child : childrenOf(line))
        end = std::max(end, subtreeEnd(*child));
    return end;
}

CostLineOutcome CostLineEditor::insertLine(std::optional<int> focusedId)
{
    CostLineOutcome outcome;
    const bool done = run(
        [&] {
            m_lines = readLines();
            if (m_lines.isEmpty()) {
                if (m_scope.table == CostLineScope::Table::Fees) {
                    // The first fee line gets fixed codes and order 1; its FLID '01' matches no
                    // line, so it counts as a top line. One "?," per scope value fills the scope
                    // columns before ZLID.
                    exec(QStringLiteral("insert into QFB(%1ZLID,FLID,PX) values(%2'TJ00001','01',1)")
                             .arg(m_scope.scopeColumns(),
                                  QStringLiteral("?,").repeated(m_scope.values().size())),
                         m_scope.values());
                } else {
                    insertRow(QString(), QString(), 1, true);
                }
                outcome.order = 1;
                return true;
            }
            // Once lines exist, inserting needs a focused line.
            const Line *focused = focusedId ? lineOf(*focusedId) : nullptr;
            if (focused == nullptr) {
                outcome.error = QStringLiteral("请先选择一行。");
                return false;
            }
            // A fee line with sub-lines gets a new last sub-line; any other fee line gets a new
            // line before it.
            if (m_scope.table == CostLineScope::Table::Fees)
                outcome = childrenOf(*focused).isEmpty() ? insertFee(*focused) : appendFeeChild(*focused);
            else
                outcome = insertOtherCost(*focused);
            // An error set by the helpers makes the work return false.
            return outcome.error.isEmpty();
        },
        &outcome.error);
    outcome.done = done;
    return outcome;
}

// A fee line with sub-lines gets a new last sub-line after its whole branch.
CostLineOutcome CostLineEditor::appendFeeChild(const Line &focused)
{
    const QList<const Line *> children = childrenOf(focused);
    const int order = subtreeEnd(focused) + 1;
    // The last child by order decides the number: children numbered 1 and 2 give 3. If that
    // child's number is not whole, the new line is unnumbered and the range is left alone.
    const std::optional<int> last = wholeNumber(children.back()->number);
    const QString number = last ? QString::number(*last + 1) : QString();
    // Lines from the new order on move down one, so a parent at 4 with children at 5 and 6 gets
    // its new child at 7.
    shiftOrders(order, 1);
    insertRow(focused.code, number, order, false);
    CostLineOutcome outcome;
    if (last)
        rangeOverChildren(focused, &outcome.notice);
    outcome.order = order;
    return outcome;
}

// A fee line without sub-lines gets a new line before it, at its level: a top line before a
// top line, a sibling taking over its number before a sub-line.
CostLineOutcome CostLineEditor::insertFee(const Line &focused)
{
    const std::optional<int> number = wholeNumber(focused.number);
    const Line *parent = parentOf(focused);
    if (number) {
        // The focused line and its later numbered siblings move up one and the new line takes the
        // focused number: before 2 of siblings 1, 2, 3, the old 2 and 3 become 3 and 4 and the new
        // line is 2.
        if (parent != nullptr)
            renumberFeeSiblings(*parent, focused.order, 1);
        else
            shiftTopNumbers(focused.order, *number);
    }
    // The new row takes the focused line's order, and the focused line and every line after it
    // move down one.
    shiftOrders(focused.order, 1);
    insertRow(parent != nullptr ? parent->code : QString(), number ? focused.number : QString(), focused.order,
              parent == nullptr);
    CostLineOutcome outcome;
    if (number && parent != nullptr)
        rangeOverChildren(*parent, &outcome.notice);
    outcome.order = focused.order;
    return outcome;
}

CostLineOutcome CostLineEditor::insertOtherCost(const Line &focused)
{
    CostLineOutcome outcome;
    outcome.order = focused.order;
    const Line *parent = parentOf(focused);
    QString number;
    if (parent == nullptr) {
        if (const std::optional<int> whole = wholeNumber(focused.number)) {
            shiftTopNumbers(focused.order, *whole);
            number = focused.number;
        }
    } else if (isTop(*parent) && subNumber(focused.number)) {
        // If a sibling would pass .9, nothing is shifted and the error stops the insert.
        if (!shiftSubNumbers(*parent, focused.order, 1, &outcome.error))
            return outcome;
        number = focused.number;
    }
    shiftOrders(focused.order, 1);
    insertRow(parent != nullptr ? parent->code : QString(), number, focused.order, parent == nullptr);
    if (parent != nullptr && !number.isEmpty())
        rangeOverChildren(*parent, &outcome.notice);
    return outcome;
}

CostLineOutcome CostLineEditor::insertSubLine(int focusedId)
{
    CostLineOutcome outcome;
    outcome.done = run(
        [&] {
            m_lines = readLines();
            const Line *focused = lineOf(focusedId);
            if (focused == nullptr) {
                outcome.error = QStringLiteral("请先选择一行。");
                return false;
            }
            // A top line heads its own group; a sub-line's group is its parent's.
            const Line *head = isTop(*focused) ? focused : parentOf(*focused);
            QString number;
            // Only a top head with a whole number gives a sub-number, one above the highest
            // existing sub-number: head 3 with 3.1 and 3.4 gets 3.5. Any other new sub-line is
            // unnumbered.
            if (const std::optional<int> whole = isTop(*head) ? wholeNumber(head->number) : std::nullopt) {
                int sub = 0;
                for (const Line *child : childrenOf(*head)) {
                    if (const auto parts = subNumber(child->number))
                        sub = std::max(sub, parts->second);
                }
                if (sub >= LastSubNumber) {
                    outcome.error = QStringLiteral("费用［%1］的子项已编到%2，不能再插入子项。")
                                        .arg(head->name, subNumberText(*whole, sub));
                    return false;
                }
                number = subNumberText(*whole, sub + 1);
            }
            // The new sub-line goes after the head's whole branch.
            outcome.order = subtreeEnd(*head) + 1;
            shiftOrders(outcome.order, 1);
            insertRow(head->code, number, outcome.order, false);
            if (!number.isEmpty())
                rangeOverChildren(*head, &outcome.notice);
            return true;
        },
        &outcome.error);
    return outcome;
}

CostLineOutcome CostLineEditor::appendLine()
{
    // An empty scope gets its first line the same way insertLine makes it.
    if (readLines().isEmpty())
        return insertLine(std::nullopt);
    CostLineOutcome outcome;
    outcome.done = run(
        [&] {
            m_lines = readLines();
            std::optional<int> lastNumber;
            for (const Line *top : topLines()) {
                if (const std::optional<int> number = wholeNumber(top->number))
                    lastNumber = std::max(lastNumber.value_or(0), *number);
            }
            const bool numbered = m_scope.table == CostLineScope::Table::OtherCosts && lastNumber;
            outcome.order = m_lines.isEmpty() ? 1 : m_lines.back().order + 1;
            insertRow(QString(), numbered ? QString::number(*lastNumber + 1) : QString(), outcome.order, true);
            return true;
        },
        &outcome.error);
    return outcome;
}

CostLineOutcome CostLineEditor::deleteLine(int id)
{
    CostLineOutcome outcome;
    outcome.done = run(
        [&] {
            m_lines = readLines();
            const Line *line = lineOf(id);
            if (line == nullptr) {
                outcome.error = QStringLiteral("请先选择一行。");
                return false;
            }
            // A line that still has sub-lines cannot be deleted.
            if (!childrenOf(*line).isEmpty()) {
                outcome.error = QStringLiteral("请先删除下面的子项。");
                return false;
            }
            exec(QStringLiteral("delete from %1 where ID=?").arg(m_scope.tableName()), {id});
            // With the row gone, every line after it moves up one to close the gap.
            shiftOrders(line->order, -1);
            outcome.order = line->order;
            const Line *parent = parentOf(*line);
            if (parent == nullptr)
                return true; // top-line numbers stay as they are
            if (m_scope.table == CostLineScope::Table::Fees && wholeNumber(line->number)) {
                // The deleted line is still in m_lines, so by -1 skips the line at its order and
                // renumbers only the later siblings.
                renumberFeeSiblings(*parent, line->order, -1);
                rangeOverChildren(*parent, &outcome.notice);
            } else if (m_scope.table == CostLineScope::Table::OtherCosts && isTop(*parent)
                       && subNumber(line->number)) {
                // A sibling that would fall below .1 stops the delete with the error.
                if (!shiftSubNumbers(*parent, line->order, -1, &outcome.error))
                    return false;
                rangeOverChildren(*parent, &outcome.notice);
            }
            return true;
        },
        &outcome.error);
    return outcome;
}

void CostLineEditor::renumberFeeSiblings(const Line &parent, int fromOrder, int by) const
{
    for (const Line *sibling : childrenOf(parent)) {
        const std::optional<int> number = wholeNumber(sibling->number);
        // Moving up (by > 0) includes the line at fromOrder itself; moving down leaves it out,
        // since that is the line being deleted.
        if (number && sibling->order >= fromOrder && (by > 0 || sibling->order > fromOrder))
            setField(sibling->id, QStringLiteral("XH"), QString::number(*number + by));
    }
}

// Sub-numbers after a point stay within .1 to .9, so that a renumbered line never takes the
// number of another (1.9 + 0.1 would read as the top line 2).
bool CostLineEditor::shiftSubNumbers(const Line &parent, int fromOrder, int by, QString *error) const
{
    // Changes are gathered first and written only when all of them stay within .1 to .9, so a
    // refusal changes no number: inserting before 3.5 when 3.9 exists is refused.
    QList<std::pair<int, QString>> changes;
    for (const Line *sibling : childrenOf(parent)) {
        const auto parts = subNumber(sibling->number);
        if (!parts || sibling->order < fromOrder || (by < 0 && sibling->order == fromOrder))
            continue;
        const int sub = parts->second + by;
        if (sub < 1 || sub > LastSubNumber) {
            *error = QStringLiteral("费用［%1］的子项已编到%2，不能再插入。").arg(parent.name, sibling->number);
            return false;
        }
        changes.append({sibling->id, subNumberText(parts->first, sub)});
    }
    for (const auto &[id, number] : std::as_const(changes))
        setField(id, QStringLiteral("XH"), number);
    return true;
}

// Top lines numbered from newNumber on move up by one, their sub-lines with them, and ranges
// over top-line numbers follow, so that a new top line can take newNumber.
void CostLineEditor::shiftTopNumbers(int fromOrder, int newNumber) const
{
    for (const Line *top : topLines()) {
        const std::optional<int> number = wholeNumber(top->number);
        if (number && top->order >= fromOrder) {
            setField(top->id, QStringLiteral("XH"), QString::number(*number + 1));
            for (const Line *child : childrenOf(*top)) {
                if (const auto parts = subNumber(child->number); parts && parts->first == *number)
                    setField(child->id, QStringLiteral("XH"), subNumberText(*number + 1, parts->second));
            }
        }
        // Every top line's formula is checked, whatever its order. A whole range without children
        // that reaches newNumber grows at its end, and at its start too when that start is at or
        // after newNumber: with newNumber 2, "1～3之和" becomes "1～4之和"; with newNumber 1, it becomes
        // "2～4之和".
        const std::optional<FormulaRange> range = parseFormulaRange(top->formula);
        const bool hasChildren = !childrenOf(*top).isEmpty();
        const std::optional<std::pair<int, int>> whole = range ? wholeRange(*range) : std::nullopt;
        if (whole && whole->second >= newNumber && !hasChildren) {
            const int from = whole->first >= newNumber ? whole->first + 1 : whole->first;
            setField(top->id, QStringLiteral("YJ"), rangeFormula(QString::number(from), QString::number(whole->second + 1)));
        } else if (range && hasChildren) {
            QString notice;
            // A range over sub-lines is rebuilt from the table after their renumbering above, and
            // its notice is dropped.
            rangeOverChildren(*top, &notice);
        }
    }
}

void CostLineEditor::rangeOverChildren(const Line &parent, QString *notice) const
{
    QSqlQuery query(m_db);
    // The values match FLID, then ID, then the scope placeholders.
    QVariantList values{parent.code, parent.id};
    values.append(m_scope.values());
    runStatementOrThrow(query,
                        QStringLiteral("select XH from %1 where FLID=? and ID<>? and %2 order by PX")
                            .arg(m_scope.tableName(), m_scope.condition()),
                        values);
    std::optional<std::pair<std::pair<int, int>, QString>> first;
    std::optional<std::pair<std::pair<int, int>, QString>> last;
    while (query.next()) {
        const QString number = query.value(0).toString().trimmed();
        std::optional<std::pair<int, int>> key;
        // A whole number n is keyed (n, 0) and a sub-number by its two parts, so numbers compare
        // by value rather than as text: "2", "3.1" and "10" give "2～10之和". Unnumbered lines are
        // skipped.
        if (const std::optional<int> whole = wholeNumber(number))
            key = std::pair(*whole, 0);
        else
            key = subNumber(number);
        if (!key)
            continue;
        if (!first || *key < first->first)
            first = std::pair(*key, number);
        if (!last || *key > last->first)
            last = std::pair(*key, number);
    }
    // The range keeps the children's numbers as they are written.
    if (first) {
        setField(parent.id, QStringLiteral("YJ"), rangeFormula(first->second, last->second));
    } else if (parseFormulaRange(parent.formula)) {
        setField(parent.id, QStringLiteral("YJ"), QString());
        *notice = QStringLiteral("费用［%1］已没有编号的子项，其计算式已清空，请重新填写。").arg(parent.name);
    }
}

bool CostLineEditor::storeFormula(int id, const QString &typed, QString *error)
{
    // The ID is matched within the scope, so a line outside the scope is not updated.
    QVariantList values{storedFormula(typed), id};
    values.append(m_scope.values());
    QSqlQuery query(m_db);
    return runStatement(query,
                        QStringLiteral("update %1 set YJ=? where ID=? and %2").arg(m_scope.tableName(),
                                                                                  m_scope.condition()),
                        values, error);
}

bool CostLineEditor::restoreStandard(int id, QString *error)
{
    QVariantList values{id};
    values.append(m_scope.values());
    QSqlQuery query(m_db);
    // Only lines whose bzYJ is not null have YJ set from it; the rest keep their formula.
    return runStatement(query,
                        QStringLiteral("update %1 set YJ=bzYJ where ID=? and bzYJ is not null and %2")
                            .arg(m_scope.tableName(), m_scope.condition()),
                        values, error);
}
