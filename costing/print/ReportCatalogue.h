#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// One row of the report catalogue glBGBH: a report template and how it is listed.
struct CatalogueReport {
    int id = 0;
    QString name;          // MC: list caption and template file name
    QString requiredTable; // TJ: listed only while this project table holds a row
    QString sheetName;     // GZBM: worksheet name of the prepared report
    int kind = 0;          // BJ: selects the report's query
    QString number;        // BH
};

// What the project holds that decides which catalogue rows are listed.
struct ReportListFacts {
    int projectKind = 0;     // 0 技改工程, 1 检修工程
    int subProjectCount = 0; // sub-projects of the project window's list
    bool hasSubstationOrCommunication = false;
    bool supplierSplit = false; // main materials split into 甲供/乙供 by the material summary
};

// The printed catalogue rows of a project kind, in ID order; nothing with a reason on failure.
std::optional<QList<CatalogueReport>> readCatalogue(const QSqlDatabase &system, int projectKind, QString *error);

// Reads the project's facts; false with a reason on failure.
bool readListFacts(const QSqlDatabase &project, ReportListFacts *facts, QString *error);

// Whether a catalogue row is listed for the project; a required table the project does not hold
// is an error.
std::optional<bool> isReportListed(const QSqlDatabase &project, const CatalogueReport &report,
                                   const ReportListFacts &facts, QString *error);

// The catalogue rows listed for the project, in catalogue order.
std::optional<QList<CatalogueReport>> listedReports(const QSqlDatabase &system, const QSqlDatabase &project,
                                                    const ReportListFacts &facts, QString *error);
