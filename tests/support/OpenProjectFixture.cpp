/*
 * Starts the test program, opens a working copy of its project template in the document, and
 * builds projects there whose extra sub-projects are copies of the first.
 */
#include "OpenProjectFixture.h"

#include "core/data/uDM.h"

// The initializer can pass program's dm to document because program is declared first and so is
// built first.
OpenProjectFixture::OpenProjectFixture()
    : document(program.dm())
{
    if (!program.start())
        qFatal("test program: start-up stopped");
    workingCopy = program.projectTemplateCopy();
    QString error;
    if (!document.open(workingCopy, SysDBFile, &error))
        qFatal("test project: %s", qUtf8Printable(error));
}

std::optional<int> OpenProjectFixture::createProject(const QString &name, int subProjects)
{
    QString error;
    if (!document.createNewProject(name, &error))
        return std::nullopt;
    const QList<SubProjectRow> rows = document.subProjects(&error);
    if (rows.isEmpty())
        return std::nullopt;
    // The new project already has its first sub-project, so a count of 1 or less adds none.
    for (int added = 1; added < subProjects; ++added) {
        if (!document.addSubProject(rows.first().id, &error))
            return std::nullopt;
    }
    return rows.first().id;
}
