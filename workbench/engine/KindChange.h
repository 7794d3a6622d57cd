#pragma once

#include "workbench/project/ProjectInfo.h"

#include <QSqlDatabase>
#include <QString>

// What changing a sub-project's project or engineering kind does to the quantities it has. The
// division tree is replaced by the new kinds' template: a quota or main-material row whose
// division the new tree lacks, or holds under another name, is filed under the new tree's last
// leaf division, so that every row shown is counted. A quantity page the new kinds do not show
// keeps its rows, which no longer count until the kinds are changed back.
namespace KindChange {

// The division template set (glXMHF.ZLB) of a project kind and engineering kind, by index.
int divisionSet(int projectKind, int engineering);

// The question to ask before the kinds change from `from` to `to`, saying what happens to the
// sub-project's quantities; empty when the kinds stay, when it has no quantities, or when the
// project cannot be read (with the reason in error). Reads the project connection, whose system
// database is attached as "sys".
QString warning(const QSqlDatabase &project, int gcid, const SubProjectFields &from, const SubProjectFields &to,
                QString *error);

} // namespace KindChange
