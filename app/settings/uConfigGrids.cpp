// The settings dialog's grids: adjustment lines and the report catalogue.
#include "app/settings/uConfig.h"

#include "core/data/FileNames.h"
#include "core/data/UserPrompter.h"
#include "core/data/uDM.h"
#include "costing/designer/ProjectPreviewData.h"
#include "costing/designer/ReportDesignerWindow.h"
#include "costing/print/ReportSession.h"
#include "core/gridkit/GridKit.h"
#include "core/gridkit/GridKitWidgets.h"
#include "core/settings/SettingsTables.h"

#include <QBrush>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>

namespace {

// These values are column indices that follow the order of the column lists in setUpAdjustmentGrid
// and setUpReportGrid: LX 0 to GX 3, MC 0 and SZ 1.
enum AdjustmentColumn { colLX, colTZ, colXM, colGX };
enum ReportColumn { colMC, colSZ };

// The "changed against standard" background, $9DFFFF.
const QColor ChangedColour(0xFF, 0xFF, 0x9D);

// Both grids share these view settings. The widths apply to the leading columns, and the last
// column stretches. For example, {60, 30, 160} sizes LX, TZ and XM, and GX takes the rest.
void prepareView(QTableView *view, GridTableModel *model, const QList<int> &columnWidths)
{
    bindGridView(view, model,
                 {.twoRowHeader = true,
                  .editTriggers = GridEditTriggers,
                  .selectionMode = QAbstractItemView::SingleSelection,
                  .selectRows = true,
                  .columnWidths = columnWidths});
    view->verticalHeader()->setDefaultSectionSize(22);
    view->horizontalHeader()->setStretchLastSection(true);
}

} // namespace

void TfrmConfig::setUpAdjustmentGrid()
{
    // Edits to glZSTZ rows, keyed by ID, are written to the system connection inside the dialog's
    // transaction. LX shows 1, 2 and 3 as their labels.
    m_adjustments = new GridTableModel(
        m_system,
        {GridColumn::lookupOf(QStringLiteral("LX"), QStringLiteral("类型"),
                              {{1, QStringLiteral("主材")}, {2, QStringLiteral("设备")}, {3, QStringLiteral("配件")}}),
         GridColumn::check(QStringLiteral("TZ"), QStringLiteral("调")),
         GridColumn::text(QStringLiteral("XM"), QStringLiteral("项目"), true),
         GridColumn::text(QStringLiteral("GX"), QStringLiteral("计算式"), true)},
        QStringLiteral("glZSTZ"), QStringLiteral("ID"), this);
    // The hook answers only for the GX cell of a changed row, returning a background and a tooltip
    // that shows the standard formula. Every other cell and role gets an empty QVariant.
    m_adjustments->setRoleHook([this](const QModelIndex &index, int role) -> QVariant {
        if (index.column() != colGX || !isChangedFormula(index.row()))
            return {};
        if (role == Qt::BackgroundRole)
            return QBrush(ChangedColour);
        if (role == Qt::ToolTipRole)
            return QString(QStringLiteral("标准：") + m_adjustments->value(index.row(), QStringLiteral("bzGX")).toString()
                           + QStringLiteral("\n提示：双击则还原成标准。"));
        return {};
    });
    // A failed write of a grid edit is shown in an information box.
    connect(m_adjustments, &GridTableModel::writeFailed, this, &TfrmConfig::showMessage);
    prepareView(ehZSTZ, m_adjustments, {60, 30, 160});
    connect(ehZSTZ->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmConfig::ehZSTZTitleClick);
    connect(ehZSTZ, &QTableView::doubleClicked, this, &TfrmConfig::ehZSTZDblClick);
}

void TfrmConfig::setUpReportGrid()
{
    m_reports = new GridTableModel(m_system,
                                   {GridColumn::text(QStringLiteral("MC"), QStringLiteral("报表名称")),
                                    GridColumn::check(QStringLiteral("SZ"), QStringLiteral("打印"))},
                                   QStringLiteral("glBGBH"), QStringLiteral("ID"), this);
    connect(m_reports, &GridTableModel::writeFailed, this, &TfrmConfig::showMessage);
    prepareView(ehBGBH, m_reports, {320});
    connect(ehBGBH, &QTableView::doubleClicked, this, &TfrmConfig::ehBGBHDblClick);
}

// A formula counts as changed only when the row has a standard (BZTZ nonzero) and GX differs from
// bzGX. For example, BZTZ 1 with GX "A*1.1" and bzGX "A" counts as changed; with BZTZ 0 it never
// does.
bool TfrmConfig::isChangedFormula(int row) const
{
    return m_adjustments->value(row, QStringLiteral("BZTZ")).toInt() != 0
           && m_adjustments->value(row, QStringLiteral("GX")).toString()
                  != m_adjustments->value(row, QStringLiteral("bzGX")).toString();
}

