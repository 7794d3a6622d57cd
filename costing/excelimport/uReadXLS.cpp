/*
 * Drives the Excel import window. The user opens a workbook and picks a sheet, which
 * ExcelImportSession loads into a scratch table shown through a QSqlQueryModel. The user then
 * gives columns roles by clicking the red header titles, may delete rows or save the roles as a
 * scheme, and with OK writes the rows through writeExcelImport. m_session is created by
 * InitImportKind once the caller has set the kind fields. The event filter records the mouse
 * position that titleClicked reads, and the model's query is always released before the scratch
 * table is dropped. createExcelImport and startExcelImport open the window, and
 * openQuantityExcelImport adds a quantity sheet's target.
 */
#include "costing/excelimport/uReadXLS.h"

#include "core/jobs/JobCaption.h"
#include "core/data/DatabaseFailure.h"
#include "core/data/UserPrompter.h"
#include "core/data/uDM.h"
#include "core/frame/DialogFolders.h"
#include "core/gridkit/GridKitWidgets.h"
#include "costing/excelimport/XlsReaderProcess.h"
#include "workbench/pickers/uGZB.h"
#include "workbench/quantity/uGCL.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The caption of every message the window shows.
const QString hintCaption = u"提示"_s;
// The command the window serves: its caption, and the title of its progress windows.
const QString ImportCommand = u"读入Excel数据"_s;
// Sheet column n is shown in section n + 2: section 0 is the hidden ID and section 1 the row
// number.
constexpr int firstSheetSection = 2; // after ID and XH
constexpr int minimumColumnWidth = 45;

// Names the formula cells read as empty: the first few, and how many there were.
QString unreadFormulasText(const QStringList &cells)
{
    constexpr qsizetype named = 20;
    QString text = u"以下公式单元格的计算结果无法读取，已作为空单元格读入："_s + cells.mid(0, named).join(u"、"_s);
    if (cells.size() > named)
        text += u" 等%1个"_s.arg(cells.size());
    return text;
}

} // namespace

// The session is not made here, because InitImportKind needs ImportKind, DataKind and MatchMode
// set first. chooseSheet is a replaceable member holding the default sheet picker.
TfrmReadXLS::TfrmReadXLS(QSqlDatabase connection, UserPrompter &prompter, UserNotifier &notifier, QWidget *parent)
    : QDialog(parent),
      SchemeFolder(AppPath),
      ScratchFolder(AppPath + u"temp"_s),
      StartFolder(DialogFolders::startFolder(u"打开Excel文件"_s)),
      XlsReader(QCoreApplication::applicationDirPath() + u'/' + QLatin1StringView(xlsReaderFileName)),
      ehReadXLS(new QTableView(this)),
      roleMenu(new QMenu(this)),
      noteLabel(new QLabel(u"注：红色标题为要读到工程中的列，可单击进行选择。"_s, this)),
      RzBB_Open(new QPushButton(u"打开Excel"_s, this)),
      RzBB_Save(new QPushButton(u"保存方案"_s, this)),
      RzBB_OK(new QPushButton(u"确 定"_s, this)),
      RzBB_Cancel(new QPushButton(u"取 消"_s, this)),
      m_connection(std::move(connection)),
      m_prompter(prompter),
      m_notifier(notifier),
      m_model(new QSqlQueryModel(this))
{
    m_baseCaption = ImportCommand;
    setWindowTitle(m_baseCaption);
    // Each name is paired with its index, so the pick returns the sheet index.
    chooseSheet = [this](const QStringList &names) {
        QList<std::pair<int, QString>> entries;
        for (qsizetype index = 0; index < names.size(); ++index)
            entries.append({static_cast<int>(index), names.at(index)});
        return TfrmGZB::pick(this, entries);
    };
    buildLayout();
}

TfrmReadXLS::~TfrmReadXLS()
{
    releaseRows();
}

