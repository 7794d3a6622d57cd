// The labour/material/machine picker and the quota replacement picker, driven as a user would
// over the sample libraries built with the program.
#include "core/gridkit/GridKit.h"
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"
#include "workbench/pickers/uDERCJ.h"
#include "workbench/pickers/uTHDE.h"

#include "TestSupport.h"

#include <QColor>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Reads the value at the view's current row only; the column of the current index plays no part.
QString currentField(const QTableView *view, const GridTableModel *model, const QString &field)
{
    return model->value(view->currentIndex().row(), field).toString();
}

// Collects the field from every row in model order, so comparing the result checks both which rows
// are present and their order. An empty model gives an empty list.
QStringList allValues(const GridTableModel *model, const QString &field)
{
    QStringList result;
    for (int row = 0; row < model->rowCount(); ++row)
        result.append(model->value(row, field).toString());
    return result;
}

}  // namespace

class TestPickers : public QObject
{
    Q_OBJECT

private:
    // Rebuilt in init and dropped in cleanup, so each test starts from its own program folder. The
    // two paths below come from it.
    std::unique_ptr<ProgramFolderFixture> m_fixture;
    QString m_resources;
    QString m_book;

    // Returns the dialog with its inputs set but no library opened; callers must call OpenLibrary
    // before reading its models. Empty kind and code are used where the whole list is expected.
    std::unique_ptr<TfrmDERCJ> resourcePicker(const QString &kind, const QString &code)
    {
        auto dialog = std::make_unique<TfrmDERCJ>();
        dialog->LibFile = m_resources;
        dialog->GJZ = u"10技改"_s;
        dialog->CJLB = kind;
        dialog->DH = code;
        return dialog;
    }

    // Opens under a fixed connection name, which cleanup closes. Any error text is discarded; the
    // tests rely on OpenQuotas failing instead.
    QSqlDatabase book()
    {
        QString error;
        return openSqliteConnection(u"pickers-book"_s, m_book, &error);
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<ProgramFolderFixture>();
        m_resources = m_fixture->dm().DecDataFile(QStringLiteral(KOVA_PROGRAM_DIR "/定额库/RCJ.bde"));
        m_book = m_fixture->dm().DecDataFile(QStringLiteral(KOVA_PROGRAM_DIR "/定额库/2010技改定额.bde"));
        // DecDataFile gives an empty path when it cannot produce the file, and every test needs
        // both files.
        QVERIFY(!m_resources.isEmpty() && !m_book.isEmpty());
    }

    void cleanup()
    {
        closeSqliteConnection(u"pickers-book"_s);
        m_fixture.reset();
    }

    void resourcePickerOpensOnKindAndCode()
    {
        // With kind "5" and code J002, the picker is expected to select the 机械 chapter, list only
        // its three codes, and put the cursor on J002.
        auto dialog = resourcePicker(u"5"_s, u"J002"_s);
        QVERIFY(dialog->OpenLibrary());
        QCOMPARE(dialog->chapters()->value(dialog->dtBM->currentIndex(), u"XM"_s).toString(), u"机械"_s);
        QCOMPARE(allValues(dialog->resources(), u"DH"_s), (QStringList{u"J001"_s, u"J002"_s, u"J003"_s}));
        QCOMPARE(currentField(dialog->ehRCJ, dialog->resources(), u"DH"_s), u"J002"_s);
    }

    void resourcePickerSearchesAndReturnsTheCode()
    {
        auto dialog = resourcePicker({}, {});
        QVERIFY(dialog->OpenLibrary());
        QCOMPARE(dialog->resources()->rowCount(), 12);
        dialog->show();
        dialog->beCX->setText(u"汽车 8t"_s);
        // Pressing Return in the search box runs the search. The two space-separated words
        // together leave only J001 of the twelve rows.
        QTest::keyClick(dialog->beCX, Qt::Key_Return);
        QCOMPARE(allValues(dialog->resources(), u"DH"_s), QStringList{u"J001"_s});
        QTest::mouseClick(dialog->btOK, Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->DH, u"J001"_s);
    }

    void resourcePickerChaptersAndWholeList()
    {
        auto dialog = resourcePicker({}, {});
        QVERIFY(dialog->OpenLibrary());
        dialog->dtBM->setCurrentIndex(dialog->chapters()->indexOfValue(u"XM"_s, u"材料"_s));
        QCOMPARE(allValues(dialog->resources(), u"DH"_s),
                 (QStringList{u"C001"_s, u"C002"_s, u"C003"_s, u"C004"_s, u"C005"_s, u"C006"_s}));
        dialog->dtBM->setCurrentIndex(dialog->chapters()->indexOfValue(u"XM"_s, u"人材机"_s));
        QCOMPARE(dialog->resources()->rowCount(), 12);
        dialog->beCX->setText(u"水泥"_s);
        dialog->Search();
        QCOMPARE(dialog->resources()->rowCount(), 1);
        // Double-clicking the search box clears it and brings back all twelve rows without a
        // separate search.
        QTest::mouseDClick(dialog->beCX, Qt::LeftButton);
        QVERIFY(dialog->beCX->text().isEmpty());
        QCOMPARE(dialog->resources()->rowCount(), 12);
    }

