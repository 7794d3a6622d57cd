#pragma once

// The report designer: a template's page, bands and memos drawn on a canvas, a property panel,
// and commands to add and remove bands and memos, align and size them alike, cut, copy and
// paste, undo and redo, preview the report and save the template.

#include "costing/reports/ReportPreparation.h"
#include "costing/reports/ReportTemplate.h"

#include <QMainWindow>

class QAction;
class QToolBar;
class UserPrompter;

namespace designer {

class DesignerCanvas;
class DesignerModel;
class MemoPropertyPanel;

class ReportDesignerWindow : public QMainWindow
{
    Q_OBJECT

public:
    // prompter asks whether to save changes when the window closes.
    explicit ReportDesignerWindow(UserPrompter &prompter, QWidget *parent = nullptr);
    ~ReportDesignerWindow() override;

    // Opens a template file; false, with the file, line and column of the fault in error, when
    // it cannot be read.
    bool openFile(const QString &path, QString *error);
    // Starts a new template on this page, to be saved at path.
    void startNew(const QString &path, const reports::PageSetup &page);
    // The data the preview prepares the template with, and display formats it gives memos by
    // name as the report window does; without it, sample rows.
    void setPreviewData(const reports::ReportRows &rows, const reports::VariableLookup &variables,
                        const QList<std::pair<QString, reports::DisplayFormat>> &formats = {});

    DesignerModel *model() const { return m_model; }
    DesignerCanvas *canvas() const { return m_canvas; }
    MemoPropertyPanel *propertyPanel() const { return m_panel; }

    // Saves the template; a failure is shown and the file on disk stays as it was.
    bool save();
    // Prepares the template and shows the pages in a preview window.
    void preview();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void makeActions();
    void makeBandMenu(QToolBar *bar);
    void makeLayoutBar();
    void editPageSetup();
    void copy();
    void cut();
    void paste();
    void updateState();
    void showTemplateName();

    UserPrompter &m_prompter;
    DesignerModel *m_model;
    DesignerCanvas *m_canvas;
    MemoPropertyPanel *m_panel;
    bool m_hasPreviewData = false;
    reports::ReportRows m_previewRows;
    reports::VariableLookup m_previewVariables;
    QList<std::pair<QString, reports::DisplayFormat>> m_previewFormats;
    QAction *m_insert = nullptr;
    QAction *m_paste = nullptr;
    QList<QAction *> m_needSelection;
    QList<QAction *> m_needSeveral;
    QList<QAction *> m_needBand;
};

} // namespace designer
