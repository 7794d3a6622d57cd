/*
 * Shows one cost-line table in a tree view with an optional read-only explanation panel, and turns
 * user gestures into writes or signals. The grid model is built on the first open and rebuilt only
 * when the project connection changes. open, requery and requeryAtOrder re-read the lines and
 * restore the current line by ID or by PX. Formula edits, standard restores and remark
 * double-clicks are emitted as signals, while other fields are written straight to the table. A
 * re-read asked for while a cell editor is open waits until readDeferred runs after the editor
 * closes. Free functions drive template import and export through the prompter, and show a
 * CostLineEditor outcome.
 */
#include "costing/fees/CostTreePage.h"

#include "core/data/ExportedMessage.h"
#include "costing/fees/CostLines.h"
#include "costing/fees/CostTemplateFile.h"
#include "core/data/FileNames.h"
#include "core/data/uDM.h"
#include "core/data/uDMWidgets.h"
#include "core/gridkit/GridColumn.h"
#include "core/gridkit/GridKitWidgets.h"
#include "workbench/quantity/SheetGridModel.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Colour values are stored blue-green-red.
QColor storedColour(unsigned value)
{
    // The low byte becomes red and the high byte blue; e.g. 0x0000FF gives pure red and 0xFF0000
    // pure blue.
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

} // namespace

CostTreePage::CostTreePage(const Options &options, QWidget *parent)
    : QWidget(parent)
    , m_options(options)
{
    m_toolbar = new QHBoxLayout;
    m_toolbar->addStretch();
    m_tree = new QTreeView(this);
    m_tree->setObjectName(u"dt"_s + options.table);
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                            | QAbstractItemView::SelectedClicked);
    m_tree->setSortingEnabled(false);
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_tree->setAllColumnsShowFocus(true);
    CellEditGestures::of(m_tree);
    // Queued, so readDeferred runs after the view has finished closing the editor, when isEditing
    // reflects whether Tab opened another.
    connect(m_tree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, &CostTreePage::readDeferred,
            Qt::QueuedConnection);
    connect(m_tree, &QTreeView::doubleClicked, this, &CostTreePage::doubleClicked);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->addWidget(m_tree);
    if (options.explanation) {
        auto *panel = new QWidget(m_splitter);
        m_caption = new QLabel(panel);
        m_caption->setObjectName(u"lbSM"_s);
        m_memo = new QPlainTextEdit(panel);
        m_memo->setObjectName(u"mmSM"_s);
        m_memo->setReadOnly(true);
        auto *panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        panelLayout->addWidget(m_caption);
        panelLayout->addWidget(m_memo);
        m_splitter->addWidget(panel);
        m_splitter->setStretchFactor(0, 3);
        m_splitter->setStretchFactor(1, 1);
        const QScreen *screen = QApplication::primaryScreen();
        // On a screen 1024 pixels wide or less the explanation panel starts at zero width, leaving
        // the room to the grid.
        if (screen != nullptr && screen->geometry().width() <= 1024)
            m_splitter->setSizes({1, 0});
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_toolbar);
    layout->addWidget(m_splitter, 1);
}

CostTreePage::~CostTreePage() = default;

void CostTreePage::createModel(const QSqlDatabase &project)
{
    m_project = project;
    QList<GridColumn> columns = {GridColumn::text(u"XH"_s, u"序号"_s, true),
                                 GridColumn::text(u"XM"_s, u"费用名称"_s, true),
                                 GridColumn::text(u"YJ"_s, m_options.formulaTitle, true)};
    columns.front().alignment = Qt::AlignCenter;
    if (m_options.amounts)
        columns.append(GridColumn::number(u"FY"_s, u"合价"_s, amountDisplayFormat(AmountDecimals)));
    if (m_options.automaticColumn)
        columns.append(GridColumn::check(u"ZD"_s, u"自动"_s));
    columns.append(GridColumn::text(u"BeiZhu"_s, u"备注"_s, true));
    if (m_options.explanationColumn)
        columns.append(GridColumn::text(u"SM"_s, u"说明"_s, true));
    // Column order decides positions: XH, XM, YJ, then the optional FY and ZD, BeiZhu, then the
    // optional SM.
    m_model = new SheetGridModel(project, columns, m_options.table, {u"ZLID"_s, u"FLID"_s, u"PX"_s}, this);
    m_model->setEditableRule([this](const QModelIndex &index) {
        // FY is never editable. When m_headerLocked is set, every field of a line with SJLB 1 is
        // read-only as well.
        return fieldOf(index) != u"FY" && !(m_headerLocked && m_model->value(index, u"SJLB"_s).toInt() == 1);
    });
    m_model->setEditHandler([this](const QModelIndex &index, const QVariant &value) { edited(index, value); });
    m_model->setRoleHook([this](const QModelIndex &index, int role) { return cellRole(index, role); });
    m_tree->setModel(m_model);
    m_tree->header()->setSectionsClickable(false);
    const QList<std::pair<QString, int>> widths = {{u"XH"_s, 80}, {u"XM"_s, 200}, {u"YJ"_s, 260}, {u"FY"_s, 110}};
    // Widths are matched by field name, so columns left out by the options keep the default width.
    for (int column = 0; column < columns.size(); ++column) {
        for (const auto &[field, width] : widths) {
            if (columns.at(column).field == field)
                m_tree->setColumnWidth(column, width);
        }
    }
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, &CostTreePage::currentChanged);
}

