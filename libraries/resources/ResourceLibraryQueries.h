#pragma once

#include "core/data/SqlStatement.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

// The look-ups of the labour/material/machine library editor over deRCJ, beside the shared
// ones of the pickers (LibrarySearch). Every list is that of one quota book: the resources
// whose LY holds the book's keyword, in kind and order.
namespace ResourceLibraryQueries {

// A registered quota book as the version box offers it.
struct QuotaVersion {
    QString name;    // glDEBB.BB
    QString keyword; // glDEBB.GJZ
};

// The registered quota books in table order; nullopt with the reason when they cannot be read.
std::optional<std::vector<QuotaVersion>> quotaVersions(const QSqlDatabase &system, QString *error);

// The resources of the book whose market price differs from their budget price.
BoundStatement differingPrices(const QString &keyword);

// The code of the first resource of the book (in kind and order) whose code contains text;
// text itself when none does. nullopt with the reason when the look-up fails.
std::optional<QString> codeContaining(const QSqlDatabase &library, const QString &keyword, const QString &text,
                                      QString *error);

} // namespace ResourceLibraryQueries
