#pragma once

// The names a memo's text can refer to in the designer, and sample rows to preview a template
// with when no project's data is at hand.

#include "costing/reports/ReportPreparation.h"
#include "costing/reports/ReportTemplate.h"

#include <QStringList>

namespace designer {

// The variables the report window answers (cover, notes and fee-rate variables) and the page
// numbers, in the order the designer offers them.
const QStringList &reportVariableNames();

// The [names] the template's memos use that are not variables, in order of first use, each
// once (compared without case).
QStringList templateFieldNames(const reports::ReportTemplate &report);

// Rows for a preview: one column per field name, rowCount rows. A field that a memo shows with
// a number format, or that a price or amount memo (fyJG<n>, fyJE<n>) shows, gets the number
// (row + 1) * 1234.5, any other "<name><row + 1>".
reports::ReportRows sampleRows(const reports::ReportTemplate &report, int rowCount = 3);

// Answers every variable with its own name, so that a preview shows where each one goes.
reports::VariableLookup sampleVariables();

} // namespace designer