// Called before every dropTable and on destruction.
void TfrmReadXLS::releaseRows()
{
    // A cleared model keeps a query of the scratch connection's driver, which goes with the
    // scratch table; a null query keeps nothing of it.
    m_model->setQuery(QSqlQuery());
}

// Save and OK stay disabled until a workbook is opened. Cancel goes through done, which drops the
// scratch table.
void TfrmReadXLS::buildLayout()
{
    ehReadXLS->setModel(m_model);
    ehReadXLS->setHorizontalHeader(new TwoRowHeaderView(ehReadXLS));
    // Titles are bold and red: they are what the user clicks to give a column its role.
    QFont bold = ehReadXLS->horizontalHeader()->font();
    bold.setBold(true);
    ehReadXLS->horizontalHeader()->setFont(bold);
    QPalette red = ehReadXLS->horizontalHeader()->palette();
    red.setColor(QPalette::ButtonText, Qt::red);
    ehReadXLS->horizontalHeader()->setPalette(red);
    ehReadXLS->horizontalHeader()->setSectionsClickable(true);
    // Presses reach the viewports rather than the header and table widgets, so the filters sit
    // there.
    ehReadXLS->horizontalHeader()->viewport()->installEventFilter(this);
    ehReadXLS->viewport()->installEventFilter(this);
    ehReadXLS->verticalHeader()->hide();
    ehReadXLS->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ehReadXLS->setSelectionBehavior(QAbstractItemView::SelectRows);
    ehReadXLS->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ehReadXLS->setAlternatingRowColors(true);
    ehReadXLS->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *deleteAction = new QAction(u"删除"_s, ehReadXLS);
    deleteAction->setShortcut(QKeySequence(u"Ctrl+D"_s));
    // Ctrl+D deletes only while the table or one of its children has focus.
    deleteAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ehReadXLS->addAction(deleteAction);
    connect(deleteAction, &QAction::triggered, this, &TfrmReadXLS::MenuItem1Click);
    connect(ehReadXLS->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmReadXLS::titleClicked);

    RzBB_Save->setEnabled(false);
    RzBB_OK->setEnabled(false);
    connect(RzBB_Open, &QPushButton::clicked, this, &TfrmReadXLS::RzBB_OpenClick);
    connect(RzBB_Save, &QPushButton::clicked, this, &TfrmReadXLS::RzBB_SaveClick);
    connect(RzBB_OK, &QPushButton::clicked, this, &TfrmReadXLS::RzBB_OKClick);
    connect(RzBB_Cancel, &QPushButton::clicked, this, &QDialog::close);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(noteLabel, 1);
    for (QPushButton *button : {RzBB_Open, RzBB_Save, RzBB_OK, RzBB_Cancel})
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ehReadXLS, 1);
    layout->addLayout(buttons);
    resize(800, 500);
}

// Each call replaces the session and rebuilds the role menu.
void TfrmReadXLS::InitImportKind()
{
    m_session = std::make_unique<ExcelImportSession>(m_connection, ::ImportKind{ImportKind, DataKind, MatchMode},
                                                     SchemeFolder, ScratchFolder);
    // The price imports keep the caption their caller gave the window.
    QString caption = windowTitle().section(u"    引用方案："_s, 0, 0);
    if (ImportKind == 1 || ImportKind == 5 || ImportKind == 6)
        caption = ImportCommand;
    if (ImportKind == 1)
        caption += u" - 工程量［"_s + ParentName + u"］"_s;
    else if (ImportKind == 5)
        caption += u" - 设备材料库"_s;
    else if (ImportKind == 6)
        caption += (DataKind == 43 ? u" - 设备汇总［"_s : u" - 主材汇总［"_s) + ParentName + u"］"_s;
    // Kept without the scheme suffix.
    m_baseCaption = caption;
    if (m_session->hasScheme())
        caption += u"    引用方案："_s + m_session->schemePath();
    setWindowTitle(caption);

    roleMenu->clear();
    // The empty first entry lets a column's role be cleared. Each action captures its role by
    // value.
    for (const QString &role : QStringList{QString()} + roleWords(m_session->kind()))
        connect(roleMenu->addAction(role), &QAction::triggered, this, [this, role] { ColRoleClick(role); });
}

