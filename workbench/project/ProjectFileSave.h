#pragma once

#include "core/data/CopyStamp.h"
#include "workbench/project/ProjectSaving.h"

#include <QString>

#include <vector>

class TDM;
class WorkingCopySession;

// Where a project stands: its file and its place in the register.
struct ProjectPlace {
    int xmid = 0;  // register key, or TabTag::NewProject or TabTag::Unregistered
    QString file;  // ".\"-relative under the program folder; "" for a new project
    QString xmKey; // five-digit register key, "" outside the register
    QString regPX; // register order, "" outside the register
};

// A registered project's place as the register statements take it.
Registration registrationOf(const ProjectPlace &place);

// The register rows of a project known to hold what its working copy holds, from the stamps of
// the working copy and the system database.
using RegisterMark = WriteMark<Registration>;

// Saving an open project: its working copy is packed into the project file, and only once the
// file holds it do the register and the open-projects list follow. A pack that fails leaves the
// file, the register and the working copy as they were. Failures are told through the data
// module's notifier; the caller asks the user for a file and shows the result.
class ProjectFileSave
{
public:
    ProjectFileSave(TDM &dm, const WorkingCopySession &copy);

    // Saves into place's file: a registered project's rows are brought in step, unless inStep
    // holds for them; one whose row left the register is registered anew when its file lies in
    // workFolder and is left outside the register otherwise. True when the file was written.
    bool save(ProjectPlace &place, const QString &workFolder, RegisterMark &inStep);
    // Saves a project into file (chosen by the user) and registers it when inside, the file
    // lying in the work folder; a project the register refuses stays outside it.
    bool saveNew(ProjectPlace &place, const QString &file, bool inside);
    // Writes the project into another file, which the working copy belongs to from then on,
    // outside the register.
    bool saveAs(ProjectPlace &place, const QString &file);

    // Whether the last save brought the project's rows of the register in step, or found them so,
    // so that the manager shows them again.
    bool registerChanged() const { return m_registerChanged; }

    // Sets inStep when the register holds a registered project's rows as a save would leave them.
    void checkRegister(const ProjectPlace &place, RegisterMark &inStep) const;

private:
    bool pack(const QString &file, const QString &failure);
    void updateRegistered(ProjectPlace &place, const QString &workFolder, RegisterMark &inStep);
    std::vector<CopyStamp> registerStamps() const;
    void registerSavedFile(ProjectPlace &place, bool inside);
    void takeRegistration(ProjectPlace &place, const Registration &registration);
    void leaveRegister(ProjectPlace &place);

    TDM &m_dm;
    const WorkingCopySession &m_copy;
    bool m_registerChanged = false;
};
