/*
 * Hosts a report template designer: a DesignerCanvas in a scroll area beside a MemoPropertyPanel,
 * both working on one DesignerModel that owns the template and its undo stack. Toolbar actions
 * call the model. updateState runs on every model change and clipboard change, and enables the
 * actions by the selection's size, the current band and whether the clipboard holds memos. Save,
 * preview and close first commit the panel's pending typing so that it reaches the model. Preview
 * works on a copy of the template, filled with data from setPreviewData when that has been called
 * and with sample data otherwise.
 */
#include "costing/designer/ReportDesignerWindow.h"

#include "core/data/UserPrompter.h"
#include "core/data/uDMWidgets.h"

#include "costing/designer/DesignerCanvas.h"
#include "costing/designer/DesignerFields.h"
#include "costing/designer/DesignerModel.h"
#include "costing/designer/MemoPropertyPanel.h"
#include "costing/reports/ReportPreview.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace designer {

using namespace reports;

namespace {

// Used as the window title's prefix and as the title of this window's message boxes.
const QString Caption = QStringLiteral("报表设计器");

// The bands a new template starts with (millimetres high).
const QList<std::pair<BandKind, double>> NewTemplateBands{
    {BandKind::Title, 20}, {BandKind::ColumnHeader, 8}, {BandKind::MasterData, 7}, {BandKind::Footer, 6}};

// The value is set after the range, so a value outside 10 (or 0) to 2000 is clamped into it.
QDoubleSpinBox *millimetreBox(double value, double minimum, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setRange(minimum, 2000);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(value);
    return box;
}

} // namespace

// The canvas and the panel are made without a parent; the scroll areas' setWidget calls below take
// ownership of them.
ReportDesignerWindow::ReportDesignerWindow(UserPrompter &prompter, QWidget *parent)
    : QMainWindow(parent), m_prompter(prompter), m_model(new DesignerModel(this)), m_canvas(new DesignerCanvas(m_model)),
      m_panel(new MemoPropertyPanel(m_model))
{
    setWindowTitle(Caption);
    auto *splitter = new QSplitter(this);
    auto *canvasArea = new QScrollArea(splitter);
    // The canvas area is not made resizable, so the canvas keeps its own size and scrolls. The
    // panel area is resizable and fills its width.
    canvasArea->setWidget(m_canvas);
    canvasArea->setBackgroundRole(QPalette::Dark);
    auto *panelArea = new QScrollArea(splitter);
    panelArea->setWidget(m_panel);
    panelArea->setWidgetResizable(true);
    panelArea->setMinimumWidth(300);
    splitter->addWidget(canvasArea);
    splitter->addWidget(panelArea);
    // Only the canvas side is given stretch, so extra width goes to it.
    splitter->setStretchFactor(0, 1);
    setCentralWidget(splitter);
    makeActions();
    connect(m_model, &DesignerModel::changed, this, &ReportDesignerWindow::updateState);
    // cleanChanged drives the star in the title that marks unsaved changes.
    connect(m_model->undoStack(), &QUndoStack::cleanChanged, this, &ReportDesignerWindow::showTemplateName);
    connect(m_panel, &MemoPropertyPanel::refused, this, [this](const QString &text) { statusBar()->showMessage(text, 5000); });
    // Moving the focus to the canvas makes the text box lose focus, which commits its text.
    connect(m_panel, &MemoPropertyPanel::textEditEnded, m_canvas, [this] { m_canvas->setFocus(); });
    // Unchecking the action emits toggled, which turns insert mode off on the canvas as well.
    connect(m_canvas, &DesignerCanvas::insertDone, this, [this] { m_insert->setChecked(false); });
    fitToScreen(this, {1280, 800});
    updateState();
}

ReportDesignerWindow::~ReportDesignerWindow()
{
    // The model (with its undo stack) and the panes go after this part of the window and signal
    // on their way out; none of that may reach it then.
    m_model->disconnect(this);
    m_model->undoStack()->disconnect(this);
    m_panel->disconnect(this);
    m_canvas->disconnect(this);
}

