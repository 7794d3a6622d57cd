/*
 * Reads the quota versions from the system database, picks the one a sheet opens on, and holds the
 * sheet's three library files attached to the project connection. Each library goes through the
 * private attach, which gets a shared working copy from KeptAttachments and then checks that its
 * main table can be read. Resetting a member lets that library go.
 */
#include "workbench/quantity/SheetLibraries.h"

#include "core/data/KeptAttachments.h"
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

bool readQuotaVersions(const QSqlDatabase &system, QList<QuotaVersion> *versions, QString *error)
{
    versions->clear();
    QSqlQuery query(system);
    // Ordering by rowid keeps the versions in the order they were stored. On failure the list
    // stays empty.
    if (!runStatement(query, u"select BB,LJ,GJZ from glDEBB order by rowid"_s, {}, error))
        return false;
    while (query.next())
        versions->append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    return true;
}

QString defaultVersionKeyword(int FXMC, int ZLB)
{
    // The project kind is checked first: with FXMC 1 the keyword is the same for every sheet.
    if (FXMC == 1)
        return u"10检修"_s;
    return ZLB == 3 ? u"10拆除"_s : u"10技改"_s;
}

int versionIndexOf(const QList<QuotaVersion> &versions, const QString &keyword)
{
    for (qsizetype i = 0; i < versions.size(); ++i) {
        if (versions.at(i).keyword == keyword)
            return static_cast<int>(i);
    }
    return -1;
}

SheetLibraries::SheetLibraries(const TDM &dm, QSqlDatabase project)
    : m_dm(dm)
    , m_project(std::move(project))
{
}

SheetLibraries::~SheetLibraries()
{
    detachAll();
}

QStringList SheetLibraries::attachLibraries(const QString &resourceFile, const QString &equipmentFile)
{
    QStringList messages;
    QString error;
    // The old copies are released before new ones are attached under the same aliases. A failed
    // attach leaves that library empty.
    m_resources.reset();
    m_equipment.reset();
    m_resources = attach(resourceFile, u"rcjlib"_s, u"deRCJ"_s, &error);
    if (!m_resources)
        messages.append(error);
    m_equipment = attach(equipmentFile, u"equiplib"_s, u"SCB"_s, &error);
    if (!m_equipment)
        messages.append(error);
    return messages;
}

QString SheetLibraries::attachBook(const QString &bookFile)
{
    m_book.reset();
    // The old book is released first, so an empty or failing file leaves no book attached.
    if (bookFile.isEmpty())
        return {};
    QString error;
    m_book = attach(bookFile, u"quotabook"_s, u"deB"_s, &error);
    return error;
}

void SheetLibraries::detachAll()
{
    m_book.reset();
    m_equipment.reset();
    m_resources.reset();
}

// A library counts as attached only when its main table can be read: a file that is not a
// database, or lacks the table, is reported as damaged and left detached.
std::shared_ptr<const AttachedWorkingCopy> SheetLibraries::attach(const QString &file, const QString &alias,
                                                                  const QString &table, QString *error) const
{
    auto copy = KeptAttachments::attach(m_dm, m_project, TDM::XDToZD(file), alias);
    if (!copy->attached()) {
        *error = copy->error();
        return nullptr;
    }
    QSqlQuery query(m_project);
    QString reason;
    // A count such as select count(*) from quotabook.deB fails when the file is not a database or
    // lacks the table. The copy is then dropped on return.
    if (!runStatement(query, u"select count(*) from %1.%2"_s.arg(alias, table), {}, &reason)) {
        *error = u"文件［%1］已损坏，无法读取：%2"_s.arg(file, reason);
        return nullptr;
    }
    return copy;
}
