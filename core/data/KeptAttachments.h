#pragma once

#include "core/data/AttachedWorkingCopy.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

class TDM;

// Libraries left attached to a connection after their reader lets them go, for the next reader
// of the same unchanged file: a detach makes SQLite prepare again every statement the
// connection keeps (KeptQuery), and a quantity page and the calculation after each of its
// leaves read the same libraries over and over. A kept library that nobody holds is detached
// before anything else is attached to its connection, so that it never hides the tables of
// another file that has tables of the same names, nor takes a place among the ten databases
// SQLite lets a connection hold; and when the connection closes.
namespace KeptAttachments {

// Whether a library attached under another alias serves as well.
enum class Alias { Exact, Any };

// The shared working copy of file attached to connection: the one attached already for the
// unchanged file, under alias (with Alias::Any, under whatever alias), else a fresh one under
// alias. Never null; one that could not be attached says why through error().
std::shared_ptr<const AttachedWorkingCopy> attach(const TDM &dm, const QSqlDatabase &connection, const QString &file,
                                                  const QString &alias, Alias match = Alias::Exact);

// Detaches the libraries kept for the connection that nobody holds.
void releaseIdle(const QString &connectionName);

// Lets go of every library kept for the connection, before it closes.
void forget(const QString &connectionName);

} // namespace KeptAttachments
