// The quota-book editor driven as a user would over the sample books of the program folder.
#include "core/data/SqliteConnection.h"
#include "core/gridkit/GridKit.h"
#include "libraries/quotabook/uWHDE.h"

#include "TestRows.h"
#include "TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTest>
#include <QTreeView>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QStringList codes(const GridTableModel *model)
{
    QStringList result;
    for (int row = 0; row < model->rowCount(); ++row)
        result.append(model->value(row, u"BH"_s).toString());
    return result;
}

QString currentCode(const TfrmWHDE &window)
{
    return window.quotas()->value(window.ehWHDE->currentIndex().row(), u"BH"_s).toString();
}

} // namespace

class TestQuotaBookWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProgramFolderFixture> m_fixture;

    QString bookPath() const { return m_fixture->appPath() + u"定额库/2010技改定额.bde"_s; }

    // The rows of the packed book file, read from a copy of their own.
    QStringList packedRows(const QString &sql)
    {
        return readPackedLines(m_fixture->dm(), bookPath(), sql);
    }

    void chooseChapter(TfrmWHDE &window, const QString &code)
    {
        window.dtZJMC->setCurrentIndex(window.chapters()->indexOfKey(code));
    }

    // Allows changes and inserts a quota after JD1-1, the first of chapter 010101.
    void insertAfterFirstQuota(TfrmWHDE &window)
    {
        chooseChapter(window, u"010101"_s);
        window.ckYXXG->setChecked(true);
        window.acInsert->trigger();
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<ProgramFolderFixture>();
        QVERIFY(m_fixture->start());
        QVERIFY(m_fixture->addQuotaLibraries());
    }

    void cleanup() { m_fixture.reset(); }

    void editsAChapterAndSavesOnClose()
    {
        TfrmWHDE window;
        QVERIFY(window.Open());
        window.show();
        QCOMPARE(window.cbDEBB->count(), 3);
        QVERIFY(window.book().isOpen());
        chooseChapter(window, u"010101"_s);
        QCOMPARE(codes(window.quotas()), (QStringList{u"JD1-1"_s, u"JD1-2"_s}));
        QVERIFY(!window.acInsert->isEnabled());

        QTest::mouseClick(window.ckYXXG, Qt::LeftButton);
        QVERIFY(window.acInsert->isEnabled());
        QVERIFY(!window.acDelete->isEnabled());  // the current quota is standard
        window.acInsert->trigger();
        QCOMPARE(codes(window.quotas()), (QStringList{u"JD1-1"_s, u"JD1-1-1"_s, u"JD1-2"_s}));
        QCOMPARE(currentCode(window), u"JD1-1-1"_s);
        QVERIFY(window.acDelete->isEnabled());

        const int row = window.ehWHDE->currentIndex().row();
        QVERIFY(window.quotas()->setData(window.quotas()->index(row, 1), u"改造变压器"_s, Qt::EditRole));
        QVERIFY(window.quotas()->setData(window.quotas()->index(row, 0), u"JD1-9"_s, Qt::EditRole));
        QCOMPARE(currentCode(window), u"JD1-9"_s);
        QVERIFY(!window.quotas()->setData(window.quotas()->index(row, 0), u"JD1-2"_s, Qt::EditRole));
        QCOMPARE(m_fixture->notifier().messages.size(), 1);

        const QString copy = window.book().workingCopy();
        QTest::mouseClick(window.btClose, Qt::LeftButton);
        QVERIFY(!window.isVisible());
        QVERIFY(!QFile::exists(copy));
        QCOMPARE(packedRows(u"select BH, XM, BZ, PX from deB where BH='JD1-9'"_s),
                 QStringList{u"JD1-9|改造变压器|0|2"_s});
    }

    void findsByCodeAndByWords()
    {
        TfrmWHDE window;
        QVERIFY(window.Open());
        window.show();
        window.beTXBH->setText(u"JD1-2"_s);
        QTest::keyClick(window.beTXBH, Qt::Key_Return);
        QCOMPARE(currentCode(window), u"JD1-2"_s);
        QVERIFY(window.quotas()->rowCount() > 2);

        QTest::keyClicks(window.beTXXM, u"byq"_s);  // initials, typed in lower case
        QVERIFY(window.beTXBH->text().isEmpty());
        QTest::mouseClick(window.btTXXM, Qt::LeftButton);
        QCOMPARE(codes(window.quotas()), (QStringList{u"JD1-1"_s, u"JD1-2"_s}));
    }

    void deletesANonStandardQuotaAfterAsking()
    {
        TfrmWHDE window;
        QVERIFY(window.Open());
        insertAfterFirstQuota(window);
        m_fixture->prompter().answers = {UserPrompter::Answer::No, UserPrompter::Answer::Yes};
        window.acDelete->trigger();
        QCOMPARE(codes(window.quotas()).size(), 3);
        window.acDelete->trigger();
        QCOMPARE(m_fixture->prompter().questions,
                 (QStringList{u"确定要删除当前选定的定额吗？"_s, u"确定要删除当前选定的定额吗？"_s}));
        QCOMPARE(codes(window.quotas()), (QStringList{u"JD1-1"_s, u"JD1-2"_s}));
        window.accept();
        QCOMPARE(packedRows(u"select count(*) from deB where BZ=0"_s), QStringList{u"0"_s});
    }

    void switchingBooksPacksTheOpenOne()
    {
        TfrmWHDE window;
        QVERIFY(window.Open());
        insertAfterFirstQuota(window);
        window.cbDEBB->setCurrentIndex(1);
        window.ChangeBook(1);
        QVERIFY(window.book().bookFile().endsWith(u"2010拆除定额.bde"_s));
        QCOMPARE(packedRows(u"select BH from deB where BZ=0"_s), QStringList{u"JD1-1-1"_s});
        window.reject();
    }

    void notesAreEditedOnlyWhileChangesAreAllowed()
    {
        TfrmWHDE window;
        QVERIFY(window.Open());
        chooseChapter(window, u"010701"_s);
        QCOMPARE(currentCode(window), u"JD7-1"_s);
        QCOMPARE(window.mmDEZS->toPlainText(), u"挖坑定额已包括坑底修整，不另计算。"_s);
        QCOMPARE(window.mmGZNR->toPlainText(), u"挖土、修整坑底、土方堆放。"_s);
        QCOMPARE(window.mmZJSM->toPlainText(), u"本章定额适用于变电站技术改造工程的建筑施工。"_s);
        QVERIFY(window.mmDEZS->isReadOnly());
        window.ckYXXG->setChecked(true);
        QVERIFY(!window.mmDEZS->isReadOnly());
        window.mmDEZS->setPlainText(u"新的注释"_s);
        window.accept();
        QCOMPARE(packedRows(u"select QSH, ZS from deZS where QSH='JD7-1'"_s), QStringList{u"JD7-1|新的注释"_s});
    }

    void marksNonStandardCellsWithTheStandardValue()
    {
        TfrmWHDE window;
        QVERIFY(window.Open());
        chooseChapter(window, u"010101"_s);
        QVERIFY(statementError(window.book().database(), u"update deB set RG=RG+1 where BH='JD1-1'"_s).isEmpty());
        QVERIFY(window.quotas()->reselect());
        const GridTableModel *quotas = window.quotas();
        window.ehWHDE->setCurrentIndex(quotas->index(0, 0));
        QCOMPARE(quotas->data(quotas->index(0, 4), Qt::ToolTipRole).toString(), u"标准：2572"_s);
        QVERIFY(quotas->data(quotas->index(0, 4), Qt::BackgroundRole).isValid());
        QVERIFY(!quotas->data(quotas->index(0, 5), Qt::BackgroundRole).isValid());
        window.ckYXXG->setChecked(true);
        window.acInsert->trigger();
        QCOMPARE(quotas->data(quotas->index(1, 1), Qt::ToolTipRole).toString(), u"非标准项目"_s);
        window.reject();
    }

    void aFailedSaveKeepsTheWindowAndTheEdits()
    {
        TfrmWHDE window;
        QVERIFY(window.Open());
        window.show();
        insertAfterFirstQuota(window);
        // A folder where the book file was: the packed book cannot take its place.
        QVERIFY(QFile::remove(bookPath()));
        QVERIFY(QDir().mkpath(bookPath() + u"/blocked"_s));
        QTest::mouseClick(window.btClose, Qt::LeftButton);
        QVERIFY(window.isVisible());
        QCOMPARE(m_fixture->notifier().messages.size(), 1);
        QVERIFY(m_fixture->notifier().messages.first().startsWith(u"定额库保存失败："_s));
        QCOMPARE(codes(window.quotas()), (QStringList{u"JD1-1"_s, u"JD1-1-1"_s, u"JD1-2"_s}));
        QCOMPARE(currentCode(window), u"JD1-1-1"_s);

        QVERIFY(QDir(bookPath()).removeRecursively());
        QTest::mouseClick(window.btClose, Qt::LeftButton);
        QVERIFY(!window.isVisible());
        QCOMPARE(packedRows(u"select BH from deB where BZ=0"_s), QStringList{u"JD1-1-1"_s});
    }
};

QTEST_MAIN(TestQuotaBookWindow)
#include "test_quota_book_window.moc"
