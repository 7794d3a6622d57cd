#pragma once

// The data a report's template is prepared with for one sub-project of the open project, for
// the designer's preview: the rows of the report kind's query and the report's variables.

#include "costing/print/ReportQueries.h"
#include "costing/print/ReportVariables.h"
#include "costing/reports/ReportPreparation.h"

#include <QSqlDatabase>

#include <optional>

namespace designer {

struct ProjectPreviewData {
    reports::ReportRows rows; // columns named even when the query gives no row
    ReportVariables variables;
};

// Runs the report kind's query and gathers the cover variables, the notes' for the notes and
// the fee rates for the fee summaries; nothing with a reason when a statement fails.
std::optional<ProjectPreviewData> projectPreviewData(const QSqlDatabase &project, const ReportRequest &request,
                                                     QString *error);

} // namespace designer