QString CostTreePage::fieldOf(const QModelIndex &index) const
{
    return m_model->column(index.column()).field;
}

void CostTreePage::release()
{
    if (m_model == nullptr)
        return;
    m_deferredReading = false;
    // QTreeView::setModel does not delete the old selection model, so it is taken before the model
    // is detached and deleted afterwards.
    QItemSelectionModel *selection = m_tree->selectionModel();
    m_tree->setModel(nullptr);
    delete selection;
    delete m_model;
    m_model = nullptr;
    m_project = QSqlDatabase();
    // With no model, current() is empty, so the panel is blanked.
    currentChanged();
}

bool CostTreePage::open(const QSqlDatabase &project, const QString &sql, const QVariantList &values)
{
    // A model stays bound to the connection it was built on; another project's connection needs a
    // new one.
    if (m_model != nullptr && m_project.connectionName() != project.connectionName())
        release();
    if (m_model == nullptr)
        createModel(project);
    m_deferredReading = false;
    const bool read = m_model->select(sql, values);
    // A failed read is reported but the view is still refreshed, and the result returned.
    if (!read)
        emit editFailed(m_model->lastError());
    m_tree->expandAll();
    if (!m_tree->currentIndex().isValid() && m_model->rowCount() > 0)
        m_tree->setCurrentIndex(m_model->index(0, 0));
    m_tree->scrollTo(m_tree->currentIndex());
    currentChanged();
    return read;
}

void CostTreePage::requery(std::optional<int> id)
{
    if (m_model == nullptr)
        return;
    // A commit reaches here while its editor is still open: reading the lines at once would take
    // the editor away under the view, which then closes an editor it no longer knows and may let
    // typed keys go astray. The reading waits until the editor has closed.
    m_deferredReading = isEditing(m_tree);
    if (m_deferredReading) {
        m_deferredId = id;
        return;
    }
    // With no id given, the line current before the read is kept, and so is the column, so the
    // cursor stays in the same cell.
    const std::optional<int> target = id ? id : currentId();
    const int column = std::max(m_tree->currentIndex().column(), 0);
    RefGridAndQuery(m_tree, m_model, u"ID"_s, 0, target ? QVariant(*target) : QVariant());
    if (!m_tree->currentIndex().isValid() && m_model->rowCount() > 0)
        m_tree->setCurrentIndex(m_model->index(0, 0));
    else if (m_tree->currentIndex().isValid())
        m_tree->setCurrentIndex(m_tree->currentIndex().siblingAtColumn(column));
    currentChanged();
}

// A reading asked for while an editor was open, once no editor is (Tab may have opened the next).
void CostTreePage::readDeferred()
{
    if (m_deferredReading && !isEditing(m_tree))
        requery(m_deferredId);
}

void CostTreePage::requeryAtOrder(int order)
{
    if (m_model == nullptr)
        return;
    m_deferredReading = false;
    RefGridAndQuery(m_tree, m_model, u"PX"_s, 0, order);
    // PX not found, for example after the last line was deleted. indexBelow walks the visible
    // rows, so after expandAll the deepest last row is chosen.
    if (!m_tree->currentIndex().isValid()) {
        // Past the end: the last line shown.
        QModelIndex last;
        for (QModelIndex row = m_model->index(0, 0); row.isValid(); row = m_tree->indexBelow(row))
            last = row;
        if (last.isValid())
            m_tree->setCurrentIndex(last);
    }
    currentChanged();
}

void CostTreePage::clear()
{
    m_deferredReading = false;
    // "where 0" matches no rows, so the view empties while the model and its columns stay.
    if (m_model != nullptr)
        m_model->select(u"select * from "_s + m_options.table + u" where 0"_s);
    currentChanged();
}

bool CostTreePage::hasLines() const
{
    return m_model != nullptr && m_model->rowCount() > 0;
}

