#pragma once

// Pages kept in a compact byte form and read back one at a time. A merged preview holds every
// page of many reports at once: as objects they take several times the memory, and first
// touching that memory costs more than packing and reading back the pages that are shown,
// printed or exported.

#include "costing/reports/PreparedPage.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

#include <utility>

namespace reports {

class PackedPages
{
public:
    qsizetype size() const { return m_pages.size(); }
    bool isEmpty() const { return m_pages.isEmpty(); }

    // Adds a page as it is, total-pages placeholders and all.
    void append(const PreparedPage &page);
    // The page as it was appended.
    PreparedPage page(qsizetype index) const;
    // The page's name, worksheet name and size, without its objects.
    const PreparedPage &outline(qsizetype index) const { return m_pages.at(index).outline; }
    void setWorksheetName(qsizetype index, const QString &worksheetName);

private:
    struct Page {
        PreparedPage outline;
        quint32 objectCount = 0;
        QByteArray objects;
    };

    quint32 styleIndex(const PreparedObject &object);
    // Packs an object after the one before it on the page, null for the first.
    void packObject(const PreparedObject &object, const QRectF *previous);

    QList<Page> m_pages;
    // The objects' styles, each once, and where each one is in the list; by style, the left
    // and width of the first object packed with it.
    QList<ObjectStylePointer> m_styles;
    QList<std::pair<double, double>> m_columns;
    QHash<const SharedObjectStyle *, quint32> m_styleIndex;
    // A page's bytes while it is packed, kept for the next page.
    QByteArray m_scratch;
};

} // namespace reports
