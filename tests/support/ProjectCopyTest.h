#pragma once

#include "TestSupport.h"
#include "workbench/engine/CalculationEngine.h"

#include <QSqlDatabase>
#include <QVariantList>

#include <gtest/gtest.h>

// A test on a fresh working copy of the project template, opened as a project connection, with
// a calculation context for sub-project 7 showing the three quantity sheets.
class ProjectCopyTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs one statement with bound values; the test fails when it does not run.
    void exec(const QString &sql, const QVariantList &values = {});

    ProgramFolderFixture fixture;
    QSqlDatabase db;
    CalculationContext context;
};
