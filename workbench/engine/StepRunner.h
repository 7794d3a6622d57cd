#pragma once

#include "workbench/engine/PageDispatch.h"

#include <QString>

// Runs one step of a step list with the engine. False, with the reason in error, when the
// step failed.
bool runCalculationStep(CalculationEngine &engine, const StepCall &call, QString *error);
