#include "core/store/ProjectRepair.h"

#include "core/data/DataFileContainer.h"
#include "core/data/DatabaseFailure.h"
#include "core/data/SqlStatement.h"
#include "core/data/WorkingCopySession.h"
#include "core/data/uDM.h"
#include "core/register/RegisterRows.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace {

// Every project file is a zip archive whose first entry is its database.
bool isZipArchive(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArrayLiteral("PK\x03\x04");
}

} // namespace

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
    const QFileInfo info(path);
    if (file.isEmpty() || !info.exists())
        return RepairOutcome::Missing;
    if (!info.isFile())
        return RepairOutcome::NotRegularFile;
    if (DataFileContainer::kindOfFile(path) != DataFileKind::Project || !isZipArchive(path))
        return RepairOutcome::NotProjectFile;
    // The file is packed anew beside itself and renamed over the old one.
    if (!info.isWritable() || !QFileInfo(info.absolutePath()).isWritable())
        return RepairOutcome::NotWritable;
    QString why;
    WorkingCopySession session(dm);
    if (!session.open(path, &why)) {
        if (reason != nullptr)
            *reason = why;
        // A disk too full for the working copy says nothing of the file.
        return why.contains(diskFullText()) ? RepairOutcome::Failed : RepairOutcome::Damaged;
    }
    // A container holding no project is left as it was: packing it would make it a project file.
    RegisterRows::ItemFile item;
    if (!RegisterRows::readItemFile(session.database(), QString(), &item)) {
        session.discard();
        return RepairOutcome::NotProjectFile;
    }
    if (session.close(&why))
        return RepairOutcome::Repaired;
    // The copy holds no edits: the file stays as it was, so the copy goes.
    session.discard();
    if (reason != nullptr)
        *reason = why;
    return RepairOutcome::Failed;
}

QString repairMessage(RepairOutcome outcome, const QString &reason)
{
    const QString because = reason.isEmpty() ? QString() : QStringLiteral("\n原因：") + reason;
    switch (outcome) {
    case RepairOutcome::Missing: return QStringLiteral("项目文件不存在。");
    case RepairOutcome::NotRegularFile:
        return QStringLiteral("修复失败。\n所选的不是普通文件（而是文件夹、管道或设备等），无法修复。请选择扩展名为 .kova 的工程文件。");
    case RepairOutcome::NotProjectFile:
        return QStringLiteral("修复失败。\n所选文件不是工程文件，请选择扩展名为 .kova 的工程文件。");
    case RepairOutcome::Damaged:
        return QStringLiteral("修复失败。\n工程文件已损坏，无法修复，工程文件未被改动。请使用该工程的备份文件或回收站中的工程包。")
               + because;
    case RepairOutcome::NotWritable:
        return QStringLiteral("修复失败。\n工程文件或其所在文件夹不能写入。请取消文件的只读属性，或将它复制到可写入的文件夹后再修复。");
    case RepairOutcome::Failed:
        return QStringLiteral("修复失败。\n工程文件未被改动，请稍后重试。") + because;
    case RepairOutcome::Repaired: return QStringLiteral("修复成功。");
    }
    return {};
}

} // namespace ProjectRepair
