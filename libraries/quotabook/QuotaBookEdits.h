#pragma once

#include "core/data/SqlStatement.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A text kept with a row of the notes, work-content or chapter-explanation table; rowId 0 when
// the book holds no row for what is shown.
struct BookText {
    qint64 rowId = 0;
    QString text;
};

// The tables whose texts the quota-book editor shows and lets the user change.
enum class BookTextTable { Notes, WorkContent, ChapterExplanation };

// The chapters and quotas of an open quota book as the editor reads and changes them: the
// chapter tree deBM, the quotas deB with their components deRCJF, and the texts deZS, deGZNR and
// deZJZS. Every change that takes more than one statement runs in one transaction; a failure
// changes nothing and comes back as the reason.
class QuotaBookEdits
{
public:
    explicit QuotaBookEdits(QSqlDatabase database);

    // The chapter tree in book order.
    static BoundStatement chapters();
    // The quotas of a chapter and all its sub-chapters in book order.
    static BoundStatement quotasOfChapter(const QString &chapter);

    // The codes a typed code may be stored as: "JGD1-5" also as "JGD1-05" and "JGD1-005",
    // "JGD1-15" also as "JGD1-015"; any other code only as itself.
    static QStringList codeVariants(const QString &code);
    // The code as the book stores it among the variants (the typed form first), else the code.
    std::optional<QString> storedCode(const QString &code, QString *error) const;

    // The code a quota inserted after the quota with this code gets: the code + "-1" when it has
    // no "-"; else its prefix (the code + "-" when it has one "-", the code through its last
    // "-" otherwise) + one more than the quotas whose code holds the prefix, passing over codes
    // the book already has.
    std::optional<QString> newCodeAfter(const QString &code, QString *error) const;

    // Inserts a non-standard copy (without components) of the quota right after it and returns
    // the new quota's ID; the following quotas move down one place.
    std::optional<qint64> insertAfter(qint64 quotaId, QString *error);
    // Appends an empty quota to a chapter that shows none, after every quota of the book.
    std::optional<qint64> appendToChapter(const QString &chapter, const QString &parent, QString *error);
    // Deletes a non-standard quota with its components; a standard quota is refused.
    bool deleteQuota(qint64 quotaId, QString *error);
    // Gives a quota a new code and moves its components along; an empty code or one the book
    // already has is refused.
    bool changeCode(qint64 quotaId, const QString &code, QString *error);

    // The text shown for a quota code or a chapter; rowId 0 when none applies.
    std::optional<BookText> noteOf(BookTextTable table, const QString &codeOrChapter, QString *error) const;
    bool writeText(BookTextTable table, qint64 rowId, const QString &text, QString *error);
    // Keeps a note or work content for a quota that no row covers yet (a new quota): a row of
    // its own, from its code to its code. The new row's rowid, 0 after an error.
    qint64 addQuotaText(BookTextTable table, const QString &code, const QString &text, QString *error);

    // Writes every quota's initials ZJF from its name; progress(done, total) after each quota.
    bool tidyInitials(const std::function<void(int, int)> &progress, QString *error);

private:
    QSqlDatabase m_database;
};
