#include "app/frame/Main.h"

#include "core/settings/ConfigSettings.h"
#include "core/frame/FileAssociation.h"
#include "core/data/FirstValue.h"
#include "app/frame/FrameTabBar.h"
#include "app/frame/StatusPanels.h"
#include "costing/pages/CostPageForms.h"
#include "core/data/uDM.h"
#include "core/data/uDMWidgets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QPixmap>
#include <QStandardPaths>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

const QString QuotaEdition = QStringLiteral("电网技术改造、拆除、检修工程预算2010定额");
const QString SupportContact = QStringLiteral("技术支持：请联系软件供应商");

} // namespace

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
    , m_mdiArea(new QMdiArea(this))
{
    frmMain = this;
    frameServices = this;
    // The project windows opened here show the cost pages of the folder above them.
    registerCostPageForms();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(AppTitle);
    HelpFileName = AppPath + QStringLiteral("help");
    DocFileName = TDM::UserFile(QStringLiteral("技改检修文件汇编.html"));
    // Without a desktop folder (no desktop environment) the dialogs that start on the desktop start
    // in the home folder instead of proposing a folder that does not exist.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    DesktopPath = QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
    m_mdiArea->setViewMode(QMdiArea::SubWindowView);
    if (DM != nullptr && !DM->PicClip1.isNull()) {
        m_mdiArea->setBackground(QBrush(QPixmap::fromImage(DM->PicClip1)));
        DM->PicClip1 = QImage();
    }
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createTabStrip());
    layout->addWidget(m_mdiArea, 1);
    setCentralWidget(central);
    createStatusBar();
    createMenus();
    createToolBar();
    readVersionAndWorkFolder();
    m_recent.load(RecentProjects::fileName(AppPath));
    fitToScreen(this, {1280, 800});
    // Small enough for any screen, big enough that a project window can still be worked in.
    setMinimumSize(640, 480);
}

TfrmMain::~TfrmMain()
{
    // The children go after this part of the window: the area and the tab strip must not call
    // back into it as they activate or drop children on their way out.
    m_mdiArea->disconnect(this);
    m_tcMain->disconnect(this);
    if (frmMain == this)
        frmMain = nullptr;
    if (frameServices == this)
        frameServices = nullptr;
}

QLabel *TfrmMain::statusPanel(int number) const
{
    return m_panels.at(number - 1);
}

void TfrmMain::createStatusBar()
{
    auto *row = new StatusPanelRow(6, statusBar());
    for (int i = 0; i < 6; ++i) {
        row->panel(i)->setObjectName(QStringLiteral("sbMainPanel%1").arg(i + 1));
        m_panels.append(row->panel(i));
    }
    // The selected project's caption asks for room for a name and takes what the other panels
    // leave. Where room is short, the version gives way first, then the support contact, the
    // edition, the online upgrade, the caption down to the start of the name, and last the
    // region, on which the prices depend.
    row->panel(5)->setMostCharacters(12);
    row->panel(5)->setLeastCharacters(6);
    row->setGivingWayOrder({2, 4, 1, 3, 5, 0});
    statusBar()->addWidget(row, 1);
    statusPanel(2)->setText(QuotaEdition);
    statusPanel(4)->setText(QStringLiteral("<img src=\"%1\" width=12 height=12>在线升级")
                                .arg(AppPath + QStringLiteral("image/logo.ico")));
    statusPanel(4)->setEnabled(false);
    statusPanel(4)->setToolTip(NotProvidedHint);
    statusPanel(5)->setText(SupportContact);
}

void TfrmMain::readVersionAndWorkFolder()
{
    if (DM == nullptr)
        return;
    const QVariant date = firstValue(DM->acSoftInfo(), QStringLiteral("select BBRQ from Ver where BBH=?"), {AppVersion}, nullptr)
                              .value_or(QVariant());
    VersionDate = date.toDateTime();
    statusPanel(3)->setText(QStringLiteral("  Ver") + AppVersion + QStringLiteral("  ")
                            + VersionDate.toString(QStringLiteral("yyyy年MM月dd日")));
    DefWorkPath = firstValue(DM->acSys(), QStringLiteral("select ML from glGZML where MR<>0"), {}, nullptr)
                     .value_or(QVariant())
                     .toString();
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// The first showing: recent list, settings, quota folder, the file association and the projects
// handed over until now.
void TfrmMain::FormShow()
{
    m_recent.dropMissing();
    refreshRecentMenu();
    ConfigSettings::load(ConfigSettings::filePath(AppPath)).applyToGlobals();
    refreshRegionPanel();
    readQuotaFolder();
    registerFileType();
    showProjectManager();
    openHandedProjects();
}

void TfrmMain::refreshRegionPanel()
{
    statusPanel(1)->setText(QStringLiteral("使用地区：") + UseProvince + QLatin1Char('-') + UseCity);
}

void TfrmMain::readQuotaFolder()
{
    if (DM == nullptr)
        return;
    const QString folder = firstValue(DM->acSys(), QStringLiteral("select LJ from glDEBB"), {}, nullptr).value_or(QVariant()).toString();
    QuotaLibPath = folder.isEmpty() ? QString() : QFileInfo(TDM::XDToZD(folder)).absolutePath() + QLatin1Char('/');
    StdFeeName = QStringLiteral("标准费用");
    RCJLibFile = QuotaLibPath + QStringLiteral("RCJ.bde");
}

// Associates ".kova" files with this program for the user; the frame opens whatever happens.
void TfrmMain::registerFileType()
{
    FileAssociation association(QCoreApplication::applicationFilePath(), QDir::cleanPath(AppPath),
                                FileAssociation::defaultDataHome());
    QString error;
    if (!association.update(&error) && DM != nullptr)
        DM->ShowMessage(error);
}
