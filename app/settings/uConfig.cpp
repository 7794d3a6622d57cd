/*
 * Builds the settings dialog: seven side tabs added in the order of the Page enum, so each Page
 * value is also its tab index. The constructor opens a transaction on the system connection before
 * the grids are set up, so grid edits and print-flag toggles stay pending. accept writes the
 * dialog's keys into the settings file and applies the general values to globals. It then writes
 * the project's split-mixes option and commits; reject and the destructor drop the transaction
 * without committing. The caller sets HasItem, GCID, ProjectsOpen and the project connection
 * before LoadSettings. LoadSettings fills the controls under m_filling so that the province
 * handler does not refill the cities.
 */
#include "app/settings/uConfig.h"

#include "core/gridkit/GridKit.h"
#include "core/settings/IniFile.h"
#include "core/data/uDM.h"
#include "core/data/uDMWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Title of every information box this dialog shows.
const QString Caption = QStringLiteral("提示");

QCheckBox *makeCheck(const QString &name, const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

QComboBox *makeCombo(const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    return box;
}

// Tabs at the side whose captions may take two lines ("综合设置" and, while projects are open, why it
// cannot be chosen): Qt sizes a tab for one line and would cut the second off.
class CaptionLinesTabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    // At the west position a tab's width runs across its text lines, so each extra line widens the
    // tab by one line spacing. For example, the general tab's two-line caption has one newline,
    // which adds one lineSpacing.
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        const int moreLines = static_cast<int>(tabText(index).count(QLatin1Char('\n')));
        size.rwidth() += moreLines * fontMetrics().lineSpacing();
        return size;
    }
};

class ConfigPages : public QTabWidget
{
public:
    explicit ConfigPages(QWidget *parent)
        : QTabWidget(parent)
    {
        // The custom bar is installed before any tab is added; QTabWidget expects its tab bar to
        // be replaced before tabs exist.
        setTabBar(new CaptionLinesTabBar(this));
        setTabPosition(QTabWidget::West);
    }
};

QSpinBox *makeSpin(const QString &name, int minimum, int maximum, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    return box;
}

} // namespace

