/*
 * Finds and replaces the total-pages placeholder without regard to case, and gives every object
 * built without a style one shared default style, so such objects add no style of their own.
 */
#include "costing/reports/PreparedPage.h"

namespace reports {

namespace {

const QString TotalPagesPlaceholder = QStringLiteral("[_wkt_TotalPages]");

} // namespace

QString replaceTotalPages(const QString &text, int totalPages)
{
    if (!holdsTotalPages(text))
        return text;
    QString replaced = text;
    return replaced.replace(TotalPagesPlaceholder, QString::number(totalPages), Qt::CaseInsensitive);
}

bool holdsTotalPages(const QString &text)
{
    return text.contains(TotalPagesPlaceholder, Qt::CaseInsensitive);
}

namespace {

const ObjectStylePointer &defaultStyle()
{
    // Built once, on first use; objects share it until editStyle gives one its own copy.
    static const ObjectStylePointer style(new SharedObjectStyle);
    return style;
}

} // namespace

PreparedObject::PreparedObject() : m_style(defaultStyle()) {}

void PreparedObject::setText(const QString &newText)
{
    text = newText;
    totalPages = holdsTotalPages(newText);
}

} // namespace reports
