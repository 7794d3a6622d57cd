#pragma once

#include "core/data/uDM.h"
#include "core/register/ProjectRegister.h"

#include "ProjectFiles.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A started program whose default work folder holds the projects a test makes.
class StoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixture.start());
        // The seeded default work folder, as the main window reads it at start.
        DefWorkPath = QStringLiteral("./工程文件");
    }

    TDM &dm() { return fixture.dm(); }
    QString workFolder() const { return TDM::XDToZD(DefWorkPath) + QLatin1Char('/'); }
    QStringList rows(const QString &sql, const QVariantList &values = {})
    {
        return readLines(dm().acSys(), sql, values);
    }
    void exec(const QString &sql, const QVariantList &values = {})
    {
        ASSERT_EQ(statementError(dm().acSys(), sql, values), QString());
    }

    // A project file in the work folder: a header row and sub-projects with JBXX IDs 2, 3, ...
    // costing the amounts given, each with one quantity-sheet row of its own.
    void makeProject(const QString &fileName, const QString &name, const QList<double> &amounts);
    // Rebuilds the register from the default work folder (projects in name order).
    void registerWorkFolder();
    // The register ID of the project row of the file.
    int projectId(const QString &fileName);
    // The register IDs of the project's sub-project rows in order.
    QList<int> subProjectIds(int projectId);

    // The names an archive holds and the text of its index, extracted into a folder of the test.
    struct ArchiveContent {
        QStringList files;
        QString index;
    };
    ArchiveContent contentOf(const QString &archive);

    QStringList recycleBin() const;
    QStringList stagingFolders() const;

    ProgramFolderFixture fixture;
};
