#pragma once

#include "costing/fees/CostLines.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

class TDM;

// Fee templates (".bqf", table QFB) and other-cost templates (".btf", table QTF): the program's
// own data-file containers holding the lines of one sheet kind, or of the other costs, of a
// sub-project.
class CostTemplateFile
{
public:
    CostTemplateFile(const TDM &dm, QSqlDatabase project, CostLineScope scope);

    // "bqf" or "btf".
    QString extension() const;
    // The parameter of GCCS that names the template last imported: "qfBM" + sheet kind or "qtBM".
    QString templateParameter() const;
    // The template name stored for the scope, or "" (always for a template file itself).
    QString templateName() const;

    // Writes the scope's lines into a new container at file (through a scratch database of a
    // unique name, which is removed); false with the reason, file then being left as it was.
    bool exportTo(const QString &file, QString *error) const;
    // Replaces the scope's lines by those of the template file and records name as the
    // template of a project's scope. The file is checked first (it opens as a template, holds the table with every
    // column needed, and lines): a file that fails changes nothing and error says why.
    bool importFrom(const QString &file, const QString &name, QString *error) const;

private:
    QString columnList() const;
    QString createTableStatement(const QString &alias) const;
    std::optional<QString> checkAttached(const QString &alias) const;

    const TDM &m_dm;
    QSqlDatabase m_project;
    CostLineScope m_scope;
};

// Policy documents named in the remark of a price-difference line: the topic "2011年文件/
// 2011年12号文.html" for the remark "2011年12号文" of the lines 税金, 人工费调整, 材料费调整 and
// 机械费调整; the year is the four characters from the first "20" (from the start without one).
// Nothing for another line, and for a remark that is not a plain name (a path, "..", a URL).
std::optional<QString> policyDocumentTopic(const QString &lineName, const QString &remark);
// The file of a topic inside the help folder; "" when it is missing or lies outside it.
QString policyDocumentFile(const QString &helpFolder, const QString &topic);
