/*
 * Builds a page with three side tabs, for project information, a description text and a list of
 * attachments, that loads from and writes back to HeaderFields, SubProjectFields and
 * SubProjectParameters. setHeader and setSubProject fill the widgets with Loaded set to false, so
 * change handlers mark widgets or emit signals only for edits made after loading; header, fields
 * and parameters read the widgets back. Changes to the kind or engineering box go through
 * kindChangeAccepted, which can refuse them and restore the last accepted pair, and then emit
 * kindsChanged. Some parameter widgets get tag 7 from setWidgetTag when they change, and
 * clearMarks sets them back to 0. The attachment tab works on the GCFJ rows of one sub-project
 * through ProjectInfo.
 */
#include "workbench/project/BasicInfoPage.h"

#include "core/data/FileNames.h"
#include "core/data/SafeFileWrite.h"
#include "core/data/uDM.h"
#include "core/data/uDMWidgets.h"
#include "core/gridkit/GridKit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A list box whose items are read again each time its list opens, keeping the chosen text.
class RereadComboBox : public QComboBox
{
public:
    RereadComboBox(QWidget *parent, std::function<QStringList()> items)
        : QComboBox(parent)
        , m_items(std::move(items))
    {
    }

    // The list is rebuilt each time it opens, so library changes made since the last opening show
    // up.
    void showPopup() override
    {
        {
            // Signals are blocked while clearing and refilling, so no currentTextChanged fires for
            // the rebuild. The earlier text is chosen again; if it is no longer listed, findText
            // gives -1 and the box ends with no current item.
            const QSignalBlocker blocker(this);
            const QString chosen = currentText();
            clear();
            addItems(m_items());
            setCurrentIndex(findText(chosen));
        }
        QComboBox::showPopup();
    }

private:
    std::function<QStringList()> m_items;
};

// The three People arrays run in parallel with each other and with the field order in peopleValue
// and setPeopleValue. Index i names the box, labels it and sets its length limit; for example,
// index 4 is cbSJFZ, labelled 设计负责人, with 12 characters.
const char *const PeopleNames[] = {"cbJSDW", "cbSGDW", "cbBZDW", "cbSJDW", "cbSJFZ",
                                   "cbSJZH", "cbSHR",  "cbSHZH", "cbBZR",  "cbBZZH"};
const char *const PeopleLabels[] = {"建设单位", "施工单位", "编制单位", "设计单位", "设计负责人",
                                    "资格证号", "审核人",   "资格证号", "编制人",   "资格证号"};
const int PeopleLengths[] = {100, 100, 100, 100, 12, 20, 12, 20, 12, 20};
// The haul and terrain name and label arrays pair by index in the same way.
const char *const HaulNames[] = {"ysRL", "ysQC", "ysTLJ", "ysCB", "ysSD"};
const char *const HaulLabels[] = {"人力", "汽车", "拖拉机", "船舶", "索道"};
const char *const TerrainNames[] = {"blBD", "blQL", "blSD", "blGS", "blJL", "blNZ", "blHW", "blSM"};
const char *const TerrainLabels[] = {"平地", "丘陵", "山地", "高山", "峻岭", "泥沼", "河网", "沙漠"};

// Selects value in a fixed list, else the entry at fallback.
void selectOrDefault(QComboBox *box, const QString &value, int fallback)
{
    const int index = box->findText(value);
    // findText gives -1 for a value not in the list, for example an empty string, and then
    // fallback is chosen.
    box->setCurrentIndex(index >= 0 ? index : fallback);
}

QString peopleValue(const SubProjectFields &fields, int i)
{
    // The order matches PeopleNames, so i picks the field that the ith box edits; i must lie in
    // 0..9.
    const QString *values[] = {&fields.JSDW, &fields.SGDW, &fields.BZDW, &fields.SJDW, &fields.SJFZ,
                               &fields.SJZH, &fields.SHR,  &fields.SHZH, &fields.BZR,  &fields.BZZH};
    return *values[i];
}

void setPeopleValue(SubProjectFields &fields, int i, const QString &value)
{
    QString *values[] = {&fields.JSDW, &fields.SGDW, &fields.BZDW, &fields.SJDW, &fields.SJFZ,
                         &fields.SJZH, &fields.SHR,  &fields.SHZH, &fields.BZR,  &fields.BZZH};
    *values[i] = value;
}

