#include "workbench/project/uDGXM.h"

#include "core/data/uDM.h"
#include "core/data/uDMWidgets.h"
#include "core/register/ProjectRegister.h"
#include "workbench/project/BasicInfoPage.h"
#include "workbench/quantity/uGCL.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Sets a flag for a scope and restores what it was.
class BusyScope
{
public:
    explicit BusyScope(bool &flag)
        : m_flag(flag)
        , m_previous(flag)
    {
        m_flag = true;
    }
    ~BusyScope() { m_flag = m_previous; }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    bool &m_flag;
    bool m_previous;
};

} // namespace

TfrmDGXM::TfrmDGXM(QWidget *parent)
    : QWidget(parent)
    , m_document(*DM)
    , m_pageFormCreator([](int page, QWidget *card) -> std::unique_ptr<ProjectPageForm> {
        if (page >= PageJZGCL && page <= PageCCGCL) {
            auto sheet = std::make_unique<TfrmGCL>(card);
            sheet->openExcelImport = registeredQuantityExcelImport();
            return sheet;
        }
        return createRegisteredPageForm(page, card);
    })
{
    setObjectName(QStringLiteral("frmDGXM"));
    setWindowTitle(QStringLiteral("单个工程"));
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    auto *pane = new QGroupBox(QStringLiteral("分项工程管理"), splitter);
    createTreePane(pane);
    m_pcDGXM = new QTabWidget(splitter);
    m_pcDGXM->setObjectName(QStringLiteral("pcDGXM"));
    createPages();
    connect(m_pcDGXM, &QTabWidget::currentChanged, this, &TfrmDGXM::pageSwitched);
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 844});
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
}

TfrmDGXM::~TfrmDGXM() = default;

void TfrmDGXM::createTreePane(QWidget *pane)
{
    m_tvGCGL = new QTreeWidget(pane);
    m_tvGCGL->setObjectName(QStringLiteral("tvGCGL"));
    m_tvGCGL->setHeaderHidden(true);
    connect(m_tvGCGL, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { tvGCGLChange(node); });
    // Two rows of buttons keep the pane narrow, so that the pages have the room on a small screen.
    auto *buttons = new QGridLayout;
    const QStringList captions = {QStringLiteral("添加"), QStringLiteral("删除"), QStringLiteral("上移"),
                                  QStringLiteral("下移")};
    for (int tag = 0; tag < captions.size(); ++tag) {
        auto *button = new QToolButton(pane);
        button->setObjectName(QStringLiteral("RxSpeedButton%1").arg(tag + 1));
        button->setText(captions.at(tag));
        setWidgetTag(button, tag);
        connect(button, &QToolButton::clicked, this, [this, tag] { RxSpeedButton1Click(tag); });
        buttons->addWidget(button, tag / 2, tag % 2);
    }
    auto *layout = new QVBoxLayout(pane);
    layout->addWidget(m_tvGCGL);
    layout->addLayout(buttons);
}