void TfrmReadXLS::RzBB_OpenClick()
{
    const QString path = m_prompter.chooseFileToOpen(u"打开Excel文件"_s, StartFolder,
                                                     u"Microsoft Office Excel 文件(*.xls *.xlsx)"_s);
    DialogFolders::remember(u"打开Excel文件"_s, path);
    // An empty path means the file dialog was cancelled.
    if (!path.isEmpty())
        OpenWorkbook(path);
}

bool TfrmReadXLS::OpenWorkbook(const QString &path)
{
    const JobCaption progressTitle(ImportCommand);
    if (!m_session)
        InitImportKind();
    // These are enabled before loading. Their handlers still return early while the session has no
    // table.
    RzBB_Save->setEnabled(true);
    RzBB_OK->setEnabled(true);
    // The previous sheet is released and dropped before picking, so a cancelled pick leaves an
    // empty window.
    releaseRows();
    m_session->dropTable();
    const std::optional<int> chosen = pickSheet(path);
    if (!chosen || !loadSheet(path, *chosen))
        return false;
    readRoles();
    requery();
    return true;
}

std::optional<int> TfrmReadXLS::pickSheet(const QString &path)
{
    QStringList names;
    QString error;
    if (!listExcelSheets(path, XlsReader, names, &error)) {
        m_notifier.showMessage(error, hintCaption);
        return std::nullopt;
    }
    if (names.isEmpty()) {
        m_notifier.showMessage(u"工作簿缺少工作表："_s + path, hintCaption);
        return std::nullopt;
    }
    // A single sheet is taken without asking. A pick outside the list counts as a cancel.
    if (names.size() == 1)
        return 0;
    const std::optional<int> picked = chooseSheet(names);
    if (!picked || *picked < 0 || *picked >= names.size())
        return std::nullopt;
    return picked;
}

bool TfrmReadXLS::loadSheet(const QString &path, int index)
{
    ExcelSheetRead read;
    read.xlsReader = XlsReader;
    QString error;
    if (!m_session->load(path, index, read, &error)) {
        // A read the user cancelled shows no message.
        if (!read.cancelled)
            m_notifier.showMessage(error, hintCaption);
        return false;
    }
    if (!read.unreadFormulas.isEmpty())
        m_notifier.showMessage(unreadFormulasText(read.unreadFormulas), hintCaption);
    return true;
}

void TfrmReadXLS::readRoles()
{
    // A scheme, when there is one, sets the roles. Otherwise detectRoles does.
    if (!m_session->hasScheme()) {
        m_session->detectRoles();
        return;
    }
    QString message;
    if (!m_session->applyScheme(&message))
        m_notifier.showMessage(message, hintCaption);
}

void TfrmReadXLS::requery()
{
    const QString rows = u"select * from "_s + ExcelImportSession::tableName + u" order by ID"_s;
    m_model->setQuery(rows, m_session->scratch());
    if (m_model->lastError().isValid())
        m_notifier.showMessage(databaseFailureText(m_model->lastError(), rows), hintCaption);
    // Fetches every row, so selections and record(row) reach rows past the model's first batch.
    while (m_model->canFetchMore())
        m_model->fetchMore();
    ehReadXLS->setColumnHidden(0, true);
    m_model->setHeaderData(1, Qt::Horizontal, u"行号"_s);
    showTitles();
    ehReadXLS->resizeColumnsToContents();
    for (int section = firstSheetSection; section < m_model->columnCount(); ++section)
        ehReadXLS->setColumnWidth(section, std::max(ehReadXLS->columnWidth(section), minimumColumnWidth));
    if (m_model->rowCount() > 0)
        ehReadXLS->setCurrentIndex(m_model->index(0, 1));
}