// A page needs more room than a small or tiled window has: it scrolls rather than squeezing its
// fields or widening the window.
QScrollArea *scrolling(QWidget *page, const QString &name, QTabWidget *pages)
{
    auto *scroll = new QScrollArea(pages);
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}

} // namespace

// Files are opened through the stored m_opener; by default it hands the path to the desktop's
// handler for that file type.
BasicInfoPage::BasicInfoPage(QWidget *parent)
    : QWidget(parent)
    , m_opener([](const QString &file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); })
{
    auto *pages = new QTabWidget(this);
    m_pcJBXX = pages;
    pages->setObjectName(QStringLiteral("pcJBXX"));
    pages->setTabPosition(QTabWidget::West);
    // The tab order matters: focusShownPage takes index 1 as the description and index 2 as the
    // attachments.
    pages->addTab(scrolling(createInfoPage(), QStringLiteral("infoScroll"), pages), QStringLiteral("工程信息"));
    pages->addTab(scrolling(createDescriptionPage(), QStringLiteral("descriptionScroll"), pages), QStringLiteral("工程描述"));
    pages->addTab(scrolling(createAttachmentPage(), QStringLiteral("attachmentScroll"), pages), QStringLiteral("工程附件"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages);
    connectHandlers();
}

BasicInfoPage::~BasicInfoPage() = default;

void BasicInfoPage::focusShownPage(bool newProject)
{
    // Focus follows the visible tab. On the info tab a new project starts in the name box with the
    // cursor at the end, and an existing one starts in the kind box.
    switch (m_pcJBXX->currentIndex()) {
    case 1:
        m_meGCMS->setFocus();
        break;
    case 2:
        m_ehGCFJ->setFocus();
        break;
    default:
        if (newProject) {
            m_edGCMC->setFocus();
            m_edGCMC->end(false);
        } else {
            m_cbFXMC->setFocus();
        }
        break;
    }
}

QComboBox *BasicInfoPage::comboBox(const char *name, const QStringList &items, bool editable, int maxLength)
{
    auto *box = new QComboBox(this);
    box->setObjectName(QLatin1String(name));
    box->setEditable(editable);
    box->addItems(items);
    if (editable) {
        // Editable boxes never add typed text to their list, and the length limit applies to the
        // edit line.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->lineEdit()->setMaxLength(maxLength);
    }
    return box;
}

QLineEdit *BasicInfoPage::lineEdit(const char *name, int maxLength)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(maxLength);
    return edit;
}

QDoubleSpinBox *BasicInfoPage::numberBox(const char *name, int decimals)
{
    auto *box = new QDoubleSpinBox(this);
    box->setObjectName(QLatin1String(name));
    // The C locale keeps '.' as the decimal separator, and values are limited to 0..999.
    box->setLocale(QLocale::c());
    box->setRange(0, 999);
    box->setDecimals(decimals);
    // Zero shows as blank.
    box->setSpecialValueText(QStringLiteral("  "));
    return box;
}

QWidget *BasicInfoPage::createInfoPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(createHeaderGroup());
    layout->addWidget(createFieldsGroup());
    layout->addWidget(createParametersGroup());
    layout->addWidget(createDistancesGroup());
    layout->addStretch();
    // This runs after every group is built, so every line edit, combo box and spin box on the info
    // page, including the edit lines inside them, gets the filter that makes Enter move focus.
    const auto widgets = page->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (qobject_cast<QLineEdit *>(widget) != nullptr || qobject_cast<QComboBox *>(widget) != nullptr
            || qobject_cast<QAbstractSpinBox *>(widget) != nullptr)
            widget->installEventFilter(this);
    }
    return page;
}

QWidget *BasicInfoPage::createHeaderGroup()
{
    auto *group = new QGroupBox(this);
    auto *form = new QFormLayout(group);
    m_edGCPC = lineEdit("edGCPC", 200);
    m_edGCMC = lineEdit("edGCMC", 200);
    m_edGCBH = lineEdit("edGCBH", 50);
    m_cbYSLX = comboBox("cbYSLX", YSLXItems, false);
    form->addRow(QStringLiteral("工程批次"), m_edGCPC);
    form->addRow(QStringLiteral("工程名称"), m_edGCMC);
    form->addRow(QStringLiteral("工程编号"), m_edGCBH);
    form->addRow(QStringLiteral("预算类型"), m_cbYSLX);
    return group;
}

