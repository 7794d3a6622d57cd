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
// database's cache), for the duration of one step list; the connection's own size comes back
// after it.
class CalculationPageCache
{
public:
    explicit CalculationPageCache(const QSqlDatabase &connection)
        : m_connection(connection)
    {
        QSqlQuery query(m_connection);
        if (runStatement(query, QStringLiteral("pragma main.cache_size"), {}, nullptr) && query.next()) {
            m_size = query.value(0).toLongLong();
            setSize(CalculationKiB);
        }
    }
    ~CalculationPageCache()
    {
        if (m_size)
            setSize(*m_size);
    }
    CalculationPageCache(const CalculationPageCache &) = delete;
    CalculationPageCache &operator=(const CalculationPageCache &) = delete;

private:
    // A negative size counts KiB rather than pages.
    static constexpr qint64 CalculationKiB = -65536;

    void setSize(qint64 size) const
    {
        QSqlQuery query(m_connection);
        runStatement(query, QStringLiteral("pragma main.cache_size=%1").arg(size), {}, nullptr);
    }

    QSqlDatabase m_connection;
    std::optional<qint64> m_size;
};

} // namespace

bool runCalculationSteps(TDM &dm, CalculationContext context, const StepList &steps, QString *error,
                         const std::function<void(const StepCall &)> &afterStep, const StepReplacement &replacement)
{
    attachLibrary(dm, context, steps);
    const CalculationPageCache pageCache(context.connection);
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
