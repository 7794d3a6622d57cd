/*
 * Prepares report pages for printing and preview from the catalogue, the project database and the
 * report templates. A ReportSession keeps the shown pages, their names, the chosen report's name,
 * the shared report variables and a cache of parsed templates. loadList must run first: it mirrors
 * the stored cover and notes into files in the temp folder, then lists the reports. choose and
 * previewSeveral both go through keep and prepare to prepareFromTemplate, which takes its query
 * from reportData, reads the rows, loads the cached template, sets the memo formats and fills in
 * the variables. saveCurrent and dropSavedPages keep those temp files and the project's JBXX
 * columns in step.
 */
#include "costing/print/ReportSession.h"

#include "core/data/FileNames.h"
#include "core/data/SafeFileWrite.h"
#include "core/data/SqlStatement.h"
#include "core/data/uDM.h"
#include "core/settings/ConfigSettings.h"
#include "costing/print/ReportQueries.h"
#include "costing/reports/ReportPreparation.h"
#include "costing/reports/TemplateFormat.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace {

// Kinds 1 to 3 are the cover, the notes and the grand summary. They are prepared once, for the
// first sub-project, however many sub-projects the session holds.
bool isSingleReport(int kind)
{
    return kind >= 1 && kind <= 3;
}

std::optional<reports::ReportRows> readRows(const QSqlDatabase &project, const BoundStatement &statement,
                                            QString *error)
{
    QSqlQuery query(project);
    // The rows are read once in order, so a forward-only query is enough.
    query.setForwardOnly(true);
    if (!runStatement(query, statement, error))
        return std::nullopt;
    reports::ReportRows rows;
    // Column names come from the record before any row is read, so an empty result still carries
    // its columns.
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        rows.columns.append(record.fieldName(i));
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < record.count(); ++i)
            row.append(query.value(i));
        rows.rows.append(row);
    }
    return rows;
}

QList<int> subProjectIds(const QStringList &gcids)
{
    QList<int> ids;
    // A sub-project ID that is not a number becomes 0.
    for (const QString &gcid : gcids)
        ids.append(gcid.toInt());
    return ids;
}

} // namespace

ReportSessionSettings ReportSessionSettings::ofProgram(int projectKind, const QStringList &gcids)
{
    const ConfigSettings config = ConfigSettings::load(ConfigSettings::filePath(AppPath));
    ReportSessionSettings settings;
    settings.appPath = AppPath;
    settings.templateSet = config.templateSet;
    settings.detailCut = config.separateFeeTables;
    settings.projectKind = projectKind;
    settings.gcids = gcids;
    settings.priceDecimals = PriceDecimals;
    settings.amountDecimals = AmountDecimals;
    return settings;
}

ReportSession::ReportSession(const QSqlDatabase &project, const QSqlDatabase &system, ReportSessionSettings settings)
    : m_project(project)
    , m_system(system)
    , m_settings(std::move(settings))
{
    // The key is the first 16 hex digits of the SHA-1 of the working copy's absolute path. It
    // keeps the saved pages of different project files apart in the shared temp folder: report "X"
    // is saved as temp/X_<key>.rmf.
    const QByteArray workingCopy = QFileInfo(project.databaseName()).absoluteFilePath().toUtf8();
    m_projectKey = QString::fromLatin1(QCryptographicHash::hash(workingCopy, QCryptographicHash::Sha1).toHex().left(16));
}

QString ReportSession::templatePath(const QString &reportName) const
{
    const QString kindFolder = m_settings.projectKind == 0 ? u"技改工程"_s : u"检修工程"_s;
    // appPath is joined with no separator, so it must end with one.
    return m_settings.appPath + u"Report/"_s + m_settings.templateSet + u'/' + kindFolder + u'/' + reportName +
           u".rmf"_s;
}

QString ReportSession::savedPagesPath(const QString &reportName) const
{
    return m_settings.appPath + u"temp/"_s + reportName + u'_' + m_projectKey + u".rmf"_s;
}

