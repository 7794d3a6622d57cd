#pragma once

#include "core/data/WorkingCopySession.h"
#include "costing/fees/CostLines.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TDM;

// The standard fee templates (".bqf", table QFB) or other-cost templates (".btf", table QTF) of
// a template set, kept as files in one folder, and the one template open for editing. A template
// is edited in a working copy on a connection of its own and packed back into its file, which
// is replaced only by a complete new container; the working copy is removed only once packed.
class CostTemplateLibrary
{
public:
    using Kind = CostLineScope::Table;

    CostTemplateLibrary(const TDM &dm, Kind kind);

    // The folder of a set's templates under the quota folder, with a trailing "/".
    static QString folderOf(Kind kind, const QString &templateSet);
    // The template the templates are based on; it cannot be deleted.
    static QString standardName() { return QStringLiteral("标准"); }

    // Packs the open template and turns to the set's folder.
    bool chooseSet(const QString &templateSet, QString *error);
    QString folder() const { return m_folder; }
    QString extension() const;
    // The templates of the folder, by name without extension, sorted.
    QStringList names() const;
    QString fileOf(const QString &name) const;

    // Packs the open template (when it is another) and opens name; false with the reason, the
    // template open before then being closed.
    bool open(const QString &name, QString *error);
    bool isOpen() const { return m_copy.isOpen(); }
    QString currentName() const;
    QSqlDatabase connection() const { return m_copy.database(); }
    CostLineScope scope() const { return CostLineScope::templateFile(m_kind); }
    // Writes the open template into its file and keeps it open.
    bool save(QString *error) const;
    // Packs the open template into its file on a background job and closes it. When packing
    // fails or is cancelled the template stays open, so that nothing is lost.
    bool close(QString *error);

    // A copy of the open template, as it now is, under a new name; the copy is not opened.
    bool copyOpen(const QString &newName, QString *error);
    // Deletes a template file (closing it first when it is open); "标准" is refused.
    bool remove(const QString &name, QString *error);

private:
    // Why a new name cannot be used, or "".
    QString refusalOfName(const QString &name) const;

    Kind m_kind;
    QString m_folder;
    WorkingCopySession m_copy;
};
