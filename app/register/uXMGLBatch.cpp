// The project manager: the sub-menu "批量处理选择工程" and its batch over the marked projects.
#include "app/register/uXMGL.h"

#include "core/jobs/JobCaption.h"
#include "app/frame/Main.h"
#include "core/data/FileNames.h"
#include "core/data/WaitsHeldBack.h"
#include "core/data/uDM.h"
#include "core/data/uDMWidgets.h"
#include "core/frame/DialogFolders.h"
#include "core/frame/FrameTags.h"
#include "core/frame/uJDT.h"
#include "core/store/BatchProcessing.h"
#include "costing/print/uPrint.h"
#include "costing/reports/DocumentExport.h"
#include "costing/reports/PageRenderer.h"
#include "costing/reports/ReportPrinting.h"
#include "costing/reports/WorkbookExport.h"
#include "workbench/project/ProjectDocument.h"
#include "workbench/project/uDGXM.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTreeWidget>

#include <memory>

using BatchProcessing::Operation;

// Where a batch that drives project windows puts each project's reports: the folder chosen for
// an export, or the printer chosen for printing.
struct BatchOutput {
    QString folder;
    std::unique_ptr<QPrinter> printer;
    // The file the printer was set to write when printing to a file was chosen, else "".
    QString printFile;
};

namespace {

const QString BatchExportCommand = QStringLiteral("批量导出");

bool drivesProjectWindow(Operation operation)
{
    return static_cast<int>(operation) >= static_cast<int>(Operation::FeeTemplates);
}

bool isExport(Operation operation)
{
    return operation == Operation::ExportExcel || operation == Operation::ExportWord || operation == Operation::ExportPdf;
}

// The export folder or the printer, chosen once before the batch; false when the user cancelled.
bool chooseOutput(Operation operation, const QString &caption, BatchOutput *output)
{
    if (isExport(operation)) {
        const QString proposed = BatchProcessing::proposedExportFolder(
            DialogFolders::startFolder(BatchExportCommand) + QLatin1Char('/'), operation, QDate::currentDate());
        const bool made = !QFileInfo::exists(proposed) && QDir().mkpath(proposed);
        output->folder = DM->prompter().chooseFolder(QStringLiteral("选择文件目录"), proposed);
        // The proposal made for the dialog is not left behind empty when another folder was chosen.
        if (made && QDir::cleanPath(output->folder) != QDir::cleanPath(proposed))
            QDir().rmdir(proposed);
        DialogFolders::remember(BatchExportCommand, output->folder);
        return !output->folder.isEmpty();
    }
    if (operation == Operation::Print) {
        output->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The pages asked for are taken from each project's reports.
        if (!DM->prompter().choosePrinter(caption + QStringLiteral("（页数范围对每个工程分别计）"), *output->printer))
            return false;
        output->printFile = output->printer->outputFileName();
    }
    return true;
}

// "全选" and "多选预览" on the window's report page; null with the reason when the report
// window could not be made.
const reports::PreparedReport *prepareEveryReport(TfrmDGXM &window, QString *error)
{
    window.findChild<QTabWidget *>(QStringLiteral("pcDGXM"))->setCurrentIndex(TfrmDGXM::PageYLDY);
    auto *print = window.findChild<TfrmPrint *>();
    if (print == nullptr) {
        *error = QStringLiteral("报表无法打开。");
        return nullptr;
    }
    return &print->prepareEveryReport();
}

// A file of the folder named after the project, not yet taken.
QString projectFileIn(const QString &folder, const BatchProcessing::MarkedProject &project, const QString &extension)
{
    return TDM::GetOnlyFile(QDir(folder).filePath(FileNames::safeFileName(project.name) + extension));
}

// Writes the project's combined reports into the folder, in a file named after the project.
bool exportReports(TfrmDGXM &window, const BatchProcessing::MarkedProject &project, Operation operation,
                   const QString &folder, QString *error)
{
    const reports::PreparedReport *report = prepareEveryReport(window, error);
    if (report == nullptr)
        return false;
    const auto [extension, write] = operation == Operation::ExportExcel ? std::pair{QStringLiteral(".xlsx"), &reports::exportWorkbook}
                                    : operation == Operation::ExportWord ? std::pair{QStringLiteral(".rtf"), &reports::exportDocument}
                                                                         : std::pair{QStringLiteral(".pdf"), &reports::exportPdf};
    return write(*report, projectFileIn(folder, project, extension), {}, error) == reports::ExportOutcome::Done;
}

// Prints the project's combined reports as one job named after the project. Printing to a file
// gives each project a file of its own beside the chosen one, so that no job overwrites another.
bool printReports(TfrmDGXM &window, const BatchProcessing::MarkedProject &project, const BatchOutput &output,
                  QString *error)
{
    const reports::PreparedReport *report = prepareEveryReport(window, error);
    if (report == nullptr)
        return false;
    QPrinter &printer = *output.printer;
    const int last = printer.printRange() == QPrinter::PageRange ? std::min(printer.toPage(), report->pageCount()) : report->pageCount();
    const int first = printer.printRange() == QPrinter::PageRange ? printer.fromPage() : 1;
    if (first > last) {
        *error = QStringLiteral("报表只有%1页，没有第%2页起的页可打印").arg(report->pageCount()).arg(first);
        return false;
    }
    printer.setDocName(project.name);
    if (!output.printFile.isEmpty())
        printer.setOutputFileName(projectFileIn(QFileInfo(output.printFile).path(), project, QStringLiteral(".pdf")));
    return reports::printReport(*report, printer, first - 1, last - 1, {}, error) == reports::ExportOutcome::Done;
}

// Makes the window reload, for every sub-project in turn, what the operation names: a marked
// engineering-kind box reloads it when the sub-project is left, on the next one or on closing.
void markEverySubProject(TfrmDGXM &window, Operation operation)
{
    window.findChild<QTabWidget *>(QStringLiteral("pcDGXM"))->setCurrentIndex(TfrmDGXM::PageJBXX);
    auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("tvGCGL"));
    auto *kind = window.findChild<QComboBox *>(QStringLiteral("cbGCLX"));
    const QTreeWidgetItem *root = tree->topLevelItem(0);
    for (int i = 0; root != nullptr && i < root->childCount(); ++i) {
        tree->setCurrentItem(root->child(i));
        setWidgetTag(kind, static_cast<int>(operation));
    }
}


} // namespace