std::optional<QList<CatalogueReport>> ReportSession::loadList(QString *error)
{
    QSqlQuery header(m_project);
    // The cover and notes come from the first header row with XM<>0, in ID order.
    if (!runStatement(header, u"select BZFM,BZSM from JBXX where XM<>0 order by ID"_s, {}, error))
        return std::nullopt;
    // If there is no such row, value() gives an invalid QVariant, which turns into empty bytes, so
    // both files are removed.
    header.next();
    // These files are written before listing so that prepare finds them for kinds 1 and 2.
    if (!writeSavedPages(CoverName, header.value(0), error) || !writeSavedPages(NotesName, header.value(1), error))
        return std::nullopt;
    ReportListFacts facts;
    facts.projectKind = m_settings.projectKind;
    // The grand summary is listed only when there is more than one sub-project.
    facts.subProjectCount = static_cast<int>(m_settings.gcids.size());
    if (!readListFacts(m_project, &facts, error))
        return std::nullopt;
    return listedReports(m_system, m_project, facts, error);
}

// The saved pages mirror the project's column: a project without them has no file either.
bool ReportSession::writeSavedPages(const QString &reportName, const QVariant &stored, QString *error)
{
    const QString path = savedPagesPath(reportName);
    const QByteArray bytes = stored.toByteArray();
    if (bytes.isEmpty()) {
        // A file that is already missing is not an error; only a failed removal is.
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            *error = u"无法删除文件 "_s + path;
            return false;
        }
        return true;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !writeFileAtomically(path, bytes)) {
        *error = u"无法写入文件 "_s + path;
        return false;
    }
    return true;
}

bool ReportSession::choose(const CatalogueReport &report, QString *error)
{
    // The old pages are dropped and m_current is set first, so a failure leaves no stale pages,
    // and saveCurrent knows which report is shown.
    m_pages.clear();
    m_pageNames.clear();
    m_current = report.name;
    // Without sub-projects the choice succeeds with no pages.
    if (m_settings.gcids.isEmpty())
        return true;
    if (isSingleReport(report.kind)) {
        if (!prepare(report, m_settings.gcids.first().toInt(), report.sheetName, m_pages, error))
            return false;
        addPageNames(report.name, m_pages);
        return true;
    }
    reports::PreparedReport merged;
    for (qsizetype p = 0; p < m_settings.gcids.size(); ++p) {
        // With several sub-projects, each sheet and page name gets a two-digit position. Sheet "S"
        // of the second of three becomes "02S"; with a single sub-project the names stay bare.
        const QString prefix = m_settings.gcids.size() > 1 ? QString::asprintf("%.2d", static_cast<int>(p + 1)) : QString();
        if (!keep(report, m_settings.gcids.at(p).toInt(), prefix + report.sheetName, prefix + report.sheetName,
                  merged, error))
            return false;
    }
    m_pages = std::move(merged);
    return true;
}

