#include "core/store/ImportRegistration.h"

#include "core/data/FirstValue.h"
#include "core/data/SqlStatement.h"
#include "core/data/SqlTransaction.h"
#include "core/data/uDM.h"
#include "core/store/StoreJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace ImportRegistration {

int nextOrder(TDM &dm, QString *error)
{
    const std::optional<QVariant> next =
        firstValue(dm.acSys(), QStringLiteral("select coalesce(max(PX),0)+1 from glXMGL"), {}, error);
    return next ? next->toInt() : 0;
}

namespace {

// Registers project in a savepoint of its own; false with the reason when it cannot be.
bool registerOne(TDM &dm, const Imported &project, int *id, QString *error)
{
    RegisterRows::ItemFile item = project.item;
    item.storedPath = TDM::GetSaveItemPath(project.file);
    item.header.px = 0;
    return runInTransaction(dm.acSys(), [&] {
        QSqlQuery query(dm.acSys());
        return RegisterRows::insertProject(query, item, project.px, error, id);
    }, error);
}

QString failure(const QString &file, const QString &error)
{
    return QStringLiteral("［%1］：%2").arg(QFileInfo(file).fileName(), error);
}

} // namespace

int registerAll(TDM &dm, const QList<Imported> &projects, QStringList *failures)
{
    int firstId = 0;
    QList<const Imported *> registered;
    QStringList refused;
    // One transaction for the whole import, each project in a savepoint of it: committing (and
    // syncing the register to disk) once rather than once a project.
    QString error;
    const bool committed = runInTransaction(dm.acSys(), [&] {
        for (const Imported &project : projects) {
            int id = 0;
            QString why;
            if (!registerOne(dm, project, &id, &why)) {
                QFile::remove(project.file);
                refused.append(failure(project.file, why));
                continue;
            }
            registered.append(&project);
            if (firstId == 0)
                firstId = id;
        }
        QSqlQuery query(dm.acSys());
        return firstId == 0
               || runStatement(query, QStringLiteral("update glXMGL set SZ=case when ID=? then 1 else 0 end"), {firstId},
                               &error);
    }, &error);
    failures->append(refused);
    if (!committed) {
        for (const Imported *project : std::as_const(registered)) {
            QFile::remove(project->file);
            failures->append(failure(project->file, error));
        }
        return 0;
    }
    if (firstId != 0) {
        // Packed once for the whole import: the start after a run stopped before removes the
        // imported files the packed register does not name, as after a run stopped while
        // copying them.
        StoreJournal::reached("registered");
        dm.SaveSystemDatabaseIfChanged();
    }
    return static_cast<int>(registered.size());
}

} // namespace ImportRegistration
