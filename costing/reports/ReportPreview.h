#pragma once

// The preview of prepared pages: one page at a time (or the page and the next side by side),
// zoomed by a percentage or fitted to the width, the whole page or the two pages, with in-place editing of memo texts on pages the caller marks
// editable (double-click a memo; Ctrl+Enter or leaving the editor keeps the text, Esc drops it).

#include "costing/reports/PreparedReport.h"

#include <QAbstractScrollArea>
#include <QSet>

class QPlainTextEdit;

namespace reports {

class ReportPreview : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum class ZoomMode { Percent, PageWidth, WholePage, TwoPages };

    static constexpr int MinimumZoom = 10;
    static constexpr int MaximumZoom = 500;

    explicit ReportPreview(QWidget *parent = nullptr);

    // Shows these pages from the first one; no page is editable until marked again.
    void setReport(const PreparedReport &report);
    // The pages with the edits made so far (an open editor is not yet taken over).
    const PreparedReport &report() const { return m_report; }

    int pageCount() const { return m_report.pageCount(); }
    // The page shown, from 0; -1 without pages.
    int currentPage() const { return m_page; }
    // Goes to a page, kept within the pages there are.
    void setCurrentPage(int page);
    void showFirstPage() { setCurrentPage(0); }
    void showPreviousPage() { setCurrentPage(m_page - 1); }
    void showNextPage() { setCurrentPage(m_page + 1); }
    void showLastPage() { setCurrentPage(pageCount() - 1); }

    // The zoom in effect, in percent, also when fitted to the width or the whole page.
    int zoomPercent() const;
    // Sets a zoom from MinimumZoom to MaximumZoom; false, and nothing changes, outside.
    bool setZoomPercent(int percent);
    void setZoomMode(ZoomMode mode);
    ZoomMode zoomMode() const { return m_zoomMode; }

    void setPageEditable(int page, bool editable);
    bool isPageEditable(int page) const { return m_editablePages.contains(page); }

    // Opens the editor on an object of the shown page; false when the page is not editable.
    bool editObject(int objectIndex);
    bool isEditing() const { return m_editor != nullptr; }
    // Takes the open editor's text into its page.
    void commitPendingEdit();
    // Where an object of the shown page lies in the viewport.
    QRect objectRect(int objectIndex) const;

signals:
    void currentPageChanged(int page, int pageCount);
    void zoomChanged(int percent);
    void memoEdited(int page, int objectIndex);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double pixelsPerMillimetre() const;
    double effectiveZoom() const;
    // The current page, and the next one too when two are shown.
    QList<int> shownPages() const;
    // The shown pages side by side at a scale, in pixels, with the gap between them.
    QSizeF shownSize(double pixelsPerMillimetre) const;
    QRectF pageRect(int page) const;
    void updateLayout();
    void closeEditor(bool keep);

    PreparedReport m_report;
    int m_page = -1;
    ZoomMode m_zoomMode = ZoomMode::Percent;
    int m_zoom = 100;
    QSet<int> m_editablePages;
    QPlainTextEdit *m_editor = nullptr;
    int m_editedObject = -1;
};

} // namespace reports