    void resourcePickerStaysOpenOnEmptyList()
    {
        auto dialog = resourcePicker({}, u"R001"_s);
        QVERIFY(dialog->OpenLibrary());
        dialog->show();
        dialog->beCX->setText(u"氧气"_s);
        QTest::mouseClick(dialog->btCX, Qt::LeftButton);
        // The search matches nothing. OK on the empty list must neither close the dialog nor
        // overwrite DH, which keeps R001; only Cancel ends it, as Rejected.
        QCOMPARE(dialog->resources()->rowCount(), 0);
        QTest::mouseClick(dialog->btOK, Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->DH, u"R001"_s);
        QTest::mouseClick(dialog->btCancel, Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    void resourcePickerReportsAMissingLibrary()
    {
        auto dialog = resourcePicker({}, {});
        // This path does not exist, so OpenLibrary fails and reports exactly one message with its
        // caption. The static pick on the same path also returns false.
        dialog->LibFile = m_fixture->userDataPath() + u"missing.bde"_s;
        QVERIFY(!dialog->OpenLibrary());
        QCOMPARE(m_fixture->notifier().messages, QStringList{u"连接定额库失败，请检查。"_s});
        QCOMPARE(m_fixture->notifier().captions, QStringList{u"提示"_s});
        QVERIFY(!TfrmDERCJ::pick(nullptr, u"替换人材机"_s, u"2010技改定额"_s, dialog->LibFile, u"10技改"_s, {}, {}));
    }

    void quotaPickerOpensOnTheCode()
    {
        TfrmTHDE dialog(book());
        QVERIFY(dialog.OpenQuotas());
        // BH is set after OpenQuotas but before show, so the title and the selected row are
        // expected to take it up when the dialog is shown.
        dialog.BH = u"JX4-1"_s;
        dialog.show();
        QCOMPARE(dialog.windowTitle(), u"替换定额［JX4-1］"_s);
        QCOMPARE(dialog.quotas()->rowCount(), 14);
        QCOMPARE(dialog.SelectedCode(), u"JX4-1"_s);
    }

    void quotaPickerSearchesByWordsAndCode()
    {
        TfrmTHDE dialog(book());
        QVERIFY(dialog.OpenQuotas());
        dialog.show();
        dialog.beTXXM->setText(u"导线 架设"_s);
        QTest::keyClick(dialog.beTXXM, Qt::Key_Return);
        QCOMPARE(allValues(dialog.quotas(), u"BH"_s), QStringList{u"JX5-1"_s});
        dialog.beTXXM->clear();
        // The lowercase code is upper-cased in the box. A code search keeps all 14 rows and only
        // moves the selection; an unknown code such as JD9-9 falls back to the first row, JD1-1.
        dialog.beTXBH->setText(u"jd7-2"_s);
        QTest::mouseClick(dialog.btTXBH, Qt::LeftButton);
        QCOMPARE(dialog.beTXBH->text(), u"JD7-2"_s);
        QCOMPARE(dialog.quotas()->rowCount(), 14);
        QCOMPARE(dialog.SelectedCode(), u"JD7-2"_s);
        dialog.beTXBH->setText(u"JD9-9"_s);
        dialog.Search();
        QCOMPARE(dialog.SelectedCode(), u"JD1-1"_s);
        QTest::mouseClick(dialog.btOK, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void quotaPickerMarksChangedAmounts()
    {
        QSqlDatabase database = book();
        QSqlQuery query(database);
        // RG of JD1-1 is raised in the book before the dialog opens. Only that cell of row 0
        // should then carry the marking colour; the other amount columns and row 1 have no
        // background.
        QVERIFY(query.exec(u"update deB set RG=RG+1 where BH='JD1-1'"_s));
        TfrmTHDE dialog(database);
        QVERIFY(dialog.OpenQuotas());
        const GridTableModel *model = dialog.quotas();
        const QColor marked(255, 255, 157);
        QCOMPARE(model->data(model->index(0, model->columnOf(u"RG"_s)), Qt::BackgroundRole).value<QColor>(), marked);
        for (const QString &field : {u"JJ"_s, u"CL"_s, u"JX"_s, u"XM"_s})
            QVERIFY(!model->data(model->index(0, model->columnOf(field)), Qt::BackgroundRole).isValid());
        QVERIFY(!model->data(model->index(1, model->columnOf(u"RG"_s)), Qt::BackgroundRole).isValid());
    }

    void quotaPickerRefusesAnEmptyList()
    {
        TfrmTHDE dialog(book());
        QVERIFY(dialog.OpenQuotas());
        dialog.show();
        // Text that matches no quota empties the list. OK then shows a single 提示 message and
        // leaves the dialog open.
        dialog.beTXXM->setText(u"不存在的子目"_s);
        dialog.Search();
        QTest::mouseClick(dialog.btOK, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(m_fixture->notifier().messages, QStringList{u"没有要替换的定额。"_s});
        QCOMPARE(m_fixture->notifier().captions, QStringList{u"提示"_s});
    }
};

QTEST_MAIN(TestPickers)
#include "test_pickers.moc"