QMenu *TfrmXMGL::createBatchMenu()
{
    auto *menu = new QMenu(QStringLiteral("批量处理选择工程"), this);
    menu->setToolTipsVisible(true);
    const auto add = [this](QMenu *into, const QString &caption, Operation operation) {
        QAction *action = into->addAction(caption);
        connect(action, &QAction::triggered, this, [this, caption, operation] { runBatch(operation, caption); });
        return action;
    };
    QMenu *libraries = menu->addMenu(QStringLiteral("设备材料库"));
    for (const QString &library : ProjectDocument::equipmentLibraries(*DM, AppPath))
        add(libraries, library, Operation::EquipmentLibrary);
    DM->TraDirList.clear();
    libraries->setEnabled(!libraries->isEmpty());
    QMenu *prices = menu->addMenu(QStringLiteral("恢复材料市场价"));
    add(prices, QStringLiteral("按（名称、规格、单位）对应"), Operation::PricesByNameSpecUnit);
    add(prices, QStringLiteral("按（编号）对应"), Operation::PricesByCode);
    menu->addSeparator();
    const QList<QPair<QString, Operation>> windowOperations = {
        {QStringLiteral("取费文件"), Operation::FeeTemplates},
        {QStringLiteral("其他费文件"), Operation::OtherCostTemplate},
        {QStringLiteral("主材设备调整"), Operation::MaterialAdjustments},
        {QStringLiteral("导出Excel"), Operation::ExportExcel},
        {QStringLiteral("导出Word"), Operation::ExportWord},
        {QStringLiteral("导出PDF"), Operation::ExportPdf},
        {QStringLiteral("打印工程"), Operation::Print},
    };
    for (const auto &[caption, operation] : windowOperations)
        add(menu, caption, operation);
    return menu;
}

void TfrmXMGL::runBatch(Operation operation, const QString &caption)
{
    QList<BatchProcessing::MarkedProject> projects;
    QString error;
    if (!BatchProcessing::readMarkedProjects(DM->acSys(), &projects, &error)) {
        showError(error);
        return;
    }
    const bool projectWindowOpen = frmMain != nullptr && frmMain->hasProjectWindows();
    const QString refusal = BatchProcessing::startRefusal(projects.size(), projectWindowOpen);
    if (!refusal.isEmpty()) {
        DM->ShowMessage(refusal);
        return;
    }
    const QString question = BatchProcessing::confirmation(operation, caption);
    if (!question.isEmpty() && !DM->prompter().askYesNo(question))
        return;
    BatchOutput output;
    if (!chooseOutput(operation, caption, &output))
        return;
    const WaitsHeldBack onlyTheBatchProgress;
    const JobCaption progressTitle(caption);
    BatchProcessing::BatchOutcome outcome;
    if (drivesProjectWindow(operation))
        outcome = driveProjectWindows(projects, operation, caption, output);
    else if (operation == Operation::EquipmentLibrary)
        outcome = BatchProcessing::setEquipmentLibraries(*DM, projects, caption);
    else
        outcome = restoreMarketPrices(projects, operation, caption, output);
    RefreshRegister();
    const QString closing = BatchProcessing::closingMessage(outcome, projects.size(), output.folder);
    if (!closing.isEmpty())
        DM->ShowMessage(closing);
}

