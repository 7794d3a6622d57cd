#pragma once

#include "core/register/RegisterRows.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDM;

// Registering projects copied into the work folder by an import.
namespace ImportRegistration {

// A project file copied into the work folder, with the rows to register and its order.
struct Imported {
    RegisterRows::ItemFile item;
    QString file; // absolute
    int px = 0;
};

// The register's next order value: one above its largest, 1 when it is empty.
int nextOrder(TDM &dm, QString *error);

// Registers the projects in one transaction, each in a savepoint of its own; a project that
// cannot be registered has its copied file removed and is named in failures, and when the
// transaction cannot be committed every copied file is removed and named. The first registered project becomes the
// only marked one, and the system database is packed once at the end. The number registered.
int registerAll(TDM &dm, const QList<Imported> &projects, QStringList *failures);

} // namespace ImportRegistration
