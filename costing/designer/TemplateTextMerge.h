#pragma once

// Saving an edited template so that the file changes only where the template did: the lines of
// the page, bands and memos left as they were stay byte for byte (with the blank lines before
// them), changed and new ones are written in the canonical form, removed ones go.

#include "costing/reports/ReportTemplate.h"

#include <QByteArray>

namespace designer {

// The text of the edited template built on the original file's text; the canonical text when
// the original does not read as a template.
QByteArray editedTemplateText(const reports::ReportTemplate &edited, const QByteArray &original);

} // namespace designer
