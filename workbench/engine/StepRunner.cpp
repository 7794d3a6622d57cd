#include "workbench/engine/StepRunner.h"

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
