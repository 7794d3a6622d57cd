/*
 * Builds the fee-template and other-cost-template editor windows over one CostTemplateLibrary: a
 * box picks the template set, a list shows the set's template files and a tree page edits the
 * lines of the one open template. Before the library packs or closes a template, the page posts
 * its pending edit and releases its model, which reads the library's connection. showOpenTemplate
 * then reloads the page from that connection. Line commands build a CostLineEditor on the
 * connection and show its outcome in the tree. refreshCommands enables them only while a template
 * with lines is open. Closing the window packs the template back, and the window stays open when
 * that fails.
 */
#include "libraries/feetemplates/uWHQF.h"

#include "costing/fees/CostLines.h"
#include "costing/fees/CostTemplateFile.h"
#include "costing/fees/CostTreePage.h"
#include "core/data/uDM.h"
#include "core/frame/uPubIn.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CostTemplateWindow::CostTemplateWindow(CostTemplateLibrary::Kind kind, QWidget *parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_library(std::make_unique<CostTemplateLibrary>(*DM, kind))
{
    setWindowTitle(fees() ? u"维护取费表"_s : u"维护其他费"_s);
    resize(1000, 640);
    // The top bar creates the window's vertical layout, so it must come before the splitter is
    // added to layout().
    createTopBar();
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    createList();
    createTree();
    splitter->addWidget(m_list);
    splitter->addWidget(m_page);
    splitter->setStretchFactor(1, 4);
    static_cast<QVBoxLayout *>(layout())->addWidget(splitter, 1);
    // Lists the set's templates and opens the first one, if there is any.
    chooseSet();
}

CostTemplateWindow::~CostTemplateWindow()
{
    // The tree's model goes before the connection it reads.
    m_page->release();
}

QString CostTemplateWindow::word() const
{
    return fees() ? u"取费"_s : u"其他费"_s;
}

void CostTemplateWindow::createTopBar()
{
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(word() + u"模型："_s, this));
    const auto addButton = [&](const QString &name, const QString &text, const QString &hint) {
        auto *button = new QToolButton(this);
        button->setObjectName(name);
        button->setText(text);
        button->setToolTip(hint);
        bar->addWidget(button);
        return button;
    };
    // Inserts a sibling line at the focused line, never a sub-line.
    connect(addButton(u"btInsert"_s, u"插入"_s, u"插入"_s), &QToolButton::clicked, this, [this] { insertLine(false); });
    m_btDelete = addButton(u"btDelete"_s, u"删除"_s, u"删除"_s);
    connect(m_btDelete, &QToolButton::clicked, this, &CostTemplateWindow::deleteLine);
    connect(addButton(u"btImport"_s, u"导入"_s, u"导入"_s), &QToolButton::clicked, this,
            &CostTemplateWindow::importTemplate);
    m_btExport = addButton(u"btExport"_s, u"导出"_s, u"导出"_s);
    connect(m_btExport, &QToolButton::clicked, this, &CostTemplateWindow::exportTemplate);
    connect(addButton(u"btClose"_s, u"关 闭"_s, u"关闭"_s), &QToolButton::clicked, this, &QDialog::reject);
    m_lbDQMX = new QLabel(u"当前模型："_s, this);
    m_lbDQMX->setObjectName(u"lbDQMX"_s);
    bar->addWidget(m_lbDQMX, 1);
    m_cbFYMX = new QComboBox(this);
    m_cbFYMX->setObjectName(u"cbFYMX"_s);
    // The set box holds only StdFeeName. activated fires on any choice the user makes, even of the
    // same item, which lists the folder again.
    m_cbFYMX->addItem(StdFeeName);
    connect(m_cbFYMX, &QComboBox::activated, this, &CostTemplateWindow::chooseSet);
    bar->addWidget(m_cbFYMX);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
}

