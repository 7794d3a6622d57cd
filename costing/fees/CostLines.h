#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

// The tables of cost lines a user edits by hand: the fee table of one sheet kind of a
// sub-project (QFB), the other costs of a sub-project (QTF) and its year price difference (BZJC,
// formulas only). Lines form a tree by code (ZLID) and parent code (FLID); a top line names
// itself (or nothing) as its parent.
struct CostLineScope {
    enum class Table { Fees, OtherCosts, PriceDifference };
    Table table = Table::Fees;
    int gcid = 0;
    int zlb = 0; // the sheet kind of a fee table; unused for other costs
    bool wholeTable = false; // a template file: the table holds one set of lines, without GCID

    // The lines of a fee or other-cost template file.
    static CostLineScope templateFile(Table table) { return {table, 0, 0, true}; }

    QString tableName() const;
    // "GCID=? and ZLB=?", "GCID=?" or, for a template file, "1=1", with values().
    QString condition() const;
    QVariantList values() const;
    // The columns that values() fill, each followed by a comma: "GCID,ZLB,", "GCID," or "".
    QString scopeColumns() const;
};

// What a command over the lines did.
struct CostLineOutcome {
    bool done = false;
    QString error;   // why nothing was changed
    QString notice;  // something the user should hear although the command was done
    int order = 0;   // PX of the line to show afterwards
};

// "*" typed in a formula is stored as "×".
QString storedFormula(const QString &typed);
// "a～b之和".
QString rangeFormula(const QString &first, const QString &last);

// Inserting, deleting and renumbering cost lines, and their formulas. Numbers are renumbered
// only where they are numbers: fee lines and top other-cost lines carry whole numbers, other-cost
// sub-lines a whole number, a point and a sub-number ("1.2"); a parent whose sub-lines are
// numbered sums them by the range of their first and last number. Every command runs in one
// transaction and leaves the table as it was when it fails or is refused.
class CostLineEditor
{
public:
    CostLineEditor(QSqlDatabase database, CostLineScope scope);

    // A new line at the focused line's place (see the .cpp for the cases); into an empty table
    // without one. Recomputes nothing.
    CostLineOutcome insertLine(std::optional<int> focusedId);
    // Other costs: a new last sub-line of the focused line's group.
    CostLineOutcome insertSubLine(int focusedId);
    // A new top line after the last line; other-cost top lines get the next whole number.
    CostLineOutcome appendLine();
    // Deletes a line without sub-lines and closes the gap in positions and numbers.
    CostLineOutcome deleteLine(int id);
    // Stores a typed formula ("*" as "×").
    bool storeFormula(int id, const QString &typed, QString *error);
    // Puts the standard formula back.
    bool restoreStandard(int id, QString *error);

private:
    struct Line {
        int id = 0;
        QString code;
        QString parent;
        QString number;
        QString name;
        QString formula;
        int order = 0;
    };

    QList<Line> readLines() const;
    bool run(const std::function<bool()> &work, QString *error) const;
    void exec(const QString &sql, const QVariantList &values = {}) const;
    void setField(int id, const QString &field, const QVariant &value) const;
    int insertRow(const QString &parent, const QString &number, int order, bool topLine) const;
    void shiftOrders(int from, int by) const;

    // Structure of the lines read.
    const Line *lineOf(int id) const;
    const Line *parentOf(const Line &line) const;
    bool isTop(const Line &line) const;
    QList<const Line *> childrenOf(const Line &line) const;
    QList<const Line *> topLines() const;
    int subtreeEnd(const Line &line) const;

    CostLineOutcome insertFee(const Line &focused);
    CostLineOutcome appendFeeChild(const Line &focused);
    CostLineOutcome insertOtherCost(const Line &focused);
    void shiftTopNumbers(int fromOrder, int newNumber) const;
    bool shiftSubNumbers(const Line &parent, int fromOrder, int by, QString *error) const;
    void renumberFeeSiblings(const Line &parent, int fromOrder, int by) const;
    // Rewrites a parent's formula to the range of its numbered sub-lines as they now are; with
    // none left the formula is cleared and the notice says so.
    void rangeOverChildren(const Line &parent, QString *notice) const;

    QSqlDatabase m_db;
    CostLineScope m_scope;
    QList<Line> m_lines; // as read at the start of the command
};
