// The quantity sheet as a page form: set-up with the libraries, entering rows by code and from
// the library list, a version switch keeping the division, a missing book, closing.
#include "workbench/quantity/uGCL.h"

#include "QuantitySheetFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;

class TestQuantitySheetWindow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_project = std::make_unique<OpenProjectFixture>();
        ProgramFolderFixture &program = m_project->program;
        m_files = std::make_unique<QuantityLibraryFiles>(program.dm());
        RCJLibFile = m_files->resources();
        QCOMPARE(statementError(program.dm().acSys(), u"delete from glDEBB"_s), QString());
        QCOMPARE(statementError(program.dm().acSys(),
                                u"insert into glDEBB(BB,LJ,GJZ) values('2010技改定额',?,'10技改'),('缺少的定额',?,'10检修')"_s,
                                {m_files->book(), QString(m_files->folder() + u"/缺少.bde"_s)}),
                 QString());
        m_db = m_project->document.connection();
        QVERIFY(addSampleDivisions(m_db, 7));
        m_sheet = std::make_unique<TfrmGCL>();
        m_sheet->resize(1000, 700);
        m_sheet->show();
        PageFormInput input;
        input.connection = m_db;
        input.page = 2;
        input.GCID = u"7"_s;
        input.JYLJ = m_project->workingCopy;
        input.SBCLK = u"无"_s;
        m_sheet->load(input);
    }

    void cleanup()
    {
        if (m_sheet)
            m_sheet->close();
        m_sheet.reset();
        m_db = {};
        m_files.reset();
        m_project.reset();
    }

    void setUpNamesTheMissingEquipmentLibraryAndOpensTheBook()
    {
        QVERIFY(m_project->program.notifier().messages.join(u"\n"_s).contains(u"设备材料库/无.jgsc"_s));
        auto *versions = m_sheet->findChild<QComboBox *>(u"cbDEBB"_s);
        QCOMPARE(versions->currentText(), u"2010技改定额"_s);
        QCOMPARE(m_sheet->codePrefix().chapter, u"JD1"_s);
        auto *chapters = m_sheet->findChild<QTreeView *>(u"dtZJMC"_s);
        QVERIFY(chapters->model()->rowCount() > 0);
        auto *list = m_sheet->findChild<QTableView *>(u"ehBZDE"_s);
        // The remembered chapter "01" lists every quota of the book's first part.
        QCOMPARE(list->model()->rowCount(), 5);
    }

    void rowsEnteredByCodeAndFromTheList()
    {
        auto *tree = m_sheet->findChild<QTreeView *>(u"dtXMHF"_s);
        auto *grid = m_sheet->findChild<QTreeView *>(u"dtDE"_s);
        const QModelIndex leaf = [tree] {
            for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i)) {
                if (i.data().toString() == u"1.1"_s)
                    return i;
            }
            return QModelIndex();
        }();
        QVERIFY(leaf.isValid());
        tree->setCurrentIndex(leaf);
        QCOMPARE(grid->model()->rowCount(), 1); // the leaf itself
        grid->setCurrentIndex(grid->model()->index(0, 0));

        // Ctrl+I inserts a blank row with the chapter prefix typed; "7-12" takes the letters JD.
        grid->findChild<QAction *>(u"N15"_s)->trigger();
        auto *editor = grid->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->text(), u"JD1-"_s);
        editor->setText(u"7-12"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(readValue(m_db, u"select BH from GCL where SJLB=33"_s).toString(), u"JD7-12"_s);
        QTRY_COMPARE(grid->currentIndex().column(), int(TfrmGCL::ColJSS));
        QCOMPARE(m_sheet->codePrefix().chapter, u"JD7"_s);

        // From the list: a double click appends at the end of the division.
        auto *list = m_sheet->findChild<QTableView *>(u"ehBZDE"_s);
        list->setCurrentIndex(list->model()->index(1, 0)); // JD1-1
        QMetaObject::invokeMethod(list, "doubleClicked", Q_ARG(QModelIndex, list->currentIndex()));
        QTRY_COMPARE(readValue(m_db, u"select count(*) from GCL where SJLB=33 and BH='JD1-1'"_s).toInt(), 1);
        QCOMPARE(readValue(m_db, u"select HFSJ2 from GCL where ZLID='HF010101'"_s).toInt(), 1);

        const PageFormChanges changes = m_sheet->close();
        QCOMPARE(changes.tag, 7);
    }

    void versionSwitchKeepsTheDivisionAndAMissingBookIsNamed()
    {
        auto *tree = m_sheet->findChild<QTreeView *>(u"dtXMHF"_s);
        QModelIndex leaf = tree->indexBelow(tree->indexBelow(tree->model()->index(0, 0)));
        tree->setCurrentIndex(leaf);
        const QString chosen = leaf.data().toString();
        m_project->program.notifier().messages.clear();
        m_sheet->findChild<QComboBox *>(u"cbDEBB"_s)->setCurrentIndex(1);
        QVERIFY(m_project->program.notifier().messages.join(u"\n"_s).contains(u"缺少.bde"_s));
        QCOMPARE(tree->currentIndex().data().toString(), chosen);
        // The sheet stays usable: the division tree still works without a book.
        QVERIFY(tree->model()->rowCount() > 0);
    }

    void closingRemovesBlankRowsAndTheLibraries()
    {
        QCOMPARE(statementError(m_db, u"insert into GCL(GCID,ZLB,SJLB,ZLID,FLID) values(7,2,33,'LS00001','HF010101')"_s),
                 QString());
        const QStringList before = QDir(UserDataPath).entryList(QDir::Files);
        m_sheet->close();
        QCOMPARE(readValue(m_db, u"select count(*) from GCL where substr(ZLID,1,2)='LS'"_s).toInt(), 0);
        QCOMPARE(readColumn(m_db, u"pragma database_list"_s, {}, u"name"_s),
                 (QStringList{u"main"_s, ProjectDocument::SystemAlias}));
        QCOMPARE(QDir(UserDataPath).entryList(QDir::Files).size(), before.size() - 2);
        m_sheet.reset();
    }

private:
    std::unique_ptr<OpenProjectFixture> m_project;
    std::unique_ptr<QuantityLibraryFiles> m_files;
    std::unique_ptr<TfrmGCL> m_sheet;
    QSqlDatabase m_db;
};

QTEST_MAIN(TestQuantitySheetWindow)
#include "test_quantity_sheet_window.moc"
