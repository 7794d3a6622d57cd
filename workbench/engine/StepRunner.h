#pragma once

#include "workbench/engine/PageDispatch.h"

#include <QString>

#include <functional>
#include <optional>

class TDM;

// Runs one step of a step list with the engine. False, with the reason in error, when the
// step failed.
bool runCalculationStep(CalculationEngine &engine, const StepCall &call, QString *error);

// Runs a step of a list in place of the engine's own: its success, or std::nullopt to leave the
// step to the engine.
using StepReplacement = std::function<std::optional<bool>(CalculationEngine &engine, const StepCall &call,
                                                          QString *error)>;

// Runs a step list in order as one calculation: inside one transaction, so that the list is
// written once, with each step in its own unit inside it, and with the library that the
// materials step reads attached for the whole list. The first step that fails ends the list:
// its rows stay as its last good run left them and the steps before it keep their results.
// False with the failed step's reason in error; afterStep is told of each step that succeeded.
bool runCalculationSteps(TDM &dm, CalculationContext context, const StepList &steps, QString *error,
                         const std::function<void(const StepCall &)> &afterStep = {},
                         const StepReplacement &replacement = {});
