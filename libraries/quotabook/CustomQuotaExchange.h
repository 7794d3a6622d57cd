#pragma once

#include <QSqlDatabase>
#include <QString>

class TDM;

// Exchanges a book's non-standard quotas with other installations through custom-quota files:
// containers holding the tables deB and deRCJF.
class CustomQuotaExchange
{
public:
    CustomQuotaExchange(const TDM &dm, QSqlDatabase book);

    // "ZBDEK" + the time as yyyyMMddhhmmsszzz + ".mdb" in folder.
    static QString exportFileName(const QString &folder);

    // Writes every non-standard quota of the book with its components into a new file at target,
    // starting from the empty database emptyTemplate; false with the reason, target untouched.
    bool exportTo(const QString &emptyTemplate, const QString &target, QString *error) const;
    // How many of a file's quotas were added, and how many were left out: their code is in the
    // book already, or earlier in the file.
    struct ImportCounts {
        qint64 imported = 0;
        qint64 skipped = 0;
    };

    // Adds the file's quotas and components to the book as non-standard ones. A quota whose code
    // the book has keeps its own price and components; a component repeated in the file is added
    // once. The file is checked first: one that cannot be read or lacks a table or column
    // changes nothing.
    bool importFrom(const QString &file, ImportCounts *counts, QString *error);

private:
    const TDM &m_dm;
    QSqlDatabase m_book;
};