// The prices are restored in the files on the background job; each project changed is then
// opened and closed, so that its figures are computed from them and saved with its total in the
// register.
BatchProcessing::BatchOutcome TfrmXMGL::restoreMarketPrices(const QList<BatchProcessing::MarkedProject> &projects,
                                                            Operation match, const QString &caption,
                                                            const BatchOutput &output)
{
    // The register is read here, on its own thread; the job reads only these lists.
    QMap<QString, QList<BatchProcessing::SubProjectLibrary>> libraries;
    for (const BatchProcessing::MarkedProject &project : projects) {
        QString error;
        if (!BatchProcessing::subProjectLibraries(DM->acSys(), project.key, &libraries[project.key], &error)) {
            showError(error);
            return {};
        }
    }
    const QString folder = AppPath + QStringLiteral("设备材料库/");
    BatchProcessing::BatchOutcome restored =
        BatchProcessing::runOverProjects(projects, [&](const BatchProcessing::MarkedProject &project, QString *why) {
            return BatchProcessing::restoreMarketPrices(*DM, TDM::XDToZD(project.path), libraries.value(project.key),
                                                        folder, match, why);
        });
    if (restored.done.isEmpty())
        return restored;
    const BatchProcessing::BatchOutcome computed = driveProjectWindows(restored.done, match, caption, output);
    restored.failures += computed.failures;
    restored.cancelled = restored.cancelled || computed.cancelled;
    return restored;
}

// The window operations run on this thread, since they drive a project window; the progress
// window offers a cancel that is taken between projects.
BatchProcessing::BatchOutcome TfrmXMGL::driveProjectWindows(const QList<BatchProcessing::MarkedProject> &projects,
                                                            Operation operation, const QString &caption,
                                                            const BatchOutput &output)
{
    BatchProcessing::BatchOutcome outcome;
    const auto label = [&projects](qsizetype n) {
        return QStringLiteral("共有%1个工程，正在处理第%2个工程...").arg(projects.size()).arg(n + 1);
    };
    QPointer<TfrmJDT> progress = new TfrmJDT(this);
    progress->setWindowTitle(caption);
    progress->setTotalParts(static_cast<int>(projects.size()));
    progress->allowCancel();
    progress->Label1->setText(label(0));
    progress->showDrawn();
    for (qsizetype n = 0; n < projects.size(); ++n) {
        QApplication::processEvents();
        TfrmJDT *shown = progress.data();
        if (shown == nullptr || shown->cancelled()) {
            outcome.cancelled = true;
            break;
        }
        shown->Label1->setText(label(n));
        shown->repaint();
        const BatchProcessing::MarkedProject &project = projects.at(n);
        QString why;
        if (QFileInfo(TDM::XDToZD(project.path)).isFile()) {
            if (driveProjectWindow(project, operation, output, &why))
                outcome.done.append(project);
            else
                outcome.failures.append(project.name + QStringLiteral("：") + why);
        }
        if (progress != nullptr)
            progress->setPartsComplete(static_cast<int>(n + 1));
    }
    if (progress != nullptr)
        progress->close();
    return outcome;
}

// Opens the project under its own register row, lets the window do the operation and closes it
// with a save that asks nothing.
bool TfrmXMGL::driveProjectWindow(const BatchProcessing::MarkedProject &project, Operation operation,
                                  const BatchOutput &output, QString *error)
{
    {
        // Focusing a row marks its project alone; the batch keeps the marks the user set.
        const QScopedValueRollback keepMarks(m_selecting, true);
        LocateRegisterRow(project.key);
    }
    setWidgetTag(frmMain, CommandTag::Batch);
    const bool opened = openFocusedProject();
    setWidgetTag(frmMain, 0);
    const int tab = opened ? frmMain->FindItemWindow(project.path) : -1;
    QMdiSubWindow *child = tab >= 0 ? frmMain->childOfTab(tab) : nullptr;
    auto *window = child != nullptr ? qobject_cast<TfrmDGXM *>(child->widget()) : nullptr;
    if (window == nullptr) {
        *error = QStringLiteral("无法打开工程。");
        return false;
    }
    setWidgetTag(window, CommandTag::Batch);
    bool done = true;
    if (isExport(operation))
        done = exportReports(*window, project, operation, output.folder, error);
    else if (operation == Operation::Print)
        done = printReports(*window, project, output, error);
    else if (drivesProjectWindow(operation))
        markEverySubProject(*window, operation);
    // Restored prices were computed as the project opened; closing saves the figures.
    if (!child->close()) {
        *error = QStringLiteral("工程无法保存。");
        return false;
    }
    return done;
}