void CostTemplateWindow::createList()
{
    m_list = new QListWidget(this);
    m_list->setObjectName(fees() ? u"lvQF"_s : u"lvQTF"_s);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_acCopy = new QAction(u"复制"_s, m_list);
    m_acRemove = new QAction(u"删除"_s, m_list);
    m_list->addActions({m_acCopy, m_acRemove});
    connect(m_acCopy, &QAction::triggered, this, &CostTemplateWindow::copyTemplate);
    connect(m_acRemove, &QAction::triggered, this, &CostTemplateWindow::deleteTemplate);
    // Changing the current item opens that template. Code that changes the list itself blocks its
    // signals, so only the user's choice or an explicit setCurrentRow opens one.
    connect(m_list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem *item) { chooseTemplate(item); });
}

void CostTemplateWindow::createTree()
{
    CostTreePage::Options options;
    options.table = m_library->scope().tableName();
    options.explanation = false;
    options.amounts = false;
    options.automaticColumn = !fees();
    options.explanationColumn = true;
    options.formulaTitle = u"计算式"_s;
    m_page = new CostTreePage(options, this);
    // Watches the tree's keys so that Down on the last line can append a line.
    m_page->tree()->installEventFilter(this);
    connect(m_page->addMenuAction(u"插入"_s, QKeySequence(u"Ctrl+I"_s)), &QAction::triggered, this,
            [this] { insertLine(false); });
    if (!fees()) {
        m_acSubLine = m_page->addMenuAction(u"插入子项"_s);
        connect(m_acSubLine, &QAction::triggered, this, [this] { insertLine(true); });
    }
    m_acDelete = m_page->addMenuAction(u"删除"_s, QKeySequence(u"Ctrl+D"_s));
    connect(m_acDelete, &QAction::triggered, this, &CostTemplateWindow::deleteLine);
    connect(m_page->addMenuAction(u"导入"_s), &QAction::triggered, this, &CostTemplateWindow::importTemplate);
    m_acExport = m_page->addMenuAction(u"导出"_s);
    connect(m_acExport, &QAction::triggered, this, &CostTemplateWindow::exportTemplate);
    connect(m_page, &CostTreePage::formulaEdited, this,
            [this](int id, const QString &formula) { changeFormula(id, formula); });
    connect(m_page, &CostTreePage::restoreRequested, this, [this](int id) { changeFormula(id, std::nullopt); });
    connect(m_page, &CostTreePage::editFailed, this, [](const QString &error) { DM->ShowMessage(error); });
    if (fees())
        connect(m_page, &CostTreePage::remarkDoubleClicked, m_page, &CostTreePage::showPolicyDocument);
}

void CostTemplateWindow::chooseSet()
{
    m_page->postPendingEdit();
    // The model is released before chooseSet closes the template whose connection it reads.
    m_page->release();
    QString error;
    if (!m_library->chooseSet(m_cbFYMX->currentText(), &error)) {
        DM->ShowMessage(error);
        // When packing failed, the template is still open and is shown again.
        showOpenTemplate();
        return;
    }
    {
        // Blocked while refilling, so that only the explicit setCurrentRow below opens a template.
        const QSignalBlocker blocker(m_list);
        m_list->clear();
        m_list->addItems(m_library->names());
    }
    m_lbDQMX->setText(u"当前模型："_s);
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    refreshCommands();
}

void CostTemplateWindow::chooseTemplate(QListWidgetItem *item)
{
    // Choosing the template already open does nothing.
    if (item == nullptr || (m_library->isOpen() && item->text() == m_library->currentName()))
        return;
    m_page->postPendingEdit();
    m_page->release();
    QString error;
    if (!m_library->open(item->text(), &error)) {
        DM->ShowMessage(error);
        // A click chooses its item after this returns: the shown template is chosen again then.
        QMetaObject::invokeMethod(
            this, [this] { selectName(m_library->currentName()); }, Qt::QueuedConnection);
    }
    // Shows whatever is open now and clears the page when nothing is.
    showOpenTemplate();
}