QWidget *BasicInfoPage::createFieldsGroup()
{
    auto *group = new QGroupBox(this);
    auto *grid = new QGridLayout(group);
    m_cbFXMC = comboBox("cbFXMC", FXMCItems, false);
    m_cbGCLX = comboBox("cbGCLX", GCLXItems, false);
    grid->addWidget(new QLabel(QStringLiteral("单项工程名称"), group), 0, 0);
    grid->addWidget(m_cbFXMC, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("工程类型"), group), 0, 2);
    grid->addWidget(m_cbGCLX, 0, 3);
    // The ten people boxes fill grid rows 1 to 5, two per row. i/2 picks the row after the kind
    // row and (i%2)*2 the label column; for example, i = 3 lands in row 2 with its label at column
    // 2 and its box at column 3.
    for (int i = 0; i < 10; ++i) {
        m_people[static_cast<size_t>(i)] = comboBox(PeopleNames[i], {}, true, PeopleLengths[i]);
        grid->addWidget(new QLabel(QString::fromUtf8(PeopleLabels[i]), group), 1 + i / 2, (i % 2) * 2);
        grid->addWidget(m_people[static_cast<size_t>(i)], 1 + i / 2, (i % 2) * 2 + 1);
    }
    m_dtpBZRQ = new QDateEdit(this);
    m_dtpBZRQ->setObjectName(QStringLiteral("dtpBZRQ"));
    m_dtpBZRQ->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_dtpBZRQ->setCalendarPopup(true);
    // A library made in the library editor while the project is open can be chosen at once.
    m_cbSBCLK = new RereadComboBox(this, [this] { return m_librarySource ? m_librarySource() : QStringList(); });
    m_cbSBCLK->setObjectName(QStringLiteral("cbSBCLK"));
    grid->addWidget(new QLabel(QStringLiteral("编制日期"), group), 6, 0);
    grid->addWidget(m_dtpBZRQ, 6, 1);
    grid->addWidget(new QLabel(QStringLiteral("设备材料库"), group), 6, 2);
    grid->addWidget(m_cbSBCLK, 6, 3);
    return group;
}

QWidget *BasicInfoPage::createParametersGroup()
{
    auto *group = new QGroupBox(this);
    auto *grid = new QGridLayout(group);
    m_neJSGM = numberBox("neJSGM", 2);
    m_lbJSGM = new QLabel(group);
    m_lbJSGM->setObjectName(QStringLiteral("lbJSGM"));
    m_cbJGTZ = comboBox("cbJGTZ", {}, false);
    m_cbDYDJ = comboBox("cbDYDJ", VoltageItems, false);
    m_cbDQLB = comboBox("cbDQLB", RegionItems, false);
    m_cbGCLB = comboBox("cbGCLB", CategoryItems, false);
    m_cbTSDQ = comboBox("cbTSDQ", SpecialAreaItems, false);
    m_cbJGTZ->setToolTip(QStringLiteral("改变会影响“编制年价差”"));
    m_cbDYDJ->setToolTip(QStringLiteral("改变会影响“编制年价差”"));
    m_cbDQLB->setToolTip(QStringLiteral("改变会影响“冬雨季施工增加费”"));
    m_cbGCLB->setToolTip(QStringLiteral("改变会影响“税金”"));
    m_cbTSDQ->setToolTip(QStringLiteral("改变会影响“特殊地区施工增加费”、“工程监理费”"));
    // The first entry has no label text: its label is m_lbJSGM, whose text cbGCLXChange sets from
    // the chosen kinds. The rows pair up two per grid row, as in the people group.
    const std::pair<QString, QWidget *> rows[] = {
        {QString(), m_neJSGM},           {QStringLiteral("价格调整"), m_cbJGTZ}, {QStringLiteral("电压等级"), m_cbDYDJ},
        {QStringLiteral("地区类别"), m_cbDQLB}, {QStringLiteral("工程类别"), m_cbGCLB}, {QStringLiteral("特殊地区"), m_cbTSDQ}};
    int row = 0;
    for (const auto &[label, widget] : rows) {
        grid->addWidget(label.isEmpty() ? m_lbJSGM : new QLabel(label, group), row / 2, (row % 2) * 2);
        grid->addWidget(widget, row / 2, (row % 2) * 2 + 1);
        ++row;
    }
    return group;
}

