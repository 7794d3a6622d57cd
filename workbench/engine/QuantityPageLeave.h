#pragma once

#include "workbench/engine/SheetEdits.h"
#include "workbench/engine/StepRunner.h"

#include <QString>

#include <functional>
#include <optional>

class TDM;

// What leaving a quantity page computes. The steps of the page's marks run for the whole
// sheet, except when only the quantities (formulas, lump-sum prices) of a few quota rows
// changed on a sheet whose results are known to be current: then the rows' component lines
// and quota lines, their divisions' totals and fee rows (when the fee table is the one they
// were evaluated with) and the divisions above them, and the sheet's fee sums and the
// summaries after them, with the same results. A sheet is current while the project holds its mark: written
// when the sheet is computed, with what it was computed with (the program's version, the
// sub-project's kinds and settings, the pages shown, the decimals and the resource library),
// and removed when anything its rows are priced from changes. The marks travel with the project file, so
// that a reopened project knows its sheets.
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
    bool allComputed(const CalculationContext &context, QString *error);
    // Something every sheet of the context's sub-project is priced with changed: none is
    // current until all of them are calculated in full with the context; false, with the
    // reason in error, when a step failed.
    bool recalculateSubProject(TDM &dm, const CalculationContext &context, QString *error);
    // A sheet of the context's sub-project is marked computed with something else than the
    // context (another release, other decimals or another library).
    bool markedWithOther(const CalculationContext &context) const;
    // Something changed what the sheets of a sub-project are priced from: none is current.
    bool forget(const QSqlDatabase &project, int gcid, QString *error);
    // The project is written while sheet zlb may hold edits not yet computed: the file must not
    // call the sheet current, though leaving its page still knows that it was before them.
    bool editsPending(const CalculationContext &context, int zlb, QString *error);

private:
    // The name of the mark of sheet zlb among the sub-project's parameters.
    static QString markName(int zlb);
    // The steps of a leave after edits of rows only: those of afterQuantityPage without the
    // division rows, which a quantity does not change.
    static StepList editedRowsOrder(int zlb);
    // The mark of sheet zlb computed with the context; empty when it cannot be read.
    static QString markOf(const CalculationContext &context, int zlb);

    bool computed(const CalculationContext &context, int zlb) const;
    bool fewRows(const CalculationContext &context, int zlb, qsizetype edited) const;
    bool setMark(const CalculationContext &context, int zlb, QString *error);

    // The mark taken out of the project by editsPending, until its page is left.
    struct Pending {
        int gcid = 0;
        int zlb = 0;
        QString mark;
    };
    std::optional<Pending> m_pending;
};