bool ReportSession::previewSeveral(const QList<CatalogueReport> &reports, QString *error,
                                   const reports::ProgressCallback &progress)
{
    m_pages.clear();
    m_pageNames.clear();
    m_current.clear();
    // Each report once for every sub-project, but the cover, the notes and the grand summary once.
    qsizetype singles = 0;
    for (const CatalogueReport &report : reports)
        singles += isSingleReport(report.kind) ? 1 : 0;
    // Two single reports and three others over four sub-projects give 2 + 3 × 4 = 14 steps.
    const auto total = static_cast<int>(singles + (reports.size() - singles) * m_settings.gcids.size());
    int done = 0;
    // Every page stays in memory while it is shown: packed, the pages take a fraction of it.
    reports::PreparedReport merged;
    merged.pack();
    for (qsizetype p = 0; p < m_settings.gcids.size(); ++p) {
        const QString prefix = m_settings.gcids.size() > 1 ? QString::asprintf("%.2d", static_cast<int>(p + 1)) : QString();
        for (const CatalogueReport &report : reports) {
            // Single reports are taken only in the first pass, so they appear once, ahead of the
            // second sub-project's pages.
            if (isSingleReport(report.kind) && p > 0)
                continue;
            // Progress gets the step number before each report. Returning false cancels the
            // preview: the names are cleared and false is returned without writing error.
            if (progress && !progress(done++, total)) {
                m_pageNames.clear();
                return false;
            }
            const bool kept =
                isSingleReport(report.kind)
                    ? keep(report, m_settings.gcids.first().toInt(), report.sheetName, report.name, merged, error)
                    : keep(report, m_settings.gcids.at(p).toInt(), prefix + report.sheetName, prefix + report.sheetName,
                           merged, error);
            if (!kept)
                return false;
        }
    }
    // The final call reports completion, and its return value is ignored.
    if (progress)
        progress(total, total);
    // m_pages is replaced only on success; on any failure it stays empty from the start of the
    // method.
    m_pages = std::move(merged);
    return true;
}

// Prepares one report for one sub-project and moves its pages, named, after those kept so far;
// each report keeps its own page count.
bool ReportSession::keep(const CatalogueReport &report, int gcid, const QString &sheetName, const QString &pageName,
                         reports::PreparedReport &merged, QString *error)
{
    reports::PreparedReport pages;
    if (!prepare(report, gcid, sheetName, pages, error))
        return false;
    addPageNames(pageName, pages);
    merged.appendPages(std::move(pages));
    return true;
}

void ReportSession::addPageNames(const QString &name, reports::PreparedReport &pages)
{
    const int count = pages.pageCount();
    for (int k = 0; k < count; ++k) {
        // One page takes the bare name, and several are numbered: three pages of "01S" become "01S
        // 1", "01S 2" and "01S 3". m_pageNames gets them in the same order as the merged pages.
        const QString pageName = count == 1 ? name : name + u' ' + QString::number(k + 1);
        pages.pages[k].name = pageName;
        m_pageNames.append(pageName);
    }
}

bool ReportSession::prepare(const CatalogueReport &report, int gcid, const QString &sheetName,
                            reports::PreparedReport &out, QString *error)
{
    // out is cleared so that a skipped report adds no pages.
    out.clear();
    // A name the catalogue gives a template file is a plain file name, never a path.
    if (!FileNames::isPlainFileName(report.name) || !QFileInfo::exists(templatePath(report.name)))
        return true;
    // The cover variables of this sub-project are set in the shared variables before every report.
    if (!setCoverVariables(m_project, gcid, m_settings.amountDecimals, m_variables, error))
        return false;
    if (report.kind == 1 || report.kind == 2) {
        const QString saved = savedPagesPath(report.name);
        // A saved cover or notes file takes precedence over the template and is loaded as it is.
        if (QFileInfo::exists(saved))
            return out.loadFile(saved, error);
        // The notes also get variables computed over all sub-projects of the session.
        if (report.kind == 2 && !addNotesVariables(m_project, subProjectIds(m_settings.gcids), m_settings.projectKind,
                                                   m_settings.amountDecimals, m_variables, error))
            return false;
    }
    return prepareFromTemplate(report, gcid, sheetName, out, error);
}

