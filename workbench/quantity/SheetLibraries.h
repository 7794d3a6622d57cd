#pragma once

#include "core/data/AttachedWorkingCopy.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

class TDM;

// One quota version of the system database: display name, quota-book file, keyword.
struct QuotaVersion {
    QString name;
    QString file;
    QString keyword;
};

// The versions in the system database's order; false with the reason when they cannot be read.
bool readQuotaVersions(const QSqlDatabase &system, QList<QuotaVersion> *versions, QString *error);

// The keyword of the version a sheet opens on: "10检修" for maintenance sub-projects, "10拆除"
// for the demolition sheet of a renovation one, else "10技改".
QString defaultVersionKeyword(int FXMC, int ZLB);

// The position of the version with that keyword, or -1.
int versionIndexOf(const QList<QuotaVersion> &versions, const QString &keyword);

// The three libraries of a quantity sheet, each a shared working copy attached to the project
// connection for as long as the sheet lives (and kept attached after it for the next sheet,
// see KeptAttachments), so that their tables (deRCJ, SCB, deB, ...) are reachable by their own
// names. With the system database the connection then holds four of the ten databases SQLite
// allows.
class SheetLibraries
{
public:
    SheetLibraries(const TDM &dm, QSqlDatabase project);
    ~SheetLibraries();
    SheetLibraries(const SheetLibraries &) = delete;
    SheetLibraries &operator=(const SheetLibraries &) = delete;

    // Attaches the labour/material/machine and equipment-material libraries; a message naming
    // each file that is missing or damaged.
    QStringList attachLibraries(const QString &resourceFile, const QString &equipmentFile);
    // Replaces the quota book (an empty file only detaches the old one); "" or a message naming
    // the file that is missing or damaged.
    QString attachBook(const QString &bookFile);
    bool bookAttached() const { return m_book != nullptr; }
    bool resourcesAttached() const { return m_resources != nullptr; }
    // The working copy of the labour/material/machine library, empty when it is not attached.
    QString resourcesCopy() const { return m_resources ? m_resources->workingCopy() : QString(); }
    // Lets go of the three libraries: they stay attached for the sheet opened next, until
    // something else is attached to the connection or it closes.
    void detachAll();

private:
    std::shared_ptr<const AttachedWorkingCopy> attach(const QString &file, const QString &alias, const QString &table,
                                                      QString *error) const;

    const TDM &m_dm;
    QSqlDatabase m_project;
    std::shared_ptr<const AttachedWorkingCopy> m_resources;
    std::shared_ptr<const AttachedWorkingCopy> m_equipment;
    std::shared_ptr<const AttachedWorkingCopy> m_book;
};