QWidget *BasicInfoPage::createDistancesGroup()
{
    auto *group = new QGroupBox(this);
    auto *grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("工地运输(km)"), group), 0, 0);
    // The five haul distances share row 0 after the heading, with the label at 1+2i and the box at
    // 2+2i. The eight terrain shares take rows 1 and 2, four per row; for example, i = 5 goes to
    // row 2 with its label at column 3 and its box at column 4.
    for (int i = 0; i < 5; ++i) {
        m_haul[static_cast<size_t>(i)] = numberBox(HaulNames[i], 2);
        grid->addWidget(new QLabel(QString::fromUtf8(HaulLabels[i]), group), 0, 1 + i * 2);
        grid->addWidget(m_haul[static_cast<size_t>(i)], 0, 2 + i * 2);
    }
    grid->addWidget(new QLabel(QStringLiteral("地形比例(%)"), group), 1, 0);
    for (int i = 0; i < 8; ++i) {
        m_terrain[static_cast<size_t>(i)] = numberBox(TerrainNames[i], 0);
        grid->addWidget(new QLabel(QString::fromUtf8(TerrainLabels[i]), group), 1 + i / 4, 1 + (i % 4) * 2);
        grid->addWidget(m_terrain[static_cast<size_t>(i)], 1 + i / 4, 2 + (i % 4) * 2);
    }
    return group;
}

QWidget *BasicInfoPage::createDescriptionPage()
{
    auto *page = new QWidget(this);
    m_meGCMS = new QPlainTextEdit(page);
    m_meGCMS->setObjectName(QStringLiteral("meGCMS"));
    auto *load = new QPushButton(QStringLiteral("调入模板"), page);
    load->setObjectName(QStringLiteral("btLoadTemplate"));
    auto *save = new QPushButton(QStringLiteral("存为模板"), page);
    save->setObjectName(QStringLiteral("btSaveTemplate"));
    connect(load, &QPushButton::clicked, this, &BasicInfoPage::loadTemplate);
    connect(save, &QPushButton::clicked, this, &BasicInfoPage::saveTemplate);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(load);
    buttons->addWidget(save);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_meGCMS);
    layout->addLayout(buttons);
    return page;
}

QWidget *BasicInfoPage::createAttachmentPage()
{
    auto *page = new QWidget(this);
    m_ehGCFJ = new QTableView(page);
    m_ehGCFJ->setObjectName(QStringLiteral("ehGCFJ"));
    m_ehGCFJ->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_ehGCFJ->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ehGCFJ->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ehGCFJ->horizontalHeader()->setStretchLastSection(true);
    connect(m_ehGCFJ, &QTableView::doubleClicked, this, &BasicInfoPage::viewAttachment);
    auto *buttons = new QHBoxLayout;
    // Each button's object name is btGCFJ plus its caption, which updateAttachmentCommands uses to
    // find 查看, 导出 and 删除 again.
    const std::pair<const char *, void (BasicInfoPage::*)()> commands[] = {
        {"导入", &BasicInfoPage::importAttachment},
        {"查看", &BasicInfoPage::viewAttachment},
        {"导出", &BasicInfoPage::exportAttachment},
        {"删除", &BasicInfoPage::deleteAttachment}};
    for (const auto &[caption, slot] : commands) {
        auto *button = new QPushButton(QString::fromUtf8(caption), page);
        button->setObjectName(QStringLiteral("btGCFJ") + QString::fromUtf8(caption));
        connect(button, &QPushButton::clicked, this, slot);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_ehGCFJ);
    layout->addLayout(buttons);
    // This runs before any model is set, so the three row commands start disabled.
    updateAttachmentCommands();
    return page;
}

