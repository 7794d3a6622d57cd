#include "core/formula/ScriptEvaluator.h"

#include "core/formula/Parser.h"

#include <duktape.h>
#include <kova_duk_hooks.h>

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

QString asciiFormula(const QString &formula)
{
    QString text = formula.trimmed();
    if (text.isEmpty())
        return QStringLiteral("0");
    static const std::pair<QChar, QString> replacements[] = {
        {u'＋', QStringLiteral("+")}, {u'－', QStringLiteral("-")}, {u'×', QStringLiteral("*")},
        {u'÷', QStringLiteral("/")},  {u'／', QStringLiteral("/")}, {u'（', QStringLiteral("(")},
        {u'）', QStringLiteral(")")}, {u'％', QStringLiteral("*0.01")}, {u'%', QStringLiteral("*0.01")},
    };
    for (const auto &[from, to] : replacements)
        text.replace(from, to);
    return text;
}

namespace {

bool isReservedWord(QStringView name)
{
    static const QStringView words[] = {
        u"break", u"case", u"catch", u"class", u"const", u"continue", u"debugger", u"default",
        u"delete", u"do", u"else", u"enum", u"export", u"extends", u"false", u"finally",
        u"for", u"function", u"if", u"import", u"in", u"instanceof", u"new", u"null",
        u"return", u"super", u"switch", u"this", u"throw", u"true", u"try", u"typeof",
        u"var", u"void", u"while", u"with", u"let",
    };
    if (name.isEmpty() || name.front() < u'a' || name.front() > u'z')
        return false;
    return std::find(std::begin(words), std::end(words), name) != std::end(words);
}

bool isCjkIdeograph(QChar c)
{
    return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5;
}

bool isIdentifierStart(QChar c)
{
    if (c.unicode() < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'$';
    return isCjkIdeograph(c) || c.isLetter() || c.category() == QChar::Number_Letter;
}

bool isIdentifierPart(QChar c)
{
    if (c.unicode() < 0x80 || isCjkIdeograph(c))
        return isIdentifierStart(c) || (c >= u'0' && c <= u'9');
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Number_DecimalDigit:
    case QChar::Punctuation_Connector:
        return true;
    default:
        return isIdentifierStart(c);
    }
}


// A number as script text: "." as decimal point, as short as reads back the same double.
QString scriptNumber(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

bool isScriptIdentifier(QStringView name)
{
    if (name.isEmpty() || !isIdentifierStart(name.front()) || isReservedWord(name))
        return false;
    return std::all_of(name.begin() + 1, name.end(), isIdentifierPart);
}

QString scriptDefinitions(const QList<NamedValue> &values)
{
    QString text;
    for (const NamedValue &named : values) {
        if (!isScriptIdentifier(named.name))
            continue;
        if (!text.isEmpty())
            text += u';';
        text += named.name % u'=' % scriptNumber(named.value);
    }
    return text;
}

namespace {

// A named value bound straight into the script's global names.
struct BoundValue {
    QByteArray name;  // UTF-8
    double value;
};

// A script numeric literal with an optional sign: "12", "-0.5", ".5", "3.", "1e-3". Not hex,
// not the legacy octal "010", nor words such as "Infinity": those are left to the engine.
std::optional<double> signedDecimalLiteral(QStringView text)
{
    qsizetype i = 0;
    const auto skipDigits = [&text, &i] {
        const qsizetype start = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i - start;
    };
    const bool negative = !text.isEmpty() && text[0] == u'-';
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+'))
        ++i;
    const qsizetype start = i;
    const qsizetype wholeDigits = skipDigits();
    if (wholeDigits > 1 && text[start] == u'0')
        return std::nullopt;
    qsizetype fractionDigits = 0;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        fractionDigits = skipDigits();
    }
    if (wholeDigits + fractionDigits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (skipDigits() == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    const QByteArray ascii = text.mid(start).toLatin1();
    double value = 0;
    const auto [end, ec] = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    if (ec != std::errc() || end != ascii.constData() + ascii.size())
        return std::nullopt;
    return negative ? -value : value;
}

// Words and blanks, not starting with a keyword: a name, or one that has a blank in it, but
// no statement ("var a", "a+", "a\nb").
bool isNameOfWords(QStringView name)
{
    const bool words = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        if (c.unicode() >= 0x80)
            return !c.isSpace();
        return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u' ';
    });
    return words && !isReservedWord(name.left(name.indexOf(u' ')));
}

// Reads definitions of the form the calculation steps write, "name=number" joined by ";", so
// that they are bound without compiling them (which costs the engine about a microsecond a
// statement). A name of words and blanks that is no identifier defines nothing. Any other
// text gives nothing and is evaluated as script.
std::optional<std::vector<BoundValue>> simpleDefinitions(QStringView text)
{
    std::vector<BoundValue> values;
    for (QStringView statement : text.tokenize(u';')) {
        statement = statement.trimmed();
        if (statement.isEmpty())
            continue;
        const qsizetype equals = statement.indexOf(u'=');
        if (equals < 0)
            return std::nullopt;
        const QStringView name = statement.left(equals).trimmed();
        const std::optional<double> value = signedDecimalLiteral(statement.mid(equals + 1).trimmed());
        if (!value || !isNameOfWords(name))
            return std::nullopt;
        if (isScriptIdentifier(name))
            values.push_back({name.toUtf8(), *value});
    }
    return values;
}

// The time limit counts the processor time of the evaluating thread: it bounds the work a
// formula does, which a loaded machine that keeps the thread waiting must not cut short.
struct ThreadCpuClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadCpuClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept
    {
        timespec spent{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
        return time_point(std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec));
    }
};
using Clock = ThreadCpuClock;

// What the engine's allocator and timeout hook see through the heap's user data.
struct HeapBudget {
    std::size_t limitBytes = 0;
    std::size_t usedBytes = 0;
    Clock::duration timeLimit{};
    // No script may run outside an evaluation.
    bool evaluating = false;
    // The engine checks the time only every so many instructions, so an evaluation's time is
    // counted from its first check: reading the thread's time costs a system call, which most
    // formulas, done long before any check, never need.
    std::optional<Clock::time_point> deadline;
    // Set when the time was up or an allocation was refused for the limit, so that a failed
    // evaluation can tell a runaway from a script error.
    bool limitReached = false;

