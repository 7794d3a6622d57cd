#pragma once

#include "core/data/KeptStatements.h"
#include "core/formula/ScriptEvaluator.h"

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <functional>

class CalculationEngine;
class TDM;

// A line of a formula table: the fee table, the price difference or the other costs.
struct FormulaLine {
    int id = 0;
    QString code;    // ZLID
    QString parent;  // FLID; a top line is its own parent
    QString number;  // XH
    QString name;    // XM, trimmed
    QString formula; // YJ
    int level = 1;
};

// What differs between the tables: which lines a range sum "a～b之和" adds up, how numeric
// numbers compare, and whether level-1 lines also define their number as a name.
struct FormulaTableRules {
    enum class RangeLines {
        Children,                  // the lines whose parent is this line
        ChildrenOrLevelOneForTotal, // the children; for the line named "合计" the level-1 lines
        EvaluatedBefore,           // the lines of the table evaluated before this one
    };
    RangeLines rangeLines = RangeLines::Children;
    bool integerNumbers = false; // numbers compare rounded to integers, else as decimals
    bool numbersAreNames = false;
    QString tableName; // in the reports of a line's number or formula
};

// Evaluates the lines of a formula table with a list of named values: a line's value is its
// range sum or its formula, rounded to the amount decimals, and once evaluated the line
// defines its name (and at level 1, by the rules, its number) for the lines after it. Range
// sums add up values, not names, so that two lines of one name, or a name the script cannot
// use, still count once each.
class FormulaTable
{
public:
    // Called with each line and its value, before the line defines its names.
    using Visitor = std::function<void(const FormulaLine &, double)>;

    FormulaTable(TDM &dm, int amountDecimals, FormulaTableRules rules, QList<FormulaLine> lines);

    const QList<FormulaLine> &lines() const { return m_lines; }
    bool isEmpty() const { return m_lines.isEmpty(); }

    // Forgets the values and names of an earlier evaluation (the fee table's previous division).
    void reset();
    void addName(const QString &name, double value);
    // A formula of the line with the names defined so far, rounded to decimals; a rejected
    // formula is reported with the line's name and gives 0.
    double evaluate(const QString &formula, int decimals, const FormulaLine &line) const;
    // The line's value, recorded for the range sums after it; the caller defines its names.
    double evaluateLine(const FormulaLine &line);
    // A line whose value the caller worked out (the fee table's direct cost): recorded for the
    // range sums after it like an evaluated line's, and its names defined.
    void recordValue(const FormulaLine &line, double value);
    // The value recorded for a line; 0 before it is evaluated.
    double value(int id) const { return m_values.value(id); }

    // The lines in table order.
    void evaluateInOrder(const Visitor &visit);
    // Level by level from the deepest, each level in table order, so that a parent follows its
    // children; lines that skip accepts are left out.
    void evaluateByLevel(const std::function<bool(const FormulaLine &)> &skip, const Visitor &visit);

private:
    // The line's name and, at level 1 when the rules say so, its number. A number the script
    // cannot use is reported once and defines nothing.
    void defineNames(const FormulaLine &line, double value);
    double rangeSum(const FormulaLine &line) const;
    bool inRangeLines(const FormulaLine &sum, const FormulaLine &other) const;
    void visitLine(const FormulaLine &line, const Visitor &visit);

    TDM &m_dm;
    int m_amountDecimals;
    FormulaTableRules m_rules;
    QList<FormulaLine> m_lines;
    QList<NamedValue> m_names;
    QHash<int, double> m_values;
    QSet<int> m_reportedNumbers;
    mutable QHash<QString, QString> m_scripts; // each formula in the script's operators
};

// The lines a query reads as its columns ID, ZLID, FLID, XH, XM, YJ and Lev, in its order.
QList<FormulaLine> readFormulaLines(KeptQuery query);

// New values of some columns of some lines, written by ID.
struct LineColumns {
    int id = 0;
    QVariantList values; // one for each column
};

// Writes the lines' columns 14 lines a statement, every value bound, into the rows (of the
// sub-project) whose values differ: a recalculation that changes little writes little.
void writeInBatches(const CalculationEngine &engine, const QString &table, const QStringList &columns,
                    const QList<LineColumns> &lines);