void BasicInfoPage::connectHandlers()
{
    connect(m_cbFXMC, &QComboBox::currentTextChanged, this, &BasicInfoPage::cbFXMCChange);
    connect(m_cbGCLX, &QComboBox::currentTextChanged, this, &BasicInfoPage::cbGCLXChange);
    // A change to the voltage or price-adjustment box marks only the voltage box, and a change to
    // any terrain share marks only the first terrain box; the region, category and special-area
    // boxes each mark themselves.
    for (QComboBox *box : {m_cbDYDJ, m_cbJGTZ})
        connect(box, &QComboBox::currentTextChanged, this, [this] { mark(m_cbDYDJ); });
    for (QComboBox *box : {m_cbDQLB, m_cbGCLB, m_cbTSDQ})
        connect(box, &QComboBox::currentTextChanged, this, [this, box] { mark(box); });
    for (QDoubleSpinBox *box : m_terrain)
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { mark(m_terrain[0]); });
    // The name signal is held back while setHeader fills the page.
    connect(m_edGCMC, &QLineEdit::textChanged, this, [this](const QString &name) {
        if (Loaded)
            emit projectNameEdited(name);
    });
    // Choosing a library also sets the global DefEquipLib. An empty text, as while the box is
    // being cleared, leaves it unchanged.
    connect(m_cbSBCLK, &QComboBox::currentTextChanged, this, [](const QString &library) {
        if (!library.isEmpty())
            DefEquipLib = library;
    });
}

void BasicInfoPage::mark(QWidget *widget)
{
    // Tag 7 is set only after loading, so filling the widgets never marks anything.
    if (Loaded)
        setWidgetTag(widget, 7);
}

void BasicInfoPage::cbFXMCChange()
{
    // The kind box takes the same path as the engineering box, so either change is checked and
    // re-labels the scale.
    cbGCLXChange();
}

void BasicInfoPage::cbGCLXChange()
{
    // While loading, the check is skipped. After loading, a refused change returns before anything
    // is marked or emitted.
    if (Loaded && !kindChangeAccepted())
        return;
    m_lbJSGM->setText(pageLayout(m_cbFXMC->currentText(), m_cbGCLX->currentText()).scaleLabel);
    mark(m_cbGCLX);
    mark(m_cbDQLB);
    // The first terrain box is marked only when its share is not 100.
    if (m_terrain[0]->value() != 100)
        mark(m_terrain[0]);
    emit kindsChanged();
}

bool BasicInfoPage::kindChangeAccepted()
{
    // An unchanged pair needs no check, which also keeps the restore below from asking twice. With
    // no check function set, every change is accepted.
    if (m_cbFXMC->currentText() == m_acceptedKind && m_cbGCLX->currentText() == m_acceptedEngineering)
        return true;
    if (!m_kindChangeCheck || m_kindChangeCheck(fields())) {
        m_acceptedKind = m_cbFXMC->currentText();
        m_acceptedEngineering = m_cbGCLX->currentText();
        return true;
    }
    // A refused change restores the last accepted pair with signals blocked, so cbGCLXChange is
    // not entered again.
    const QSignalBlocker kindBlocker(m_cbFXMC);
    const QSignalBlocker engineeringBlocker(m_cbGCLX);
    m_cbFXMC->setCurrentIndex(m_cbFXMC->findText(m_acceptedKind));
    m_cbGCLX->setCurrentIndex(m_cbGCLX->findText(m_acceptedEngineering));
    return false;
}

// Unlike mark, this tags whether or not Loaded is set. The engineering and voltage boxes are
// always tagged; the others only when they differ from Ⅱ类, 城镇, 一般地区 or a share of 100.
void BasicInfoPage::markFirstSetup()
{
    setWidgetTag(m_cbGCLX, 7);
    setWidgetTag(m_cbDYDJ, 7);
    if (m_cbDQLB->currentText() != QStringLiteral("Ⅱ类"))
        setWidgetTag(m_cbDQLB, 7);
    if (m_cbGCLB->currentText() != QStringLiteral("城镇"))
        setWidgetTag(m_cbGCLB, 7);
    if (m_cbTSDQ->currentText() != QStringLiteral("一般地区"))
        setWidgetTag(m_cbTSDQ, 7);
    if (m_terrain[0]->value() != 100)
        setWidgetTag(m_terrain[0], 7);
}

void BasicInfoPage::clearMarks()
{
    QWidget *const marked[] = {m_cbGCLX, m_cbDQLB, m_cbDYDJ, m_cbGCLB, m_cbTSDQ, m_terrain[0]};
    for (QWidget *control : marked)
        setWidgetTag(control, 0);
}

