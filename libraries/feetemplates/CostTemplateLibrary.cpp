/*
 * Keeps the fee or other-cost templates of one template set as files in a folder under the quota
 * folder, with one template at a time open in a working copy. chooseSet has to come first: it
 * closes the open template and sets the folder, and until then names() is empty and fileOf gives a
 * path with no folder. open, save, close, copyOpen and remove all go through the working-copy
 * session. Each one that could drop edits packs first and stops when packing fails, with the
 * reason returned as text through the error pointer.
 */
#include "libraries/feetemplates/CostTemplateLibrary.h"

#include "core/data/uDM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace {

bool fees(CostTemplateLibrary::Kind kind)
{
    return kind == CostTemplateLibrary::Kind::Fees;
}

QString kindWord(CostTemplateLibrary::Kind kind)
{
    return fees(kind) ? QStringLiteral("取费") : QStringLiteral("其他费");
}

} // namespace

CostTemplateLibrary::CostTemplateLibrary(const TDM &dm, Kind kind)
    : m_kind(kind)
    , m_copy(dm)
{
}

QString CostTemplateLibrary::folderOf(Kind kind, const QString &templateSet)
{
    // For example, Fees with the set "A" gives QuotaLibPath + "A/取费文件/".
    return QuotaLibPath + templateSet + (fees(kind) ? QStringLiteral("/取费文件/") : QStringLiteral("/其他费文件/"));
}

bool CostTemplateLibrary::chooseSet(const QString &templateSet, QString *error)
{
    // When packing fails, the template stays open and the old folder is kept.
    if (!close(error))
        return false;
    // Without a registered quota book the folder would be taken relative to the current one.
    if (QuotaLibPath.isEmpty()) {
        m_folder.clear();
        *error = QStringLiteral("没有登记定额库，找不到%1模型的文件夹。").arg(kindWord(m_kind));
        return false;
    }
    m_folder = folderOf(m_kind, templateSet);
    return true;
}

QString CostTemplateLibrary::extension() const
{
    return fees(m_kind) ? QStringLiteral(".bqf") : QStringLiteral(".btf");
}

QStringList CostTemplateLibrary::names() const
{
    QStringList names;
    if (m_folder.isEmpty())
        return names;
    // Lists only files matching "*" plus the extension. completeBaseName strips only the last
    // suffix, so "a.b.bqf" lists as "a.b".
    const QDir dir(m_folder, QLatin1Char('*') + extension(), QDir::Name, QDir::Files);
    for (const QFileInfo &file : dir.entryInfoList())
        names.append(file.completeBaseName());
    names.sort();
    return names;
}

QString CostTemplateLibrary::fileOf(const QString &name) const
{
    return m_folder + name + extension();
}

bool CostTemplateLibrary::open(const QString &name, QString *error)
{
    // Asking for the template already open returns at once, without packing it.
    if (isOpen() && name == currentName())
        return true;
    if (!close(error))
        return false;
    QString reason;
    bool opened = m_copy.open(fileOf(name), &reason);
    if (opened) {
        QSqlQuery probe(m_copy.database());
        // A file that opens but has no table of this kind counts as a failure. Its working copy is
        // discarded, and the template open before stays closed.
        opened = probe.exec(QStringLiteral("select count(*) from ") + scope().tableName());
    }
    if (!opened) {
        m_copy.discard();
        *error = QStringLiteral("连接模型【%1】失败，请检查。").arg(name);
        return false;
    }
    return true;
}

bool CostTemplateLibrary::save(QString *error) const
{
    // With nothing open there is nothing to write, which counts as success.
    return !isOpen() || m_copy.save(error);
}

bool CostTemplateLibrary::close(QString *error)
{
    // The message is built before closing, because currentName is empty once the copy is closed.
    const QString failed = QStringLiteral("保存模型【%1】失败：").arg(currentName());
    if (m_copy.close(error))
        return true;
    error->prepend(failed);
    return false;
}

QString CostTemplateLibrary::currentName() const
{
    return isOpen() ? QFileInfo(m_copy.file()).completeBaseName() : QString();
}

QString CostTemplateLibrary::refusalOfName(const QString &name) const
{
    const QFileInfo target(fileOf(name));
    // Refuses names that are empty, start with a dot or contain a slash or backslash, since they
    // cannot stand as a plain file name.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        return QStringLiteral("%1名称［%2］不能用作文件名。").arg(kindWord(m_kind), name);
    // Duplicates are matched without regard to case against the listed names, so "std" is refused
    // when "STD.bqf" exists, as is any existing target file.
    if (names().contains(name, Qt::CaseInsensitive) || target.exists())
        return QStringLiteral("%1名称［%2］有重复。").arg(kindWord(m_kind), name);
    return {};
}

bool CostTemplateLibrary::copyOpen(const QString &newName, QString *error)
{
    const QString name = newName.trimmed();
    if (!isOpen()) {
        *error = QStringLiteral("没有打开的%1模型。").arg(kindWord(m_kind));
        return false;
    }
    if (const QString refusal = refusalOfName(name); !refusal.isEmpty()) {
        *error = refusal;
        return false;
    }
    // The copy is packed from the working copy, so that it holds the edits not yet saved.
    return m_copy.saveTo(fileOf(name), error);
}

bool CostTemplateLibrary::remove(const QString &name, QString *error)
{
    // The standard template is refused by its exact name.
    if (name == standardName()) {
        *error = QStringLiteral("不能删除［%1］%2。").arg(name, kindWord(m_kind));
        return false;
    }
    // Only the template being removed is closed; removing another one leaves the open template as
    // it is.
    if (isOpen() && name == currentName() && !close(error))
        return false;
    QFile file(fileOf(name));
    if (!file.remove()) {
        *error = QStringLiteral("删除%1文件［%2］失败：%3").arg(kindWord(m_kind), name, file.errorString());
        return false;
    }
    return true;
}
