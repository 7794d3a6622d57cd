#pragma once

#include "core/data/ChangeRecord.h"
#include "workbench/engine/SheetEdits.h"
#include "workbench/engine/StepRunner.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TDM;

// What leaving a quantity page computes. The steps of the page's marks run for the whole
// sheet, except when only the quantities (formulas, lump-sum prices) of a few quota rows
// changed on a sheet whose results are known to be current: then the rows' component lines
// and quota lines, their divisions' totals and fee rows (when the fee table is the one they
// were evaluated with) and the divisions above them, and the sheet's fee sums and the
// summaries after them, with the same results. A sheet is current while the project holds its
// mark (written when the sheet is computed, with what it was computed with: the program's
// version, the sub-project's kinds and settings, the pages shown, the decimals, the resource
// library and the position of the project's change record) and the record holds nothing for it
// since. What the record holds beyond the edits the page followed on its own sheet, or a sheet
// of the sub-project that is not current, makes the leave calculate the whole sub-project. The
// marks travel with the project file, so that a reopened project knows its sheets.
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
    // Every sheet of the context's sub-project is current with the context.
    bool allCurrent(const CalculationContext &context) const;
    // Something changed what the sheets of a sub-project are priced from: none is current.
    bool forget(const QSqlDatabase &project, int gcid, QString *error);
    // Opens the project's change record, created where the project lacks it, with no sheet of
    // any sub-project current then, since nothing recorded what changed before.
    static bool openRecord(const QSqlDatabase &project, QString *error);

private:
    // The name of the mark of sheet zlb among the sub-project's parameters.
    static QString markName(int zlb);
    // The steps of a leave after edits of rows only: those of afterQuantityPage without the
    // division rows, which a quantity does not change.
    static StepList editedRowsOrder(int zlb);
    // What the marks of the context's sheets are computed from, but the sheet: read once for
    // all the marks a leave compares or writes; nullopt when the settings cannot be read.
    using MarkBasis = QStringList;
    static std::optional<MarkBasis> markBasis(const CalculationContext &context);
    // The mark of sheet zlb computed from basis.
    static QString markOf(MarkBasis basis, int zlb);

    // The position of the change record held by sheet zlb's mark, when the mark is of the context.
    static std::optional<qint64> markedPosition(const CalculationContext &context, const MarkBasis &basis, int zlb);
    // What the record holds for sheet zlb since its mark; nullopt without a mark of the context.
    static std::optional<ChangeRecord::Changes> changesOf(const CalculationContext &context, const MarkBasis &basis,
                                                          int zlb);
    static bool current(const CalculationContext &context, const MarkBasis &basis, int zlb);
    static bool othersCurrent(const CalculationContext &context, const MarkBasis &basis, int zlb);
    bool fewRows(const CalculationContext &context, int zlb, qsizetype edited) const;
    bool setMark(const CalculationContext &context, const MarkBasis &basis, int zlb, QString *error);
};
