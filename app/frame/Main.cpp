#include "app/frame/Main.h"

#include "core/settings/ConfigSettings.h"
#include "core/frame/FileAssociation.h"
#include "core/data/FirstValue.h"
#include "app/frame/FrameTabBar.h"
#include "costing/pages/CostPageForms.h"
#include "core/data/uDM.h"
#include "core/data/uDMWidgets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

const QString QuotaEdition = QStringLiteral("电网技术改造、拆除、检修工程预算2010定额");
const QString SupportContact = QStringLiteral("技术支持：请联系软件供应商");

// A status-bar panel of a given width (0: whatever is left) that gives way when the frame is
// narrow, down to a sliver, so that panels are elided rather than drawn over each other.
// The panel of whatever is left keeps room for a project's name: the others give way to it.
class StatusPanel : public QLabel
{
public:
    StatusPanel(int width, QWidget *parent) : QLabel(parent), m_width(width)
    {
        setSizePolicy(width > 0 ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Preferred);
        if (width > 0)
            setMaximumWidth(width);
        else
            setMinimumWidth(CaptionRoom);
    }

    QSize sizeHint() const override { return {m_width, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override
    {
        return {m_keepsText ? m_width : std::min(m_width, MinimumPanelWidth), QLabel::minimumSizeHint().height()};
    }

    // Sets a text that is never cut: the panel is as wide as it, wider than its given width when
    // this font needs that, and others give way to it.
    void setWholeText(const QString &text)
    {
        setText(text);
        m_keepsText = true;
        m_width = std::max(m_width, width() - textRoom().width() + fontMetrics().horizontalAdvance(text) + 1);
        setMaximumWidth(m_width);
        updateGeometry();
    }

protected:
    // A plain text that does not fit ends in "…" instead of being cut off mid-character.
    void paintEvent(QPaintEvent *event) override
    {
        if (!isElided()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        drawFrame(&painter);
        const QRect room = textRoom();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
        style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
    }

    // A panel whose text is cut off shows it whole when the mouse rests on it.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
            if (isElided())
                QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
            else
                QToolTip::hideText();
            return true;
        }
        return QLabel::event(event);
    }

private:
    bool isElided() const
    {
        return !Qt::mightBeRichText(text()) && fontMetrics().horizontalAdvance(text()) > textRoom().width();
    }

    // As the label lays its text out: a framed label without an indent of its own keeps half an
    // "x" from its left edge.
    QRect textRoom() const
    {
        const int left = indent() >= 0 ? indent() : (frameWidth() > 0 ? fontMetrics().horizontalAdvance(u'x') / 2 : 0);
        return contentsRect().adjusted(margin() + left, margin(), -margin(), -margin());
    }

    static constexpr int MinimumPanelWidth = 8;
    static constexpr int CaptionRoom = 240;
    int m_width;
    bool m_keepsText = false;
};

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
    const QList<int> widths = {170, 260, 300, 70, 161, 0};
    for (int i = 0; i < widths.size(); ++i) {
        auto *panel = new StatusPanel(widths.at(i), statusBar());
        panel->setObjectName(QStringLiteral("sbMainPanel%1").arg(i + 1));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The selected project's caption may be long; it takes what the other panels leave.
        statusBar()->addWidget(panel, widths.at(i) > 0 ? 0 : 1);
        m_panels.append(panel);
    }
    statusPanel(2)->setText(QuotaEdition);
    statusPanel(4)->setText(QStringLiteral("<img src=\"%1\" width=12 height=12>在线升级")
                                .arg(AppPath + QStringLiteral("image/logo.ico")));
    statusPanel(4)->setEnabled(false);
    statusPanel(4)->setToolTip(NotProvidedHint);
    static_cast<StatusPanel *>(statusPanel(5))->setWholeText(SupportContact);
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
    static_cast<StatusPanel *>(statusPanel(1))->setWholeText(QStringLiteral("使用地区：") + UseProvince + QLatin1Char('-') + UseCity);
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
