#pragma once

#include "workbench/engine/CalculationEngine.h"

#include <QSqlDatabase>
#include <QString>

#include <array>
#include <vector>

struct PropagationMarks;

// One run of a calculation step of the current sub-project.
struct StepCall {
    CalculationStep step = CalculationStep::Division;
    // The sheet kind (1, 2 or 3) of a per-sheet step; the value kind (41 or 42) of the
    // variables step; 0 for the other-cost and summary steps.
    int argument = 0;

    bool operator==(const StepCall &) const = default;
};
using StepList = std::vector<StepCall>;

// Which calculation steps leaving a page of the project window requires, in the order the
// page fixes. The orders differ per page (the named values of main materials come before the
// materials and machines on a quantity sheet, for instance), so each page has its own list.
namespace PageDispatch {

// Every step for every sheet kind, in the order in which the steps depend on each other.
StepList fullOrder();

// The basic-information page: the reloads asked for by the batch marks of the engineering
// kind (21, 22, 23), then, when a parameter changed and the project is neither new nor in its
// first set-up, the full recalculation of all three sheet kinds.
StepList afterBasicInfo(const PropagationMarks &marks, bool recalculate);
// Whether a changed parameter recalculates: the project is registered or outside the register
// (xmid > 0 or TabTag::Unregistered) and the page is not in its first set-up.
bool parametersRecalculate(int xmid, bool firstSetup);

// A quantity page of sheet kind zlb (1, 2 or 3).
StepList afterQuantityPage(int zlb, bool quantitiesChanged, bool materialsChanged);
// The material summary: its form's mark (7 building, 8 installation or maintenance, 9 both),
// the sheet kinds whose prices changed and whether rows or options of the demolition sheet
// changed, which recalculates that sheet as the mark does the others.
StepList afterMaterialSummary(int tag, const QString &changedZLB, bool demolitionChanged = false);
// The fee table: the sheet kinds whose fee lines changed (their fees are already computed).
StepList afterFeeTable(const QString &changedZLB);
// The other-cost page: its form's mark 7 (other costs and price difference already computed).
StepList afterOtherCosts(int tag);

// The sheet kinds "1", "2", "3" found in a list of changed kinds, as numbers in that order.
std::vector<int> sheetKindsIn(const QString &changedZLB);

// Terrain percentages that do not add up to 100 (or to 0) scaled to 100: each becomes
// nearest(nearest(v / sum * 10000) / 100), halves to the even neighbour.
std::array<double, 8> normalizedTerrain(const std::array<double, 8> &terrain);

// True when the root division rows of a sheet kind are missing from pYSB or their wage total
// is 0, so that leaving the sheet must recalculate it in full. A failed query answers true.
bool sheetNeedsFullRecalculation(const QSqlDatabase &project, int gcid, int zlb);
// True when a calculation of the sub-project left its figures in the project: rows of its sheets'
// divisions, materials or main materials. A failed query answers true, so that figures are not
// left unchecked.
bool computedOnce(const QSqlDatabase &project, int gcid);

} // namespace PageDispatch
