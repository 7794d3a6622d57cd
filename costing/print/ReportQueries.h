#pragma once

#include "core/data/SqlStatement.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

// What one report of the catalogue is prepared for.
struct ReportRequest {
    int kind = 0;             // the catalogue's BJ
    int gcid = 0;             // the sub-project
    QString reportName;       // the catalogue's MC: its words steer the material queries
    int projectKind = 0;      // 0 技改工程, 1 检修工程
    bool detailCut = false;   // the detail budget stops at the quota totals
    int amountDecimals = 0;
};

// The data of one report kind for one sub-project.
struct ReportData {
    bool prepared = true;                // false: this sub-project gives the report no pages
    std::optional<BoundStatement> query; // the report's rows; none for a report of variables only
    bool emptyGivesNoReport = false;     // a query without rows gives no pages
    int feeRateSheet = 0;                // sheet kind whose fee rates the report shows, 0 none
    int priceMemos = 0;                  // memos fyJG1.. that get the price format
    int amountMemos = 0;                 // memos fyJE1.. that get the amount format
};

// Builds the data of a report kind, running the look-ups some kinds need first; nothing with
// the database's message when a look-up fails. Every sub-project ID is bound.
std::optional<ReportData> reportData(const QSqlDatabase &project, const ReportRequest &request, QString *error);
