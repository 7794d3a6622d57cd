// The quantity sheet's merge of another project file's rows of the same sheet.
#include "workbench/quantity/uGCL.h"

#include "core/data/UserPrompter.h"
#include "core/data/uDM.h"
#include "workbench/pickers/uGZB.h"
#include "workbench/quantity/ProjectMerge.h"

using namespace Qt::StringLiterals;

// The file is chosen in the default work path; an empty name means the dialog was cancelled, and
// nothing changes.
void TfrmGCL::N11Click()
{
    const QString file = DM->prompter().chooseFileToOpen(u"选择要合并的工程文件"_s, TDM::XDToZD(DefWorkPath),
                                                         u"Ostrel技改检修工程文件(*.kova)"_s);
    if (file.isEmpty())
        return;
    ProjectMerge merge(*DM, m_db, GCID.toInt(), ZLB);
    QString error;
    if (!merge.open(file, &error)) {
        showMessage(error);
        return;
    }
    // A file holding one source is merged without asking; with several, the user picks one by id,
    // and cancelling the pick ends the command.
    int source = merge.sources().first().id;
    if (merge.sources().size() > 1) {
        QList<std::pair<int, QString>> entries;
        for (const MergeSource &other : merge.sources())
            entries.append({other.id, other.name + u"-"_s + other.kind});
        const std::optional<int> chosen = TfrmGZB::pick(this, entries, u"请选择工程(双击进行选择)...."_s);
        if (!chosen)
            return;
        source = *chosen;
    }
    // The wait window lasts only as long as the merge; reset closes it before the grid is
    // refreshed around the outcome's row, in the code column.
    std::optional<WaitScope> wait(std::in_place, *DM, u"正在合并工程，请稍候..."_s);
    const RowOutcome outcome = merge.merge(source);
    wait.reset();
    afterRowsChanged(outcome, outcome.rowId, ColBH);
}
