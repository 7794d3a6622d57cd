#pragma once

// Window tests of a saved project: the program with a registered project open in the project
// window with its real pages, and what its file, the register and a full recalculation hold.
// Header only: the logic tests' support library has no windows.
#include "core/data/uDM.h"
#include "core/frame/ProjectOpening.h"
#include "core/frame/FrameTags.h"
#include "costing/pages/CostPageForms.h"
#include "workbench/engine/PageDispatch.h"
#include "workbench/engine/StepRunner.h"
#include "workbench/project/uDGXM.h"

#include "TestRows.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

// A project window on file as the main window opens a project file: the working copy
// extracted and recorded by the opening; null when it did not open.
inline std::unique_ptr<TfrmDGXM> openProjectFile(ProgramFolderFixture &fixture, const QString &file)
{
    ProjectOpening opening(fixture.dm(), OpeningContext{AppPath, AppVersion}, fixture.prompter());
    QString error;
    const std::optional<OpenedProject> opened = opening.open(file, std::nullopt, &error);
    if (!opened)
        return nullptr;
    auto window = std::make_unique<TfrmDGXM>();
    window->XMID = opened->number;
    window->XMLJ = opened->storedPath;
    window->JYLJ = opened->workingCopy;
    window->StartItem = opened->startItem;
    window->Extracted = opened->extracted;
    window->show();
    return window->OpenProject() ? std::move(window) : nullptr;
}

// The program with a registered project of one sub-project (检修 架空线路 unless told otherwise),
// saved once, holding one quota row (labour 400, materials 500, machines 100) and a main material
// (100 m at 50) on the installation sheet, computed.
struct SavedProject {
    // The sub-project's kinds, as its basic-information page takes them.
    QString kind = u"检修工程"_s;
    QString engineering = u"架空线路"_s;
    ProgramFolderFixture fixture;
    std::unique_ptr<TfrmDGXM> window;
    QString file;

    bool start() { return startNew() && saveWithQuota(); }

    // The program with the new project, saved once, its sub-project never computed.
    bool startNew()
    {
        CurUserName = u"张工"_s;
        AutoSave = true;
        RCJLibFile = QStringLiteral(KOVA_PROGRAM_DIR "/定额库/RCJ.bde");
        if (!fixture.start() || !fixture.addQuotaLibraries())
            return false;
        DefWorkPath = u"./工程文件"_s;
        file = AppPath + u"工程文件/检修.kova"_s;
        registerCostPageForms();
        return QDir().mkpath(AppPath + u"工程文件"_s) && openNewProject();
    }

    bool openNewProject()
    {
        const QString copy = fixture.dm().DecDataFile(AppPath + u"BZ/XM.bxm"_s);
        fixture.dm().ExecSQL(fixture.dm().acSys(), u"insert into glOpenList(XMID,XMLJ,JYLJ) values(?,'',?)"_s,
                             {TabTag::NewProject, copy});
        window = std::make_unique<TfrmDGXM>();
        window->XMID = TabTag::NewProject;
        window->JYLJ = copy;
        window->show();
        if (!window->OpenProject())
            return false;
        window->findChild<QComboBox *>(u"cbFXMC"_s)->setCurrentText(kind);
        window->findChild<QComboBox *>(u"cbGCLX"_s)->setCurrentText(engineering);
        fixture.prompter().standingPath = AppPath + u"工程文件/检修"_s;
        return window->SaveProject(1) && window->SaveProject(0) && window->XMID >= 1;
    }