QVariant CostTreePage::current(const QString &field) const
{
    const QModelIndex index = m_tree->currentIndex();
    return index.isValid() && m_model != nullptr ? m_model->value(index, field) : QVariant();
}

std::optional<int> CostTreePage::currentId() const
{
    const QVariant id = current(u"ID"_s);
    return id.isValid() ? std::optional<int>(id.toInt()) : std::nullopt;
}

bool CostTreePage::currentHasSubLines() const
{
    const QModelIndex index = m_tree->currentIndex();
    // Sub-lines hang off column 0 in the tree model, so the row count is taken there whatever
    // column is current.
    return index.isValid() && m_model->rowCount(index.siblingAtColumn(0)) > 0;
}

QToolButton *CostTreePage::addToolButton(const QString &objectName, const QString &text)
{
    auto *button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setText(text);
    // Inserted before the stretch added in the constructor, so buttons line up from the left in
    // the order they are added.
    m_toolbar->insertWidget(m_toolbar->count() - 1, button);
    return button;
}

QAction *CostTreePage::addMenuAction(const QString &text, const QKeySequence &shortcut)
{
    auto *action = new QAction(text, m_tree);
    action->setShortcut(shortcut);
    // With WidgetWithChildrenShortcut, the shortcut also fires while an open cell editor inside
    // the tree has the focus.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_tree->addAction(action);
    return action;
}

// An open editor writes what it holds when it loses the focus.
void CostTreePage::postPendingEdit()
{
    if (QApplication::focusWidget() != nullptr && m_tree->isAncestorOf(QApplication::focusWidget()))
        m_tree->setFocus();
}

void CostTreePage::edited(const QModelIndex &index, const QVariant &value)
{
    const int id = m_model->value(index, u"ID"_s).toInt();
    const QString field = fieldOf(index);
    // A formula is not written here: receivers of formulaEdited store it, e.g. through
    // storeFormula.
    if (field == u"YJ") {
        emit formulaEdited(id, value.toString());
        return;
    }
    QString error;
    if (!writeGridField(m_project, m_options.table, u"ID"_s, id, field, value, &error)) {
        emit editFailed(error);
        return;
    }
    // Re-read by ID so the edited line stays current after the lines are re-sorted or recomputed.
    requery(id);
    emit fieldEdited();
}

void CostTreePage::doubleClicked(const QModelIndex &index)
{
    const int id = m_model->value(index, u"ID"_s).toInt();
    const QString field = fieldOf(index);
    // An editable BeiZhu cell still opens the remark action rather than an editor, because that
    // case comes first.
    if (field == u"YJ" && standardChanged(index))
        emit restoreRequested(id);
    else if (field == u"BeiZhu")
        emit remarkDoubleClicked(id);
    else if (index.flags().testFlag(Qt::ItemIsEditable))
        CellEditGestures::of(m_tree)->editInPlace(index);
}

void CostTreePage::currentChanged()
{
    if (m_caption == nullptr)
        return;
    m_caption->setText(u"费用［"_s + current(u"XM"_s).toString() + u"］说明："_s);
    m_memo->setPlainText(current(u"SM"_s).toString());
}

bool CostTreePage::standardChanged(const QModelIndex &index) const
{
    const QVariant standard = m_model->value(index, u"bzYJ"_s);
    // A line without a standard formula never shows as changed.
    if (standard.isNull())
        return false;
    // With standardFlagged, only lines whose bzFY is non-zero are compared against their standard.
    if (m_options.standardFlagged && m_model->value(index, u"bzFY"_s).toInt() == 0)
        return false;
    return m_model->value(index, u"YJ"_s).toString() != standard.toString();
}

QVariant CostTreePage::cellRole(const QModelIndex &index, int role) const
{
    const QString field = fieldOf(index);
    // The amount column always gets its own background, whether the line has changed or not.
    if (field == u"FY" && role == Qt::BackgroundRole)
        return QBrush(storedColour(15524315));
    // Other fields and unchanged formulas return an empty QVariant, which the model takes as
    // nothing to add.
    if (field != u"YJ" || !standardChanged(index))
        return {};
    if (role == Qt::BackgroundRole)
        return QBrush(storedColour(10354687));
    if (role == Qt::ToolTipRole)
        return QVariant(u"标准："_s + m_model->value(index, u"bzYJ"_s).toString() + u"\n提示：双击则还原成标准。"_s);
    return {};
}

QString standardTemplateFolder(const QString &kind)
{
    return QuotaLibPath + StdFeeName + u'/' + kind + u'/';
}