void TfrmDGXM::createPages()
{
    struct PageName {
        const char *object;
        QString caption;
    };
    const PageName pages[] = {{"tsJBXX", QStringLiteral("基本信息")},  {"tsJZGCL", QStringLiteral("建筑工程量")},
                              {"tsAZGCL", QStringLiteral("安装工程量")}, {"tsCCGCL", QStringLiteral("拆除工程量")},
                              {"tsCJHZ", QStringLiteral("材机汇总")},    {"tsQFB", QStringLiteral("取费表")},
                              {"tsQTF", QStringLiteral("其他费用")},     {"tsGCHZ", QStringLiteral("工程汇总")},
                              {"tsYLDY", QStringLiteral("预览打印")}};
    for (const PageName &page : pages) {
        auto *widget = new QWidget(m_pcDGXM);
        widget->setObjectName(QLatin1String(page.object));
        m_pcDGXM->addTab(widget, page.caption);
    }
    // A page form that needs more room than a small or tiled window has scrolls rather than being
    // cut off or widening the window.
    for (int page = PageJZGCL; page <= PageGCHZ; ++page) {
        auto *scroll = new QScrollArea(m_pcDGXM->widget(page));
        scroll->setObjectName(QStringLiteral("pageScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *layout = new QVBoxLayout(m_pcDGXM->widget(page));
        layout->addWidget(scroll);
    }
    // Above the fields, the page names the current sub-project.
    m_lbCurrent = new QLabel(m_pcDGXM->widget(PageJBXX));
    m_lbCurrent->setObjectName(QStringLiteral("lbCurrent"));
    m_lbCurrent->setWordWrap(true); // a long name does not widen a narrow window
    m_basicInfo = new BasicInfoPage(m_pcDGXM->widget(PageJBXX));
    m_basicInfo->setObjectName(QStringLiteral("BasicInfoPage"));
    connect(m_basicInfo, &BasicInfoPage::kindsChanged, this, &TfrmDGXM::applyPageLayout);
    m_basicInfo->setKindChangeCheck([this](const SubProjectFields &changed) { return confirmKindChange(changed); });
    connect(m_basicInfo, &BasicInfoPage::projectNameEdited, this, &TfrmDGXM::projectNameEdited);
    auto *layout = new QVBoxLayout(m_pcDGXM->widget(PageJBXX));
    layout->addWidget(m_lbCurrent);
    layout->addWidget(m_basicInfo, 1);
}

bool TfrmDGXM::OpenProject()
{
    Busy = true;
    closeDocument();
    QString error;
    if (!m_document.open(JYLJ, SysDBFile, &error, Extracted)) {
        DM->ShowMessage(QStringLiteral("连接该工程数据库失败，请检查。"));
        closeForExit();
        return false;
    }
    if (XMID == TabTag::NewProject) {
        if (!m_document.createNewProject(windowTitle(), &error))
            DM->ShowMessage(error);
        m_pcDGXM->setCurrentIndex(PageJBXX);
    } else {
        m_pcDGXM->setCurrentIndex(PageAZGCL);
    }
    LoadTree();
    LoadLists();
    showCurrentSubProject();
    LoadProjectInfo(0);
    recalculateOnOpening();
    if (XMID == TabTag::NewProject) {
        setWidgetTag(m_pcDGXM->widget(PageJBXX), FirstSetupTag);
        m_basicInfo->markFirstSetup();
    }
    Busy = false;
    pcDGXMChange(m_pcDGXM->currentIndex());
    markWhatIsInStep();
    return true;
}

bool TfrmDGXM::ExecSQL(const QString &sql, const QVariantList &values)
{
    return DM->ExecSQL(acPub(), sql, values);
}

QTreeWidgetItem *TfrmDGXM::subProjectNode(qsizetype position) const
{
    QTreeWidgetItem *root = m_tvGCGL->topLevelItem(0);
    if (root == nullptr || position < 0 || position >= root->childCount())
        return nullptr;
    return root->child(static_cast<int>(position));
}

void TfrmDGXM::fillTree(const QList<SubProjectRow> &rows)
{
    const BusyScope busy(Busy);
    m_tvGCGL->clear();
    GCIDList.clear();
    PXList.clear();
    // Once loaded, page 0 holds what the project gets at its next save: the project's name and
    // the kinds of the sub-project it shows. The tree shows those, not the rows last saved.
    const bool edited = m_basicInfo->Loaded;
    auto *root = new QTreeWidgetItem(m_tvGCGL, {edited ? m_basicInfo->header().name : m_document.projectName()});
    for (const SubProjectRow &row : rows) {
        const bool shown = edited && QString::number(row.id) == GCID;
        new QTreeWidgetItem(root, {shown ? m_basicInfo->caption() : row.caption()});
        GCIDList.append(QString::number(row.id));
        PXList.append(QString::number(row.px));
    }
    m_tvGCGL->expandAll();
}

void TfrmDGXM::LoadTree()
{
    QString error;
    const QList<SubProjectRow> rows = m_document.subProjects(&error);
    if (!error.isEmpty())
        DM->ShowMessage(error);
    int wanted = 0;
    if (!StartItem.isEmpty()) {
        const ProjectRegister::StartPlace start = ProjectRegister::readStartItem(StartItem);
        XMKey = start.projectKey();
        wanted = start.jbxxId();
        RegPX = start.registerOrder;
    }
    qsizetype position = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).id == wanted)
            position = i;
    }
    // A sub-project that is no longer in the project falls back to the first one.
    reloadTree(position < rows.size() ? QString::number(rows.at(position).id) : QString());
}

// Rebuilds the tree from the project and makes currentId the current sub-project (the first
// when it is not there), without running the switch.
void TfrmDGXM::reloadTree(const QString &currentId)
{
    QString error;
    fillTree(m_document.subProjects(&error));
    if (!error.isEmpty())
        DM->ShowMessage(error);
    const qsizetype position = std::max<qsizetype>(GCIDList.indexOf(currentId), 0);
    GCID = GCIDList.value(position);
    {
        const BusyScope busy(Busy);
        m_tvGCGL->setCurrentItem(subProjectNode(position));
    }
    updateMoveButtons();
}

// 上移 and 下移 can be pressed only where there is a neighbour to change places with.
void TfrmDGXM::updateMoveButtons()
{
    const qsizetype position = GCIDList.indexOf(GCID);
    const bool up = position > 0;
    const bool down = position >= 0 && position < GCIDList.size() - 1;
    auto *moveUp = findChild<QToolButton *>(QStringLiteral("RxSpeedButton3"));
    auto *moveDown = findChild<QToolButton *>(QStringLiteral("RxSpeedButton4"));
    moveUp->setEnabled(up);
    moveUp->setToolTip(up ? QString() : QStringLiteral("已是第一个分项工程。"));
    moveDown->setEnabled(down);
    moveDown->setToolTip(down ? QString() : QStringLiteral("已是最后一个分项工程。"));
}