bool ReportSession::prepareFromTemplate(const CatalogueReport &report, int gcid, const QString &sheetName,
                                        reports::PreparedReport &out, QString *error)
{
    const std::optional<ReportData> data =
        reportData(m_project, {report.kind, gcid, report.name, m_settings.projectKind, m_settings.detailCut,
                               m_settings.amountDecimals},
                   error);
    if (!data)
        return false;
    // A report that this sub-project does not prepare succeeds with no pages, as costSummary gives
    // when the project type does not match.
    if (!data->prepared)
        return true;
    // The fee rates of the named sheet are added to the variables before the template is filled
    // in.
    if (data->feeRateSheet != 0 && !addFeeRateVariables(m_project, gcid, data->feeRateSheet, m_variables, error))
        return false;
    reports::ReportRows rows;
    if (data->query) {
        std::optional<reports::ReportRows> read = readRows(m_project, *data->query, error);
        if (!read)
            return false;
        rows = std::move(*read);
    }
    // Only kinds that ask for it are dropped when they have no rows; the others print their
    // template with no rows.
    if (data->emptyGivesNoReport && rows.rows.isEmpty())
        return true;
    reports::TemplateLoadResult loaded = loadTemplate(templatePath(report.name));
    if (!loaded.ok) {
        *error = loaded.error.toString();
        return false;
    }
    const reports::DisplayFormat price = reports::DisplayFormat::fixedDecimals(m_settings.priceDecimals);
    const reports::DisplayFormat amount = reports::DisplayFormat::fixedDecimals(m_settings.amountDecimals);
    // A count of 4 formats fyJG1 to fyJG4; the amount memos follow the same pattern with fyJE.
    for (int n = 1; n <= data->priceMemos; ++n)
        loaded.report.setDisplayFormat(u"fyJG"_s + QString::number(n), price);
    for (int m = 1; m <= data->amountMemos; ++m)
        loaded.report.setDisplayFormat(u"fyJE"_s + QString::number(m), amount);
    out = reports::prepareReport(loaded.report, rows,
                                 [this](const QString &name) { return m_variables.value(name); });
    // The prepared pages are marked as ending the worksheet of this name.
    out.markWorksheetEnd(sheetName);
    return true;
}

reports::TemplateLoadResult ReportSession::loadTemplate(const QString &path)
{
    QFile file(path);
    // An unreadable file is passed straight to loadTemplateFile and is not cached.
    if (!file.open(QIODevice::ReadOnly))
        return reports::loadTemplateFile(path);
    const QByteArray text = file.readAll();
    const auto parsed = m_templates.constFind(path);
    // The cache is keyed by path but checked against the file's full contents, so an edited
    // template is parsed again.
    if (parsed != m_templates.cend() && parsed->text == text)
        return parsed->loaded;
    reports::TemplateLoadResult loaded = reports::parseTemplate(text, path);
    // The result is cached whether or not it parsed, until the file's bytes change.
    m_templates.insert(path, {text, loaded});
    return loaded;
}

QString ReportSession::projectName() const
{
    QSqlQuery query(m_project);
    QString error;
    // Any failure gives an empty name, and its reason is dropped.
    if (!runStatement(query, u"select GCMC from JBXX where XM<>0 order by ID"_s, {}, &error) || !query.next())
        return {};
    return query.value(0).toString();
}

bool ReportSession::saveCurrent(QString *error)
{
    if (!canSaveCurrent() || m_pages.pageCount() == 0) {
        *error = u"只能保存单独预览的报表封面或编制说明"_s;
        return false;
    }
    const QString path = savedPagesPath(m_current);
    // The pages are written to the temp file first and then stored as a stream in the header.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !m_pages.saveFile(path, error))
        return false;
    // The cover goes to BZFM and the notes to BZSM, on every header row with XM<>0.
    const QString column = m_current == CoverName ? u"BZFM"_s : u"BZSM"_s;
    QSqlQuery query(m_project);
    return runStatement(query, u"update JBXX set "_s + column + u"=? where XM<>0"_s, {m_pages.toStream()}, error);
}

bool ReportSession::dropSavedPages(QString *error)
{
    // The results of the removals are ignored, and the update clears both columns on every JBXX
    // row.
    QFile::remove(savedPagesPath(CoverName));
    QFile::remove(savedPagesPath(NotesName));
    QSqlQuery query(m_project);
    return runStatement(query, u"update JBXX set BZFM=NULL,BZSM=NULL"_s, {}, error);
}