// Shows the template open now (the one before when opening another failed) and selects it.
void CostTemplateWindow::showOpenTemplate()
{
    if (!m_library->isOpen()) {
        m_page->clear();
        m_lbDQMX->setText(u"当前模型："_s);
        refreshCommands();
        return;
    }
    const QString name = m_library->currentName();
    selectName(name);
    m_lbDQMX->setText(u"当前模型：【"_s + name + u"】"_s);
    // Lines are read in PX order, with ID breaking ties.
    m_page->open(m_library->connection(), u"select * from "_s + m_library->scope().tableName() + u" order by PX,ID"_s,
                 {});
    if (m_page->hasLines())
        m_page->tree()->setFocus();
    refreshCommands();
}

void CostTemplateWindow::selectName(const QString &name)
{
    const QSignalBlocker blocker(m_list);
    const QList<QListWidgetItem *> found = m_list->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty())
        m_list->setCurrentItem(found.front());
}

void CostTemplateWindow::refreshCommands()
{
    // Copy and delete of templates depend only on the list having items; line commands also need
    // an open template with lines.
    const bool lines = m_library->isOpen() && m_page->hasLines();
    for (QWidget *button : {static_cast<QWidget *>(m_btDelete), static_cast<QWidget *>(m_btExport)})
        button->setEnabled(lines);
    m_acDelete->setEnabled(lines);
    m_acExport->setEnabled(lines);
    if (m_acSubLine != nullptr)
        m_acSubLine->setEnabled(lines);
    m_acCopy->setEnabled(m_list->count() > 0);
    m_acRemove->setEnabled(m_list->count() > 0);
}

void CostTemplateWindow::copyTemplate()
{
    if (!m_library->isOpen())
        return;
    // Posted because copyOpen packs from the working copy, so the copy holds the pending edit.
    m_page->postPendingEdit();
    TfrmPubIn input(this);
    input.setWindowTitle(u"复制"_s + word());
    input.lbInfo->setText(u"请输入"_s + word() + u"名称："_s);
    input.edIn->setText(m_library->currentName() + u" 复制"_s);
    input.setFileNameCheck(true);
    if (input.exec() != QDialog::Accepted)
        return;
    const QString name = input.edIn->text().trimmed();
    QString error;
    if (!m_library->copyOpen(name, &error)) {
        DM->ShowMessage(error);
        return;
    }
    // The copy is appended at the end of the list, not sorted in. Making it current opens it,
    // which first packs the template open now.
    m_list->addItem(name);
    m_list->setCurrentRow(m_list->count() - 1);
    refreshCommands();
}

