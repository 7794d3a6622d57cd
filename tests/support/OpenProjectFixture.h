#pragma once

#include "TestSupport.h"
#include "workbench/project/ProjectDocument.h"

#include <QString>

#include <optional>

// A started program on a private program folder, with a fresh working copy of the project
// template open in a document: what a test of the project's logic or windows starts from.
// A start that fails stops the test program, as a program folder that cannot be made does.
class OpenProjectFixture
{
public:
    OpenProjectFixture();

    // Writes a new project named name with the number of sub-projects given, the later ones
    // copies of the first; the first one's key, or nothing when a step fails.
    std::optional<int> createProject(const QString &name, int subProjects = 1);

    ProgramFolderFixture program;
    QString workingCopy;
    ProjectDocument document;
};