    bool saveWithQuota()
    {
        const int gcid = window->GCID.toInt();
        const QVariant leaf = readValue(window->acPub(), u"select ZLID from GCL where GCID=? and ZLB=0 and SJLB<>33 "
                                                         "and HFDC<>0 order by HFPX limit 1"_s,
                                        {gcid});
        const QStringList failures = {
            statementError(window->acPub(), u"update GCL set HFSJ2=1 where GCID=? and ZLB=0"_s, {gcid}),
            statementError(window->acPub(),
                           u"insert into GCL(ID,GCID,ZLB,SJLB,ZLID,FLID,BH,XM,DW,JSS,SL,JJ,RG,CL,JX,bzJJ,bzRG,bzCL,"
                           "bzJX,HJ,HFPX,PX) select 900,?,2,33,'00900',ZLID,'X-1','检修项','项','1',1,1000,400,500,100,"
                           "1000,400,500,100,1000,HFPX,1 from GCL where GCID=? and ZLB=0 and ZLID=?"_s,
                           {gcid, gcid, leaf}),
            statementError(window->acPub(), u"update ZCSB set HFSJ2=1 where GCID=? and ZLB=0"_s, {gcid}),
            statementError(window->acPub(),
                           u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,DW,SL,SCJG,HFPX,PX) select ?,2,33,'00500',"
                           "ZLID,'ZC-1','导线','m',100,50,HFPX,1 from GCL where GCID=? and ZLB=0 and ZLID=?"_s,
                           {gcid, gcid, leaf})};
        if (!leaf.isValid() || failures != QStringList(failures.size()))
            return false;
        // Leaving the sheet computes it; the file then holds the computed project.
        pages()->setCurrentIndex(TfrmDGXM::PageAZGCL);
        pages()->setCurrentIndex(TfrmDGXM::PageGCHZ);
        const bool saved = window->SaveProject(0);
        // What setting the project up told (the sub-project names no equipment library) is not
        // what a test of the save looks at.
        fixture.notifier().messages.clear();
        return saved;
    }

    // What the program told, but that the sub-project names no equipment library (told as the
    // project was set up and as its quantity pages open).
    QStringList messagesBesidesTheLibrary()
    {
        QStringList messages = fixture.notifier().messages;
        messages.removeIf([](const QString &message) { return message.contains(u"设备材料库"_s); });
        return messages;
    }

    QTabWidget *pages() const { return window->findChild<QTabWidget *>(u"pcDGXM"_s); }

    // Closes the window, which saves the project; false when it stayed open.
    bool close()
    {
        if (!window->close())
            return false;
        window.reset();
        return true;
    }

    // Opens the project's file in a new window, as the main window opens a project file.
    bool reopen()
    {
        window = openProjectFile(fixture, file);
        return window != nullptr;
    }

    bool closeAndReopen(const std::function<void()> &whileClosed = {})
    {
        if (!close())
            return false;
        if (whileClosed)
            whileClosed();
        return reopen();
    }

    // The sub-project's total in the saved file.
    double savedTotal()
    {
        const QString copy = fixture.dm().DecDataFile(file);
        const OpenedDatabase saved(copy);
        const double total = readValue(saved.connection(), u"select HJ from HZB where GCID=? and SJLB=38"_s,
                                       {window->GCID.toInt()})
                                 .toDouble();
        QFile::remove(copy);
        return total;
    }

    double registeredTotal()
    {
        return readValue(fixture.dm().acSys(), u"select GCZJ from glXMGL where ZLID=FLID and ZLID=?"_s,
                         {window->XMKey})
            .toDouble();
    }

    // What the calculation reads from the window for the current sub-project.
    CalculationContext calculationContext() const
    {
        CalculationContext context;
        context.connection = window->acPub();
        context.gcid = window->GCID.toInt();
        // The kinds the basic-information page shows, which the user may have changed.
        context.maintenanceProject = window->findChild<QComboBox *>(u"cbFXMC"_s)->currentText() != FXMCItems.front();
        context.engineeringKind =
            static_cast<int>(GCLXItems.indexOf(window->findChild<QComboBox *>(u"cbGCLX"_s)->currentText()));
        context.sheetShown = {false, pages()->isTabVisible(TfrmDGXM::PageJZGCL), true,
                              pages()->isTabVisible(TfrmDGXM::PageCCGCL)};
        context.amountDecimals = AmountDecimals;
        context.priceDecimals = PriceDecimals;
        context.resourceLibrary = RCJLibFile;
        return context;
    }

    // Every step of the sub-project run over its working copy, as a full recalculation does.
    double recalculatedTotal()
    {
        const CalculationContext context = calculationContext();
        QString error;
        if (!runCalculationSteps(fixture.dm(), context, PageDispatch::fullOrder(), &error))
            qWarning("%s", qUtf8Printable(error));
        return readValue(window->acPub(), u"select HJ from HZB where GCID=? and SJLB=38"_s, {context.gcid}).toDouble();
    }
};

