#pragma once

#include "OpenProjectFixture.h"
#include "TestRows.h"
#include "workbench/engine/CalculationEngine.h"

#include <QSqlDatabase>
#include <QVariantList>

#include <gtest/gtest.h>

#include <map>

// A GoogleTest test on an open project, under the names the tests use.
class OpenProjectTest : public ::testing::Test
{
protected:
    // Runs one statement on the project; the test fails when it does not run.
    void exec(const QString &sql, const QVariantList &values = {});

    OpenProjectFixture project;
    ProgramFolderFixture &fixture = project.program;
    ProjectDocument &document = project.document;
};

// A test of the calculation steps, with a context for sub-project 7 showing the three quantity
// sheets.
class EngineTest : public OpenProjectTest
{
protected:
    EngineTest();

    // The named values of sub-project 7 of one kind (GCBL.blType), by name.
    std::map<QString, double> variables(int blType);

    QSqlDatabase db = document.connection();
    CalculationContext context;
};