// Two bars, the second below the first, so that every command is a button in sight on a
// 1024-pixel screen rather than an entry behind a bar's overflow button.
void ReportDesignerWindow::makeActions()
{
    QToolBar *bar = addToolBar(QStringLiteral("设计"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction *saveAction = bar->addAction(QStringLiteral("保存"), this, &ReportDesignerWindow::save);
    saveAction->setShortcut(QKeySequence::Save);
    bar->addAction(QStringLiteral("预览"), this, &ReportDesignerWindow::preview);
    bar->addAction(QStringLiteral("页面设置"), this, &ReportDesignerWindow::editPageSetup);
    QAction *closeAction = bar->addAction(QStringLiteral("关闭"), this, &QWidget::close);
    // Esc also closes the window, except while the panel's text box has focus, since the panel's
    // event filter keeps it there.
    closeAction->setShortcuts(QKeySequence::keyBindings(QKeySequence::Close) << QKeySequence(Qt::Key_Escape));
    closeAction->setToolTip(QStringLiteral("关闭报表设计器 (Ctrl+W, Esc)"));
    bar->addSeparator();
    // Fixed captions keep the bar still; what a step takes back shows as its tip.
    QUndoStack *stack = m_model->undoStack();
    QAction *undo = bar->addAction(QStringLiteral("撤销"), stack, &QUndoStack::undo);
    undo->setShortcut(QKeySequence::Undo);
    // Both actions start disabled because the can-undo and can-redo signals are emitted only when
    // the state changes.
    undo->setEnabled(false);
    connect(stack, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    connect(stack, &QUndoStack::undoTextChanged, undo, &QAction::setToolTip);
    QAction *redo = bar->addAction(QStringLiteral("重做"), stack, &QUndoStack::redo);
    redo->setShortcut(QKeySequence::Redo);
    redo->setEnabled(false);
    connect(stack, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    connect(stack, &QUndoStack::redoTextChanged, redo, &QAction::setToolTip);
    bar->addSeparator();
    // Every action made here is enabled only while at least one memo is chosen.
    auto selectionAction = [&](const QString &text, const QKeySequence &keys, auto slot) {
        QAction *action = bar->addAction(text, this, slot);
        action->setShortcut(keys);
        m_needSelection.append(action);
    };
    selectionAction(QStringLiteral("剪切"), QKeySequence::Cut, &ReportDesignerWindow::cut);
    selectionAction(QStringLiteral("复制"), QKeySequence::Copy, &ReportDesignerWindow::copy);
    // Paste depends on the clipboard, not the selection, so it is kept apart from m_needSelection.
    m_paste = bar->addAction(QStringLiteral("粘贴"), this, &ReportDesignerWindow::paste);
    m_paste->setShortcut(QKeySequence::Paste);
    // Enabled while the clipboard holds text boxes, copied in this window or another one.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &ReportDesignerWindow::updateState);
    selectionAction(QStringLiteral("删除"), QKeySequence::Delete, [this] { m_model->deleteSelection(); });
    bar->addSeparator();
    m_insert = bar->addAction(QStringLiteral("插入文本框"));
    m_insert->setCheckable(true);
    connect(m_insert, &QAction::toggled, m_canvas, &DesignerCanvas::setInsertMode);
    makeBandMenu(bar);
    makeLayoutBar();
}

void ReportDesignerWindow::makeLayoutBar()
{
    // The break puts the layout bar on its own row below the first bar.
    addToolBarBreak();
    QToolBar *bar = addToolBar(QStringLiteral("布局"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const QList<std::pair<QString, Alignment>> alignments{
        {QStringLiteral("左对齐"), Alignment::Left},         {QStringLiteral("右对齐"), Alignment::Right},
        {QStringLiteral("顶对齐"), Alignment::Top},          {QStringLiteral("底对齐"), Alignment::Bottom},
        {QStringLiteral("水平居中"), Alignment::HorizontalCenter}, {QStringLiteral("垂直居中"), Alignment::VerticalCenter}};
    for (const auto &[text, alignment] : alignments)
        m_needSeveral.append(bar->addAction(text, this, [this, a = alignment] { m_model->alignSelection(a); }));
    const QList<std::pair<QString, SizeAlike>> sizes{{QStringLiteral("同宽"), SizeAlike::Width},
                                                     {QStringLiteral("同高"), SizeAlike::Height},
                                                     {QStringLiteral("同大小"), SizeAlike::Both}};
    for (const auto &[text, size] : sizes)
        m_needSeveral.append(bar->addAction(text, this, [this, s = size] { m_model->sizeSelectionAlike(s); }));
    bar->addSeparator();
    QAction *snap = bar->addAction(QStringLiteral("对齐网格"));
    snap->setCheckable(true);
    // The action starts from the model's setting, and toggling it writes the setting back.
    snap->setChecked(m_model->snapToGrid());
    connect(snap, &QAction::toggled, this, [this](bool on) { m_model->setSnapToGrid(on); });
}

void ReportDesignerWindow::makeBandMenu(QToolBar *bar)
{
    auto *menu = new QMenu(this);
    for (BandKind kind : {BandKind::Title, BandKind::PageHeader, BandKind::ColumnHeader, BandKind::MasterData,
                          BandKind::Summary, BandKind::Footer}) {
        menu->addAction(bandCaption(kind), this, [this, kind] {
            // New bands are 10 mm high. A refusal is reported as the report already having a band
            // of that kind.
            if (!m_model->addBand(kind, 10))
                QMessageBox::information(this, Caption, QStringLiteral("报表中已有%1栏。").arg(bandCaption(kind)));
        });
    }
    auto *addBand = new QToolButton(bar);
    addBand->setText(QStringLiteral("添加栏"));
    addBand->setMenu(menu);
    // InstantPopup opens the menu on a plain click, since the button has no action of its own.
    addBand->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(addBand);
    // These act on the model's current band and are enabled only while there is one.
    m_needBand.append(bar->addAction(QStringLiteral("删除栏"), this, [this] { m_model->removeBand(m_model->currentBand()); }));
    m_needBand.append(bar->addAction(QStringLiteral("栏上移"), this, [this] { m_model->moveBand(m_model->currentBand(), -1); }));
    m_needBand.append(bar->addAction(QStringLiteral("栏下移"), this, [this] { m_model->moveBand(m_model->currentBand(), 1); }));
}

bool ReportDesignerWindow::openFile(const QString &path, QString *error)
{
    if (!m_model->openFile(path, error))
        return false;
    // Until preview data arrives, the insert list offers the field names found in the opened
    // template.
    m_panel->setFieldNames(templateFieldNames(m_model->report()));
    showTemplateName();
    return true;
}

void ReportDesignerWindow::startNew(const QString &path, const PageSetup &page)
{
    ReportTemplate report;
    report.page = page;
    // A new template gets these bands in this order, with no memos.
    for (const auto &[kind, height] : NewTemplateBands)
        report.bands.append(ReportBand{kind, height, {}});
    m_model->setTemplate(report, path);
    m_panel->setFieldNames({});
    showTemplateName();
}

void ReportDesignerWindow::setPreviewData(const ReportRows &rows, const VariableLookup &variables,
                                          const QList<std::pair<QString, DisplayFormat>> &formats)
{
    // From now on, preview uses these rows, variables and formats instead of sample data, and the
    // insert list offers the query's columns.
    m_hasPreviewData = true;
    m_previewRows = rows;
    m_previewVariables = variables;
    m_previewFormats = formats;
    m_panel->setFieldNames(rows.columns);
}

bool ReportDesignerWindow::save()
{
    // Typing still in a field is committed first so that it is saved.
    m_panel->commitPending();
    QString error;
    if (m_model->save(&error)) {
        statusBar()->showMessage(QStringLiteral("已保存 %1").arg(QDir::toNativeSeparators(m_model->path())), 5000);
        // The bool result lets closeEvent keep the window open when saving fails.
        return true;
    }
    QMessageBox::warning(this, Caption, error + QStringLiteral("\n原来的模板文件未被改动。"));
    return false;
}

void ReportDesignerWindow::preview()
{
    m_panel->commitPending();
    // The preview formats are applied to this copy only, so saving never stores them. A name that
    // matches no memo is skipped.
    ReportTemplate report = m_model->report();
    for (const auto &[name, format] : std::as_const(m_previewFormats)) {
        const MemoPosition at = m_model->find(name);
        if (at.isValid())
            report.bands[at.band].memos[at.memo].format = format; // a copy: the template keeps its own
    }
    PreparedReport pages = m_hasPreviewData ? prepareReport(report, m_previewRows, m_previewVariables)
                                            : prepareReport(report, sampleRows(report), sampleVariables());
    // The dialog is shown without blocking and deletes itself when closed, so several previews can
    // be open while designing goes on.
    auto *dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("预览 - ") + QFileInfo(m_model->path()).completeBaseName());
    auto *layout = new QVBoxLayout(dialog);
    auto *bar = new QToolBar(dialog);
    auto *view = new ReportPreview(dialog);
    auto *pageLabel = new QLabel(dialog);
    bar->addAction(QStringLiteral("上一页"), view, &ReportPreview::showPreviousPage);
    bar->addAction(QStringLiteral("下一页"), view, &ReportPreview::showNextPage);
    bar->addWidget(pageLabel);
    bar->addAction(QStringLiteral("关闭"), dialog, &QDialog::close);
    connect(view, &ReportPreview::currentPageChanged, pageLabel, [pageLabel](int page, int count) {
        // The view counts pages from 0, so the first of three pages shows as page 1 of 3.
        pageLabel->setText(QStringLiteral("第%1页 共%2页").arg(page + 1).arg(count));
    });
    layout->addWidget(bar);
    layout->addWidget(view);
    view->setReport(pages);
    view->setZoomMode(ReportPreview::ZoomMode::PageWidth);
    dialog->setWindowFlag(Qt::WindowMaximizeButtonHint);
    fitToScreen(dialog, {1100, 760});
    dialog->show();
}

void ReportDesignerWindow::editPageSetup()
{
    const PageSetup page = m_model->report().page;
    // The dialog is modal and lives on the stack; its fields are parented to it.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("页面设置"));
    auto *form = new QFormLayout(&dialog);
    auto *width = millimetreBox(page.paperSize.width(), 10, &dialog);
    auto *height = millimetreBox(page.paperSize.height(), 10, &dialog);
    auto *orientation = new QComboBox(&dialog);
    orientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    orientation->setCurrentIndex(page.landscape ? 1 : 0);
    auto *left = millimetreBox(page.margins.left(), 0, &dialog);
    auto *top = millimetreBox(page.margins.top(), 0, &dialog);
    auto *right = millimetreBox(page.margins.right(), 0, &dialog);
    auto *bottom = millimetreBox(page.margins.bottom(), 0, &dialog);
    form->addRow(QStringLiteral("纸宽"), width);
    form->addRow(QStringLiteral("纸高"), height);
    form->addRow(QStringLiteral("方向"), orientation);
    form->addRow(QStringLiteral("左边距"), left);
    form->addRow(QStringLiteral("上边距"), top);
    form->addRow(QStringLiteral("右边距"), right);
    form->addRow(QStringLiteral("下边距"), bottom);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Orientation index 1 means landscape. The model is asked only when something changed; a
    // refusal is reported as leaving no printable area inside the margins.
    PageSetup changed;
    changed.paperSize = QSizeF(width->value(), height->value());
    changed.landscape = orientation->currentIndex() == 1;
    changed.margins = QMarginsF(left->value(), top->value(), right->value(), bottom->value());
    if (changed != page && !m_model->setPage(changed))
        QMessageBox::information(this, Caption, QStringLiteral("边距之内没有可打印的地方。"));
}

namespace {

void putOnClipboard(const QByteArray &memos)
{
    // The clipboard takes ownership of the QMimeData. The model's own MIME type is what lets paste
    // and updateState recognise memos.
    auto *mime = new QMimeData;
    mime->setData(DesignerModel::clipboardMimeType(), memos);
    QApplication::clipboard()->setMimeData(mime);
}

} // namespace

void ReportDesignerWindow::copy()
{
    // An empty result leaves the clipboard as it was.
    const QByteArray text = m_model->copySelection();
    if (!text.isEmpty())
        putOnClipboard(text);
}

void ReportDesignerWindow::cut()
{
    QByteArray text;
    // The model cuts and fills text in one call; the clipboard is set only when it reports
    // success.
    if (m_model->cutSelection(&text))
        putOnClipboard(text);
}

namespace {

const QMimeData *copiedMemos()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    // Gives null when the clipboard is empty or holds no memos; paste and updateState both depend
    // on this.
    return mime != nullptr && mime->hasFormat(DesignerModel::clipboardMimeType()) ? mime : nullptr;
}

} // namespace

void ReportDesignerWindow::paste()
{
    if (const QMimeData *mime = copiedMemos())
        m_model->paste(mime->data(DesignerModel::clipboardMimeType()));
}

void ReportDesignerWindow::updateState()
{
    // An empty selection disables the selection actions, and a single memo leaves the multi-memo
    // actions disabled.
    const qsizetype chosen = m_model->selection().size();
    for (QAction *action : std::as_const(m_needSelection))
        action->setEnabled(chosen > 0);
    for (QAction *action : std::as_const(m_needSeveral))
        action->setEnabled(chosen > 1);
    for (QAction *action : std::as_const(m_needBand))
        action->setEnabled(m_model->currentBand() >= 0);
    m_paste->setEnabled(copiedMemos() != nullptr);
}

void ReportDesignerWindow::showTemplateName()
{
    // completeBaseName drops only the last suffix, so "budget.v2.tpl" shows as "budget.v2".
    const QString name = QFileInfo(m_model->path()).completeBaseName();
    setWindowTitle(Caption + QStringLiteral(" - ") + name + (m_model->isModified() ? QStringLiteral(" *") : QString()));
}

void ReportDesignerWindow::closeEvent(QCloseEvent *event)
{
    // Pending typing is committed first so that it counts as a modification when the model is
    // asked.
    m_panel->commitPending();
    if (!m_model->isModified()) {
        event->accept();
        return;
    }
    const auto answer = m_prompter.askYesNoCancel(QStringLiteral("报表模板已修改，是否保存？"));
    // Cancel, or Yes followed by a failed save, keeps the window open; No closes it without
    // saving.
    if (answer == UserPrompter::Answer::Cancel || (answer == UserPrompter::Answer::Yes && !save()))
        event->ignore();
    else
        event->accept();
}

} // namespace designer
