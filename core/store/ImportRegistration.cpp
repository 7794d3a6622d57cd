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

int registerAll(TDM &dm, const QList<Imported> &projects, QStringList *failures)
{
    int firstId = 0;
    int registered = 0;
    for (const Imported &project : projects) {
        RegisterRows::ItemFile item = project.item;
        item.storedPath = TDM::GetSaveItemPath(project.file);
        item.header.px = 0;
        int id = 0;
        QString error;
        const bool done = runInTransaction(dm.acSys(), [&] {
            QSqlQuery query(dm.acSys());
            return RegisterRows::insertProject(query, item, project.px, &error, &id);
        }, &error);
        if (!done) {
            QFile::remove(project.file);
            failures->append(QStringLiteral("［%1］：%2").arg(QFileInfo(project.file).fileName(), error));
            continue;
        }
        ++registered;
        if (firstId == 0)
            firstId = id;
    }
    if (firstId != 0) {
        QSqlQuery query(dm.acSys());
        QString error;
        runStatement(query, QStringLiteral("update glXMGL set SZ=case when ID=? then 1 else 0 end"), {firstId}, &error);
        // Packed once for the whole import: the start after a run stopped before removes the
        // imported files the packed register does not name, as after a run stopped while
        // copying them.
        StoreJournal::reached("registered");
        dm.SaveSystemDatabaseIfChanged();
    }
    return registered;
}

} // namespace ImportRegistration
