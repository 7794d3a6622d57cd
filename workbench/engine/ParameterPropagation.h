#pragma once

#include "workbench/project/ProjectInfo.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QSqlQuery;
class TDM;

// What a sub-project's parameters select, as the basic-information page holds them.
struct PropagationInput {
    int gcid = 0;
    SubProjectFields fields;
    SubProjectParameters parameters;
    QString quotaLibPath; // folder of the first quota book, with a trailing "/"
    QString province;     // the province in use
};

// The marks of the basic-information page that decide what is reloaded when it is left.
struct PropagationMarks {
    int engineeringTag = 0; // the engineering-kind box: 7 changed; 21, 22, 23 batch reloads
    bool region = false;
    bool voltage = false;
    bool category = false;
    bool specialArea = false;
    bool terrain = false;
};

// Copies the template rows that a sub-project's parameters select into its tables (fee and
// other-cost tables, division rows, quota and material adjustment lines, price-difference
// sheet) and writes the rates of the rate tables into their formulas. Each operation runs in
// one transaction on the project connection, whose system database is attached as "sys";
// template files are extracted into working copies, attached while they are read, then
// removed. A failure rolls its operation back and is collected in messages(); a missing
// template leaves the rows it would have replaced as they were.
class ParameterPropagation
{
public:
    ParameterPropagation(TDM &dm, QSqlDatabase project, PropagationInput input);

    // Runs what the marks ask for, in the order the page requires.
    void apply(const PropagationMarks &marks);

    bool importFeeTemplates();
    // keepManagementLines: the lines under "01" stay and are not loaded again.
    bool importOtherFeeTemplate(bool keepManagementLines);
    bool importDivision();
    bool setMaterialDivisionFlags();
    bool importQuotaAdjustments();
    bool importMainMaterialAdjustments();
    bool rebuildPriceDifference();
    bool applyPriceDifferenceRates();
    bool applyWinterRate();
    bool applyTaxRate();
    bool applySpecialRegion();
    bool applyTerrain();

    const QStringList &messages() const { return m_messages; }

    // The fee-template names of the project and engineering kinds, by sheet kind (index 0 is
    // sheet kind 1; an empty name means the kind has no fee table).
    static QStringList feeTemplateNames(int projectKind, int engineering);
    static QString otherFeeTemplateName(int projectKind, int engineering);
    // Replaces the rate between "×" and "%" of a formula; a formula without both is kept.
    static QString replaceRate(const QString &formula, const QString &rate);
    // A number as the rate tables' values are written into formulas: up to 15 significant digits.
    static QString rateText(double value);

private:
    using Work = std::function<void(QSqlQuery &query)>;

    // Runs work in one transaction; statement failures throw and roll everything back.
    bool inTransaction(const QString &what, const Work &work);
    void exec(QSqlQuery &query, const QString &sql, const QVariantList &values = {});
    void saveParameter(QSqlQuery &query, const QString &name, const QString &value);
    void fileRowsOfFormerDivisions(QSqlQuery &query);
    void setDivisionFlags(QSqlQuery &query);
    void setMaterialFlags(QSqlQuery &query);
    void rewriteRates(QSqlQuery &query, const QString &table, const QString &condition, const QVariantList &values,
                      const QString &rate);
    bool renovation() const { return m_projectKind == 0; }
    QList<int> shownSheetKinds() const;
    QString templatePath(const QString &folder, const QString &name, const QString &extension) const;
    QString quotaBookFile(const QString &keyword);

    TDM &m_dm;
    QSqlDatabase m_project;
    PropagationInput m_input;
    int m_projectKind = 0;
    int m_engineering = 0;
    QStringList m_messages;
};
