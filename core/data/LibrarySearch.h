#pragma once

#include "core/data/SqlStatement.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The look-ups of the labour/material/machine and quota pickers over the library tables
// (deRCJ of the labour/material/machine library, deB of a quota book) and the word search
// shared by them: every word must occur in the name or, upper-cased, in the initials ZJF.
class LibrarySearch
{
public:
    // The words of a search text: split at blanks and commas; a double-quoted part is one word.
    static QStringList splitWords(const QString &text);
    // A word as a LIKE pattern (with escape '\\') that finds it anywhere, its own wildcards
    // taken literally.
    static QString containsPattern(const QString &word);
    // "(name like ? or upper(ZJF) like ?)" per word joined by " and "; "%" and "_" typed by the
    // user match themselves.
    static BoundStatement wordConditions(const QStringList &words, const QString &nameExpression);

    // The resources of the book with this keyword (its LY holds it), in kind and order.
    static BoundStatement resourcesOfBook(const QString &keyword);
    // Those of one kind (CJLB); kind 0 is the category of every kind.
    static BoundStatement resourcesOfKind(const QString &keyword, int kind);
    // Those whose name, blank and model (规格) or initials hold every word of the text; the
    // whole list when the text holds no word.
    static BoundStatement resourcesMatching(const QString &keyword, const QString &text);

    // Every quota of the book in its order.
    static BoundStatement quotas();
    // The quotas whose name or initials hold every word of the text; all when it holds none.
    static BoundStatement quotasMatching(const QString &text);
    // The code as the book writes it when the book has it (compared without regard to case),
    // else the text unchanged. Throws DatabaseError when the look-up fails.
    static QString bookQuotaCode(const QSqlDatabase &database, const QString &code);
};