void BasicInfoPage::setSuggestions(const QString &column, const QStringList &values)
{
    for (QComboBox *box : m_people) {
        // A box matches when its object name is "cb" plus the column, so column SHR reaches cbSHR.
        // The typed text is put back after the list is replaced.
        if (box->objectName() == QStringLiteral("cb") + column) {
            const QString text = box->currentText();
            box->clear();
            box->addItems(values);
            box->setEditText(text);
        }
    }
}

void BasicInfoPage::setLibrarySource(std::function<QStringList()> libraries)
{
    // The function is called at once here and again on every popup of the library box, so it must
    // be callable.
    m_librarySource = std::move(libraries);
    m_cbSBCLK->clear();
    m_cbSBCLK->addItems(m_librarySource());
}

void BasicInfoPage::setPriceAdjustments(const QStringList &documents)
{
    m_cbJGTZ->clear();
    m_cbJGTZ->addItems(documents);
}

void BasicInfoPage::setHeader(const HeaderFields &header)
{
    // Loaded stays false while filling, so the name change emits no projectNameEdited. A budget
    // kind not in the list falls back to 预算.
    Loaded = false;
    m_edGCPC->setText(header.batch);
    m_edGCMC->setText(header.name);
    m_edGCBH->setText(header.number);
    selectOrDefault(m_cbYSLX, header.budgetKind, int(YSLXItems.indexOf(QStringLiteral("预算"))));
    Loaded = true;
}

HeaderFields BasicInfoPage::header() const
{
    return {m_edGCPC->text(), m_edGCMC->text(), m_edGCBH->text(), m_cbYSLX->currentText()};
}

void BasicInfoPage::setSubProject(const SubProjectFields &fields, const SubProjectParameters &parameters)
{
    // The accepted pair is taken from the boxes right after they are set, so kindChangeAccepted
    // compares later edits against the loaded kinds.
    Loaded = false;
    selectOrDefault(m_cbFXMC, fields.kind, 0);
    selectOrDefault(m_cbGCLX, fields.engineering, 0);
    m_acceptedKind = m_cbFXMC->currentText();
    m_acceptedEngineering = m_cbGCLX->currentText();
    for (int i = 0; i < 10; ++i)
        m_people[static_cast<size_t>(i)]->setEditText(peopleValue(fields, i));
    // An invalid date, as for a sub-project without one, shows today.
    m_dtpBZRQ->setDate(fields.BZRQ.isValid() ? fields.BZRQ : QDate::currentDate());
    selectOrDefault(m_cbSBCLK, fields.SBCLK, 0);
    m_meGCMS->setPlainText(fields.description);
    m_neJSGM->setValue(parameters.scale);
    // With no price adjustment, the last entry is chosen. A document not in the list is appended
    // first so that it can be shown.
    if (!parameters.priceAdjustment) {
        m_cbJGTZ->setCurrentIndex(m_cbJGTZ->count() - 1);
    } else {
        if (m_cbJGTZ->findText(*parameters.priceAdjustment) < 0)
            m_cbJGTZ->addItem(*parameters.priceAdjustment);
        m_cbJGTZ->setCurrentIndex(m_cbJGTZ->findText(*parameters.priceAdjustment));
    }
    selectOrDefault(m_cbDYDJ, parameters.voltage, 0);
    // Region and category fall back to their second entries; the other boxes fall back to the
    // first.
    selectOrDefault(m_cbDQLB, parameters.region, 1);
    selectOrDefault(m_cbGCLB, parameters.category, 1);
    selectOrDefault(m_cbTSDQ, parameters.specialArea, 0);
    for (size_t i = 0; i < m_haul.size(); ++i)
        m_haul[i]->setValue(parameters.haul[i]);
    for (size_t i = 0; i < m_terrain.size(); ++i)
        m_terrain[i]->setValue(parameters.terrain[i]);
    // This runs while Loaded is still false: the scale label is set and kindsChanged is emitted,
    // but nothing is checked or marked.
    cbFXMCChange();
    Loaded = true;
}

SubProjectFields BasicInfoPage::fields() const
{
    SubProjectFields fields;
    fields.kind = m_cbFXMC->currentText();
    fields.engineering = m_cbGCLX->currentText();
    // Only the description is trimmed; the people texts are kept as typed.
    fields.description = m_meGCMS->toPlainText().trimmed();
    for (int i = 0; i < 10; ++i)
        setPeopleValue(fields, i, m_people[static_cast<size_t>(i)]->currentText());
    fields.BZRQ = m_dtpBZRQ->date();
    fields.SBCLK = m_cbSBCLK->currentText();
    return fields;
}