    void startEvaluation()
    {
        evaluating = true;
        deadline.reset();
    }
    void endEvaluation() { evaluating = false; }
};

// Every block carries its size in front, so that the total in use can be kept.
constexpr std::size_t blockHeader = alignof(std::max_align_t);

std::size_t blockSize(const char *block)
{
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    return size;
}

void *budgetedRealloc(void *udata, void *ptr, duk_size_t size);

void *budgetedAlloc(void *udata, duk_size_t size)
{
    return budgetedRealloc(udata, nullptr, size);
}

void budgetedFree(void *udata, void *ptr)
{
    if (ptr == nullptr)
        return;
    char *block = static_cast<char *>(ptr) - blockHeader;
    static_cast<HeapBudget *>(udata)->usedBytes -= blockSize(block);
    std::free(block);
}

void *budgetedRealloc(void *udata, void *ptr, duk_size_t size)
{
    if (size == 0) {
        budgetedFree(udata, ptr);
        return nullptr;
    }
    auto *budget = static_cast<HeapBudget *>(udata);
    char *block = ptr == nullptr ? nullptr : static_cast<char *>(ptr) - blockHeader;
    const std::size_t oldSize = block == nullptr ? 0 : blockSize(block);
    if (size > oldSize && size - oldSize > budget->limitBytes - budget->usedBytes) {
        budget->limitReached = true;
        return nullptr;
    }
    void *grown = std::realloc(block, blockHeader + size);
    if (grown == nullptr)
        return nullptr;
    budget->usedBytes = budget->usedBytes - oldSize + size;
    std::memcpy(grown, &size, sizeof size);
    return static_cast<char *>(grown) + blockHeader;
}

// Run once per heap, before any formula. Removes the built-ins that can run unbounded inside
// one native call, where the time limit cannot reach: iteration over an array's length
// (which a sparse array sets without using memory), string searches and regular-expression
// matching; formulas are arithmetic and need none of them. Removes the engine's own
// "Duktape" object. So that no formula can change what a later formula sees, freezes every
// built-in object, arrays' lengths included (the engine's freeze leaves an array's length
// writable), and removes the setters of Date.prototype, which is itself a date whose time
// the engine writes past any freeze. Written without the methods it removes.
constexpr char prepareGlobals[] = R"JS(
(function (global) {
    var removed = {
        Array: ['toLocaleString', 'concat', 'join', 'reverse', 'shift', 'slice', 'sort',
                'splice', 'unshift', 'indexOf', 'lastIndexOf', 'every', 'some', 'forEach',
                'map', 'filter', 'reduce', 'reduceRight'],
        String: ['indexOf', 'lastIndexOf', 'includes', 'split', 'replace', 'match', 'search'],
        RegExp: ['exec', 'test'],
        Date: []
    };
    var dateMethods = Object.getOwnPropertyNames(Date.prototype);
    for (var m = 0; m < dateMethods.length; ++m) {
        if (dateMethods[m].substring(0, 3) === 'set')
            removed.Date.push(dateMethods[m]);
    }
    for (var name in removed) {
        for (var i = 0; i < removed[name].length; ++i)
            delete global[name].prototype[removed[name][i]];
    }
    delete global.Duktape;
    var seen = [];
    function freeze(o) {
        if (o === null || (typeof o !== 'object' && typeof o !== 'function'))
            return;
        for (var i = 0; i < seen.length; ++i) {
            if (seen[i] === o)
                return;
        }
        seen.push(o);
        var names = Object.getOwnPropertyNames(o);
        for (var k = 0; k < names.length; ++k) {
            var d = Object.getOwnPropertyDescriptor(o, names[k]);
            freeze(d.value);
            freeze(d.get);
            freeze(d.set);
        }
        freeze(Object.getPrototypeOf(o));
        if (Array.isArray(o))
            Object.defineProperty(o, 'length', {writable: false});
        Object.freeze(o);
    }
    freeze(global);
})(this)
)JS";