void TfrmConfig::cbFXMCChange()
{
    // The reports are filtered by LB, which equals the current index of the project-kind box.
    if (!m_reports->select(QStringLiteral("select * from glBGBH where LB=? order by ID"), {cbFXMC->currentIndex()}))
        showMessage(m_reports->lastError());
}

// Fee summary and the three material detail reports print apart or not, in both project kinds.
void TfrmConfig::ckdyDLQFClick()
{
    // The current row is remembered because reselecting reloads the rows. It is restored only if
    // the row still exists after the reload.
    const int row = ehBGBH->currentIndex().row();
    QString error;
    if (!SettingsTables::setSummaryReportsPrinted(m_system, ckdyDLQF->isChecked(), &error))
        showMessage(error);
    if (!m_reports->reselect())
        showMessage(m_reports->lastError());
    if (row >= 0 && row < m_reports->rowCount())
        ehBGBH->setCurrentIndex(m_reports->index(row, colMC));
}

// A click on the title 调 turns every line to the opposite of the first line.
void TfrmConfig::ehZSTZTitleClick(int section)
{
    if (section != colTZ || m_adjustments->rowCount() == 0)
        return;
    // The new state is the opposite of the first line's TZ. For example, if the first line has TZ
    // 0, every line is set to adjusted; if it has 1, every line is cleared.
    const bool adjust = m_adjustments->value(0, QStringLiteral("TZ")).toInt() == 0;
    QString error;
    if (!SettingsTables::setEveryLineAdjusted(m_system, adjust, &error))
        showMessage(error);
    if (!m_adjustments->reselect())
        showMessage(m_adjustments->lastError());
}

void TfrmConfig::ehZSTZDblClick(const QModelIndex &index)
{
    if (index.column() != colGX || !isChangedFormula(index.row()))
        return;
    // Writes the standard formula back through the model. The cell then matches bzGX, so its
    // highlight and tooltip go away.
    m_adjustments->setData(index, m_adjustments->value(index.row(), QStringLiteral("bzGX")));
}

// Opens the designer on the row's template; a missing template may be started anew. With a
// project window active the designer previews on the current sub-project's data.
void TfrmConfig::ehBGBHDblClick(const QModelIndex &index)
{
    if (index.column() != colMC)
        return;
    const QString name = m_reports->value(index.row(), QStringLiteral("MC")).toString();
    // A catalogue name names a template file in the template folder, never a path to elsewhere.
    if (!FileNames::isPlainFileName(name)) {
        showMessage(QStringLiteral("报表名称［%1］不能用作模板文件名。").arg(name));
        return;
    }
    ReportSessionSettings where;
    where.appPath = AppPath;
    where.templateSet = cbdyBBMB->currentText();
    where.projectKind = cbFXMC->currentIndex();
    // The template path is resolved from the application path, the chosen template set and the
    // project kind.
    const QString path = ReportSession(m_project, m_system, where).templatePath(name);
    auto *window = new designer::ReportDesignerWindow(m_prompter, this);
    // The window deletes itself when closed. On the early exits below it has not been shown, so it
    // is deleted explicitly.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    if (QFileInfo::exists(path)) {
        QString error;
        if (!window->openFile(path, &error)) {
            delete window;
            showMessage(error);
            return;
        }
    } else {
        if (!m_prompter.askYesNo(QStringLiteral("报表模板［%1］不存在，是否新建？").arg(name))) {
            delete window;
            return;
        }
        reports::PageSetup page;
        // A new template is landscape when the name of the template set contains "横向".
        page.landscape = cbdyBBMB->currentText().contains(QStringLiteral("横向"));
        window->startNew(path, page);
    }
    // A preview is added only with an active project whose connection is open. The lambda copies
    // the variables, so lookups stay valid after preview goes out of scope. If the preview fails,
    // the error is shown and the window still opens.
    if (HasItem && m_project.isOpen()) {
        const ReportRequest request{m_reports->value(index.row(), QStringLiteral("BJ")).toInt(), GCID.toInt(), name,
                                    cbFXMC->currentIndex(), ckdyDLQF->isChecked(), AmountDecimals};
        QString error;
        const std::optional<designer::ProjectPreviewData> preview = designer::projectPreviewData(m_project, request, PriceDecimals, &error);
        if (preview)
            window->setPreviewData(
                preview->rows,
                [variables = preview->variables](const QString &variable) { return variables.value(variable); },
                preview->formats);
        else
            showMessage(error);
    }
    window->show();
}
