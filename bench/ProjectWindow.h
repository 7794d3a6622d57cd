#pragma once

// The project window of a benchmark's generated project, shown offscreen, and the quota rows
// its quantity pages show.
#include "workbench/project/uDGXM.h"

#include <QList>
#include <QModelIndex>
#include <QString>

#include <memory>

class GridTreeModel;
class QTabWidget;

// The window over the working copy at 1024×768 with the project open; stops when it does not open.
std::unique_ptr<TfrmDGXM> openProjectWindow(const QString &workingCopy);
QTabWidget *projectPages(TfrmDGXM &window);
// The quota rows of a quantity page's grid, in the order shown.
QList<QModelIndex> shownQuotaRows(const GridTreeModel &model);
