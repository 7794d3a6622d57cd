#pragma once

// Preparing a template into pages: the title band at the top of the first page, the page
// header (below the title there), the column header and the footer on every page, one master-data band per row, the summary band
// after the last row; a band that does not fit below what a page holds moves to the next page.

#include "costing/reports/PreparedReport.h"
#include "costing/reports/ReportTemplate.h"

#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace reports {

// The rows of the report's query.
struct ReportRows {
    QStringList columns;
    QList<QVariantList> rows;
};

// Answers a [variable] of a template; nullopt leaves it empty.
using VariableLookup = std::function<std::optional<QString>(const QString &name)>;

// The template's pages for these rows. The result's tag is its page count.
PreparedReport prepareReport(const ReportTemplate &report, const ReportRows &rows, const VariableLookup &variables);

} // namespace reports
