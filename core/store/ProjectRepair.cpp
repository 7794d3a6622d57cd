#include "core/store/ProjectRepair.h"

#include "core/data/SqlStatement.h"
#include "core/data/WorkingCopySession.h"
#include "core/data/uDM.h"
#include "core/register/RegisterRows.h"

#include <QFileInfo>
#include <QSqlQuery>

namespace ProjectRepair {

QList<ConversionRow> conversionList(const QSqlDatabase &system, QString *error)
{
    QList<ConversionRow> rows;
    QSqlQuery query(system);
    if (!runStatement(query, QStringLiteral("select GCBH,GCMC,XMLJ from glXMGL where ZLID=FLID and WJBB2<>? order by PX"),
                      {AppVersion}, error))
        return rows;
    while (query.next())
        rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    return rows;
}

bool convertFiles(TDM &dm, const QStringList &files, QString *error)
{
    for (const QString &file : files) {
        try {
            dm.UpgradeItem(TDM::XDToZD(file));
        } catch (const DatabaseError &failure) {
            *error = QStringLiteral("转换［%1］失败：%2").arg(file, failure.text());
            return false;
        }
    }
    return true;
}

bool convertRange(TDM &dm, const QList<ConversionRow> &rows, int first, int last, QString *error)
{
    QStringList files;
    for (int number = std::max(first, 1); number <= last && number <= rows.size(); ++number)
        files.append(rows.at(number - 1).storedPath);
    return convertFiles(dm, files, error);
}

RepairOutcome repairProjectFile(const TDM &dm, const QString &file, QString *reason)
{
    const QString path = TDM::XDToZD(file);
    if (file.isEmpty() || !QFileInfo(path).isFile())
        return RepairOutcome::Missing;
    QString why;
    WorkingCopySession session(dm);
    const bool opened = session.open(path, &why);
    RegisterRows::ItemFile item;
    const bool project = opened && RegisterRows::readItemFile(session.database(), QString(), &item);
    if (project && session.close(&why))
        return RepairOutcome::Repaired;
    // The copy holds no edits: the file stays as it was, so the copy goes.
    session.discard();
    if (reason != nullptr)
        *reason = why;
    return opened && !project ? RepairOutcome::NotProject : RepairOutcome::Failed;
}

QString repairMessage(RepairOutcome outcome, const QString &reason)
{
    switch (outcome) {
    case RepairOutcome::Missing: return QStringLiteral("项目文件不存在。");
    case RepairOutcome::NotProject: return QStringLiteral("所选文件不是工程文件，未修复。");
    case RepairOutcome::Failed:
        return reason.isEmpty() ? QStringLiteral("修复失败。") : QStringLiteral("修复失败。\n") + reason;
    case RepairOutcome::Repaired: return QStringLiteral("修复成功。");
    }
    return {};
}

} // namespace ProjectRepair