// The tabs are added in Page enum order, which showPage and setTabText(pgGeneral) rely on.
// beginEdits runs before the grid setup, so every grid select and write happens inside the
// transaction.
TfrmConfig::TfrmConfig(QSqlDatabase system, UserPrompter &prompter, QWidget *parent)
    : QDialog(parent), m_system(std::move(system)), m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("参数设置"));
    tcConfig = new ConfigPages(this);
    tcConfig->setObjectName(QStringLiteral("tcConfig"));
    tcConfig->addTab(makeGeneralPage(), QStringLiteral("综合设置"));
    tcConfig->addTab(new QWidget(this), QStringLiteral("汇总设置"));
    tcConfig->addTab(new QWidget(this), QStringLiteral("取费设置"));
    tcConfig->addTab(new QWidget(this), QStringLiteral("工程量设置"));
    tcConfig->addTab(makeMaterialsPage(), QStringLiteral("材机设置"));
    tcConfig->addTab(new QWidget(this), QStringLiteral("其他费设置"));
    tcConfig->addTab(makePrintingPage(), QStringLiteral("预览打印"));

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确 定"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("取 消"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("RzBB_OK"));
    cancel->setObjectName(QStringLiteral("RzBB_Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmConfig::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmConfig::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tcConfig);
    layout->addWidget(buttons);
    resize(720, 660);
    beginEdits();
    setUpAdjustmentGrid();
    setUpReportGrid();
}

// After accept the transaction is already gone, so this call does nothing. Closing the dialog any
// other way drops the pending edits.
TfrmConfig::~TfrmConfig()
{
    finishEdits(false);
}

QWidget *TfrmConfig::makeGeneralPage()
{
    auto *page = new QWidget(this);
    cbSYSF = makeCombo(QStringLiteral("cbSYSF"), page);
    cbSYCS = makeCombo(QStringLiteral("cbSYCS"), page);
    ckZDBC = makeCheck(QStringLiteral("ckZDBC"), QStringLiteral("自动保存工程"), page);
    ckAuUp = makeCheck(QStringLiteral("ckAuUp"), QStringLiteral("自动升级软件"), page);
    // The option keeps its stored value; the upgrade it would run is not provided.
    ckAuUp->setEnabled(false);
    ckAuUp->setToolTip(NotProvidedHint);
    // Price decimals range from 2 to 9 and amount decimals from 0 to 9. QSpinBox clamps a stored
    // value outside its range to the nearest bound.
    neWSJG = makeSpin(QStringLiteral("neWSJG"), 2, 9, page);
    neWSJE = makeSpin(QStringLiteral("neWSJE"), 0, 9, page);
    connect(cbSYSF, &QComboBox::currentIndexChanged, this, &TfrmConfig::cbSYSFChange);

    auto *decimals = new QGroupBox(QStringLiteral("保留小数位"), page);
    auto *decimalsLayout = new QFormLayout(decimals);
    decimalsLayout->addRow(QStringLiteral("材料设备市场价"), neWSJG);
    decimalsLayout->addRow(QStringLiteral("金额"), neWSJE);

    auto *form = new QFormLayout(page);
    form->addRow(QStringLiteral("使用省份"), cbSYSF);
    form->addRow(QStringLiteral("使用城市"), cbSYCS);
    form->addRow(ckZDBC);
    form->addRow(ckAuUp);
    form->addRow(decimals);
    return page;
}

QWidget *TfrmConfig::makeMaterialsPage()
{
    auto *page = new QWidget(this);
    ckcjFJPB = makeCheck(QStringLiteral("ckcjFJPB"), QStringLiteral("分解混凝土配比"), page);
    // This is only a starting state; LoadSettings sets the box from the project or from the
    // settings file.
    ckcjFJPB->setChecked(true);
    ehZSTZ = new QTableView(page);
    ehZSTZ->setObjectName(QStringLiteral("ehZSTZ"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(ckcjFJPB);
    layout->addWidget(ehZSTZ);
    return page;
}

QWidget *TfrmConfig::makePrintingPage()
{
    auto *page = new QWidget(this);
    cbdyBBMB = makeCombo(QStringLiteral("cbdyBBMB"), page);
    cbdyBBMB->addItems(ShippedTemplateSets);
    ckdyDYWL = makeCheck(QStringLiteral("ckdyDYWL"), QStringLiteral("打印数量或价格为零的材料"), page);
    ckdyDLQF = makeCheck(QStringLiteral("ckdyDLQF"), QStringLiteral("单列取费及主材设备表"), page);
    cbFXMC = makeCombo(QStringLiteral("cbFXMC"), page);
    // The items are added before the change signal is connected and before m_reports exists.
    // LoadSettings therefore calls cbFXMCChange itself.
    cbFXMC->addItems(FXMCItems);
    ehBGBH = new QTableView(page);
    ehBGBH->setObjectName(QStringLiteral("ehBGBH"));
    connect(ckdyDLQF, &QCheckBox::clicked, this, &TfrmConfig::ckdyDLQFClick);
    connect(cbFXMC, &QComboBox::currentIndexChanged, this, &TfrmConfig::cbFXMCChange);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("报表模板"), cbdyBBMB);
    form->addRow(ckdyDYWL);
    form->addRow(ckdyDLQF);
    form->addRow(QStringLiteral("工程类型"), cbFXMC);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(ehBGBH);
    layout->addWidget(new QLabel(QStringLiteral("注：双击报表名称，进行编辑报表。"), page));
    return page;
}

// Maps the project window's page number to a dialog page. For example, 4 maps to pgMaterials, the
// tab "材机设置". Pages 1 to 3 share pgQuantities, and 0 or any unlisted number falls back to
// pgGeneral.
TfrmConfig::Page TfrmConfig::PageOfProjectPage(int projectPage)
{
    switch (projectPage) {
    case 1:
    case 2:
    case 3:
        return pgQuantities;
    case 4:
        return pgMaterials;
    case 5:
        return pgFees;
    case 6:
        return pgOtherCosts;
    case 7:
        return pgSummary;
    case 8:
        return pgPrinting;
    default:
        return pgGeneral;
    }
}

void TfrmConfig::showPage(Page page)
{
    tcConfig->setCurrentIndex(page);
}

void TfrmConfig::showMessage(const QString &text)
{
    QMessageBox::information(this, Caption, text);
}

void TfrmConfig::fillProvinces()
{
    // Clearing the box and adding the first item both change its current index, which fires
    // cbSYSFChange; m_filling keeps that from refilling the cities. Provinces are ordered by their
    // smallest ID, which is the order in which they first appear in glSFCS.
    cbSYSF->clear();
    QSqlQuery query(m_system);
    QString error;
    if (!runStatement(query,
                      QStringLiteral("select * from (select SF,min(ID) as PX from glSFCS group by SF) t order by PX"), {},
                      &error)) {
        showMessage(error);
        return;
    }
    while (query.next())
        cbSYSF->addItem(query.value(0).toString());
}

void TfrmConfig::fillCities(const QString &province)
{
    cbSYCS->clear();
    QSqlQuery query(m_system);
    QString error;
    // Cities come in ID order, and the first one is selected. An empty result leaves no selection
    // (-1).
    if (!runStatement(query, QStringLiteral("select CS from glSFCS where SF=? order by ID"), {province}, &error)) {
        showMessage(error);
        return;
    }
    while (query.next())
        cbSYCS->addItem(query.value(0).toString());
    cbSYCS->setCurrentIndex(cbSYCS->count() > 0 ? 0 : -1);
}

void TfrmConfig::cbSYSFChange()
{
    if (!m_filling)
        fillCities(cbSYSF->currentText());
}

void TfrmConfig::LoadSettings()
{
    // The province and city are restored by name. If a name is not in the list, findText returns
    // -1 and the box shows no selection. The cities are still filled from the stored province.
    const ConfigSettings settings = ConfigSettings::load(ConfigSettings::filePath(AppPath));
    m_filling = true;
    fillProvinces();
    cbSYSF->setCurrentIndex(cbSYSF->findText(settings.province));
    fillCities(settings.province);
    cbSYCS->setCurrentIndex(cbSYCS->findText(settings.city));
    m_filling = false;
    neWSJG->setValue(settings.priceDecimals);
    neWSJE->setValue(settings.amountDecimals);
    ckZDBC->setChecked(settings.autoSave);
    ckAuUp->setChecked(settings.autoUpgrade);
    // With a project window active, the split-mixes option comes from the project's sub-project;
    // otherwise it comes from the settings file.
    if (HasItem)
        loadProjectOption();
    else
        ckcjFJPB->setChecked(settings.splitMixes);
    cbdyBBMB->setCurrentIndex(cbdyBBMB->findText(settings.templateSet));
    ckdyDYWL->setChecked(settings.printZeroMaterials);
    ckdyDLQF->setChecked(settings.separateFeeTables);
    // The general tab is disabled while any project is open. Its caption gains a second line,
    // which CaptionLinesTabBar makes room for.
    if (HasItem || ProjectsOpen) {
        tcConfig->setTabText(pgGeneral, QStringLiteral("综合设置\n(需关闭所有工程)"));
        tcConfig->setTabEnabled(pgGeneral, false);
    }
    // Adjustment lines are loaded grouped by LX and then ordered by PX.
    if (!m_adjustments->select(QStringLiteral("select * from glZSTZ order by LX,PX")))
        showMessage(m_adjustments->lastError());
    cbFXMCChange();
}

void TfrmConfig::loadProjectOption()
{
    // The read starts from the box's current state, so a failed read keeps it. A failure with an
    // empty error gives no message. m_loadedSplitMixes records the value that accept compares
    // against.
    bool split = ckcjFJPB->isChecked();
    QString error;
    if (readProjectSplitMixes(m_project, GCID, &split, &error))
        ckcjFJPB->setChecked(split);
    else if (!error.isEmpty())
        showMessage(error);
    m_loadedSplitMixes = ckcjFJPB->isChecked();
}

ConfigSettings TfrmConfig::settingsFromControls() const
{
    ConfigSettings settings;
    settings.province = cbSYSF->currentText();
    settings.city = cbSYCS->currentText();
    settings.priceDecimals = neWSJG->value();
    settings.amountDecimals = neWSJE->value();
    settings.autoSave = ckZDBC->isChecked();
    settings.autoUpgrade = ckAuUp->isChecked();
    settings.splitMixes = ckcjFJPB->isChecked();
    settings.templateSet = cbdyBBMB->currentText();
    settings.printZeroMaterials = ckdyDYWL->isChecked();
    settings.separateFeeTables = ckdyDLQF->isChecked();
    return settings;
}

void TfrmConfig::accept()
{
    const ConfigSettings settings = settingsFromControls();
    // The file is loaded first so that keys outside this dialog survive the save. If saving fails,
    // the dialog stays open and the grid edits stay pending.
    IniFile file(ConfigSettings::filePath(AppPath));
    file.load();
    settings.writeDialogKeys(file);
    if (!file.save()) {
        showMessage(QStringLiteral("保存［") + file.path() + QStringLiteral("］失败，请检查。"));
        return;
    }
    settings.applyGeneralToGlobals();
    // A failed project write is shown, but the dialog still commits and closes.
    // m_projectOptionChanged is set only when the write succeeded with a different value.
    if (HasItem) {
        QString error;
        if (!writeProjectSplitMixes(m_project, GCID, settings.splitMixes, &error))
            showMessage(error);
        else
            m_projectOptionChanged = settings.splitMixes != m_loadedSplitMixes;
    }
    finishEdits(true);
    QDialog::accept();
}

void TfrmConfig::reject()
{
    finishEdits(false);
    QDialog::reject();
}

// Edits of the grids and the print-flag toggle stay pending until OK.
void TfrmConfig::beginEdits()
{
    // If the transaction cannot start, the error is shown and the dialog still opens.
    m_edits = std::make_unique<SqlTransaction>(m_system);
    if (!m_edits->isActive())
        showMessage(m_edits->lastError());
}

void TfrmConfig::finishEdits(bool keep)
{
    // m_edits is null after the first finish, so accept followed by the destructor finishes only
    // once.
    if (!m_edits)
        return;
    // Committed into the connection the dialog was given; whoever holds the system database
    // writes it back to its file.
    if (keep)
        m_edits->commit();
    m_edits.reset();
}

// The page of the tab shown; a tab without a page of its own opens the introduction.
QString TfrmConfig::helpTopic() const
{
    // Only the first line of the caption is used. For example, "综合设置\n(需关闭所有工程)" gives
    // "参数设置/综合设置.html".
    const QString pageTitle = tcConfig->tabText(tcConfig->currentIndex()).section(u'\n', 0, 0);
    return QStringLiteral("参数设置/") + pageTitle + QStringLiteral(".html");
}
