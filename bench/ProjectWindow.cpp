/*
 * Opens a project window offscreen over a working copy, finds its page tabs by object name, and
 * walks a grid tree model depth first to gather its quota rows in display order.
 */
#include "ProjectWindow.h"

#include "workbench/engine/CalculationEngine.h"
#include "core/frame/FrameTags.h"
#include "core/gridkit/GridTreeModel.h"

#include "GeneratedProject.h"

#include <QTabWidget>

using namespace Qt::StringLiterals;

std::unique_ptr<TfrmDGXM> openProjectWindow(const QString &workingCopy)
{
    auto window = std::make_unique<TfrmDGXM>();
    // The tab tag and the working copy path are set before show() and OpenProject() are called.
    window->XMID = TabTag::Unregistered;
    window->JYLJ = workingCopy;
    window->resize(1024, 768);
    window->show();
    if (!window->OpenProject())
        stop(u"the project window did not open the project"_s);
    return window;
}

QTabWidget *projectPages(TfrmDGXM &window)
{
    return window.findChild<QTabWidget *>(u"pcDGXM"_s);
}

namespace {

void collectQuotaRows(const GridTreeModel &model, const QModelIndex &parent, QList<QModelIndex> &rows)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        // A row is kept when its SJLB value is the quota-line kind, and its children are searched
        // either way, so a parent comes before its children and quota rows under other kinds of
        // rows are found too.
        if (model.value(index, u"SJLB"_s).toInt() == RowKind::QuotaLine)
            rows.append(index);
        collectQuotaRows(model, index, rows);
    }
}

} // namespace

QList<QModelIndex> shownQuotaRows(const GridTreeModel &model)
{
    QList<QModelIndex> rows;
    collectQuotaRows(model, {}, rows);
    return rows;
}
