#pragma once

#include "core/data/SqlStatement.h"
#include "workbench/project/ProjectSaving.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <array>
#include <optional>

// The fields of a sub-project's JBXX row that the basic-information page edits.
struct SubProjectFields {
    QString kind;        // GCMC: 技改工程 or 检修工程
    QString engineering; // GCLX
    QString description; // GCMS
    QString JSDW, SGDW, BZDW, SJDW, SJFZ, SJZH, SHR, SHZH, BZR, BZZH;
    QDate BZRQ;
    QString SBCLK;

    bool operator==(const SubProjectFields &) const = default;
};

// The parameters of a sub-project (GCCS) that the basic-information page edits, with the
// defaults of a missing row.
struct SubProjectParameters {
    double scale = 0;                       // xxJSGM
    std::optional<QString> priceAdjustment; // xxJGTZ; missing: the page takes the newest document
    QString voltage = QStringLiteral("110kV及以下");  // xxDYDJ
    QString region = QStringLiteral("Ⅱ类");          // xxDQLB
    QString category = QStringLiteral("城镇");        // xxGCLB
    QString specialArea = QStringLiteral("一般地区"); // xxTSDQ
    std::array<double, 5> haul{};                   // xxGDYL: 人力, 汽车, 拖拉机, 船舶, 索道 (km)
    std::array<double, 8> terrain{100, 0, 0, 0, 0, 0, 0, 0}; // xxDXBL: 平地 ... 沙漠 (%)

    bool operator==(const SubProjectParameters &) const = default;
};

// What the basic-information page saves of one sub-project.
struct SubProjectValues {
    int gcid = 0;
    SubProjectFields fields;
    SubProjectParameters parameters;

    bool operator==(const SubProjectValues &) const = default;
};

// Fixed lists of the parameter boxes.
inline const QStringList VoltageItems = {QStringLiteral("110kV及以下"), QStringLiteral("220kV"),
                                         QStringLiteral("330kV"), QStringLiteral("500kV"), QStringLiteral("750kV")};
inline const QStringList RegionItems = {QStringLiteral("Ⅰ类"), QStringLiteral("Ⅱ类"), QStringLiteral("Ⅲ类"),
                                        QStringLiteral("Ⅳ类"), QStringLiteral("Ⅴ类")};
inline const QStringList CategoryItems = {QStringLiteral("市区"), QStringLiteral("城镇"), QStringLiteral("乡村")};
inline const QStringList SpecialAreaItems = {QStringLiteral("一般地区"), QStringLiteral("高海拔地区"),
                                             QStringLiteral("高纬度寒冷地区"), QStringLiteral("酷热地区")};

// What the kinds of a sub-project show: the building and demolition quantity pages, the
// caption of page 2 and the label of the scale box.
struct PageLayout {
    bool buildingPage = false;
    bool demolitionPage = false;
    QString installationCaption;
    QString scaleLabel;
};
PageLayout pageLayout(const QString &kind, const QString &engineering);

// Reading and writing the basic information of a project: the header fields, each
// sub-project's fields and parameters, and its attachments. Failures come back with a reason.
namespace ProjectInfo {

// The header's batch, name, number and budget kind.
std::optional<HeaderFields> loadHeader(const QSqlDatabase &project, QString *error);

std::optional<SubProjectFields> loadFields(const QSqlDatabase &project, int gcid, QString *error);
// Writes the fields (trimmed, the date as yyyy-MM-dd) and the program version as WJBB2.
bool saveFields(const QSqlDatabase &project, int gcid, const SubProjectFields &fields, QString *error);

// Replaces the row of one named parameter of a sub-project in GCCS.
bool saveParameter(QSqlQuery &query, int gcid, const QString &name, const QString &value, QString *error);
SubProjectParameters loadParameters(const QSqlDatabase &project, int gcid, QString *error);
// Writes the eight parameters of the page, each replacing its row, in one transaction.
bool saveParameters(const QSqlDatabase &project, int gcid, const SubProjectParameters &parameters, QString *error);

// saveFields and saveParameters of one sub-project; both run, and the first failure is in error.
bool saveSubProject(const QSqlDatabase &project, const SubProjectValues &values, QString *error);

// Numbers joined by "," with two decimals and "." whatever the locale; and the reverse, with
// missing or unreadable entries as 0.
QString joinNumbers(const double *values, qsizetype count);
void splitNumbers(const QString &text, double *values, qsizetype count);

// The attachment list of a sub-project: ID, FName, FSize and AddTime, in the order added.
BoundStatement attachmentsStatement(int gcid);
// Stores a file whole under its base name; its key, or nothing with a reason.
std::optional<int> addAttachment(const QSqlDatabase &project, int gcid, const QString &file, QString *error);
std::optional<QByteArray> attachmentBytes(const QSqlDatabase &project, int id, QString *error);
bool deleteAttachment(const QSqlDatabase &project, int id, QString *error);
// True for a file the desktop would run rather than show: programs, scripts and launchers.
bool isRunnable(const QString &name, const QByteArray &bytes);
// Writes bytes to folder under the base name of name, not executable; the path, or "" on failure.
QString writeAttachmentFile(const QString &folder, const QString &name, const QByteArray &bytes);

// Description templates: the text of a file (UTF-8 or GBK), and writing one (UTF-8), with
// ".txt" appended to a name that lacks it; the name written, or "" on failure.
std::optional<QString> readTemplate(const QString &file);
QString writeTemplate(const QString &file, const QString &text);

} // namespace ProjectInfo