void CostTemplateWindow::deleteTemplate()
{
    QListWidgetItem *item = m_list->currentItem();
    if (item == nullptr)
        return;
    const QString name = item->text();
    // Refused here, before the question is asked.
    if (name == CostTemplateLibrary::standardName()) {
        DM->ShowMessage(u"不能删除［"_s + name + u"］"_s + word() + u"。"_s);
        return;
    }
    if (!DM->prompter().askYesNo(u"确实要删除"_s + word() + u"文件［"_s + name + u"］吗？"_s))
        return;
    m_page->postPendingEdit();
    // Released first because remove closes the template if it is the open one.
    m_page->release();
    QString error;
    if (!m_library->remove(name, &error)) {
        DM->ShowMessage(error);
        // The page was released above, so it is reloaded even when nothing was removed.
        showOpenTemplate();
        return;
    }
    {
        const QSignalBlocker blocker(m_list);
        // Removed under a blocker so that the list does not open a neighbour on its own; row 0 is
        // then chosen explicitly.
        delete m_list->takeItem(m_list->row(item));
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    else
        showOpenTemplate();
    refreshCommands();
}

bool CostTemplateWindow::showLineOutcome(const CostLineOutcome &outcome)
{
    const bool shown = m_page->showOutcome(outcome);
    refreshCommands();
    return shown;
}

void CostTemplateWindow::insertLine(bool subLine)
{
    if (!m_library->isOpen())
        return;
    m_page->postPendingEdit();
    CostLineEditor editor(m_library->connection(), m_library->scope());
    const std::optional<int> focused = m_page->currentId();
    // A sub-line needs a focused line. A plain insert with no focused line passes an empty
    // position.
    if (subLine && !focused)
        return;
    showLineOutcome(subLine ? editor.insertSubLine(*focused) : editor.insertLine(focused));
}

void CostTemplateWindow::appendLine()
{
    if (!m_library->isOpen())
        return;
    m_page->postPendingEdit();
    CostLineEditor editor(m_library->connection(), m_library->scope());
    showLineOutcome(editor.appendLine());
}

void CostTemplateWindow::deleteLine()
{
    if (!m_library->isOpen())
        return;
    CostLineEditor editor(m_library->connection(), m_library->scope());
    // Nothing is shown when deleteCurrentLine gives no outcome.
    if (const std::optional<CostLineOutcome> outcome = m_page->deleteCurrentLine(editor))
        showLineOutcome(*outcome);
}

void CostTemplateWindow::changeFormula(int id, const std::optional<QString> &typed)
{
    // Restoring passes no formula. The line is read again only when the write succeeded.
    if (writeFormula(CostLineEditor(m_library->connection(), m_library->scope()), id, typed))
        m_page->requery(id);
}

namespace {

TemplateWords templateWords(bool fees)
{
    // The folder word, the kind word and the file-dialog filter, for fees or for other costs.
    if (fees)
        return {u"取费文件"_s, u"取费"_s, u"技改检修取费文件(*.bqf)"_s};
    return {u"其他费文件"_s, u"其他费"_s, u"技改检修其他费文件(*.btf)"_s};
}

} // namespace

void CostTemplateWindow::importTemplate()
{
    if (!m_library->isOpen())
        return;
    m_page->postPendingEdit();
    const CostTemplateFile file(*DM, m_library->connection(), m_library->scope());
    if (!importTemplateFile(file, templateWords(fees())))
        return;
    // Imported lines are read again and shown fully expanded.
    m_page->requery();
    m_page->tree()->expandAll();
    refreshCommands();
}

void CostTemplateWindow::exportTemplate()
{
    if (!m_library->isOpen() || !m_page->hasLines())
        return;
    m_page->postPendingEdit();
    const CostTemplateFile file(*DM, m_library->connection(), m_library->scope());
    exportTemplateFile(file, templateWords(fees()), m_library->currentName());
}

bool CostTemplateWindow::onLastLine() const
{
    const QTreeView *tree = m_page->tree();
    const QModelIndex current = tree->currentIndex();
    // indexBelow follows expansion, so the last visible line counts as last even when it has
    // hidden children.
    return current.isValid() && !tree->indexBelow(current).isValid();
}

// Down on the last line appends a line, as a grid adds a row below its last one.
bool CostTemplateWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only Down with no modifier counts, so Shift+Down still extends the selection.
    if (watched == m_page->tree() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier && onLastLine()) {
        appendLine();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CostTemplateWindow::done(int result)
{
    m_page->postPendingEdit();
    // The model is released before close packs the template and drops its connection.
    m_page->release();
    QString error;
    if (!m_library->close(&error)) {
        // The window stays with the edits: a working copy left behind is removed at the next start.
        DM->ShowMessage(error);
        showOpenTemplate();
        return;
    }
    QDialog::done(result);
}

TfrmWHQF::TfrmWHQF(QWidget *parent)
    : CostTemplateWindow(CostTemplateLibrary::Kind::Fees, parent)
{
    // Each window only fixes its kind and object name.
    setObjectName(u"frmWHQF"_s);
}

TfrmWHQTF::TfrmWHQTF(QWidget *parent)
    : CostTemplateWindow(CostTemplateLibrary::Kind::OtherCosts, parent)
{
    setObjectName(u"frmWHQTF"_s);
}
