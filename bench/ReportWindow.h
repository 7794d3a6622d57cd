#pragma once

// The report window of a generated sub-project with every report previewed together, as an
// estimator gets it with "全选" and "多选预览".
#include "GeneratedProject.h"

#include <QStringList>

#include <memory>

class TfrmPrint;

struct PreviewedProject {
    OpenProjectFixture project;
    GeneratedSubProject generated;
    QStringList gcids;
    std::unique_ptr<TfrmPrint> window;

    PreviewedProject();
    ~PreviewedProject();
    // Pages shown in the window's preview.
    int pageCount() const;
};

// Generates and calculates a sub-project of quotaRows quota rows, gives it the report templates
// and previews every report. Stops when the preview has no pages.
std::unique_ptr<PreviewedProject> previewEveryReport(int quotaRows);
