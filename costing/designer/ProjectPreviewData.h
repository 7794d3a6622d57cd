#pragma once

// The data a report's template is prepared with for one sub-project of the open project, for
// the designer's preview: the rows of the report kind's query and the report's variables.

#include "costing/print/ReportQueries.h"
#include "costing/print/ReportVariables.h"
#include "costing/reports/ReportPreparation.h"

#include <QList>
#include <QSqlDatabase>

#include <optional>

namespace designer {

struct ProjectPreviewData {
    reports::ReportRows rows; // columns named even when the query gives no row
    ReportVariables variables;
    // The price and amount formats of the memos fyJG<n> and fyJE<n> the report kind sets.
    QList<std::pair<QString, reports::DisplayFormat>> formats;
};

// Runs the report kind's query and gathers the cover variables, the notes' for the notes, the
// fee rates for the fee summaries and the formats of the price and amount memos; nothing with
// a reason when a statement fails.
std::optional<ProjectPreviewData> projectPreviewData(const QSqlDatabase &project, const ReportRequest &request,
                                                     int priceDecimals, QString *error);

} // namespace designer
