#pragma once

// Window tests of the quantity sheet: a sheet of the sample divisions shown over a project working
// copy with the test books attached, and the steps a user takes on it. Header only: the logic
// tests' support library has no windows.
#include "core/gridkit/GridKitWidgets.h"
#include "workbench/quantity/uGCL.h"

#include "QuantitySheetFixture.h"
#include "TestRows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <memory>

class QuantitySheetWindow
{
protected:
    // The installation sheet of sub-project 7 with three versions: the test book, a missing
    // book and the book of another version.
    void openSheet()
    {
        m_project = std::make_unique<OpenProjectFixture>();
        ProgramFolderFixture &program = m_project->program;
        m_files = std::make_unique<QuantityLibraryFiles>(program.dm());
        RCJLibFile = m_files->resources();
        QCOMPARE(statementError(program.dm().acSys(), QStringLiteral("delete from glDEBB")), QString());
        QCOMPARE(statementError(program.dm().acSys(),
                                QStringLiteral("insert into glDEBB(BB,LJ,GJZ) values('2010技改定额',?,'10技改'),"
                                               "('缺少的定额',?,'10检修'),('其他定额',?,'10其他')"),
                                {m_files->book(), QString(m_files->folder() + QStringLiteral("/缺少.bde")),
                                 m_files->otherBook()}),
                 QString());
        m_db = m_project->document.connection();
        QVERIFY(addSampleDivisions(m_db, 7));
        m_sheet = std::make_unique<TfrmGCL>();
        m_sheet->resize(1000, 700);
        m_sheet->show();
        m_sheet->load(sheetInput(0, QStringLiteral("无")));
    }

    // The sheet open and active, where the keys typed go.
    void openActiveSheet()
    {
        openSheet();
        m_sheet->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_sheet.get()));
    }

    // Loads the sheet again for a renovation (0) or a maintenance (1) sub-project, over the
    // program's sample equipment-material library of that name, or over none ("无").
    void reloadSheet(int projectKind, const QString &library)
    {
        if (library != QStringLiteral("无")) {
            const QString file = QStringLiteral("/设备材料库/") + library + QStringLiteral(".jgsc");
            QVERIFY(QDir().mkpath(AppPath + QStringLiteral("设备材料库")));
            QVERIFY(QFile::copy(QStringLiteral(KOVA_PROGRAM_DIR) + file, AppPath + file.mid(1)));
        }
        m_sheet->close();
        m_sheet->load(sheetInput(projectKind, library));
    }

    PageFormInput sheetInput(int projectKind, const QString &library) const
    {
        PageFormInput input;
        input.connection = m_db;
        input.page = 2;
        input.projectKind = projectKind;
        input.GCID = QStringLiteral("7");
        input.JYLJ = m_project->workingCopy;
        input.SBCLK = library;
        return input;
    }

    void closeSheet()
    {
        if (m_sheet)
            m_sheet->close();
        m_sheet.reset();
        m_db = {};
        m_files.reset();
        m_project.reset();
    }

    QTreeView *grid() const { return m_sheet->findChild<QTreeView *>(QStringLiteral("dtDE")); }
    GridTreeModel *gridModel() const { return static_cast<GridTreeModel *>(grid()->model()); }
    QTreeView *divisionTree() const { return m_sheet->findChild<QTreeView *>(QStringLiteral("dtXMHF")); }
    QTableView *libraryList() const { return m_sheet->findChild<QTableView *>(QStringLiteral("ehBZDE")); }
    QAction *command(const QString &name) const { return m_sheet->findChild<QAction *>(name); }
    QTreeView *frozenColumn() const { return m_sheet->findChild<FrozenFirstColumn *>()->frozenView(); }

    // The line editor open in the grid: in the frozen code column or in the grid itself.
    QLineEdit *cellEditor() const
    {
        for (const QTreeView *view : {frozenColumn(), grid()}) {
            for (auto *line : view->viewport()->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly)) {
                if (line->isVisible())
                    return line;
            }
        }
        return nullptr;
    }

    // Chooses the division with this number in the tree; the grid shows it as its first row.
    void chooseDivision(const QString &number)
    {
        QTreeView *tree = divisionTree();
        for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i)) {
            if (i.data().toString() == number) {
                tree->setCurrentIndex(i);
                grid()->setCurrentIndex(grid()->model()->index(0, 0));
                return;
            }
        }
        QFAIL("no such division");
    }

    // Puts the quota in this row of the library list into the sheet by a double click.
    void takeFromList(int row)
    {
        QTableView *list = libraryList();
        list->setCurrentIndex(list->model()->index(row, 0));
        QMetaObject::invokeMethod(list, "doubleClicked", Q_ARG(QModelIndex, list->currentIndex()));
    }

    // Puts JD7-12, a quota of two component lines, into division 1.1 and shows those lines on
    // its 子目材机 tab; the lines' view, or null when they did not show.
    QTreeView *showTwoComponentLines()
    {
        chooseDivision(QStringLiteral("1.1"));
        takeFromList(2);
        const auto quotaPut = [this] {
            return readCount(m_db, QStringLiteral("select count(*) from GCL where SJLB=33")) == 1;
        };
        if (!QTest::qWaitFor(quotaPut))
            return nullptr;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        grid()->setCurrentIndex(gridModel()->indexOfValue(QStringLiteral("BH"), QStringLiteral("JD7-12")));
        m_sheet->findChild<QTabWidget *>(QStringLiteral("pcDEFS"))->setCurrentIndex(TfrmGCL::TabZMCJ);
        auto *lines = m_sheet->findChild<QTreeView *>(QStringLiteral("ehZMCJ"));
        return QTest::qWaitFor([lines] { return lines->model()->rowCount() == 2; }) ? lines : nullptr;
    }

    std::unique_ptr<OpenProjectFixture> m_project;
    std::unique_ptr<QuantityLibraryFiles> m_files;
    std::unique_ptr<TfrmGCL> m_sheet;
    QSqlDatabase m_db;
};