SubProjectParameters BasicInfoPage::parameters() const
{
    SubProjectParameters parameters;
    parameters.scale = m_neJSGM->value();
    // Reading back always gives priceAdjustment a value, the box text, even when it is empty.
    parameters.priceAdjustment = m_cbJGTZ->currentText();
    parameters.voltage = m_cbDYDJ->currentText();
    parameters.region = m_cbDQLB->currentText();
    parameters.category = m_cbGCLB->currentText();
    parameters.specialArea = m_cbTSDQ->currentText();
    for (size_t i = 0; i < m_haul.size(); ++i)
        parameters.haul[i] = m_haul[i]->value();
    for (size_t i = 0; i < m_terrain.size(); ++i)
        parameters.terrain[i] = m_terrain[i]->value();
    return parameters;
}

QString BasicInfoPage::caption() const
{
    // For example, kind A and engineering B give "A-B".
    return m_cbFXMC->currentText() + QLatin1Char('-') + m_cbGCLX->currentText();
}

bool BasicInfoPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves focus to the next field and Shift+Enter to the previous one; the key is
            // consumed either way.
            focusNextPrevChild(!key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString BasicInfoPage::relatedFilesFolder() const
{
    // The folder name is appended to AppPath directly, so AppPath has to end with a separator.
    return AppPath + QStringLiteral("相关文件");
}

void BasicInfoPage::loadTemplate()
{
    const QString file = DM->prompter().chooseFileToOpen(QStringLiteral("调入工程描述模板"), relatedFilesFolder(),
                                                         QStringLiteral("文本文档(*.txt)"));
    if (file.isEmpty())
        return;
    const std::optional<QString> text = ProjectInfo::readTemplate(file);
    if (!text) {
        DM->ShowMessage(QStringLiteral("读取文件［%1］失败。").arg(file));
        return;
    }
    m_meGCMS->setPlainText(*text);
}

void BasicInfoPage::saveTemplate()
{
    const QString proposed = relatedFilesFolder() + QStringLiteral("/工程描述模板_")
                             + FileNames::safeFileName(m_edGCMC->text().trimmed()) + QStringLiteral(".txt");
    const QString file = DM->prompter().chooseFileToSave(QStringLiteral("保存工程描述模板"), proposed,
                                                         QStringLiteral("文本文档(*.txt)"),
                                                         UserPrompter::Overwrite::Confirm);
    // An empty result from writeTemplate is taken as failure.
    if (!file.isEmpty() && ProjectInfo::writeTemplate(file, m_meGCMS->toPlainText()).isEmpty())
        DM->ShowMessage(QStringLiteral("保存文件［%1］失败。").arg(file));
}

void BasicInfoPage::showAttachments(const ProjectDocument *project, int gcid)
{
    // The model is built on the first call only, on that project's connection; later calls keep it
    // and only switch m_project and m_gcid.
    if (m_attachments == nullptr) {
        m_attachments = new GridTableModel(project->connection(),
                                           {GridColumn::text(QStringLiteral("FName"), QStringLiteral("文件名")),
                                            GridColumn::text(QStringLiteral("FSize"), QStringLiteral("文件大小")),
                                            GridColumn::text(QStringLiteral("AddTime"), QStringLiteral("添加时间"))},
                                           QStringLiteral("GCFJ"), QStringLiteral("ID"), this);
        m_ehGCFJ->setModel(m_attachments);
        // The selection model exists only after setModel, so this connection is made here.
        connect(m_ehGCFJ->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &BasicInfoPage::updateAttachmentCommands);
    }
    m_project = project;
    m_gcid = gcid;
    reloadAttachments();
}

void BasicInfoPage::reloadAttachments()
{
    const BoundStatement statement = ProjectInfo::attachmentsStatement(m_gcid);
    if (!m_attachments->select(statement.sql, statement.values))
        DM->ShowMessage(m_attachments->lastError());
    // The list stands on its first row, so that 查看, 导出 and 删除 act on a row the user sees.
    if (m_attachments->rowCount() > 0 && !m_ehGCFJ->currentIndex().isValid())
        m_ehGCFJ->setCurrentIndex(m_attachments->index(0, 0));
    updateAttachmentCommands();
}

void BasicInfoPage::updateAttachmentCommands()
{
    const bool onRow = m_ehGCFJ->currentIndex().isValid();
    for (const char *caption : {"查看", "导出", "删除"}) {
        auto *button = findChild<QPushButton *>(QStringLiteral("btGCFJ") + QString::fromUtf8(caption));
        button->setEnabled(onRow);
        button->setToolTip(onRow ? QString() : QStringLiteral("没有工程附件。"));
    }
}

int BasicInfoPage::currentAttachment() const
{
    // 0 stands for no attachment, and the commands return at once on it.
    return m_attachments != nullptr ? m_attachments->key(m_ehGCFJ->currentIndex().row()).toInt() : 0;
}

QString BasicInfoPage::currentAttachmentName() const
{
    return m_attachments != nullptr ? m_attachments->value(m_ehGCFJ->currentIndex().row(), QStringLiteral("FName")).toString()
                                    : QString();
}

void BasicInfoPage::importAttachment()
{
    if (m_project == nullptr)
        return;
    const QString file = DM->prompter().chooseFileToOpen(QStringLiteral("导入工程附件"), relatedFilesFolder(),
                                                         QStringLiteral("所有文件(*)"));
    if (file.isEmpty())
        return;
    QString error;
    if (!ProjectInfo::addAttachment(m_project->connection(), m_gcid, file, &error)) {
        DM->ShowMessage(error);
        return;
    }
    reloadAttachments();
    // After the reload, the last row becomes current.
    m_ehGCFJ->setCurrentIndex(m_attachments->index(m_attachments->rowCount() - 1, 0));
}

void BasicInfoPage::viewAttachment()
{
    const int id = currentAttachment();
    if (id == 0)
        return;
    QString error;
    const std::optional<QByteArray> bytes = ProjectInfo::attachmentBytes(m_project->connection(), id, &error);
    if (!bytes) {
        DM->ShowMessage(error);
        return;
    }
    const QString name = currentAttachmentName();
    // A runnable file is refused before anything is written to disk.
    if (ProjectInfo::isRunnable(name, *bytes)) {
        DM->ShowMessage(QStringLiteral("附件［%1］是可执行文件，不能直接打开，请导出后查看。").arg(name));
        return;
    }
    // The temporary folder is made on the first view and kept for the page's lifetime, so opened
    // files stay in place while a viewer uses them; QTemporaryDir removes it when destroyed.
    if (!m_viewFolder)
        m_viewFolder = std::make_unique<QTemporaryDir>();
    // If the folder could not be made, the path stays empty and the write-failure message is
    // shown.
    const QString path = m_viewFolder->isValid()
                             ? ProjectInfo::writeAttachmentFile(m_viewFolder->path(), name, *bytes)
                             : QString();
    if (path.isEmpty()) {
        DM->ShowMessage(QStringLiteral("写入附件［%1］失败。").arg(name));
        return;
    }
    m_opener(path);
}

void BasicInfoPage::exportAttachment()
{
    const int id = currentAttachment();
    if (id == 0)
        return;
    // The target is asked for before the bytes are read, so cancelling costs no query.
    const QString file = DM->prompter().chooseFileToSave(
        QStringLiteral("导出工程附件"),
        relatedFilesFolder() + QLatin1Char('/') + FileNames::safeFileName(currentAttachmentName()),
        QStringLiteral("所有文件(*)"), UserPrompter::Overwrite::Confirm);
    if (file.isEmpty())
        return;
    QString error;
    const std::optional<QByteArray> bytes = ProjectInfo::attachmentBytes(m_project->connection(), id, &error);
    // The file is written with writeFileAtomically, and each failure shows its own message.
    if (!bytes)
        DM->ShowMessage(error);
    else if (!writeFileAtomically(file, *bytes))
        DM->ShowMessage(QStringLiteral("保存文件［%1］失败。").arg(file));
}

void BasicInfoPage::deleteAttachment()
{
    const int id = currentAttachment();
    if (id == 0
        || !DM->prompter().askYesNo(QStringLiteral("确实要删除工程附件［") + currentAttachmentName()
                                    + QStringLiteral("］吗？")))
        return;
    QString error;
    // The list is reloaded even after a failed delete.
    if (!ProjectInfo::deleteAttachment(m_project->connection(), id, &error))
        DM->ShowMessage(error);
    reloadAttachments();
}