void TfrmReadXLS::showTitles()
{
    const QStringList titles = m_session->titles();
    // Title i goes to section i + 2: the first title heads section 2.
    for (qsizetype column = 0; column < titles.size(); ++column)
        m_model->setHeaderData(firstSheetSection + static_cast<int>(column), Qt::Horizontal, titles.at(column));
}

// The press is recorded in table coordinates before sectionClicked, which comes on release, so
// titleClicked knows which line was hit. Events are never consumed.
bool TfrmReadXLS::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress
        && (watched == ehReadXLS->horizontalHeader()->viewport() || watched == ehReadXLS->viewport())) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        m_mousePoint = static_cast<QWidget *>(watched)->mapTo(ehReadXLS, mouse->position().toPoint());
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmReadXLS::titleClicked(int section)
{
    ehReadXLS->clearSelection();
    if (m_model->rowCount() > 0)
        ehReadXLS->setCurrentIndex(m_model->index(0, 1));
    // The upper line of a title is the column letter; only the role line opens the menu.
    const int letterLineHeight = ehReadXLS->horizontalHeader()->height() / 2;
    if (section < firstSheetSection || m_mousePoint.y() < letterLineHeight)
        return;
    // Kept for ColRoleClick as a sheet column index.
    m_clickedColumn = section - firstSheetSection;
    roleMenu->popup(ehReadXLS->mapToGlobal(m_mousePoint));
}

void TfrmReadXLS::ColRoleClick(const QString &role)
{
    // m_clickedColumn is below zero until a role line has been clicked.
    if (!m_session || m_clickedColumn < 0)
        return;
    m_session->setRole(m_clickedColumn, role);
    showTitles();
}

void TfrmReadXLS::RzBB_SaveClick()
{
    if (!m_session || !m_session->hasTable())
        return;
    // An existing scheme is overwritten only after the user agrees.
    if (m_session->hasScheme()
        && !m_prompter.askYesNo(u"已有此方案，是否冲掉？\r\n"_s + m_session->schemePath()))
        return;
    QString error;
    if (!m_session->saveScheme(&error)) {
        m_notifier.showMessage(error, hintCaption);
        return;
    }
    // The suffix is added only once, even over repeated saves.
    if (!windowTitle().contains(u"引用方案"_s))
        setWindowTitle(windowTitle() + u"    引用方案："_s + m_session->schemePath());
    m_notifier.showMessage(u"保存方案成功。"_s, hintCaption);
}

void TfrmReadXLS::RzBB_OKClick()
{
    if (!m_session || !m_session->hasTable())
        return;
    QList<qint64> ids;
    const QModelIndexList selected = ehReadXLS->selectionModel()->selectedRows();
    // IDs are passed only for a selection of two or more rows; otherwise the list stays empty.
    if (selected.size() > 1)
        for (const QModelIndex &index : selected)
            ids << m_model->record(index.row()).value(0).toLongLong();
    const JobCaption progressTitle(ImportCommand);
    const ExcelImportOutcome outcome = writeExcelImport(*m_session, Target, ids);
    // A cancelled import, like a failed one, leaves the window with its rows and roles.
    if (!outcome.written) {
        if (!outcome.message.isEmpty())
            m_notifier.showMessage(outcome.message, hintCaption);
        return;
    }
    if (!outcome.priceOnlyIds.isEmpty())
        settlePriceOnlyRows(outcome);
    if (imported)
        imported(outcome);
    if (const QString written = writtenMessage(m_session->kind().kind, outcome); !written.isEmpty())
        m_notifier.showMessage(written, hintCaption);
    // Closing goes through done, which drops the scratch table, and WA_DeleteOnClose then deletes
    // the window.
    close();
}

