/*
 * Saves an open project in one of three ways: into its own file, into a newly chosen file, or into
 * another file. Each way first packs the working copy through pack, and only when that succeeds
 * does it change place or the system database's register and open-projects list. save skips the
 * register work while inStep still holds for the project's registration and the current stamps of
 * the working copy and system database; otherwise it updates the rows and marks them afresh.
 * m_registerChanged is reset at the start of every save and tells the caller afterwards whether
 * the register's rows were touched or found in step.
 */
#include "workbench/project/ProjectFileSave.h"

#include "core/data/WorkingCopySession.h"
#include "core/data/uDM.h"
#include "core/frame/FrameTags.h"
#include "workbench/project/ProjectSaving.h"

namespace {

const QString SaveFailed = QStringLiteral("保存工程失败，请检查。");

} // namespace

Registration registrationOf(const ProjectPlace &place)
{
    // regPX is kept as text; toInt gives 0 for the empty text of a place outside the register.
    return {place.xmid, place.xmKey, place.regPX.toInt()};
}

ProjectFileSave::ProjectFileSave(TDM &dm, const WorkingCopySession &copy)
    : m_dm(dm)
    , m_copy(copy)
{
}

bool ProjectFileSave::save(ProjectPlace &place, const QString &workFolder, RegisterMark &inStep)
{
    // Reset before packing, so a failed pack never reports a register change left over from an
    // earlier save.
    m_registerChanged = false;
    if (!pack(place.file, SaveFailed))
        return false;
    // A place whose xmid is below 1 has no register rows to bring in step, so only its file is
    // written.
    if (place.xmid >= 1)
        updateRegistered(place, workFolder, inStep);
    return true;
}

void ProjectFileSave::checkRegister(const ProjectPlace &place, RegisterMark &inStep) const
{
    inStep.clear();
    if (place.xmid < 1)
        return;
    // The stamps are read before the check, so any write after them changes a stamp and the mark
    // stops holding.
    const std::vector<CopyStamp> stamps = registerStamps();
    QString error;
    const Registration registration = registrationOf(place);
    if (ProjectSaving::registerInStep(m_dm.acSys(), m_copy.workingCopy(), registration, &error) == true)
        inStep.set(registration, stamps);
}

// Whatever writes the register or the working copy, the next save brings the rows in step.
std::vector<CopyStamp> ProjectFileSave::registerStamps() const
{
    return {m_copy.stamp(), copyStamp(SysDBFile)};
}

bool ProjectFileSave::saveNew(ProjectPlace &place, const QString &file, bool inside)
{
    m_registerChanged = false;
    if (!pack(file, SaveFailed))
        return false;
    place.file = TDM::GetSaveItemPath(file);
    registerSavedFile(place, inside);
    return true;
}

bool ProjectFileSave::saveAs(ProjectPlace &place, const QString &file)
{
    m_registerChanged = false;
    if (!pack(file, QStringLiteral("另存为工程失败，请检查。")))
        return false;
    // The new file starts outside the register even when the old one was registered.
    place.xmid = TabTag::Unregistered;
    place.file = TDM::GetSaveItemPath(file);
    // The working copy now belongs to the new file, also for an unsaved copy offered later.
    QString error;
    if (ProjectSaving::updateOpenListEntry(m_dm.acSys(), m_copy.workingCopy(), place.xmid, place.file, &error))
        m_dm.SaveSystemDatabaseIfChanged();
    else
        m_dm.ShowMessage(error);
    // True once the file is written, whether or not the open-projects entry could be updated.
    return true;
}

bool ProjectFileSave::pack(const QString &file, const QString &failure)
{
    QString error;
    if (m_copy.saveTo(file, &error))
        return true;
    // The reason from saveTo is dropped; the user sees only the fixed failure text.
    m_dm.ShowMessage(failure);
    return false;
}

// The register follows the file: a project whose row has left the register is registered
// again as a whole.
void ProjectFileSave::updateRegistered(ProjectPlace &place, const QString &workFolder, RegisterMark &inStep)
{
    const Registration registration = registrationOf(place);
    // A holding mark means neither copy has been written since the rows were found in step, so the
    // update is skipped but still counts as a change, for the manager to show them again.
    if (inStep.holds(registration, registerStamps())) {
        m_registerChanged = true;
        return;
    }
    // Cleared first, so a failed or refused update leaves no mark behind.
    inStep.clear();
    QString error;
    const RegisterUpdate update =
        ProjectSaving::updateRegisteredProject(m_dm.acSys(), m_copy.workingCopy(), registration, &error);
    if (update == RegisterUpdate::ProjectRowMissing) {
        registerSavedFile(place, ProjectSaving::insideWorkFolder(place.file, workFolder));
        return;
    }
    m_registerChanged = true;
    // Any outcome other than Updated still counts as changed, but it is shown as a failure and no
    // new mark is set.
    if (update != RegisterUpdate::Updated) {
        m_dm.ShowMessage(error);
        return;
    }
    m_dm.SaveSystemDatabaseIfChanged();
    // The stamps are read after the system database is saved, so they match the state just
    // written.
    inStep.set(registration, registerStamps());
}

// Registers the saved file with all its rows when it lies in the work folder. Outside it, or
// when the register refuses it, the project stays outside the register.
void ProjectFileSave::registerSavedFile(ProjectPlace &place, bool inside)
{
    QString error;
    std::optional<Registration> registration;
    // Registration is tried only inside the work folder; a refusal is shown, and either way the
    // place ends up registered or outside the register.
    if (inside && !(registration = ProjectSaving::registerNewProject(m_dm.acSys(), m_copy.workingCopy(), place.file,
                                                                     &error)))
        m_dm.ShowMessage(error);
    if (registration)
        takeRegistration(place, *registration);
    else
        leaveRegister(place);
    // Saved on both branches, since leaveRegister also writes the open-projects list.
    m_dm.SaveSystemDatabaseIfChanged();
}

void ProjectFileSave::takeRegistration(ProjectPlace &place, const Registration &registration)
{
    place.xmid = registration.xmid;
    place.xmKey = registration.xmKey;
    place.regPX = QString::number(registration.regPX);
    m_registerChanged = true;
}

void ProjectFileSave::leaveRegister(ProjectPlace &place)
{
    // The key and order are cleared with the tag, so a later registrationOf carries no stale
    // values; a failed open-list update is shown, but the place stays cleared.
    place.xmid = TabTag::Unregistered;
    place.xmKey.clear();
    place.regPX.clear();
    QString error;
    if (!ProjectSaving::updateOpenListEntry(m_dm.acSys(), m_copy.workingCopy(), place.xmid, place.file, &error))
        m_dm.ShowMessage(error);
}
