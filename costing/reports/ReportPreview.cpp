/*
 * Shows a prepared report in a scroll area, one page or two side by side, and lets memo texts be
 * edited in place. Every change of page, zoom or size ends in updateLayout, which sizes the scroll
 * bars from shownSize and repaints. paintEvent and objectRect both place pages with pageRect at
 * pixelsPerMillimetre, so drawing and editor geometry agree. effectiveZoom works out the fitting
 * zooms anew from the viewport. One QPlainTextEdit at a time lies over the viewport: changing
 * page, zooming, resizing or scrolling first commits it, and setReport drops it.
 */
#include "costing/reports/ReportPreview.h"

#include "costing/reports/PageRenderer.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>

#include <utility>

namespace reports {

namespace {

// Pixels of grey around the page.
constexpr int PageGap = 12;

} // namespace

ReportPreview::ReportPreview(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
}

void ReportPreview::setReport(const PreparedReport &report)
{
    // An open editor belongs to the old pages, so its text is dropped rather than written into the
    // new report.
    closeEditor(false);
    m_report = report;
    m_editablePages.clear();
    // Resetting to -1 makes setCurrentPage(0) see a change and emit; with no pages the target is
    // also -1, nothing changes, so the layout and signal are done below instead.
    m_page = -1;
    setCurrentPage(0);
    if (m_page < 0) {
        updateLayout();
        emit currentPageChanged(m_page, pageCount());
    }
}

void ReportPreview::setCurrentPage(int page)
{
    // With 5 pages, page 7 becomes 4 and -2 becomes 0.
    const int target = pageCount() == 0 ? -1 : std::clamp(page, 0, pageCount() - 1);
    if (target == m_page)
        return;
    // Committed before m_page changes, because closeEditor writes into the page that m_page names.
    commitPendingEdit();
    m_page = target;
    verticalScrollBar()->setValue(0);
    updateLayout();
    emit currentPageChanged(m_page, pageCount());
}

int ReportPreview::zoomPercent() const
{
    return qRound(effectiveZoom());
}

bool ReportPreview::setZoomPercent(int percent)
{
    if (percent < MinimumZoom || percent > MaximumZoom)
        return false;
    commitPendingEdit();
    m_zoomMode = ZoomMode::Percent;
    m_zoom = percent;
    updateLayout();
    emit zoomChanged(zoomPercent());
    return true;
}

void ReportPreview::setZoomMode(ZoomMode mode)
{
    commitPendingEdit();
    m_zoomMode = mode;
    updateLayout();
    emit zoomChanged(zoomPercent());
}

void ReportPreview::setPageEditable(int page, bool editable)
{
    if (editable) {
        // Texts are edited on the objects themselves.
        m_report.unpack();
        m_editablePages.insert(page);
    } else {
        m_editablePages.remove(page);
    }
}

bool ReportPreview::editObject(int objectIndex)
{
    if (m_page < 0 || !isPageEditable(m_page) || objectIndex < 0
        || objectIndex >= m_report.pages[m_page].objects.size())
        return false;
    // A previous editor is committed before m_editedObject is replaced, since closeEditor writes
    // to the object that index names.
    commitPendingEdit();
    const PreparedObject &object = m_report.pages[m_page].objects[objectIndex];
    m_editedObject = objectIndex;
    m_editor = new QPlainTextEdit(viewport());
    m_editor->setFrameShape(QFrame::Box);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->document()->setDocumentMargin(1);
    m_editor->setPlainText(m_report.displayText(object));
    QFont font(object.style().font.family);
    // The font is scaled by the zoom so typed text matches the drawn memo: at 150% a 10 pt font
    // becomes 15 pt.
    font.setPointSizeF(object.style().font.pointSize * effectiveZoom() / 100);
    font.setBold(object.style().font.bold);
    font.setItalic(object.style().font.italic);
    m_editor->setFont(font);
    m_editor->setGeometry(objectRect(objectIndex));
    // The filter routes Esc, Ctrl+Enter and focus loss to closeEditor.
    m_editor->installEventFilter(this);
    m_editor->show();
    m_editor->setFocus();
    return true;
}

void ReportPreview::commitPendingEdit()
{
    closeEditor(true);
}

QRect ReportPreview::objectRect(int objectIndex) const
{
    if (m_page < 0)
        return {};
    const PreparedPage page = m_report.page(m_page);
    if (objectIndex < 0 || objectIndex >= page.objects.size())
        return {};
    const double scale = pixelsPerMillimetre();
    const QRectF &rect = page.objects[objectIndex].rect;
    const QPointF origin = pageRect(m_page).topLeft();
    // The millimetre rect is scaled and offset by the page's corner: at 96 dpi and 100%, a memo 20
    // mm from the page's left edge lands about 75.6 px right of it.
    return QRectF(origin + rect.topLeft() * scale, rect.size() * scale).toAlignedRect();
}

void ReportPreview::paintEvent(QPaintEvent *)
{
    if (m_page < 0)
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = pixelsPerMillimetre();
    MemoTextLayout layout;
    // Each page gets a shadow offset 3 px and a white sheet, then is drawn in millimetres by
    // scaling the painter; save and restore keep one page's transform out of the next.
    for (const int index : shownPages()) {
        const QRectF page = pageRect(index);
        painter.fillRect(page.translated(3, 3), palette().shadow());
        painter.fillRect(page, Qt::white);
        painter.save();
        painter.translate(page.topLeft());
        painter.scale(scale, scale);
        drawPage(painter, m_report, m_report.page(index), layout);
        painter.restore();
    }
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // In the fitting modes the zoom follows the viewport, so a resize can change it; the signal is
    // sent only when it does.
    const int before = zoomPercent();
    commitPendingEdit();
    updateLayout();
    if (zoomPercent() != before)
        emit zoomChanged(zoomPercent());
}

void ReportPreview::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_page >= 0 && isPageEditable(m_page)) {
        const auto &objects = m_report.pages[m_page].objects;
        // Searched from the end of the list, so where rects overlap the last object wins.
        for (auto i = objects.size() - 1; i >= 0; --i) {
            if (objectRect(static_cast<int>(i)).contains(event->position().toPoint())) {
                editObject(static_cast<int>(i));
                return;
            }
        }
    }
    QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown: showNextPage(); break;
    case Qt::Key_PageUp: showPreviousPage(); break;
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