struct EvaluationJob {
    std::vector<BoundValue> values;
    QByteArray source;  // UTF-8
    // Where a compiled formula keeps its compiled form; unused by evaluateInFreshGlobal.
    duk_uarridx_t slot = 0;
};

// Pushes a fresh global object inheriting from the pristine one at index pristine, with the
// job's bound values, and makes it the global object: the names a script defines go on it and
// are forgotten with it.
duk_idx_t pushFreshGlobal(duk_context *ctx, duk_idx_t pristine, const EvaluationJob &job)
{
    const duk_idx_t fresh = duk_push_object(ctx);
    duk_dup(ctx, pristine);
    duk_set_prototype(ctx, fresh);
    for (const BoundValue &bound : job.values) {
        duk_push_lstring(ctx, bound.name.constData(), static_cast<duk_size_t>(bound.name.size()));
        duk_push_number(ctx, bound.value);
        duk_def_prop(ctx, fresh, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WEC);
    }
    duk_dup(ctx, fresh);
    duk_set_global_object(ctx);
    return fresh;
}

// Protected body of an evaluation. Stack in: the pristine global object.
duk_ret_t evaluateInFreshGlobal(duk_context *ctx, void *udata)
{
    const auto *job = static_cast<const EvaluationJob *>(udata);
    const duk_idx_t pristine = duk_get_top_index(ctx);  // the caller's frame goes on below
    pushFreshGlobal(ctx, pristine, *job);
    duk_pop(ctx);
    duk_eval_lstring(ctx, job->source.constData(), static_cast<duk_size_t>(job->source.size()));
    duk_to_number(ctx, -1);
    return 1;
}