std::optional<QString> importTemplateFile(const CostTemplateFile &file, const TemplateWords &words)
{
    // The dialog opens on the current template, taken as one file in the folder, when there is one.
    const QString current = file.templateName();
    // The dialog proposes the current template's name as a file, e.g. "江苏2014" gives "江苏2014.bqf"
    // for fees, inside the standard folder for the kind.
    const QString proposed = current.isEmpty()
                                 ? QString()
                                 : FileNames::safeFileName(current) + u'.' + file.extension();
    const QString path = DM->prompter().chooseFileToOpen(u"导入"_s + words.kind,
                                                         standardTemplateFolder(words.kind) + proposed, words.filter);
    if (path.isEmpty())
        return std::nullopt;
    // completeBaseName keeps inner dots: "a.b.bqf" gives "a.b". The result is both the recorded
    // template name and the return value.
    const QString name = QFileInfo(path).completeBaseName();
    if (!DM->prompter().askYesNo(u"确实要导入"_s + words.kind + u"［"_s + name + u"］吗？\n注：导入前将冲丢当前"_s
                                 + words.replaced + u"。"_s))
        return std::nullopt;
    QString error;
    if (!file.importFrom(path, name, &error)) {
        DM->ShowMessage(error);
        return std::nullopt;
    }
    return name;
}

void exportTemplateFile(const CostTemplateFile &file, const TemplateWords &words,
                        const std::optional<QString> &templateName)
{
    // The name comes from the project or the template list: taken as one file in the folder.
    const QString name = FileNames::safeFileName(templateName.value_or(file.templateName()) + u"(备份)"_s);
    const QString path =
        DM->prompter().chooseFileToSave(u"导出"_s + words.kind,
                                        standardTemplateFolder(words.kind) + name + u'.' + file.extension(),
                                        words.filter, UserPrompter::Overwrite::CallerAsks);
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path)
        && !DM->prompter().askYesNo(u"已有"_s + words.kind + u"［"_s + QFileInfo(path).fileName() + u"］，是否进行覆盖？"_s))
        return;
    QString error;
    if (file.exportTo(path, &error))
        DM->ShowMessage(exportedMessage(path));
    else
        DM->ShowMessage(u"导出失败，请检查。\n"_s + error);
}

bool CostTreePage::showOutcome(const CostLineOutcome &outcome)
{
    if (!outcome.done) {
        DM->ShowMessage(outcome.error);
        return false;
    }
    // The lines are re-read at the outcome's PX before any notice is shown, so the message appears
    // over the updated tree.
    requeryAtOrder(outcome.order);
    if (!outcome.notice.isEmpty())
        DM->ShowMessage(outcome.notice);
    return true;
}

std::optional<CostLineOutcome> CostTreePage::deleteCurrentLine(CostLineEditor &editor)
{
    // Commits an open editor first, so a pending typed value is written before the line is looked
    // at or deleted.
    postPendingEdit();
    const std::optional<int> id = currentId();
    if (!id)
        return std::nullopt;
    // Judged from the tree as shown; deleteLine also refuses a line with sub-lines.
    if (currentHasSubLines()) {
        DM->ShowMessage(u"请先删除下面的子项。"_s);
        return std::nullopt;
    }
    if (!DM->prompter().askYesNo(u"确实要删除费用［"_s + current(u"XM"_s).toString() + u"］吗？"_s))
        return std::nullopt;
    // The lines are not re-read here; the returned outcome carries the PX to show.
    const CostLineOutcome outcome = editor.deleteLine(*id);
    if (!outcome.done) {
        DM->ShowMessage(outcome.error);
        return std::nullopt;
    }
    return outcome;
}

bool writeFormula(CostLineEditor editor, int id, const std::optional<QString> &typed)
{
    QString error;
    // An empty optional means the standard formula is put back rather than a typed one stored.
    const bool written = typed ? editor.storeFormula(id, *typed, &error) : editor.restoreStandard(id, &error);
    if (!written)
        DM->ShowMessage(error);
    return written;
}

void CostTreePage::showPolicyDocument(int id)
{
    // The topic is built from the current line's XM and BeiZhu, so nothing is shown once another
    // line is current.
    if (currentId() != id)
        return;
    const std::optional<QString> topic =
        policyDocumentTopic(current(u"XM"_s).toString(), current(u"BeiZhu"_s).toString());
    const QString file = topic ? policyDocumentFile(HelpFileName, *topic) : QString();
    if (file.isEmpty())
        return;
    auto *browser = new QTextBrowser(this);
    browser->setObjectName(u"policyDocument"_s);
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->setWindowFlag(Qt::Window);
    browser->setWindowTitle(current(u"BeiZhu"_s).toString());
    // Links are not followed, so clicking one does not move the browser away from the document.
    browser->setOpenLinks(false);
    browser->setSource(QUrl::fromLocalFile(file));
    browser->resize(800, 600);
    browser->show();
}