// Rows with a price but no labour, material or machine cost would show amounts that reach no
// total: the user chooses between lump sums, which the fee table takes in as 一笔性费用, and
// keeping them as they are, marked on the sheet as left out.
void TfrmReadXLS::settlePriceOnlyRows(const ExcelImportOutcome &outcome)
{
    // Only the first rows are named, so that the question stays readable over a long sheet.
    constexpr qsizetype namedRows = 10;
    // With 12 such rows, ten are named and followed by 等. The count in the question uses all the
    // ids.
    QString rows = outcome.priceOnlyRows.mid(0, namedRows).join(u'、');
    if (outcome.priceOnlyRows.size() > namedRows)
        rows += u"等"_s;
    const bool lumpSums = m_prompter.askYesNo(
        u"Excel第%1行有单价，但没有人工费、材料费、机械费，其合价不会计入取费表和工程汇总。\n\n是否把这%2行作为一笔性费用导入？\n"
        "选“否”则照原样导入，这些行在工程量表中标为红色。"_s.arg(rows).arg(outcome.priceOnlyIds.size()));
    QString error;
    // makeLumpSums runs only when the user answers yes.
    if (lumpSums && !makeLumpSums(m_connection, outcome.priceOnlyIds, &error))
        m_notifier.showMessage(error, hintCaption);
}

void TfrmReadXLS::MenuItem1Click()
{
    if (!m_session || !m_session->hasTable() || m_model->rowCount() == 0)
        return;
    QList<qint64> ids;
    const QModelIndexList selected = ehReadXLS->selectionModel()->selectedRows();
    // A single row is deleted without asking: the current one, or the first when none is current.
    if (selected.size() < 2) {
        const int row = ehReadXLS->currentIndex().isValid() ? ehReadXLS->currentIndex().row() : 0;
        ids << m_model->record(row).value(0).toLongLong();
    } else {
        if (!m_prompter.askYesNo(u"确实要删除选择的记录吗？"_s))
            return;
        for (const QModelIndex &index : selected)
            ids << m_model->record(index.row()).value(0).toLongLong();
    }
    QString error;
    if (!m_session->deleteRows(ids, &error))
        m_notifier.showMessage(error, hintCaption);
    // The table is reread even when deletion failed, so the view shows what is left.
    requery();
}

// Reached by accept, reject and close alike. The query is released before its table is dropped.
void TfrmReadXLS::done(int result)
{
    releaseRows();
    if (m_session)
        m_session->dropTable();
    QDialog::done(result);
}

TfrmReadXLS *createExcelImport(QWidget *owner, QSqlDatabase connection, int kind)
{
    auto *window = new TfrmReadXLS(std::move(connection), DM->prompter(), *DM->notifier(), owner);
    // Deleted when closed. The caller sets the remaining fields before startExcelImport.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->ImportKind = kind;
    window->Target.amountDecimals = AmountDecimals;
    window->Target.priceDecimals = PriceDecimals;
    return window;
}

void startExcelImport(TfrmReadXLS &window)
{
    // Sets the caption and role menu before showing, then asks for a file at once.
    window.InitImportKind();
    window.show();
    window.RzBB_OpenClick();
}

void openQuantityExcelImport(TfrmGCL &sheet)
{
    const std::optional<TfrmGCL::ExcelImportPlace> place = sheet.excelImportPlace();
    // No place means nothing is opened.
    if (!place)
        return;
    TfrmReadXLS *window = createExcelImport(&sheet, sheet.connection(), 1);
    window->ParentName = place->divisionName;
    window->Target.GCID = sheet.GCID;
    window->Target.ZLB = sheet.ZLB;
    window->Target.ParentID = place->division;
    window->Target.HFPX = place->HFPX;
    window->Target.GJZ = place->versionKeyword;
    // The QPointer skips the callback when the sheet is gone by the time of import. The division
    // is copied by value.
    const QPointer<TfrmGCL> target(&sheet);
    const QString division = place->division;
    window->imported = [target, division](const ExcelImportOutcome &outcome) {
        if (target)
            target->excelRowsImported(outcome.position, division);
    };
    startExcelImport(*window);
}
