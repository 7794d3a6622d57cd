#pragma once

#include "workbench/engine/PageDispatch.h"

#include <QString>

// Runs one step of a step list with the engine. False, with the reason in error, when the
// step failed; a step the program does not provide yet passes with its notice in notice, so
// that nobody takes its old rows as current.
bool runCalculationStep(CalculationEngine &engine, const StepCall &call, QString *error, QString *notice);
