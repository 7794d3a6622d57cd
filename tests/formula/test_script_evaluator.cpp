// Formula normalisation, the named-value definitions and the script evaluator: values, errors,
// isolation between evaluations, and formulas that run away.
#include "CommaDecimalLocale.h"
#include "core/formula/ScriptEvaluator.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

#include <pthread.h>
#include <signal.h>
#include <time.h>

namespace {

struct TextCase {
    const char *input;
    const char *expected;
};

// Blank input gives "0" and outer blanks are trimmed. Full-width plus, minus, parentheses, × and ÷
// or ／ become script operators. A percent sign of either width becomes "*0.01" after its number.
// Full-width digits and the range sign ～ pass unchanged.
TEST(AsciiFormula, TurnsFullWidthSignsIntoScriptOperators)
{
    const TextCase cases[] = {
        {"", "0"},
        {"  \t ", "0"},
        {" 1＋2 ", "1+2"},
        {"（直接费－间接费）×12.5％", "(直接费-间接费)*12.5*0.01"},
        {"a÷b／c", "a/b/c"},
        {"定额人工费×15%", "定额人工费*15*0.01"},
        {"１２×3", "１２*3"},  // full-width digits stay
        {"1～3之和", "1～3之和"},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(asciiFormula(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

// Pairs are joined with ';' and numbers are written with a point in their shortest exact form. So
// 0.1+0.2 keeps all 17 digits and reads back as the same double. 1e21 takes the exponent form
// 1e+21, and infinity becomes the script word Infinity.
TEST(ScriptDefinitions, WritesNameEqualsNumberWithAPoint)
{
    const QList<NamedValue> values = {
        {QStringLiteral("直接费"), 1234.5},
        {QStringLiteral("b"), -0.25},
        {QStringLiteral("c_2"), 1e21},
        {QStringLiteral("d"), 0.1 + 0.2},
        {QStringLiteral("e"), std::numeric_limits<double>::infinity()},
    };
    EXPECT_EQ(scriptDefinitions(values),
              QStringLiteral("直接费=1234.5;b=-0.25;c_2=1e+21;d=0.30000000000000004;e=Infinity"));
}

// A name is dropped when it could not stand as a script identifier: one with a blank, with
// full-width parentheses, with a leading digit, a reserved word, or an empty one. Only 利润=6 is
// left, and no stray ';' is written for the dropped names.
TEST(ScriptDefinitions, ANameThatIsNoIdentifierDefinesNothing)
{
    const QList<NamedValue> values = {
        {QStringLiteral("直接 费"), 1}, {QStringLiteral("安全费（含税）"), 2}, {QStringLiteral("1号"), 3},
        {QStringLiteral("new"), 4},     {QString(), 5},                     {QStringLiteral("利润"), 6},
    };
    EXPECT_EQ(scriptDefinitions(values), QStringLiteral("利润=6"));
}

// An expression and its definitions go in. The expected value is 0 whenever an error is expected.
struct EvaluationCase {
    const char *expression;
    const char *definitions;
    double value;
    const char *error;  // part of the error text; nullptr when the value is good
};

// Beyond the commented groups: an empty expression is 0 with no error, comparisons give 1 or 0,
// and numeric strings convert. Infinity and NaN results are errors whose text names them. Syntax
// errors, undefined names and thrown errors each have their own message text.
const EvaluationCase evaluationCases[] = {
    {"a*b", "a=2;b=3", 6, nullptr},
    {"", "a=2", 0, nullptr},
    {"  ", "", 0, nullptr},
    {"1+2*3", "", 7, nullptr},
    {"直接费*12.5*0.01", "直接费=1000", 125, nullptr},
    // a later definition overrides an earlier one, the expression may assign too
    {"a*b", "a=2;b=3;a=7", 21, nullptr},
    {"a=a+1;a*2", "a=2", 6, nullptr},
    {"a*b", " a = -2 ; b=+3; ", -6, nullptr},
    {"Number*2", "Number=3", 6, nullptr},  // a named value hides a built-in of its name
    // definitions that are not name=number run as script
    {"a+b", "a=2*3;b=1", 7, nullptr},
    {"a", "a=0x10", 16, nullptr},
    {"a", "var a=5", 5, nullptr},
    // a name with a blank defines nothing; the others still count
    {"b*2", "直接 费=5;b=3", 6, nullptr},
    {"直接 费*2", "直接 费=5;b=3", 0, "公式写法有误"},
    // results
    {"1<2", "", 1, nullptr},
    {"1>2", "", 0, nullptr},
    {"'12'", "", 12, nullptr},
    {"Math.max(a,b)", "a=2;b=5", 5, nullptr},
    {"1/0", "", 0, "Infinity"},
    {"0/0", "", 0, "NaN"},
    {"'abc'", "", 0, "NaN"},
    // script errors
    {"1 +", "", 0, "公式写法有误"},
    {"x*2", "", 0, "公式中的名称“x”未定义"},
    {"throw new Error('bad')", "", 0, "公式出错：bad"},
    {"a*b", "a=2;b=", 0, "公式写法有误"},
    // built-ins that could run unbounded inside one call are left out
    {"new Array(1e9).join('')", "", 0, "公式中有不能进行的运算"},
    {"'aaa'.indexOf('b')", "", 0, "公式中有不能进行的运算"},
};

// One evaluator runs the whole table, so each case also checks that the cases before it left
// nothing behind. The value is compared exactly even on errors, where it must be 0. For errors
// only a part of the text must appear.
TEST(ScriptEvaluator, EvaluatesFormulasWithDefinitions)
{
    ScriptEvaluator evaluator;
    for (const EvaluationCase &c : evaluationCases) {
        const FormulaResult result =
            evaluator.evaluate(QString::fromUtf8(c.expression), QString::fromUtf8(c.definitions));
        EXPECT_EQ(result.value, c.value) << c.expression << " with " << c.definitions;
        if (c.error == nullptr) {
            EXPECT_TRUE(result.ok()) << c.expression << ": " << result.error.toStdString();
        } else {
            EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.error)))
                << c.expression << ": " << result.error.toStdString();
        }
    }
}

// asciiFormula turns × and ％ into * and *0.01, and scriptDefinitions drops "直接 费". The formula
// then gives 1000.5*10*0.01 + 0.3 = 100.35, which is compared with EXPECT_DOUBLE_EQ because the
// sum is not exact in binary.
TEST(ScriptEvaluator, TakesTheDefinitionsItsBuilderWrites)
{
    ScriptEvaluator evaluator;
    const QList<NamedValue> values = {
        {QStringLiteral("定额人工费"), 1000.5}, {QStringLiteral("直接 费"), 7}, {QStringLiteral("利润"), 0.1 + 0.2}};
    const FormulaResult result =
        evaluator.evaluate(asciiFormula(QStringLiteral("定额人工费×10％＋利润")), scriptDefinitions(values));
    EXPECT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_DOUBLE_EQ(result.value, 100.35);
}

// The first evaluation creates an implicit global, a var and a function, and gets d from its
// definitions. Each of these must be undefined in the next evaluation, so every evaluate starts
// with none of the names an earlier one made.
TEST(ScriptEvaluator, ForgetsNamesBetweenEvaluations)
{
    ScriptEvaluator evaluator;
    ASSERT_TRUE(evaluator.evaluate(QStringLiteral("a=5; var v=1; function f(){return 2} 1"), QStringLiteral("d=4")).ok());
    for (const char *name : {"a", "v", "f", "d"}) {
        const FormulaResult result = evaluator.evaluate(QString::fromUtf8(name));
        EXPECT_TRUE(result.error.contains(u"未定义")) << name << ": " << result.error.toStdString();
    }
}

// A pair of formulas run in separate evaluations.
struct LeakCase {
    const char *change;  // a formula that tries to leave something for later formulas
    const char *check;   // 1 when a later formula sees nothing of it
};

// Each change alters something shared: it replaces Math or its methods, or adds to
// Object.prototype by assignment or defineProperty. Others change the global object's prototype,
// reparent Number.prototype, set the time of the Date.prototype object, or grow Array.prototype,
// which is itself an array.
const LeakCase leakCases[] = {
    {"Math.round = function () { return 5 }; 1", "Math.round(1.2) === 1"},
    {"Math = 3; globalThis.Math = 4; 1", "Math.round(1.2) === 1"},
    {"Object.prototype.x = 9; 1", "({}).x === undefined"},
    {"Object.defineProperty(Object.prototype, 'y', {value: 1}); 1", "({}).y === undefined"},
    {"Object.getPrototypeOf(this).parseInt = 0; 1", "parseInt('42') === 42"},
    {"Object.setPrototypeOf(Number.prototype, {z: 1}); 1", "(1).z === undefined"},
    {"Date.prototype.setTime(5); 1", "isNaN(Date.prototype.getTime())"},
    {"Date.prototype.setFullYear(2000); 1", "isNaN(Date.prototype.getTime())"},
    {"Array.prototype.length = 7; 1", "Array.prototype.length === 0"},
    {"Array.prototype.push(1, 2); 1", "Array.prototype.length === 0 && [][0] === undefined"},
    {"Object.defineProperty(Array.prototype, 'length', {value: 3}); 1", "Array.prototype.length === 0"},
    {"Array.prototype[0] = 8; 1", "[][0] === undefined"},
};

TEST(ScriptEvaluator, NoFormulaChangesWhatLaterFormulasSee)
{
    ScriptEvaluator evaluator;
    // The changes run one after another on a single evaluator, so a change that lasted could also
    // show in the checks of later cases.
    for (const LeakCase &c : leakCases) {
        // The change's own result is ignored; only what the following evaluation sees matters.
        evaluator.evaluate(QString::fromUtf8(c.change));
        const FormulaResult seen = evaluator.evaluate(QString::fromUtf8(c.check));
        EXPECT_EQ(seen.value, 1) << c.change << ": " << seen.error.toStdString();
    }
    // The engine's own global name is not reachable from a formula.
    EXPECT_TRUE(evaluator.evaluate(QStringLiteral("Duktape")).error.contains(u"未定义"));
    // After all the changes to Date.prototype, a new Date still keeps the time it is given.
    EXPECT_EQ(evaluator.evaluate(QStringLiteral("new Date(5).getTime()")).value, 5);
}

// A formula with its named values, evaluated compiled and as its text with the definitions.
struct CompiledCase {
    const char *expression;
    // Duplicate names are kept in order, so a later value can override an earlier one.
    QList<NamedValue> values;
};

// Each case twice in one calculation: compiled at the first evaluation, then run compiled, and
// both as the text evaluation gives it; what one evaluation defines is gone at the next.
TEST(ScriptEvaluator, ACompiledFormulaEvaluatesAsItsText)
{
    // The cases cover what could differ between the two forms. They include a later value
    // overriding an earlier one, a formula assigning to a named value, and var and implicit
    // globals that must not survive into the second round. With those globals gone, the typeof
    // checks give 1 in both rounds. Others cover `this` in a plain call seeing the named values, a
    // named value hiding Number, a dropped name, and error cases whose texts must match too.
    const CompiledCase cases[] = {
        {"a*b", {{QStringLiteral("a"), 2}, {QStringLiteral("b"), 3}}},
        {"直接费*12.5*0.01", {{QStringLiteral("直接费"), 1000}}},
        {"a", {{QStringLiteral("a"), 2}, {QStringLiteral("a"), 7}}},  // the later value wins
        {"a=a+1;a*2", {{QStringLiteral("a"), 2}}},
        {"var v = typeof v == 'undefined' ? 1 : v + 1; v", {}},
        {"w = typeof w == 'undefined' ? 1 : w + 1; w", {}},
        {"function f(){ return this.a } f()", {{QStringLiteral("a"), 4}}},
        {"Number*2", {{QStringLiteral("Number"), 3}}},
        {"b*2", {{QStringLiteral("直接 费"), 5}, {QStringLiteral("b"), 3}}},
        {"x*2", {}},
        {"1 +", {}},
        {"0/0", {}},
        {"", {{QStringLiteral("a"), 1}}},
    };
    ScriptEvaluator evaluator;
    // The scope marks one calculation on the evaluator. Inside it, evaluateWithValues keeps what
    // it compiled for later evaluations of the same text.
    const ScriptEvaluator::CalculationScope calculation(evaluator);
    // The second round runs every formula in its kept compiled form. A difference there can only
    // come from reusing it.
    for (int round = 0; round < 2; ++round) {
        for (const CompiledCase &c : cases) {
            const QString expression = QString::fromUtf8(c.expression);
            const FormulaResult text = evaluator.evaluate(expression, scriptDefinitions(c.values));
            const FormulaResult compiled = evaluator.evaluateWithValues(expression, c.values);
            EXPECT_EQ(compiled.value, text.value) << c.expression << " round " << round;
            EXPECT_EQ(compiled.error, text.error) << c.expression << " round " << round;
        }
    }
}

// One compiled formula runs three times, and each run must use its own 基数. For example, 250 gives
// 125 and not half of the first run's 100.
TEST(ScriptEvaluator, ACompiledFormulaTakesEachEvaluationsValues)
{
    ScriptEvaluator evaluator;
    const ScriptEvaluator::CalculationScope calculation(evaluator);
    for (const double base : {100.0, 250.0, -4.0})
        EXPECT_EQ(evaluator.evaluateWithValues(QStringLiteral("基数*0.5"), {{QStringLiteral("基数"), base}}).value,
                  base / 2);
}

// A page leave evaluates the same fee lines again in a calculation of its own: what was compiled
// before serves it with its own values, and formulas past the most kept are dropped rather than
// filling the heap the formulas evaluate in.
TEST(ScriptEvaluator, CompiledFormulasServeLaterCalculationsWithinTheHeap)
{
    // The limits are one second and a 3 MiB heap (3 << 20 bytes), small enough that 6000 kept
    // formulas would not fit.
    ScriptEvaluator evaluator({std::chrono::milliseconds(1000), std::size_t{3} << 20});
    // Two separate calculations use the same text. The second must use 250 and give 125, not reuse
    // the first one's value.
    for (const double base : {100.0, 250.0}) {
        const ScriptEvaluator::CalculationScope calculation(evaluator);
        EXPECT_EQ(evaluator.evaluateWithValues(QStringLiteral("基数*0.5"), {{QStringLiteral("基数"), base}}).value,
                  base / 2);
    }
    for (int round = 0; round < 2; ++round) {
        const ScriptEvaluator::CalculationScope calculation(evaluator);
        for (int line = 0; line < 6000; ++line) {
            const FormulaResult result = evaluator.evaluateWithValues(
                QStringLiteral("var t%1 = [基数, %1]; t%1[0] + t%1[1]").arg(line), {{QStringLiteral("基数"), 1}});
            ASSERT_TRUE(result.ok()) << "line " << line << ": " << result.error.toStdString();
            ASSERT_EQ(result.value, line + 1) << "line " << line;
        }
    }
}

// The same isolation as for text evaluation, on compiled forms. Names made in one compiled run,
// and changes to built-ins, must not reach later compiled runs in the same calculation.
TEST(ScriptEvaluator, NoCompiledFormulaChangesWhatLaterFormulasSee)
{
    ScriptEvaluator evaluator;
    const ScriptEvaluator::CalculationScope calculation(evaluator);
    ASSERT_TRUE(evaluator.evaluateWithValues(QStringLiteral("a=5; var v=1; function f(){return 2} 1"),
                                             {{QStringLiteral("d"), 4}})
                    .ok());
    for (const char *name : {"a", "v", "f", "d"}) {
        const FormulaResult result = evaluator.evaluateWithValues(QString::fromUtf8(name), {});
        EXPECT_TRUE(result.error.contains(u"未定义")) << name << ": " << result.error.toStdString();
    }
    for (const LeakCase &c : leakCases) {
        evaluator.evaluateWithValues(QString::fromUtf8(c.change), {});
        const FormulaResult seen = evaluator.evaluateWithValues(QString::fromUtf8(c.check), {});
        EXPECT_EQ(seen.value, 1) << c.change << ": " << seen.error.toStdString();
    }
}

// A formula that runs away, and a part of the error text expected for it: 超时 for the time limit
// and 内存 for the memory cap.
struct RunawayCase {
    const char *expression;
    const char *error;
};

// The processor time of the calling thread, which the time limit counts: a loaded machine
// stretches the wall time of a stopped formula, not this.
std::chrono::nanoseconds threadTime()
{
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    // The two parts of the clock reading are added into one duration.
    return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}

TEST(ScriptEvaluator, StopsFormulasThatRunAway)
{
    // The first three exhaust the time: a plain loop, a loop that catches everything thrown inside
    // it (the stop must still end it), and recursion without end. The last three grow memory: a
    // doubling string, one huge repeat, and an ever longer array of objects.
    const RunawayCase cases[] = {
        {"while(1){}", "超时"},
        {"while(1){ try { for(;;){} } catch (e) {} }", "超时"},  // catching the stop
        {"function f(n){ return f(n+1) } f(0)", "超时"},
        {"var s='x'; while(true) s += s; 1", "内存"},
        {"'x'.repeat(1e9).length", "内存"},
        {"var a=[]; for(;;) a.push({n: a.length}); 1", "内存"},
    };
    const auto limit = std::chrono::milliseconds(250);
    ScriptEvaluator evaluator({limit, std::size_t{16} << 20});
    for (const RunawayCase &c : cases) {
        // Thread processor time is measured, so the bound below holds even when the machine is
        // busy.
        const auto start = threadTime();
        const FormulaResult result = evaluator.evaluate(QString::fromUtf8(c.expression));
        const auto elapsed = threadTime() - start;
        EXPECT_EQ(result.value, 0) << c.expression;
        // A growing script may meet the time limit before the memory cap.
        const bool stopped = result.error.contains(QString::fromUtf8(c.error))
            || (qstrcmp(c.error, "内存") == 0 && result.error.contains(QStringLiteral("超时")));
        EXPECT_TRUE(stopped) << c.expression << ": " << result.error.toStdString();
        // The bound is 20 × 250 ms = 5 s of this thread's processor time.
        EXPECT_LT(elapsed, 20 * limit) << c.expression;
        // After every stop the same evaluator must still give 1 + 1 = 2, so a stopped formula does
        // not leave it unusable.
        EXPECT_EQ(evaluator.evaluate(QStringLiteral("a+1"), QStringLiteral("a=1")).value, 2) << "after " << c.expression;
    }
}

// Inside a calculation, a formula stopped for time or memory refuses every later formula of that
// calculation until the scope ends.
TEST(ScriptEvaluator, ARunawayRefusesTheRestOfItsCalculation)
{
    const RunawayCase cases[] = {
        {"while(1){}", "超时"},
        {"var s='x'; while(true) s += s; 1", "内存"},
    };
    const auto limit = std::chrono::milliseconds(250);
    ScriptEvaluator evaluator({limit, std::size_t{16} << 20});
    for (const RunawayCase &c : cases) {
        QString firstError;
        {
            const ScriptEvaluator::CalculationScope calculation(evaluator);
            EXPECT_EQ(evaluator.evaluate(QStringLiteral("1+1")).value, 2);
            const FormulaResult stopped = evaluator.evaluate(QString::fromUtf8(c.expression));
            // The stopped formula itself is an error, not a refusal: it is the one that actually
            // ran.
            EXPECT_FALSE(stopped.ok() || stopped.refused) << c.expression;
            // Its error carries the note that later formulas in this calculation are not
            // calculated.
            EXPECT_TRUE(stopped.error.contains(u"本次计算中其后的公式不再计算")) << stopped.error.toStdString();
            firstError = stopped.error;
            // Refused formulas are not run: even two more endless loops take no time at all.
            const auto refusing = threadTime();
            // Even a+1, which would succeed, is refused. It gets value 0 and exactly the first
            // error text.
            for (const char *later : {"while(1){}", "while(1){}", "a+1"}) {
                const FormulaResult refused = evaluator.evaluate(QString::fromUtf8(later), QStringLiteral("a=1"));
                EXPECT_TRUE(refused.refused) << later;
                EXPECT_EQ(refused.value, 0) << later;
                EXPECT_EQ(refused.error, firstError) << later;
            }
            // Two endless loops that finish in under 250 ms of processor time show that refused
            // formulas never start.
            EXPECT_LT(threadTime() - refusing, limit) << c.expression;
        }
        // Once the scope has closed, formulas run again.
        const FormulaResult after = evaluator.evaluate(QStringLiteral("a+1"), QStringLiteral("a=1"));
        EXPECT_TRUE(after.ok() && !after.refused) << after.error.toStdString();
        EXPECT_EQ(after.value, 2) << "after the calculation of " << c.expression;
    }
}

// Outside a calculation a runaway is only an error, and 2*3 runs right after it. Inside one, a
// syntax error, an undefined name, an infinite result or a thrown value fails without the note and
// refuses nothing after it.
TEST(ScriptEvaluator, ScriptErrorsAndRunawaysOutsideACalculationRefuseNothing)
{
    ScriptEvaluator evaluator({std::chrono::milliseconds(100), std::size_t{16} << 20});
    EXPECT_FALSE(evaluator.evaluate(QStringLiteral("while(1){}")).ok());
    EXPECT_EQ(evaluator.evaluate(QStringLiteral("2*3")).value, 6);
    const ScriptEvaluator::CalculationScope calculation(evaluator);
    for (const char *failing : {"1 +", "x*2", "1/0", "throw 1"}) {
        const FormulaResult result = evaluator.evaluate(QString::fromUtf8(failing));
        EXPECT_FALSE(result.ok() || result.refused) << failing;
        EXPECT_FALSE(result.error.contains(u"不再计算")) << failing;
    }
    EXPECT_EQ(evaluator.evaluate(QStringLiteral("2*3")).value, 6);
}

// Sleeps in the signal handler, keeping the thread it interrupts waiting as a loaded machine does.
extern "C" void waitInHandler(int)
{
    // 700 ms, longer than the 400 ms limit of the test below.
    const timespec wait{0, 700'000'000};
    nanosleep(&wait, nullptr);
}

// A formula whose thread is kept waiting longer than the time limit, while its work stays well
// inside it, is evaluated to its end: the limit counts the work done, not the time waited.
TEST(ScriptEvaluator, AFormulaKeptWaitingIsNotStopped)
{
    // The loop's 600000 additions are expected to take far less processor time than 400 ms.
    const auto limit = std::chrono::milliseconds(400);
    ScriptEvaluator evaluator({limit, std::size_t{16} << 20});
    struct sigaction waiting {};
    waiting.sa_handler = waitInHandler;
    struct sigaction previous {};
    // The previous action is saved so it can be put back after the test.
    ASSERT_EQ(sigaction(SIGUSR1, &waiting, &previous), 0);
    // The signal is aimed at this thread, so that the evaluating thread is the one held in the
    // handler.
    const pthread_t evaluating = pthread_self();
    std::thread interrupter([evaluating] {
        // The short delay lets evaluate start before the signal arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pthread_kill(evaluating, SIGUSR1);
    });
    const auto start = std::chrono::steady_clock::now();
    const FormulaResult result =
        evaluator.evaluate(QStringLiteral("var n=0; for (var i=0; i<600000; ++i) n+=2; n"));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    interrupter.join();
    sigaction(SIGUSR1, &previous, nullptr);
    // Unless the wall time passed the limit, the wait did not overlap the evaluation and the test
    // would prove nothing.
    ASSERT_GT(elapsed, limit) << "the wait did not fall inside the evaluation";
    EXPECT_TRUE(result.ok()) << result.error.toStdString();
    // 600000 passes of n += 2 give 1200000.
    EXPECT_EQ(result.value, 1200000);
}

// Refusal ends only when the outermost scope closes. It lasts after the inner scope closes,
// because the outer one is still open.
TEST(ScriptEvaluator, TheOutermostCalculationEndsTheRefusal)
{
    ScriptEvaluator evaluator({std::chrono::milliseconds(100), std::size_t{16} << 20});
    const auto refused = [&evaluator] { return evaluator.evaluate(QStringLiteral("1")).refused; };
    {
        const ScriptEvaluator::CalculationScope outer(evaluator);
        {
            const ScriptEvaluator::CalculationScope inner(evaluator);
            EXPECT_FALSE(evaluator.evaluate(QStringLiteral("for(;;){}")).ok());
            EXPECT_TRUE(refused());
        }
        EXPECT_TRUE(refused());
    }
    EXPECT_FALSE(refused());
}

// Thrown texts are cut to 200 characters, and a cut text gets an ellipsis. A text of exactly 200
// is kept whole. 长 counts as one character like x.
TEST(ScriptEvaluator, CutsLongErrorTextsToALine)
{
    ScriptEvaluator evaluator;
    const struct {
        const char *expression;
        QString error;
    } cases[] = {
        {"throw 'x'.repeat(199)", QString(199, u'x')},
        {"throw 'x'.repeat(200)", QString(200, u'x')},
        {"throw 'x'.repeat(201)", QString(200, u'x') + u'…'},
        {"throw 'x'.repeat(1e7)", QString(200, u'x') + u'…'},
        {"throw '长'.repeat(5000)", QString(200, u'长') + u'…'},
    };
    for (const auto &c : cases)
        EXPECT_EQ(evaluator.evaluate(QString::fromUtf8(c.expression)).error, u"公式出错：" + c.error) << c.expression;
}

using ScriptEvaluatorUnderCommaLocale = CommaDecimalLocale;

// Under the comma-decimal locale of the fixture, numbers are still written and read with a point.
// 1000.25 × 12.5 × 0.01 + 0.5 = 125.53125, and 1.5e-1 doubled gives 0.3.
TEST_F(ScriptEvaluatorUnderCommaLocale, WritesAndReadsNumbersWithAPoint)
{
    const QList<NamedValue> values = {{QStringLiteral("费率"), 12.5}, {QStringLiteral("基数"), 1000.25}};
    EXPECT_EQ(scriptDefinitions(values), QStringLiteral("费率=12.5;基数=1000.25"));
    ScriptEvaluator evaluator;
    const FormulaResult result =
        evaluator.evaluate(asciiFormula(QStringLiteral("基数×费率％＋0.5")), scriptDefinitions(values));
    EXPECT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_DOUBLE_EQ(result.value, 125.53125);
    EXPECT_EQ(evaluator.evaluate(QStringLiteral("x*2"), QStringLiteral("x=1.5e-1")).value, 0.3);
}

} // namespace
