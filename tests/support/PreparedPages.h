#pragma once

// Pages of a report template in its text format, prepared from rows as the report window
// prepares them, the project's name (GCMC) answered as "甲线路工程".
#include "costing/reports/ReportPreparation.h"
#include "costing/reports/TemplateFormat.h"

#include <gtest/gtest.h>

inline reports::PreparedReport preparedPages(const QByteArray &layout, const reports::ReportRows &rows)
{
    const reports::TemplateLoadResult loaded = reports::parseTemplate(layout, QStringLiteral("report"));
    EXPECT_TRUE(loaded.ok) << qPrintable(loaded.error.toString());
    return reports::prepareReport(loaded.report, rows, [](const QString &name) -> std::optional<QString> {
        if (name == u"GCMC")
            return QStringLiteral("甲线路工程");
        return std::nullopt;
    });
}
