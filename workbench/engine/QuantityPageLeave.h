#pragma once

#include "workbench/engine/SheetEdits.h"
#include "workbench/engine/StepRunner.h"

#include <QString>

#include <array>
#include <functional>

class TDM;

// What leaving a quantity page computes. The steps of the page's marks run for the whole
// sheet, except when only the quantities (formulas, lump-sum prices) of a few quota rows
// changed on a sheet whose results are known to be current: then the rows' component lines
// and quota lines, their divisions' totals, and the sheet's fee table and the summaries after
// them, with the same results. Which sheets are current, and what they were computed with, is
// kept from one leave to the next.
class QuantityPageLeave
{
public:
    // Full: the page's steps for the whole sheet (none when nothing changed); EditedRows: only
    // what the edited rows reach.
    enum class Outcome { Failed, Full, EditedRows };

    // Leaves sheet zlb of the context's sub-project with the page's marks (as
    // PageDispatch::afterQuantityPage takes them) and what its edits reached. Failed, with the
    // reason in error, when a step failed.
    Outcome leave(TDM &dm, const CalculationContext &context, int zlb, bool quantitiesChanged, bool materialsChanged,
                  const SheetEdits &edits, QString *error,
                  const std::function<void(const StepCall &)> &afterStep = {});
    // Every sheet of the context's sub-project was just calculated in full with it.
    void allComputed(const CalculationContext &context);
    // Something else computed or changed the sub-project: no sheet is known to be current.
    void forget();

private:
    // The steps of a leave after edits of rows only: those of afterQuantityPage without the
    // division rows, which a quantity does not change.
    static StepList editedRowsOrder(int zlb);

    // What the results of a calculation depend on besides the project's rows.
    struct Basis {
        int gcid = 0;
        bool maintenanceProject = false;
        int engineeringKind = 0;
        std::array<bool, 4> sheetShown{};
        int amountDecimals = 0;
        int priceDecimals = 0;
        QString resourceLibrary;

        static Basis of(const CalculationContext &context);
        bool operator==(const Basis &) const = default;
    };

    bool computed(const CalculationContext &context, int zlb) const;
    bool fewRows(const CalculationContext &context, int zlb, qsizetype edited) const;

    Basis m_computedWith;            // its sub-project 0 when no sheet is current
    std::array<bool, 4> m_current{}; // by sheet kind 1..3
};
