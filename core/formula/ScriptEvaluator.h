#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <cstddef>
#include <memory>

class TMathParser;

// What evaluating a formula gives: its value, or 0 and the reason it has none.
struct FormulaResult {
    double value = 0.0;
    QString error;  // empty when the value is good; at most a line of about 200 characters
    // The formula was not run: one before it in the same calculation ran away, and error is
    // that formula's error, already given to the caller once.
    bool refused = false;

    bool ok() const { return error.isEmpty(); }
};

// A value that a formula refers to by name ("直接费", "定额人工费", a line's name).
struct NamedValue {
    QString name;
    double value = 0.0;
};

// The formula in the ASCII operators the script engine understands: full-width signs and
// brackets become ASCII, "%" and "％" become "*0.01", a blank formula becomes "0".
QString asciiFormula(const QString &formula);

// Whether a name can be defined and used in a formula: a script identifier that is no
// reserved word ("人工费" is one; "12", "a b" and "if" are not).
bool isScriptIdentifier(QStringView name);

// The named values as script statements "name=value" joined by ";", to go in front of a
// formula. Numbers are written with "." whatever the locale. A name that is not a script
// identifier (a blank in it, a bracket, a leading digit, a reserved word) defines nothing,
// so that one odd line name cannot turn every formula of a step into a syntax error.
QString scriptDefinitions(const QList<NamedValue> &values);

// Evaluates formulas as JavaScript: the definitions, then the expression, whose value is the
// result. One engine heap per evaluator, with nothing of the program reachable from scripts;
// each evaluation starts from the same pristine global names, may use a bounded amount of
// memory and is stopped when it runs longer than its time limit.
class ScriptEvaluator
{
    struct Engine;

public:
    // Held around one calculation: once a formula in it is stopped by the time limit or the
    // memory cap, every later formula in it is refused at once with that formula's error, so
    // that a runaway costs one time limit and one message. Scopes nest; the refusal ends with
    // the outermost.
    class CalculationScope
    {
    public:
        explicit CalculationScope(ScriptEvaluator &evaluator);
        ~CalculationScope();
        CalculationScope(const CalculationScope &) = delete;
        CalculationScope &operator=(const CalculationScope &) = delete;

    private:
        Engine &m_engine;
    };

    struct Limits {
        std::chrono::milliseconds timePerEvaluation{1000};
        std::size_t memoryBytes = std::size_t{32} << 20;
    };

    ScriptEvaluator();
    explicit ScriptEvaluator(Limits limits);
    ~ScriptEvaluator();
    ScriptEvaluator(const ScriptEvaluator &) = delete;
    ScriptEvaluator &operator=(const ScriptEvaluator &) = delete;

    // A blank expression is 0. Definitions, when not empty, come before the expression (as
    // definitions + ";" + expression); when they are all "name=number" statements, a name
    // that is not an identifier defines nothing. A script error, a result that is not a
    // finite number, a timeout or exhausted memory give 0 and the error text.
    FormulaResult evaluate(const QString &expression, const QString &definitions = {});
    // The same with the named values bound as they are, as their definitions would define
    // them (a name that is no identifier defines nothing). The expression is compiled at its
    // first evaluation and kept for later ones, in this calculation and the next, so that a
    // formula evaluated for every division, on every page leave, is compiled once.
    FormulaResult evaluateWithValues(const QString &expression, const QList<NamedValue> &values);

private:
    std::unique_ptr<Engine> m_engine;
};

// Calculator arithmetic through the arithmetic parser: a blank expression is 0; a parse or
// arithmetic error gives 0 and the reason, as does a value beyond the range of a double.
FormulaResult evaluateArithmetic(TMathParser &parser, const QString &expression);
