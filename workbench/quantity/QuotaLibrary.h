#pragma once

#include "core/data/SqlStatement.h"

#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// Where typed codes are completed: the book letters ("JD") and the chapter prefix ("JD7").
struct CodePrefix {
    QString letters;
    QString chapter;
};

// The look-ups of the quota-library panel over the attached quota book (deBM, deB, deZS,
// deGZNR, deZJZS).
class QuotaLibrary
{
public:
    explicit QuotaLibrary(QSqlDatabase database);

    // The chapter tree (own code FLID, parent ZLID) in book order.
    static BoundStatement chapters();
    // The quotas of a chapter and all its sub-chapters, in the table's order.
    static BoundStatement quotasOfChapter(const QString &chapter);
    // The chapter notes tree.
    static BoundStatement chapterNotes();
    // The quotas whose code contains the text, without regard to case, in book order.
    static BoundStatement quotasWithCodeContaining(const QString &text);

    // The letters of a code prefix: its first character and those after it up to the first
    // digit ("JD7" gives "JD").
    static QString CodeLetters(const QString &prefix);
    // The letters and chapter prefix a sheet starts with, by sub-project kind, engineering kind
    // and sheet kind; both empty where none is defined.
    static CodePrefix defaultPrefix(int FXMC, int GCLX, int ZLB);
    // The chapter of the first quota (in book order) whose code is the prefix, a "-" and a
    // number: "JD1" never takes "JD10-1"; empty when the book has none.
    QString defaultChapter(const QString &prefix) const;

    // The notes shown for a quota: "【定额注释】" and its note, then "【工作内容】" and its work
    // content, each present only when the book has one covering the code.
    QString quotaNotes(const QString &code) const;
    // The chapter to show for a quota on the chapter notes (the chapter of its deB row).
    QString chapterOfQuota(const QString &code) const;
    // Every code of the book in upper case, or nothing when the book cannot be read.
    std::optional<QSet<QString>> codes() const;

private:
    QString firstText(const QString &sql, const QVariantList &values) const;

    QSqlDatabase m_database;
};