void ReportPreview::scrollContentsBy(int, int)
{
    // The editor's geometry is fixed in the viewport while the page moves under it, so it is
    // committed first.
    commitPendingEdit();
    viewport()->update();
}

bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape) {
                closeEditor(false);
                return true;
            }
            // Plain Enter stays with the editor, so a memo can hold several lines.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() & Qt::ControlModifier) {
                closeEditor(true);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            closeEditor(true);
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

double ReportPreview::pixelsPerMillimetre() const
{
    // At 96 dpi and 200% this is 96 / 25.4 * 2, about 7.56 pixels per millimetre.
    return logicalDpiX() / 25.4 * effectiveZoom() / 100;
}

double ReportPreview::effectiveZoom() const
{
    // Without a page there is nothing to fit, so the stored percentage holds.
    if (m_zoomMode == ZoomMode::Percent || m_page < 0)
        return m_zoom;
    // The pages are measured at 100%, so the ratio of room to size is the fitting percent: 800 px
    // of room for a page 794 px wide gives about 100.8%.
    const QSizeF shown = shownSize(logicalDpiX() / 25.4);
    const QSize room = maximumViewportSize() - QSize(2 * PageGap, 2 * PageGap);
    double zoom = room.width() / shown.width() * 100;
    // PageWidth fits the width only; WholePage and TwoPages also fit the height and take the
    // smaller.
    if (m_zoomMode != ZoomMode::PageWidth)
        zoom = std::min(zoom, room.height() / shown.height() * 100);
    return std::clamp(zoom, double(MinimumZoom), double(MaximumZoom));
}

QList<int> ReportPreview::shownPages() const
{
    if (m_page < 0)
        return {};
    // On the last page TwoPages shows that page alone.
    if (m_zoomMode == ZoomMode::TwoPages && m_page + 1 < pageCount())
        return {m_page, m_page + 1};
    return {m_page};
}

QSizeF ReportPreview::shownSize(double pixelsPerMillimetre) const
{
    QSizeF size;
    for (const int index : shownPages()) {
        const QSizeF page = m_report.pageOutline(index).size * pixelsPerMillimetre;
        // Widths add up with a PageGap between pages; the height is the taller page's.
        size = QSizeF(size.width() + (size.isEmpty() ? 0 : PageGap) + page.width(), std::max(size.height(), page.height()));
    }
    return size;
}

QRectF ReportPreview::pageRect(int page) const
{
    const double scale = pixelsPerMillimetre();
    // Centred when the pages are narrower than the viewport, otherwise starting PageGap in; the
    // scroll values then shift it.
    double left = std::max<double>(PageGap, (viewport()->width() - shownSize(scale).width()) / 2);
    // The second of two pages starts after the first one's width and a gap.
    if (page > m_page)
        left += m_report.pageOutline(m_page).size.width() * scale + PageGap;
    const QSizeF size = m_report.pageOutline(page).size * scale;
    return QRectF(QPointF(left - horizontalScrollBar()->value(), PageGap - verticalScrollBar()->value()), size);
}

void ReportPreview::updateLayout()
{
    // The scroll range is how far the pages, with a gap all round, exceed the viewport; 0 when
    // they fit.
    const QSize content = shownSize(pixelsPerMillimetre()).toSize() + QSize(2 * PageGap, 2 * PageGap);
    const QSize room = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - room.width()));
    horizontalScrollBar()->setPageStep(room.width());
    verticalScrollBar()->setRange(0, std::max(0, content.height() - room.height()));
    verticalScrollBar()->setPageStep(room.height());
    viewport()->update();
}

void ReportPreview::closeEditor(bool keep)
{
    // m_editor is cleared first, so a second call finds no editor and returns.
    QPlainTextEdit *editor = std::exchange(m_editor, nullptr);
    if (!editor)
        return;
    editor->removeEventFilter(this);
    if (keep && m_page >= 0) {
        PreparedObject &object = m_report.pages[m_page].objects[m_editedObject];
        const QString text = editor->toPlainText();
        // An unchanged text leaves the object, its number and the signal alone.
        if (text != m_report.displayText(object)) {
            // The typed text is what the page shows from now on, also in a workbook.
            object.setText(text);
            object.number.reset();
            emit memoEdited(m_page, m_editedObject);
        }
    }
    editor->hide();
    // deleteLater, because this can run while the editor's own focus-out event is being delivered.
    editor->deleteLater();
    viewport()->update();
}

} // namespace reports
