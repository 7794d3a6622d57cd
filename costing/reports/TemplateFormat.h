#pragma once

// Reading and writing report templates as text (the format is described in FORMAT.md).

#include "costing/reports/ReportTemplate.h"

#include <QByteArray>
#include <QString>

namespace reports {

// Where a template is wrong: the file, the line and column (both from 1) and what is wrong.
struct TemplateError {
    QString file;
    int line = 0;
    int column = 0;
    QString message;

    // "file:line:column: message"
    QString toString() const;
};

struct TemplateLoadResult {
    bool ok = false;
    ReportTemplate report;
    TemplateError error;
};

// Parses template text; fileName only names the source in an error.
TemplateLoadResult parseTemplate(const QByteArray &text, const QString &fileName);
TemplateLoadResult loadTemplateFile(const QString &path);

// The template in its canonical text: parsing it gives the same template back, and writing
// that again gives the same bytes.
QByteArray templateText(const ReportTemplate &report);
// Writes the text through a temporary file; false with a message in error when it fails.
bool saveTemplateFile(const ReportTemplate &report, const QString &path, QString *error);

} // namespace reports