void TfrmDGXM::showCurrentSubProject()
{
    LoadProjectInfo(1);
    showCurrentCaption();
}

void TfrmDGXM::showCurrentCaption()
{
    const QTreeWidgetItem *node = subProjectNode(GCIDList.indexOf(GCID));
    m_lbCurrent->setText(node != nullptr ? QStringLiteral("当前工程：") + node->text(0) : QString());
}

void TfrmDGXM::tvGCGLChange(QTreeWidgetItem *node)
{
    if (Busy || node == nullptr)
        return;
    if (node->parent() == nullptr) {
        if (node->childCount() == 0)
            return;
        const BusyScope busy(Busy);
        node = node->child(0);
        m_tvGCGL->setCurrentItem(node);
    }
    const QString chosen = GCIDList.value(node->parent()->indexOfChild(node));
    if (chosen == GCID)
        return;
    SaveProject(1);
    pcDGXMChanging(m_pcDGXM->currentIndex());
    GCID = chosen;
    updateMoveButtons();
    enterSubProject();
}

void TfrmDGXM::RxSpeedButton1Click(int tag)
{
    if (Busy || GCID.isEmpty())
        return;
    switch (tag) {
    case 0:
        addSubProject();
        break;
    case 1:
        deleteSubProject();
        break;
    case 2:
        moveSubProject(-1);
        break;
    case 3:
        moveSubProject(1);
        break;
    default:
        break;
    }
}

void TfrmDGXM::addSubProject()
{
    // The page shown is left for the sub-project it shows before the new one exists: its edits
    // computed and its blank rows removed, as any other move away from it does.
    m_pcDGXM->setCurrentIndex(PageJBXX);
    QString error;
    const std::optional<int> added = m_document.addSubProject(GCID.toInt(), &error);
    if (!added) {
        DM->ShowMessage(error);
        return;
    }
    reloadTree(GCID);
    // Selecting the new node is the user's switch to it.
    m_tvGCGL->setCurrentItem(subProjectNode(GCIDList.indexOf(QString::number(*added))));
    setWidgetTag(m_pcDGXM->widget(PageJBXX), FirstSetupTag);
    m_basicInfo->markFirstSetup();
    m_basicInfo->findChild<QWidget *>(QStringLiteral("edGCMC"))->setFocus();
    CalcGrandSummary();
}

void TfrmDGXM::deleteSubProject()
{
    if (GCIDList.size() <= 1) {
        DM->ShowMessage(QStringLiteral("不能删除，至少保留一个工程。"));
        return;
    }
    const qsizetype position = GCIDList.indexOf(GCID);
    const QTreeWidgetItem *node = subProjectNode(position);
    if (node == nullptr
        || !DM->prompter().askYesNo(QStringLiteral("确实要删除工程［") + node->text(0) + QStringLiteral("］吗？")))
        return;
    QString error;
    if (!m_document.deleteSubProject(GCID.toInt(), &error)) {
        DM->ShowMessage(error);
        return;
    }
    // What was marked or edited belonged to the deleted sub-project: its first set-up must not
    // load the templates into the one that takes its place, nor its page's edits recalculate it.
    setWidgetTag(m_pcDGXM->widget(PageJBXX), 0);
    m_basicInfo->clearMarks();
    closePageForm(currentPage());
    // The sub-project that takes the deleted one's place (the previous one after the last)
    // becomes current; the deleted one has nothing left to save.
    QStringList remaining = GCIDList;
    remaining.removeAt(position);
    reloadTree(remaining.value(std::min(position, remaining.size() - 1)));
    enterSubProject();
    // The project's total and every share still count the deleted one until this runs.
    CalcGrandSummary();
}

void TfrmDGXM::moveSubProject(int offset)
{
    const qsizetype target = GCIDList.indexOf(GCID) + offset;
    if (target < 0 || target >= GCIDList.size())
        return;
    QString error;
    if (!m_document.moveSubProject(GCID.toInt(), offset, &error)) {
        DM->ShowMessage(error);
        return;
    }
    reloadTree(GCID);
    // The grand summary numbers the sub-projects in their new order.
    CalcGrandSummary();
}

bool TfrmDGXM::closeForExit()
{
    auto *subWindow = qobject_cast<QMdiSubWindow *>(parentWidget());
    return subWindow != nullptr ? subWindow->close() : close();
}

int TfrmDGXM::currentPage() const
{
    return m_pcDGXM->currentIndex();
}

QString TfrmDGXM::helpTopic() const
{
    return QStringLiteral("工程编制/") + m_pcDGXM->tabText(m_pcDGXM->currentIndex()) + QStringLiteral(".html");
}

void TfrmDGXM::closeEvent(QCloseEvent *event)
{
    if (FormClose())
        event->accept();
    else
        event->ignore();
}
