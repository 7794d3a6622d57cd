#include "workbench/engine/QuantityPageLeave.h"

#include "workbench/engine/PageDispatch.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {

// Beyond this share of the sheet's quota rows (or this many rows) the full steps are as quick.
constexpr qsizetype RowShareDivisor = 20;
constexpr qsizetype MostRows = 200;

QVariantList rowValues(const QList<int> &rows)
{
    QVariantList values;
    for (int row : rows)
        values.append(row);
    return values;
}

} // namespace

QuantityPageLeave::Outcome QuantityPageLeave::leave(TDM &dm, const CalculationContext &context, int zlb,
                                                    bool quantitiesChanged, bool materialsChanged,
                                                    const SheetEdits &edits, QString *error,
                                                    const std::function<void(const StepCall &)> &afterStep)
{
    const bool editedRows = quantitiesChanged && !materialsChanged && edits.onlyRows()
                            && computed(context, zlb) && fewRows(context, zlb, edits.rows().size());
    StepReplacement replacement;
    if (editedRows) {
        replacement = [rows = rowValues(edits.rows())](CalculationEngine &engine, const StepCall &call,
                                                       QString *stepError) -> std::optional<bool> {
            if (call.step == CalculationStep::MaterialsMachines)
                return engine.calcMaterialsMachinesOfRows(call.argument, rows, stepError);
            if (call.step == CalculationStep::Quotas)
                return engine.calcQuotasOfRows(call.argument, rows, stepError);
            return std::nullopt;
        };
    }
    const StepList steps = editedRows ? editedRowsOrder(zlb)
                                      : PageDispatch::afterQuantityPage(zlb, quantitiesChanged, materialsChanged);
    if (steps.empty())
        return Outcome::Full;
    if (!runCalculationSteps(dm, context, steps, error, afterStep, replacement)) {
        forget();
        return Outcome::Failed;
    }
    if (m_computedWith != Basis::of(context))
        forget();
    m_computedWith = Basis::of(context);
    m_current.at(static_cast<std::size_t>(zlb)) = true;
    return editedRows ? Outcome::EditedRows : Outcome::Full;
}

void QuantityPageLeave::allComputed(const CalculationContext &context)
{
    m_computedWith = Basis::of(context);
    m_current = {false, true, true, true};
}

void QuantityPageLeave::forget()
{
    m_computedWith = {};
    m_current = {};
}

QuantityPageLeave::Basis QuantityPageLeave::Basis::of(const CalculationContext &context)
{
    return {context.gcid,          context.maintenanceProject, context.engineeringKind, context.sheetShown,
            context.amountDecimals, context.priceDecimals,      context.resourceLibrary};
}

StepList QuantityPageLeave::editedRowsOrder(int zlb)
{
    StepList steps = PageDispatch::afterQuantityPage(zlb, true, false);
    std::erase(steps, StepCall{CalculationStep::Division, zlb});
    return steps;
}

bool QuantityPageLeave::computed(const CalculationContext &context, int zlb) const
{
    return context.gcid != 0 && m_computedWith == Basis::of(context) && zlb >= 1 && zlb <= 3
        && m_current.at(static_cast<std::size_t>(zlb));
}

bool QuantityPageLeave::fewRows(const CalculationContext &context, int zlb, qsizetype edited) const
{
    if (edited > MostRows)
        return false;
    QSqlQuery query(context.connection);
    QString error;
    if (!runStatement(query, QStringLiteral("select count(1) from GCL where GCID=? and ZLB=? and SJLB=?"),
                      {context.gcid, zlb, RowKind::QuotaLine}, &error)
        || !query.next())
        return false;
    return edited <= std::max<qsizetype>(1, query.value(0).toLongLong() / RowShareDivisor);
}
