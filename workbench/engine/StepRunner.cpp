#include "workbench/engine/StepRunner.h"

#include "core/data/AttachedWorkingCopy.h"
#include "core/data/ChangeRecord.h"
#include "core/data/KeptAttachments.h"
#include "core/data/SqlTransaction.h"
#include "core/data/uDM.h"
#include "core/formula/ScriptEvaluator.h"

#include <QSqlQuery>

#include <algorithm>
#include <memory>

bool runCalculationStep(CalculationEngine &engine, const StepCall &call, QString *error)
{
    switch (call.step) {
    case CalculationStep::Division:
        return engine.calcDivision(call.argument, error);
    case CalculationStep::MainMaterials:
        return engine.calcMainMaterials(call.argument, error);
    case CalculationStep::Quotas:
        return engine.calcQuotas(call.argument, error);
    case CalculationStep::MaterialsMachines:
        return engine.calcMaterialsMachines(call.argument, error);
    case CalculationStep::Fees:
        return engine.calcFees(call.argument, error);
    case CalculationStep::PriceDifference:
        return engine.calcPriceDifference(call.argument, error);
    case CalculationStep::OtherFees:
        return engine.calcOtherFees(error);
    case CalculationStep::MaterialAndQuotaVariables:
        return engine.buildVariables(call.argument, error);
    case CalculationStep::FeeSummary:
        return engine.calcFeeSummary(call.argument, error);
    case CalculationStep::Summary:
        return engine.calcSummary(error);
    }
    return true;
}

namespace {

// The library attached before the transaction begins, when a step reads it, through the working
// copy that every calculation shares while the library file is unchanged; the same library kept
// attached for a quantity sheet, under its alias there, serves as it is. A library that cannot
// be had is left to the materials step, which reports it in its place in the order.
void attachLibrary(const TDM &dm, CalculationContext &context, const StepList &steps)
{
    const bool needed = std::any_of(steps.begin(), steps.end(), [](const StepCall &call) {
        return call.step == CalculationStep::MaterialsMachines;
    });
    if (!needed)
        return;
    try {
        context.library = KeptAttachments::attach(dm, context.connection, context.resourceLibrary,
                                                  CalculationEngine::LibraryAlias, KeptAttachments::Alias::Any);
    } catch (const DatabaseError &) {
        context.library.reset();
    }
}

// A page cache large enough for a calculation's sorts to stay in memory (the connection's
// default spills them to temporary files on a large sheet; a sort sizes itself by the main
// database's cache). The cache keeps that size after the step list: a smaller one would drop
// the pages the list read, and the next page leave, which reads them again, would read them
// from the file.
void growPageCacheForCalculation(const QSqlDatabase &connection)
{
    // A negative size counts KiB rather than pages.
    constexpr qint64 CalculationKiB = 65536;
    QSqlQuery query(connection);
    if (!runStatement(query, QStringLiteral("select * from pragma_cache_size, pragma_page_size"), {}, nullptr)
        || !query.next())
        return;
    const qint64 size = query.value(0).toLongLong();
    const qint64 kib = size < 0 ? -size : size * query.value(1).toLongLong() / 1024;
    if (kib < CalculationKiB)
        runStatement(query, QStringLiteral("pragma main.cache_size=%1").arg(-CalculationKiB), {}, nullptr);
}

} // namespace

bool runCalculationSteps(TDM &dm, CalculationContext context, const StepList &steps, QString *error,
                         const std::function<void(const StepCall &)> &afterStep, const StepReplacement &replacement)
{
    attachLibrary(dm, context, steps);
    growPageCacheForCalculation(context.connection);
    const ScriptEvaluator::CalculationScope calculation(dm.scriptEvaluator());
    SqlTransaction transaction(context.connection);
    if (!transaction.isActive()) {
        *error = transaction.lastError();
        return false;
    }
    // What the steps write is what they computed, not a change of what they read.
    const std::optional<qint64> recorded = ChangeRecord::position(context.connection);
    bool ok = true;
    for (const StepCall &call : steps) {
        CalculationEngine engine(dm, context);
        const std::optional<bool> replaced = replacement ? replacement(engine, call, error) : std::nullopt;
        ok = replaced ? *replaced : runCalculationStep(engine, call, error);
        if (!ok)
            break;
        if (afterStep)
            afterStep(call);
    }
    if (recorded && !ChangeRecord::discardAfter(context.connection, *recorded, error))
        return false;
    if (!transaction.commit()) {
        *error = transaction.lastError();
        return false;
    }
    return ok;
}
