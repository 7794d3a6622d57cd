#pragma once

#include "costing/print/ReportCatalogue.h"
#include "costing/print/ReportVariables.h"
#include "costing/reports/PageRenderer.h"
#include "costing/reports/PreparedReport.h"
#include "costing/reports/TemplateFormat.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What the report window is opened with.
struct ReportSessionSettings {
    QString appPath;                              // the program folder, with a trailing "/"
    QString templateSet = QStringLiteral("A4横向模板"); // folder of the templates under "Report/"
    bool detailCut = false;                       // the detail budget stops at the quota totals
    int projectKind = 0;                          // 0 技改工程, 1 检修工程
    QStringList gcids;                            // the sub-projects in tree order
    int priceDecimals = 2;
    int amountDecimals = 0;

    // What the report window opens its session with: the program's folder, configuration and
    // decimals.
    static ReportSessionSettings ofProgram(int projectKind, const QStringList &gcids);
};

// The report window's work apart from its widgets: the list of reports, preparing a chosen
// report for every sub-project, the merged preview of several reports, and the cover and notes
// pages the user edits and saves into the project.
class ReportSession
{
public:
    static inline const QString CoverName = QStringLiteral("报表封面");
    static inline const QString NotesName = QStringLiteral("编制说明");

    ReportSession(const QSqlDatabase &project, const QSqlDatabase &system, ReportSessionSettings settings);

    // Reads the listed reports and puts the project's saved cover and notes pages where
    // preparation finds them. Nothing with a reason on failure.
    std::optional<QList<CatalogueReport>> loadList(QString *error);

    // Prepares a report in place of the pages shown: the cover, the notes and the grand summary
    // once, any other report for every sub-project in turn.
    bool choose(const CatalogueReport &report, QString *error);
    // Prepares several reports, sub-project by sub-project, each in list order; the cover, the
    // notes and the grand summary come once, among the first sub-project's. Progress counts the
    // reports prepared; when it answers false the preparation stops and no pages are shown
    // (false with no reason).
    bool previewSeveral(const QList<CatalogueReport> &reports, QString *error,
                        const reports::ProgressCallback &progress = {});

    // Whether the pages shown are the cover or the notes alone, which "保存当前报表" keeps.
    bool canSaveCurrent() const { return m_current == CoverName || m_current == NotesName; }
    // The report whose pages are shown alone; empty after a merged preview.
    const QString &currentReport() const { return m_current; }
    // The project's name, as its cover names it; empty when it cannot be read.
    QString projectName() const;
    // Saves the pages shown as the project's cover or notes pages, into the project and the
    // file preparation reads; false with a reason when nothing may be saved or a write fails.
    bool saveCurrent(QString *error);
    // Drops the saved cover and notes pages, so that both are prepared from their templates
    // again.
    bool dropSavedPages(QString *error);

    // The pages shown as they are held: a merged preview's pages packed.
    const reports::PreparedReport &shownPages() const { return m_pages; }
    // The pages shown as objects, to read or change in place.
    reports::PreparedReport &pages()
    {
        m_pages.unpack();
        return m_pages;
    }
    const QStringList &pageNames() const { return m_pageNames; }

    // Where the template of a report is, and where a report's saved pages are kept while the
    // window works: named from the project's working copy, never from the project's name.
    QString templatePath(const QString &reportName) const;
    QString savedPagesPath(const QString &reportName) const;

private:
    bool prepare(const CatalogueReport &report, int gcid, const QString &sheetName, reports::PreparedReport &out,
                 QString *error);
    bool prepareFromTemplate(const CatalogueReport &report, int gcid, const QString &sheetName,
                             reports::PreparedReport &out, QString *error);
    bool keep(const CatalogueReport &report, int gcid, const QString &sheetName, const QString &pageName,
              reports::PreparedReport &merged, QString *error);
    void addPageNames(const QString &name, reports::PreparedReport &pages);
    // The template at a path, parsed once for each text the file holds: a merged preview reads
    // each template for every sub-project, and a template saved in between is parsed again.
    reports::TemplateLoadResult loadTemplate(const QString &path);
    bool writeSavedPages(const QString &reportName, const QVariant &stored, QString *error);

    QSqlDatabase m_project;
    QSqlDatabase m_system;
    ReportSessionSettings m_settings;
    QString m_projectKey;
    ReportVariables m_variables;
    reports::PreparedReport m_pages;
    QStringList m_pageNames;
    QString m_current; // the single report whose pages are shown; empty after a merged preview
    struct ParsedTemplate {
        QByteArray text;
        reports::TemplateLoadResult loaded;
    };
    QHash<QString, ParsedTemplate> m_templates; // by path
};
