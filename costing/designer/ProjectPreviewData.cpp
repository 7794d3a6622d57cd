/*
 * Gathers, for the designer's preview of one sub-project, the report kind's query rows, its
 * variables and the display formats of its numbered price and amount memos. projectPreviewData
 * first asks reportData what the kind needs, then adds variables in stages and reads the rows
 * last, and only when the kind is prepared from a query. Each step gets the caller's error
 * pointer, and the first step that fails ends the whole call with std::nullopt.
 */
#include "costing/designer/ProjectPreviewData.h"

#include "core/data/SqlStatement.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace designer {

namespace {

// A request whose kind equals this value gets the notes variables in addition to the cover
// variables.
constexpr int NotesKind = 2;

// The query is read once, from first row to last, so it runs forward-only. Column names are taken
// from the record before any row is read, so a query that returns no row still names its columns.
// Each row is a QVariantList in column order, appended to rows without clearing them.
bool readQueryRows(const QSqlDatabase &project, const BoundStatement &statement, reports::ReportRows &rows,
                   QString *error)
{
    QSqlQuery query(project);
    query.setForwardOnly(true);
    if (!runStatement(query, statement, error))
        return false;
    const QSqlRecord record = query.record();
    for (int column = 0; column < record.count(); ++column)
        rows.columns.append(record.fieldName(column));
    while (query.next()) {
        rows.rows.append(QVariantList());
        for (int column = 0; column < record.count(); ++column)
            rows.rows.last().append(query.value(column));
    }
    return true;
}

} // namespace

std::optional<ProjectPreviewData> projectPreviewData(const QSqlDatabase &project, const ReportRequest &request,
                                                     int priceDecimals, QString *error)
{
    const std::optional<ReportData> data = reportData(project, request, error);
    if (!data)
        return std::nullopt;
    ProjectPreviewData preview;
    if (!setCoverVariables(project, request.gcid, request.amountDecimals, preview.variables, error))
        return std::nullopt;
    if (request.kind == NotesKind
        && !addNotesVariables(project, {request.gcid}, request.projectKind, request.amountDecimals, preview.variables,
                              error))
        return std::nullopt;
    // A fee-rate sheet of 0 means the kind has no fee rates to add.
    if (data->feeRateSheet != 0
        && !addFeeRateVariables(project, request.gcid, data->feeRateSheet, preview.variables, error))
        return std::nullopt;
    // With priceMemos at 2, the memos fyJG1 and fyJG2 get fixed decimals from priceDecimals. The
    // fyJE memos use the request's amountDecimals instead.
    for (int n = 1; n <= data->priceMemos; ++n)
        preview.formats.append({QStringLiteral("fyJG%1").arg(n), reports::DisplayFormat::fixedDecimals(priceDecimals)});
    for (int n = 1; n <= data->amountMemos; ++n)
        preview.formats.append(
            {QStringLiteral("fyJE%1").arg(n), reports::DisplayFormat::fixedDecimals(request.amountDecimals)});
    // When the kind is not prepared or has no query, the rows stay empty and the preview still
    // succeeds.
    if (data->prepared && data->query && !readQueryRows(project, *data->query, preview.rows, error))
        return std::nullopt;
    return preview;
}

} // namespace designer
