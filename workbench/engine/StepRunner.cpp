#include "workbench/engine/StepRunner.h"

bool runCalculationStep(CalculationEngine &engine, const StepCall &call, QString *error, QString *notice)
{
    switch (call.step) {
    case CalculationStep::Division:
        return engine.calcDivision(call.argument, error);
    case CalculationStep::MainMaterials:
        return engine.calcMainMaterials(call.argument, error);
    case CalculationStep::MaterialsMachines:
        return engine.calcMaterialsMachines(call.argument, error);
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
    case CalculationStep::Quotas:
        *notice = QStringLiteral("定额计算（尚未提供）");
        return true;
    case CalculationStep::Fees:
        *notice = QStringLiteral("取费计算（尚未提供）");
        return true;
    }
    return true;
}
