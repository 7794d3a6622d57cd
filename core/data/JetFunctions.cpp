#include "core/data/JetFunctions.h"

#include "core/formula/Rounding.h"

#include <QByteArray>

#include <sqlite3.h>

#include <charconv>
#include <cmath>

namespace {

// A text reads as a number when it is a decimal literal with optional sign, point and
// exponent, the point being "." whatever the locale; blanks around it are ignored.
bool textToNumber(const unsigned char *text, double *value)
{
    if (text == nullptr)
        return false;
    const QByteArray trimmed = QByteArray(reinterpret_cast<const char *>(text)).trimmed();
    const bool plus = trimmed.startsWith('+');
    const char *begin = trimmed.constData() + (plus ? 1 : 0);
    const char *end = trimmed.constData() + trimmed.size();
    if (begin == end || (plus && *begin == '-'))
        return false;
    double parsed = 0;
    const auto [stop, ec] = std::from_chars(begin, end, parsed);
    if (ec != std::errc() || stop != end || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

// The numeric value of an argument, or false when it has none.
bool argumentNumber(sqlite3_value *argument, double *value)
{
    switch (sqlite3_value_type(argument)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        *value = sqlite3_value_double(argument);
        return true;
    case SQLITE_TEXT:
        return textToNumber(sqlite3_value_text(argument), value);
    default:
        return false;
    }
}

void cstrFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(context);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        const QByteArray text = QByteArray::number(sqlite3_value_double(argv[0]), 'g', 15);
        sqlite3_result_text(context, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return;
    }
    default:
        sqlite3_result_value(context, argv[0]);
    }
}

void cintFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    double value = 0;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
    } else if (!argumentNumber(argv[0], &value) || std::fabs(value) > 9.2e18) {
        sqlite3_result_error(context, "类型不匹配", -1);
    } else {
        sqlite3_result_int64(context, static_cast<sqlite3_int64>(std::nearbyint(value)));
    }
}

void cdblFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    double value = 0;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(context);
    else if (argumentNumber(argv[0], &value))
        sqlite3_result_double(context, value);
    else
        sqlite3_result_error(context, "类型不匹配", -1);
}

void isnumericFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    double value = 0;
    sqlite3_result_int(context, argumentNumber(argv[0], &value) ? 1 : 0);
}

// round(x[, n]) and wktround(x, n): NULL when x or n is NULL or x is not a number.
template <double (*Rule)(double, int)>
void roundingFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    double value = 0;
    if ((argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL) || !argumentNumber(argv[0], &value)) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_double(context, Rule(value, argc > 1 ? sqlite3_value_int(argv[1]) : 0));
}

struct FirstValue {
    sqlite3_value *value;
    bool seen;
};

void firstStep(sqlite3_context *context, int, sqlite3_value **argv)
{
    auto *state = static_cast<FirstValue *>(sqlite3_aggregate_context(context, sizeof(FirstValue)));
    if (state != nullptr && !state->seen) {
        state->value = sqlite3_value_dup(argv[0]);
        state->seen = true;
    }
}

void firstFinal(sqlite3_context *context)
{
    auto *state = static_cast<FirstValue *>(sqlite3_aggregate_context(context, 0));
    if (state == nullptr || state->value == nullptr) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_value(context, state->value);
    sqlite3_value_free(state->value);
}

using ScalarFunction = void (*)(sqlite3_context *, int, sqlite3_value **);

struct ScalarDefinition {
    const char *name;
    int arguments;
    ScalarFunction function;
};

constexpr ScalarDefinition Scalars[] = {
    {"cstr", 1, cstrFunction},           {"cint", 1, cintFunction},   {"clng", 1, cintFunction},
    {"cdbl", 1, cdblFunction},           {"isnumeric", 1, isnumericFunction},
    {"wktround", 2, roundingFunction<wktRound>}, {"round", 1, roundingFunction<roundHalfToEven>},
    {"round", 2, roundingFunction<roundHalfToEven>},
};

} // namespace

bool prepareJetConnection(sqlite3 *db, QString *error)
{
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc = sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // A plan that does not depend on the values bound: otherwise a statement that a partial
    // index might serve is prepared again each time its values are bound, which undoes keeping
    // statements prepared (KeptQuery). The partial indexes serve statements that name their
    // condition's values in the text.
    if (rc == SQLITE_OK)
        rc = sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
    for (const ScalarDefinition &scalar : Scalars) {
        if (rc == SQLITE_OK)
            rc = sqlite3_create_function_v2(db, scalar.name, scalar.arguments, flags, nullptr, scalar.function,
                                            nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "first", 1, SQLITE_UTF8, nullptr, nullptr, firstStep, firstFinal,
                                        nullptr);
    if (rc != SQLITE_OK)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    return rc == SQLITE_OK;
}
