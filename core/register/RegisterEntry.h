#pragma once

#include <QString>

// What the project manager knows of the register row it opens a project from: the project's
// register ID and name, the sub-project to show first (its eight-character register code
// followed by the project's register order) and the program version that last saved the file.
struct RegisterEntry {
    int id = 0;
    QString name;
    QString startItem;
    QString fileVersion;
};
