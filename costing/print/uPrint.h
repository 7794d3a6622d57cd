#pragma once

#include "costing/print/ReportSession.h"
#include "core/frame/HelpViewer.h"
#include "costing/reports/PageRenderer.h"
#include "workbench/project/ProjectPageForm.h"

#include <QDialog>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace reports {
class ReportPreview;
}

// The report window "预览打印", which the project window opens modally over itself when its
// report page is chosen (a batch makes it without showing it): the list of the project's reports
// on the left, the preview of the chosen report (or of several merged) on the right, with page
// navigation, zoom, printing, PDF and workbook export, and the cover and notes pages edited in
// place and saved into the project.
class TfrmPrint : public QDialog, public ProjectPageForm, public HelpTopicOwner
{
    Q_OBJECT

public:
    // Columns of the report list lvRepList.
    enum Column { ColName, ColSheet, ColKind, ColNumber };

    explicit TfrmPrint(QWidget *parent = nullptr);
    ~TfrmPrint() override;

    QWidget *widget() override { return this; }
    QString helpTopic() const override { return QStringLiteral("工程编制/预览打印.html"); }
    void load(const PageFormInput &input) override;
    PageFormChanges close() override;
    // Opens over its owner at a size that fits the screen, maximised on a small one.
    int exec() override;

    // Fills the list with the project's reports; a failure is shown and leaves it empty.
    void LoadRepList();
    void lvRepListSelectItem(QTreeWidgetItem *item);
    void sbMultiPreviewClick();
    void ckSelAllClick(bool checked);
    // "全选" and then "多选预览": every report of the list prepared into one combined report,
    // which a batch over projects exports or prints.
    const reports::PreparedReport &prepareEveryReport();
    void tbSaveRepClick();
    void sbCBFMClick();
    void sbPrintClick();
    void printCurrentPage();
    void exportPdf();
    void exportExcel();
    void exportWord();
    void zoomBy(int step);
    void cbZoomChange(int index);
    // A zoom typed into the box: a percentage with or without "%", or one of the list's modes.
    void applyZoomText(const QString &text);
    void goToPage(int tag);

private:
    QHBoxLayout *createToolBar();
    QComboBox *createZoomBox();
    QWidget *createListPane();
    QWidget *createPreviewPane();
    // The checked reports prepared into one, with a progress window that can stop it.
    void previewChecked(bool withProgress);
    void fitListPane();
    void showPrepared();
    void pageChanged(int page, int pageCount);
    void showError(const QString &text);
    QList<CatalogueReport> checkedReports() const;
    CatalogueReport reportOf(const QTreeWidgetItem *item) const;
    QString proposedFileName(const QString &extension) const;
    QString printJobName() const;
    using PageWriter = reports::ExportOutcome (*)(const reports::PreparedReport &, const QString &,
                                                  const reports::ProgressCallback &, QString *);
    void exportPages(const QString &title, const QString &extension, const QString &filter, PageWriter write);
    void printThroughDialog(int first, int last);

    std::unique_ptr<ReportSession> m_session;
    QSqlDatabase m_connection;
    int FXMC = 0;
    QStringList GCIDList;

    static constexpr int ListPaneWidth = 195;
    static constexpr QSize PreferredSize{1200, 820};
    QSplitter *m_splitter = nullptr;
    QTreeWidget *lvRepList = nullptr;
    QCheckBox *ckSelAll = nullptr;
    QToolButton *sbMultiPreview = nullptr;
    QAction *sbCBFM = nullptr;
    QAction *tbSaveRep = nullptr;
    QList<QAction *> m_outputCommands; // printing and export, possible only with pages shown
    QComboBox *cbZoom = nullptr;
    QComboBox *cbRepName = nullptr;
    QLabel *lbPageNo = nullptr;
    reports::ReportPreview *m_preview = nullptr;
};
