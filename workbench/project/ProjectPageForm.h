#pragma once

#include "workbench/engine/PageDispatch.h"
#include "workbench/engine/SheetEdits.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

struct PageFormChanges;

// What the project window hands a page form before calling its load operation.
struct PageFormInput {
    QSqlDatabase connection; // the project connection, for all the form's queries
    int page = 0;            // the page index; on a quantity page also its sheet kind
    int projectKind = 0;     // index of the project kind (技改工程, 检修工程)
    int engineeringKind = 0; // index of the engineering kind
    QString GCID;
    QString JYLJ;
    QString SBCLK;             // the equipment-material library of the sub-project
    int LastZLB = 0;           // the sheet kind the material-summary and fee pages open on
    bool buildingShown = true; // the 建筑 and 拆除 quantity pages are shown
    bool demolitionShown = true;
    const QStringList *GCIDList = nullptr; // lent for the form's lifetime, not copied
    // Runs calculation steps of the current sub-project as the project window does (a failure
    // is shown there); the fee and other-cost pages recompute after each edit with it.
    std::function<void(const StepList &steps)> runSteps;
    // A quantity page runs now the steps that leaving it runs for these marks.
    std::function<void(const PageFormChanges &)> runLeavingSteps;
};

// What a page form marked as changed, read back when its page is left.
struct PageFormChanges {
    int tag = 0;                   // the form's Tag: 7 changed; on the material summary 8, 9
    bool materialsChanged = false; // quantity sheet: main materials or equipment changed
    QString changedZLB;            // material summary and fee table: sheet kinds changed
    int LastZLB = 0;               // material summary and fee table: the sheet kind shown last
    bool demolitionChanged = false; // material summary: rows or options of the 拆除 sheet changed
    SheetEdits edits = {};          // quantity sheet: what the changes reached
};

// A form that lives on a page of the project window from entering the page to leaving it; a
// form kept for the page's later visits is closed on leaving and loaded again on entering, each
// visit starting as a new form would, without the marks of the last.
class ProjectPageForm
{
public:
    virtual ~ProjectPageForm() = default;
    // The widget that is put on the page.
    virtual QWidget *widget() = 0;
    // Connects the form to the project and shows the current sub-project.
    virtual void load(const PageFormInput &input) = 0;
    // Closes the form (posting what it still edits) and returns its change marks.
    virtual PageFormChanges close() = 0;
    // The form holds changes that leaving its page has yet to compute.
    virtual bool holdsChanges() const { return false; }
};

// Makes the form of one page on the given page widget.
using PageFormFactory = std::function<std::unique_ptr<ProjectPageForm>(QWidget *parent)>;

// The forms of the pages that folders above the project window provide (the cost pages),
// registered at the start before a project window opens; a later registration replaces one.
void registerPageForm(int page, PageFormFactory factory);
// The registered form of a page; null when none is registered.
std::unique_ptr<ProjectPageForm> createRegisteredPageForm(int page, QWidget *parent);
