#pragma once

// Prepared pages: what a template gives for one set of rows, ready to draw, print and export.
// Pages are kept in a binary stream of ours (a magic, a version, then the pages compressed),
// which can be saved, loaded in place of the pages, or appended after them. The placeholder
// [_wkt_TotalPages] of a template's memo, in any case, is replaced by the report's tag whenever
// the pages are read back: drawn or stored in a stream (which therefore holds the number);
// preparation sets the tag to the page count. Which objects hold the placeholder is known from
// the time their text is set, so that reading pages back looks at those objects only, and a
// value that merely reads like the placeholder is shown as it stands.
//
// A report that holds many pages keeps them packed (PackedPages.h): each page is read back
// when it is drawn, printed or exported, and the list of pages as objects is empty.

#include "costing/reports/PackedPages.h"
#include "costing/reports/PreparedPage.h"

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>

namespace reports {

class PreparedReport
{
public:
    // What one stream may hold, far above any report and far below what exhausts memory: saved
    // pages come with a project, so a stream made to inflate into gigabytes is refused.
    static constexpr qsizetype MaxStreamPayloadBytes = qsizetype(64) << 20;
    static constexpr qsizetype MaxStreamPages = 20000;
    static constexpr qsizetype MaxStreamObjects = 400000;

    int tag = 0;
    // The pages as objects, to read and change in place; empty while the pages are packed.
    QList<PreparedPage> pages;

    int pageCount() const { return static_cast<int>(isPacked() ? m_packed.size() : pages.size()); }
    // A page to read, read back from its packed form when the pages are packed.
    PreparedPage page(int index) const;
    // A page's name, worksheet name and size; its objects only when the pages are not packed.
    const PreparedPage &pageOutline(int index) const;
    void clear();
    // Sets the tag to the number of pages, which the total-pages placeholder then shows.
    void setTagToPageCount() { tag = pageCount(); }
    // Marks the last page as the end of a worksheet of that name; nothing without pages.
    void markWorksheetEnd(const QString &worksheetName);
    // An object's text as it reads back: the total-pages placeholder replaced by the tag.
    QString displayText(const PreparedObject &object) const;

    // Packs the pages, and every page added from now on, until they are unpacked or cleared.
    void pack();
    bool isPacked() const { return m_isPacked; }
    // Makes the pages objects again, in the list of pages.
    void unpack();

    QByteArray toStream() const;
    // Replaces the pages by those of the stream; on failure the pages stay as they were and
    // error says why.
    bool loadStream(const QByteArray &stream, QString *error);
    // Adds the stream's pages after the present ones; on failure nothing is added.
    bool appendStream(const QByteArray &stream, QString *error);
    // Moves the pages of another report after the present ones, as its stream would add them:
    // its total-pages placeholders answered with its own tag. The other report is left empty.
    void appendPages(PreparedReport &&other);

    bool saveFile(const QString &path, QString *error) const;
    bool loadFile(const QString &path, QString *error);

    // Equal tags and pages, whether packed or not.
    bool operator==(const PreparedReport &other) const;

private:
    void addPage(PreparedPage &&page);

    bool m_isPacked = false;
    PackedPages m_packed;
};

} // namespace reports
