#pragma once

#include "TestSupport.h"
#include "workbench/project/ProjectDocument.h"

#include <QString>

// A started program on a private program folder, with a fresh working copy of the project
// template open in a document: what a test of the project's logic or windows starts from.
// A start that fails stops the test program, as a program folder that cannot be made does.
class OpenProjectFixture
{
public:
    OpenProjectFixture();

    ProgramFolderFixture program;
    QString workingCopy;
    ProjectDocument document;
};