// Protected body of the evaluation of a compiled formula. Stack in: the pristine global
// object, the formula scope and the array of compiled formulas. A formula is compiled, at its
// first evaluation, with the formula scope as its global scope, since a compiled script keeps
// the global scope it was compiled in. The scope itself holds nothing: it inherits, for this
// evaluation, from a fresh global object with the bound values, and what the script declares
// on it is cleared after the evaluation (clearFormulaScope).
duk_ret_t evaluateCompiled(duk_context *ctx, void *udata)
{
    const auto *job = static_cast<const EvaluationJob *>(udata);
    const duk_idx_t compiled = duk_get_top_index(ctx);
    const duk_idx_t scope = compiled - 1;
    const duk_idx_t pristine = compiled - 2;
    if (!duk_get_prop_index(ctx, compiled, job->slot)) {
        duk_pop(ctx);
        duk_dup(ctx, scope);
        duk_set_global_object(ctx);
        duk_compile_lstring(ctx, DUK_COMPILE_EVAL, job->source.constData(),
                            static_cast<duk_size_t>(job->source.size()));
        duk_dup_top(ctx);
        duk_put_prop_index(ctx, compiled, job->slot);
    }
    const duk_idx_t fresh = pushFreshGlobal(ctx, pristine, *job);
    duk_dup(ctx, fresh);
    duk_set_prototype(ctx, scope);
    duk_call_method(ctx, 0);  // the fresh global object is "this", as in an evaluation of the text
    duk_to_number(ctx, -1);
    return 1;
}

// Protected: deletes what the last compiled formula declared on the formula scope (its
// variables and functions, which are configurable as declarations of evaluated code are) and
// lets go of the fresh global object it inherited from. Stack in: the formula scope.
duk_ret_t clearFormulaScope(duk_context *ctx, void *)
{
    const duk_idx_t scope = duk_get_top_index(ctx);
    duk_enum(ctx, scope, DUK_ENUM_OWN_PROPERTIES_ONLY | DUK_ENUM_INCLUDE_NONENUMERABLE | DUK_ENUM_INCLUDE_SYMBOLS);
    while (duk_next(ctx, -1, 0)) {
        duk_del_prop(ctx, scope);
    }
    duk_pop(ctx);
    duk_push_undefined(ctx);  // no prototype
    duk_set_prototype(ctx, scope);
    return 0;
}

// The value on top of the stack as text for a message: a thrown value may be a text of any
// size, so only its start is read, and a text longer than a message line is cut.
QString readableString(duk_context *ctx)
{
    constexpr qsizetype maxCharacters = 200;
    duk_size_t length = 0;
    const char *text = duk_safe_to_lstring(ctx, -1, &length);
    const duk_size_t bytes = std::min<duk_size_t>(length, 8 * maxCharacters);
    QString readable = QString::fromUtf8(text, static_cast<qsizetype>(bytes));
    if (readable.size() <= maxCharacters && bytes == length)
        return readable;
    readable.truncate(maxCharacters);
    return readable + u'…';
}

// The engine's error in the user's words. The engine names a missing name as "identifier 'x'
// undefined"; a text a formula throws itself is kept after the Chinese lead.
QString chineseError(const QString &thrown)
{
    static const QRegularExpression undefinedName(QStringLiteral("^ReferenceError: identifier '(.*)' undefined$"));
    if (const QRegularExpressionMatch match = undefinedName.match(thrown); match.hasMatch())
        return QStringLiteral("公式中的名称“%1”未定义").arg(match.captured(1));
    if (thrown.contains(u"timeout"))
        return QStringLiteral("公式计算超时");
    if (thrown.contains(u"alloc"))
        return QStringLiteral("公式计算所需的内存超出限度");
    static const std::pair<QStringView, QStringView> kinds[] = {
        {u"SyntaxError", u"公式写法有误"},
        {u"ReferenceError", u"公式引用了不存在的内容"},
        {u"TypeError", u"公式中有不能进行的运算"},
        {u"RangeError", u"公式中的数值超出范围"},
    };
    for (const auto &[kind, words] : kinds) {
        if (thrown.startsWith(kind))
            return words.toString();
    }
    QString own = thrown;
    if (own.startsWith(u"Error: "))
        own.remove(0, 7);
    return QStringLiteral("公式出错：") + own;
}

} // namespace

