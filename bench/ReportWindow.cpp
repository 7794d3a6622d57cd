/*
 * Builds a generated, calculated sub-project, copies the report templates into its program folder,
 * sets two GCCS parameters, and opens the print window with every report selected and previewed
 * together. PreviewedProject keeps the fixture, the generated project, the id list and the window
 * alive for as long as the preview is in use, and pageCount reads the page count from the window's
 * preview.
 */
#include "ReportWindow.h"

#include "app/startup/ProgramFolder.h"
#include "costing/print/uPrint.h"
#include "costing/reports/ReportPreview.h"

#include <QCheckBox>
#include <QToolButton>

using namespace Qt::StringLiterals;

PreviewedProject::PreviewedProject() = default;
PreviewedProject::~PreviewedProject() = default;

int PreviewedProject::pageCount() const
{
    // Takes the first ReportPreview child of the window, so the window must already be loaded and
    // previewed.
    return window->findChild<reports::ReportPreview *>()->pageCount();
}

std::unique_ptr<PreviewedProject> previewEveryReport(int quotaRows)
{
    auto previewed = std::make_unique<PreviewedProject>();
    OpenProjectFixture &project = previewed->project;
    const GeneratedSubProject &generated = previewed->generated = generateCalculatedSubProject(project, quotaRows);
    if (!copyMissingFiles(QStringLiteral(KOVA_PROGRAM_DIR "/Report"), project.program.appPath() + u"Report"_s))
        stop(u"cannot copy the report templates"_s);
    // Held in the struct because input.GCIDList is given its address, not a copy of the list.
    previewed->gcids = {QString::number(generated.context.gcid)};
    // The fee tables read these parameters, which the basic-information page sets.
    exec(generated.context.connection, u"delete from GCCS where GCID=? and csName in ('xxGDYL','xxDXBL')"_s,
         {generated.context.gcid});
    exec(generated.context.connection,
         u"insert into GCCS(GCID,csName,csValue) values(?,'xxGDYL','0,5,0,0,0'),(?,'xxDXBL','100,0,0,0,0,0,0,0')"_s,
         {generated.context.gcid, generated.context.gcid});
    auto &window = previewed->window = std::make_unique<TfrmPrint>();
    PageFormInput input;
    input.connection = generated.context.connection;
    input.GCID = QString::number(generated.context.gcid);
    input.GCIDList = &previewed->gcids;
    window->load(input);
    window->resize(1024, 700);
    window->show();
    // Ticking the select-all box and then pressing multi-preview puts every report into one
    // preview.
    window->findChild<QCheckBox *>(u"ckSelAll"_s)->click();
    window->findChild<QToolButton *>(u"sbMultiPreview"_s)->click();
    if (previewed->pageCount() == 0)
        stop(u"the preview of every report has no pages: "_s + project.program.notifier().messages.join(u'\n'));
    return previewed;
}
