#pragma once

#include "costing/excelimport/ExcelImportSession.h"
#include "costing/excelimport/ExcelImportWriter.h"

#include <QDialog>
#include <QPoint>
#include <QSqlDatabase>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class TfrmGCL;
class UserNotifier;
class UserPrompter;

// The Excel import window: reads one sheet of a workbook into the scratch table temReadXLS,
// shows it, lets the user give columns a role by clicking their titles, delete rows
// and save the roles as the kind's scheme. The caller sets the kind fields, calls
// InitImportKind, shows the window and clicks "打开Excel" for the user.
class TfrmReadXLS : public QDialog
{
    Q_OBJECT

public:
    TfrmReadXLS(QSqlDatabase connection, UserPrompter &prompter, UserNotifier &notifier, QWidget *parent = nullptr);
    ~TfrmReadXLS() override;

    int ImportKind = 1;
    int DataKind = 0;
    int MatchMode = 1;
    QString ParentName;
    QString SchemeFolder; // where the scheme files lie: the program folder
    QString ScratchFolder; // where the sheet is read into a scratch database: the program's "temp"
    QString StartFolder;  // where the open dialog starts: the per-user folder
    QString XlsReader;    // the helper that reads ".xls" workbooks: beside the executable

    // Where the rows go (kinds 1, 2, 3, 6: the sub-project and sheet kind; kinds 1 and 6 the
    // division, its order and, for kind 1, the version keyword), and who hears of an import
    // that was written, before the window closes.
    ExcelImportTarget Target;
    std::function<void(const ExcelImportOutcome &)> imported;

    // Lists the sheet names and returns the chosen index; nothing when the user closed the list.
    std::function<std::optional<int>(const QStringList &)> chooseSheet;

    // Sets up the caption and the role menu for the kind; call after setting the kind fields.
    void InitImportKind();
    // "打开Excel": asks for a workbook and reads it.
    void RzBB_OpenClick();
    // Reads the workbook at path into the grid; false when nothing was read (the reason shown).
    bool OpenWorkbook(const QString &path);
    // "保存方案".
    void RzBB_SaveClick();
    // "确 定": writes the rows (only the selected ones when there are several) on the background
    // job and closes; a refused or failed import says why and, like a cancelled one, keeps the
    // window as it was.
    void RzBB_OKClick();
    // "删除": deletes the current row, or the selected rows after asking.
    void MenuItem1Click();
    // A role menu entry for the column whose title was clicked; empty removes the role.
    void ColRoleClick(const QString &role);

    ExcelImportSession *session() const { return m_session.get(); }
    // Every way of closing drops the scratch table.
    void done(int result) override;

    QTableView *ehReadXLS;
    QMenu *roleMenu;
    QLabel *noteLabel;
    QPushButton *RzBB_Open;
    QPushButton *RzBB_Save;
    QPushButton *RzBB_OK;
    QPushButton *RzBB_Cancel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void requery();
    void releaseRows();
    void showTitles();
    void titleClicked(int section);
    std::optional<int> pickSheet(const QString &path);
    bool loadSheet(const QString &path, int index);
    void readRoles();
    void settlePriceOnlyRows(const ExcelImportOutcome &outcome);

    QSqlDatabase m_connection;
    UserPrompter &m_prompter;
    UserNotifier &m_notifier;
    QSqlQueryModel *m_model;
    std::unique_ptr<ExcelImportSession> m_session;
    QString m_baseCaption;
    int m_clickedColumn = -1;
    QPoint m_mousePoint;
};

// Creates the import window of the kind, owned by owner and freed when closed, on the connection
// that holds its target; the caller sets its fields and then calls startExcelImport.
TfrmReadXLS *createExcelImport(QWidget *owner, QSqlDatabase connection, int kind);
// Sets the window up for its kind, shows it (not modal) and clicks "打开Excel" for the user.
void startExcelImport(TfrmReadXLS &window);

// "读入Excel数据" of the quantity sheet: quantities into the current division of the sheet.
void openQuantityExcelImport(TfrmGCL &sheet);