extern "C" int kova_script_time_is_up(void *heap_udata)
{
    auto *budget = static_cast<HeapBudget *>(heap_udata);
    if (budget->evaluating) {
        const Clock::time_point now = Clock::now();
        if (!budget->deadline)
            budget->deadline = now + budget->timeLimit;
        if (now < *budget->deadline)
            return 0;
    }
    budget->limitReached = true;
    return 1;
}

extern "C" int kova_parse_decimal(const char *literal, double *value)
{
    const char *end = literal + std::strlen(literal);
    const auto [stop, ec] = std::from_chars(literal, end, *value);
    return ec == std::errc() && stop == end ? 1 : 0;
}

struct ScriptEvaluator::Engine {
    Limits limits;
    HeapBudget budget;
    duk_context *ctx = nullptr;
    int openCalculations = 0;
    // The error of the formula that ran away in the open calculation; empty when none did.
    QString runawayError;
    // The slot of each formula compiled, in the array of compiled formulas. They are kept from
    // one calculation to the next, since a page leave evaluates the same fee lines again; the
    // most kept is bounded, so that the heap's memory stays the formulas'.
    QHash<QByteArray, duk_uarridx_t> compiledSlots;
    static constexpr qsizetype MostCompiled = 1000;

    // The value stack between evaluations.
    static constexpr duk_idx_t PristineGlobal = 0;
    static constexpr duk_idx_t FormulaScope = 1;
    static constexpr duk_idx_t CompiledFormulas = 2;

    explicit Engine(Limits engineLimits) : limits(engineLimits)
    {
        budget.limitBytes = limits.memoryBytes;
        budget.timeLimit = limits.timePerEvaluation;
        ctx = duk_create_heap(budgetedAlloc, budgetedRealloc, budgetedFree, &budget, nullptr);
        if (ctx == nullptr)
            return;
        budget.startEvaluation();
        const bool prepared = duk_peval_string(ctx, prepareGlobals) == DUK_EXEC_SUCCESS;
        budget.endEvaluation();
        duk_pop(ctx);
        if (!prepared) {
            duk_destroy_heap(ctx);
            ctx = nullptr;
            return;
        }
        duk_push_global_object(ctx);
        duk_push_bare_object(ctx);
        duk_push_array(ctx);
    }

    ~Engine()
    {
        if (ctx != nullptr)
            duk_destroy_heap(ctx);
    }
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    FormulaResult run(EvaluationJob job) { return runProtected(evaluateInFreshGlobal, job, PristineGlobal); }

    FormulaResult runCompiled(EvaluationJob job)
    {
        if (compiledSlots.size() >= MostCompiled && !compiledSlots.contains(job.source))
            forgetCompiled();
        const auto known = compiledSlots.constFind(job.source);
        job.slot = known != compiledSlots.cend() ? *known : static_cast<duk_uarridx_t>(compiledSlots.size());
        if (known == compiledSlots.cend())
            compiledSlots.insert(job.source, job.slot);
        const FormulaResult result = runProtected(evaluateCompiled, job, CompiledFormulas);
        duk_dup(ctx, FormulaScope);
        const bool cleared = duk_safe_call(ctx, clearFormulaScope, nullptr, 1, 1) == DUK_EXEC_SUCCESS;
        duk_pop(ctx);
        if (!cleared) {
            // What the formula left on the scope cannot be deleted: the formulas compiled in it go too.
            duk_push_bare_object(ctx);
            duk_replace(ctx, FormulaScope);
            forgetCompiled();
        }
        return result;
    }

    void forgetCompiled()
    {
        compiledSlots.clear();
        duk_push_array(ctx);
        duk_replace(ctx, CompiledFormulas);
    }

    // Runs body in a protected call with the values of the stack from index 0 to lastArgument
    // as its arguments.
    FormulaResult runProtected(duk_safe_call_function body, EvaluationJob &job, duk_idx_t lastArgument)
    {
        if (!runawayError.isEmpty())
            return {0.0, runawayError, true};
        FormulaResult result;
        budget.limitReached = false;
        budget.startEvaluation();
        for (duk_idx_t argument = 0; argument <= lastArgument; ++argument)
            duk_dup(ctx, argument);
        const duk_int_t rc = duk_safe_call(ctx, body, &job, lastArgument + 1, 1);
        if (rc != DUK_EXEC_SUCCESS) {
            result.error = chineseError(readableString(ctx));
            if (budget.limitReached && openCalculations > 0) {
                result.error += QStringLiteral("（本次计算中其后的公式不再计算）");
                runawayError = result.error;
            }
        } else if (const double value = duk_get_number(ctx, -1); std::isfinite(value)) {
            result.value = value;
        } else {
            result.error = u"计算结果不是有限数值：" % readableString(ctx);
        }
        duk_pop(ctx);
        budget.endEvaluation();
        return result;
    }
};

ScriptEvaluator::ScriptEvaluator() : ScriptEvaluator(Limits{}) {}

ScriptEvaluator::ScriptEvaluator(Limits limits) : m_engine(std::make_unique<Engine>(limits)) {}

ScriptEvaluator::~ScriptEvaluator() = default;

ScriptEvaluator::CalculationScope::CalculationScope(ScriptEvaluator &evaluator) : m_engine(*evaluator.m_engine)
{
    ++m_engine.openCalculations;
}

ScriptEvaluator::CalculationScope::~CalculationScope()
{
    if (--m_engine.openCalculations == 0)
        m_engine.runawayError.clear();
}

FormulaResult ScriptEvaluator::evaluate(const QString &expression, const QString &definitions)
{
    if (expression.trimmed().isEmpty())
        return {};
    if (m_engine->ctx == nullptr)
        return {0.0, QStringLiteral("公式计算引擎无法启动")};
    if (std::optional<std::vector<BoundValue>> values = simpleDefinitions(definitions))
        return m_engine->run({std::move(*values), expression.toUtf8()});
    return m_engine->run({{}, QString(definitions % u';' % expression).toUtf8()});
}

FormulaResult ScriptEvaluator::evaluateWithValues(const QString &expression, const QList<NamedValue> &values)
{
    if (expression.trimmed().isEmpty())
        return {};
    if (m_engine->ctx == nullptr)
        return {0.0, QStringLiteral("公式计算引擎无法启动")};
    std::vector<BoundValue> bound;
    bound.reserve(static_cast<std::size_t>(values.size()));
    for (const NamedValue &named : values) {
        if (isScriptIdentifier(named.name))
            bound.push_back({named.name.toUtf8(), named.value});
    }
    return m_engine->runCompiled({std::move(bound), expression.toUtf8()});
}

namespace {

QString arithmeticErrorText(const TMathParser &parser)
{
    switch (parser.ErrorCode()) {
    case 0:
        return QStringLiteral("算式无法计算（除数为零或超出函数的定义范围）");
    case TMathParser::StackFull:
        return QStringLiteral("算式嵌套过深");
    case TMathParser::BadNumber:
        return QStringLiteral("算式第 %1 个字符处的数字无效").arg(parser.Position());
    default:
        return QStringLiteral("算式第 %1 个字符处有误").arg(parser.Position());
    }
}

} // namespace

FormulaResult evaluateArithmetic(TMathParser &parser, const QString &expression)
{
    if (expression.trimmed().isEmpty())
        return {};
    parser.ParseString = expression;
    parser.Parse();
    if (parser.Failed())
        return {0.0, arithmeticErrorText(parser)};
    const auto value = static_cast<double>(parser.ParseValue());
    if (!std::isfinite(value))
        return {0.0, QStringLiteral("算式的结果超出数值范围")};
    return {value, {}};
}
