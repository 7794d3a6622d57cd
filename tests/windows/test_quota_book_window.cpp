// The quota-book editor driven as a user would over the sample books of the program folder.
#include "core/data/SqliteConnection.h"
#include "core/gridkit/GridKit.h"
#include "core/data/uDM.h"
#include "libraries/quotabook/uWHDE.h"
#include "workbench/pickers/uDERCJ.h"

#include "TestRows.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Collects the BH value of each row in row order, so a test can compare the quotas a grid shows
// with an expected list; a model with no rows gives an empty list.
QStringList codes(const GridTableModel *model)
{
    QStringList result;
    for (int row = 0; row < model->rowCount(); ++row)
        result.append(model->value(row, u"BH"_s).toString());
    return result;
}

// Same walk over the window's components model, reading DH, which holds the resource code of each
// line (R001, C002 and so on).
QStringList componentCodes(const TfrmWHDE &window)
{
    QStringList result;
    for (int row = 0; row < window.components()->rowCount(); ++row)
        result.append(window.components()->value(row, u"DH"_s).toString());
    return result;
}

// Reads a numeric field of the quota row under the grid's current index; a value that does not
// convert to a number compares as 0.
double quotaCost(const TfrmWHDE &window, const QString &field)
{
    return window.quotas()->value(window.ehWHDE->currentIndex().row(), field).toDouble();
}

// Chooses the resource with this code in the picker that is about to open.
void pickNextResource(const QString &code)
{
    // Deferred because acAddResource->trigger() blocks while the picker runs modally; the zero
    // timer fires inside that dialog's event loop, so this must be called just before the trigger.
    // If no picker is the active modal widget, the callback does nothing.
    QTimer::singleShot(0, [code] {
        auto *picker = qobject_cast<TfrmDERCJ *>(QApplication::activeModalWidget());
        if (!picker)
            return;
        picker->ShowAll();
        // The loop does not stop at a match, so with repeated codes the last matching row becomes
        // current; with no match the picker's own current row stays and is still accepted.
        for (int row = 0; row < picker->resources()->rowCount(); ++row) {
            if (picker->resources()->value(row, u"DH"_s).toString() == code)
                picker->ehRCJ->setCurrentIndex(picker->resources()->index(row, 0));
        }
        // Accepting ends the modal run and hands control back to the action that opened the
        // picker, which then acts on the chosen resource.
        picker->accept();
    });
}

// Returns the BH of the current quota row, which the tests use to check which quota the grid has
// selected after an edit or search.
QString currentCode(const TfrmWHDE &window)
{
    return window.quotas()->value(window.ehWHDE->currentIndex().row(), u"BH"_s).toString();
}

} // namespace

class TestQuotaBookWindow : public QObject
{
    Q_OBJECT

private:
    // A fresh program folder is built in init and destroyed in cleanup, so each test starts from
    // unedited sample books.
    std::unique_ptr<ProgramFolderFixture> m_fixture;

    // The book the window opens first; tests read it back after a save, and the failed-save test
    // swaps it for a folder.
    QString bookPath() const { return m_fixture->appPath() + u"定额库/2010技改定额.bde"_s; }

    // The rows of the packed book file, read from a copy of their own.
    QStringList packedRows(const QString &sql)
    {
        // Each returned string joins one row's columns with '|', as in the expected value
        // JD1-9|改造变压器|0|2.
        return readPackedLines(m_fixture->dm(), bookPath(), sql);
    }

    void chooseChapter(TfrmWHDE &window, const QString &code)
    {
        // Selecting the chapter row makes the quota grid list that chapter's quotas, which the
        // tests then read through quotas().
        window.dtZJMC->setCurrentIndex(window.chapters()->indexOfKey(code));
    }

    // Allows changes and inserts a quota after JD1-1, the first of chapter 010101.
    void insertAfterFirstQuota(TfrmWHDE &window)
    {
        chooseChapter(window, u"010101"_s);
        // Inserting stays disabled until this box is checked, as the first test shows.
        window.ckYXXG->setChecked(true);
        // The new quota gets the code JD1-1-1 and sits right after JD1-1.
        window.acInsert->trigger();
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<ProgramFolderFixture>();
        QVERIFY(m_fixture->start());
        QVERIFY(m_fixture->addQuotaLibraries());
        // RCJLibFile is global, so it is pointed again for each test at RCJ.bde under
        // QuotaLibPath, after the libraries have been added to the folder.
        RCJLibFile = QuotaLibPath + u"RCJ.bde"_s;
    }

    void cleanup() { m_fixture.reset(); }

    void editsAChapterAndSavesOnClose()
    {
        TfrmWHDE window;
        QVERIFY(window.Open());
        window.show();
        // The book-version combo lists three books.
        QCOMPARE(window.cbDEBB->count(), 3);
        QVERIFY(window.book().isOpen());
        chooseChapter(window, u"010101"_s);
        QCOMPARE(codes(window.quotas()), (QStringList{u"JD1-1"_s, u"JD1-2"_s}));
        // With changes not allowed, inserting is refused before any edit.
        QVERIFY(!window.acInsert->isEnabled());

        QTest::mouseClick(window.ckYXXG, Qt::LeftButton);
        QVERIFY(window.acInsert->isEnabled());
        QVERIFY(!window.acDelete->isEnabled());  // the current quota is standard
        window.acInsert->trigger();
        // The new code is the current code with -1 appended, placed right after it.
        QCOMPARE(codes(window.quotas()), (QStringList{u"JD1-1"_s, u"JD1-1-1"_s, u"JD1-2"_s}));
        QCOMPARE(currentCode(window), u"JD1-1-1"_s);
        QVERIFY(window.acDelete->isEnabled());

        const int row = window.ehWHDE->currentIndex().row();
        // Column 1 takes the name and column 0 the code; renaming JD1-1-1 to JD1-9 is accepted
        // because no other quota has that code.
        QVERIFY(window.quotas()->setData(window.quotas()->index(row, 1), u"改造变压器"_s, Qt::EditRole));
        QVERIFY(window.quotas()->setData(window.quotas()->index(row, 0), u"JD1-9"_s, Qt::EditRole));
        QCOMPARE(currentCode(window), u"JD1-9"_s);
        // A code already in the chapter is rejected, and the refusal produces exactly one message
        // through the notifier.
        QVERIFY(!window.quotas()->setData(window.quotas()->index(row, 0), u"JD1-2"_s, Qt::EditRole));
        QCOMPARE(m_fixture->notifier().messages.size(), 1);

        // Remembered before closing, because a successful save on close removes the working copy.
        const QString copy = window.book().workingCopy();
        QTest::mouseClick(window.btClose, Qt::LeftButton);
        QVERIFY(!window.isVisible());
        QVERIFY(!QFile::exists(copy));
        // BZ 0 marks the saved quota as non-standard, and its PX of 2 matches its second place in
        // the chapter.
        QCOMPARE(packedRows(u"select BH, XM, BZ, PX from deB where BH='JD1-9'"_s),
                 QStringList{u"JD1-9|改造变压器|0|2"_s});
    }

    // On a 1024×768 screen (the window a little narrower than the screen) the quota grid shows all its columns and several rows, and the notes
    // sit beside the components instead of squeezing them to a row or two.
    void fitsASmallScreen()
    {
        TfrmWHDE window;
        QVERIFY(window.Open());
        // Sized a little below a 1024×768 screen, then waited on until exposed so the view
        // geometries read below are real.
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        chooseChapter(window, u"010101"_s);
        const auto shownRows = [](const QTableView *grid) {
            // Whole rows that fit: e.g. a viewport of 200 px, a header of 30 px and rows of 25 px
            // give 170/25 = 6. It needs the grid to have at least one row for rowHeight(0).
            return (grid->viewport()->height() - grid->horizontalHeader()->height()) / grid->rowHeight(0);
        };
        QVERIFY2(shownRows(window.ehWHDE) >= 6, qPrintable(QString::number(shownRows(window.ehWHDE))));
        QVERIFY2(shownRows(window.ehZMCJ) >= 5, qPrintable(QString::number(shownRows(window.ehZMCJ))));
        // The header no longer than the viewport means every quota column fits without horizontal
        // scrolling.
        QVERIFY(window.ehWHDE->horizontalHeader()->length() <= window.ehWHDE->viewport()->width());
        // The quantity, where typing goes, shows without hiding the kind and code.
        const QTableView *components = window.ehZMCJ;
        // Column 0 at x 0 means the grid has not scrolled the kind column out of sight to reach
        // the quantity.
        QCOMPARE(components->columnViewportPosition(0), 0);
        // The current column of the components grid is the quantity column where typing lands.
        const int quantity = components->currentIndex().column();
        QVERIFY(components->columnViewportPosition(quantity) + components->columnWidth(quantity)
                <= components->viewport()->width());
        // Both points are mapped into window coordinates so grids inside different layouts can be
        // compared.
        const QPoint gridRight = window.ehZMCJ->mapTo(&window, QPoint(window.ehZMCJ->width(), 0));
        const QPoint notesLeft = window.mmDEZS->mapTo(&window, QPoint(0, 0));
        QVERIFY(notesLeft.x() >= gridRight.x());
        // The notes' top lies above the grid's bottom, so they sit beside the components rather
        // than below them.
        QVERIFY(notesLeft.y() < window.ehZMCJ->mapTo(&window, QPoint(0, window.ehZMCJ->height())).y());
    }

    // The kind of a component shows whole, not as "…".
    // The kinds and a large quantity show whole, not cut to "…".
    void componentKindsAndQuantitiesShowWhole()
    {
        TfrmWHDE window;
        QVERIFY(window.Open());
        window.show();
        // Written straight into the open book before a chapter is chosen, so the components loaded
        // next carry the large quantity.
        QVERIFY(statementError(window.book().database(), u"update deRCJF set DWYL=10250 where BH='JD1-1'"_s).isEmpty());
        chooseChapter(window, u"010101"_s);
        QVERIFY(window.components()->rowCount() > 0);
        const QTableView *grid = window.ehZMCJ;
        // The room a cell leaves for text: its width less a focus-frame margin plus one pixel on
        // each side.
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        for (int row = 0; row < window.components()->rowCount(); ++row) {
            // Column 0 holds the kind and column 5 the quantity.
            for (const int column : {0, 5}) {
                const QModelIndex cell = window.components()->index(row, column);
                const QString text = cell.data().toString();
                const int room = grid->visualRect(cell).width() - 2 * margin;
                // elidedText returns the text unchanged only when it fits the given width.
                QCOMPARE(grid->fontMetrics().elidedText(text, Qt::ElideRight, room), text);
            }
        }
        // Quantities show with four decimals, so 10250 reads as 10250.0000.
        QCOMPARE(window.components()->index(0, 5).data().toString(), u"10250.0000"_s);
    }

    // JD1-1: RG = 38×48 + 22×34 = 2572, CL 78, JX 1460, JJ 4110.
    void componentsRepriceTheQuotaAndAreSaved()
    {
        TfrmWHDE window;
        QVERIFY(window.Open());
        window.show();
        chooseChapter(window, u"010101"_s);
        QCOMPARE(currentCode(window), u"JD1-1"_s);
        // The five standard lines of JD1-1, grouped by kind.
        QCOMPARE(componentCodes(window), (QStringList{u"R001"_s, u"R002"_s, u"C002"_s, u"J001"_s, u"J002"_s}));
        QCOMPARE(window.components()->data(window.components()->index(0, 0)).toString(), u"人工"_s);
        // The kind is shown only on the first line of each kind, so the second labour line shows
        // an empty kind.
        QCOMPARE(window.components()->data(window.components()->index(1, 0)).toString(), QString());
        // Adding resources is disabled until changes are allowed.
        QVERIFY(!window.acAddResource->isEnabled());
        window.ckYXXG->setChecked(true);
        QVERIFY(window.acAddResource->isEnabled());
        QVERIFY(!window.acDeleteResource->isEnabled());  // a standard component

        // 22 → 23 typed: RG = 1824 + 23×34 = 2606, JJ = 2606 + 78 + 1460 = 4144.
        const QModelIndex consumption = window.components()->index(1, 5);
        window.components()->setData(consumption, u"23"_s, Qt::EditRole);
        QCOMPARE(quotaCost(window, u"RG"_s), 2606.0);
        QCOMPARE(quotaCost(window, u"JJ"_s), 4144.0);
        // The tooltip gives the standard value 22 and says a double click restores it.
        QCOMPARE(window.components()->data(consumption, Qt::ToolTipRole).toString(),
                 u"标准：22\n提示：双击则还原成标准。"_s);
        // The signal is emitted directly rather than by a mouse double click; restoring 22 brings
        // JJ back to 4110.
        emit window.ehZMCJ->doubleClicked(window.components()->index(1, 5));
        QCOMPARE(quotaCost(window, u"JJ"_s), 4110.0);

        // The picker opens on the current component, which the quota already has.
        pickNextResource(u"R001"_s);
        window.acAddResource->trigger();
        // Adding a resource the quota already has is refused with a message naming it.
        QCOMPARE(m_fixture->notifier().messages.value(0), u"已经有该材机［R001］，不能进行添加。"_s);
        pickNextResource(u"C001"_s);
        window.acAddResource->trigger();
        // C001 lands among the materials after C002, before the J lines, not at the end.
        QCOMPARE(componentCodes(window),
                 (QStringList{u"R001"_s, u"R002"_s, u"C002"_s, u"C001"_s, u"J001"_s, u"J002"_s}));
        QCOMPARE(window.components()->value(window.ehZMCJ->currentIndex(), u"DH"_s).toString(), u"C001"_s);
        // Unlike a standard line, an added line can be deleted.
        QVERIFY(window.acDeleteResource->isEnabled());
        // 2 kg of C001 at 4.20: CL = 78 + 8.40 = 86.40, JJ = 4118.40.
        window.components()->setData(window.ehZMCJ->currentIndex().siblingAtColumn(5), u"2"_s, Qt::EditRole);
        QCOMPARE(quotaCost(window, u"CL"_s), 86.4);

        // The confirmation for the deletion is answered Yes from this queue.
        m_fixture->prompter().answers = {UserPrompter::Answer::Yes};
        window.acDeleteResource->trigger();
        QCOMPARE(componentCodes(window), (QStringList{u"R001"_s, u"R002"_s, u"C002"_s, u"J001"_s, u"J002"_s}));
        QCOMPARE(quotaCost(window, u"CL"_s), 78.0);
        // Added again with 2 kg so the final save contains the line and the 86.4 material cost.
        pickNextResource(u"C001"_s);
        window.acAddResource->trigger();
        window.components()->setData(window.ehZMCJ->currentIndex().siblingAtColumn(5), u"2"_s, Qt::EditRole);

        QTest::mouseClick(window.btClose, Qt::LeftButton);
        QCOMPARE(packedRows(u"select RG, CL, JX, JJ from deB where BH='JD1-1'"_s),
                 QStringList{u"2572|86.4|1460|4118.4"_s});
        // BZ 0 marks the added line as non-standard.
        QCOMPARE(packedRows(u"select DH, DWYL, BZ, PX from deRCJF where BH='JD1-1' and DH='C001'"_s),
                 QStringList{u"C001|2|0|6"_s});
    }

    void aNewQuotaBorrowsTheComponentsOfASimilarOne()
    {
        TfrmWHDE window;
        QVERIFY(window.Open());
        window.show();
        insertAfterFirstQuota(window);
        // A newly inserted quota starts with no components.
        QVERIFY(window.components()->rowCount() == 0);
        QVERIFY(window.acSimilar->isEnabled());
        window.acSimilar->trigger();
        QVERIFY(window.pnSimilar->isVisible());
        // Lower case and a trailing space still find JD1-2.
        QTest::keyClicks(window.edSimilar, u"jd1-2 "_s);
        QTest::mouseClick(window.btSimilarOK, Qt::LeftButton);
        QVERIFY(!window.pnSimilar->isVisible());
        // Borrowing keeps the new quota current rather than jumping to JD1-2.
        QCOMPARE(currentCode(window), u"JD1-1-1"_s);
        const int similar = static_cast<int>(codes(window.quotas()).indexOf(u"JD1-2"_s));
        // Name and all four costs are copied from the similar quota.
        for (const QString &field : {u"XM"_s, u"JJ"_s, u"RG"_s, u"CL"_s, u"JX"_s})
            QCOMPARE(window.quotas()->value(window.ehWHDE->currentIndex().row(), field),
                     window.quotas()->value(similar, field));
        // These are JD1-2's lines, which have no J002, unlike JD1-1.
        QCOMPARE(componentCodes(window), (QStringList{u"R001"_s, u"R002"_s, u"C002"_s, u"J001"_s}));
        // Borrowed lines are marked non-standard in column 2.
        QCOMPARE(window.components()->data(window.components()->index(0, 2), Qt::ToolTipRole).toString(),
                 u"非标准材机"_s);
    }

    void customQuotasGoToAnotherBook()
    {
        TfrmWHDE window;
        QVERIFY(window.Open());
        window.show();
        // Export is disabled while the book holds no custom quota.
        QVERIFY(!window.acExportCustom->isEnabled());
        insertAfterFirstQuota(window);
        QCOMPARE(currentCode(window), u"JD1-1-1"_s);
        window.acSimilar->trigger();
        QTest::keyClicks(window.edSimilar, u"jd1-2"_s);
        QTest::mouseClick(window.btSimilarOK, Qt::LeftButton);
        const QStringList lines = componentCodes(window);
        QVERIFY(!lines.isEmpty());
        window.acExportCustom->trigger();
        const QDir folder(m_fixture->appPath() + u"自编定额"_s);
        // Export writes one ZBDEK*.mdb file into the custom folder, and the message gives its full
        // path.
        const QStringList files = folder.entryList({u"ZBDEK*.mdb"_s}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(m_fixture->notifier().messages.value(0),
                 u"导出自编定额完成！\n文件：［"_s + folder.filePath(files.first()) + u"］"_s);

        window.cbDEBB->setCurrentIndex(1);
        // Setting the combo index alone is followed by an explicit ChangeBook call to open the
        // second book.
        window.ChangeBook(1);
        chooseChapter(window, u"010101"_s);
        // The second book does not yet have the custom quota.
        QVERIFY(!codes(window.quotas()).contains(u"JD1-1-1"_s));
        // The queued path answers the import's file dialog.
        m_fixture->prompter().paths = {folder.filePath(files.first())};
        window.acImportCustom->trigger();
        QCOMPARE(m_fixture->prompter().dialogs.value(0).title, u"导入自编定额"_s);
        window.beTXBH->setText(u"JD1-1-1"_s);
        window.Search();
        QCOMPARE(currentCode(window), u"JD1-1-1"_s);
        // The imported quota stays non-standard, BZ 0.
        QCOMPARE(window.quotas()->value(window.ehWHDE->currentIndex().row(), u"BZ"_s).toInt(), 0);
        const QStringList imported = componentCodes(window);
        QVERIFY(!imported.isEmpty());

        // Imported again, the quota the book has now stays single, with its lines once.
        m_fixture->prompter().paths = {folder.filePath(files.first())};
        window.acImportCustom->trigger();
        // A second import of the same file adds 0 quotas and reports 1 skipped because its code is
        // already in the book.
        QCOMPARE(m_fixture->notifier().messages.last(),
                 u"导入自编定额0条；另有1条定额的编号在定额库中已有或在文件中重复，未导入。"_s);
        QCOMPARE(codes(window.quotas()).count(u"JD1-1-1"_s), 1);
        window.Search();
        QCOMPARE(currentCode(window), u"JD1-1-1"_s);
        // The components are unchanged by the skipped import, so no lines were doubled.
        QCOMPARE(componentCodes(window), imported);
    }

    void findsByCodeAndByWords()
    {
        TfrmWHDE window;
        QVERIFY(window.Open());
        window.show();
        window.beTXBH->setText(u"JD1-2"_s);
        // Return in the code box starts the search; the grid then lists more than the chapter's
        // two quotas.
        QTest::keyClick(window.beTXBH, Qt::Key_Return);
        QCOMPARE(currentCode(window), u"JD1-2"_s);
        QVERIFY(window.quotas()->rowCount() > 2);

        QTest::keyClicks(window.beTXXM, u"byq"_s);  // initials, typed in lower case
        // Typing in the words box clears the code box, so only one kind of search is active.
        QVERIFY(window.beTXBH->text().isEmpty());
        QTest::mouseClick(window.btTXXM, Qt::LeftButton);
        QCOMPARE(codes(window.quotas()), (QStringList{u"JD1-1"_s, u"JD1-2"_s}));
    }

    void deletesANonStandardQuotaAfterAsking()
    {
        TfrmWHDE window;
        QVERIFY(window.Open());
        insertAfterFirstQuota(window);
        // Answers are used in order: the first deletion is declined and the second confirmed.
        m_fixture->prompter().answers = {UserPrompter::Answer::No, UserPrompter::Answer::Yes};
        window.acDelete->trigger();
        // The declined deletion leaves all three quotas.
        QCOMPARE(codes(window.quotas()).size(), 3);
        window.acDelete->trigger();
        QCOMPARE(m_fixture->prompter().questions,
                 (QStringList{u"确定要删除当前选定的定额吗？"_s, u"确定要删除当前选定的定额吗？"_s}));
        QCOMPARE(codes(window.quotas()), (QStringList{u"JD1-1"_s, u"JD1-2"_s}));
        window.accept();
        // Accepting saves, and the saved book has no non-standard quota left.
        QCOMPARE(packedRows(u"select count(*) from deB where BZ=0"_s), QStringList{u"0"_s});
    }

    void switchingBooksPacksTheOpenOne()
    {
        TfrmWHDE window;
        QVERIFY(window.Open());
        insertAfterFirstQuota(window);
        window.cbDEBB->setCurrentIndex(1);
        // Switching to the second book saves the open one before closing it.
        window.ChangeBook(1);
        QVERIFY(window.book().file().endsWith(u"2010拆除定额.bde"_s));
        // Reading the first book's file shows the inserted quota was saved by the switch.
        QCOMPARE(packedRows(u"select BH from deB where BZ=0"_s), QStringList{u"JD1-1-1"_s});
        window.reject();
    }

    void notesAreEditedOnlyWhileChangesAreAllowed()
    {
        TfrmWHDE window;
        QVERIFY(window.Open());
        // Chapter 010701 opens on JD7-1, whose note, work content and chapter text are shown.
        chooseChapter(window, u"010701"_s);
        QCOMPARE(currentCode(window), u"JD7-1"_s);
        QCOMPARE(window.mmDEZS->toPlainText(), u"挖坑定额已包括坑底修整，不另计算。"_s);
        QCOMPARE(window.mmGZNR->toPlainText(), u"挖土、修整坑底、土方堆放。"_s);
        QCOMPARE(window.mmZJSM->toPlainText(), u"本章定额适用于变电站技术改造工程的建筑施工。"_s);
        // The note is read-only until changes are allowed.
        QVERIFY(window.mmDEZS->isReadOnly());
        window.ckYXXG->setChecked(true);
        QVERIFY(!window.mmDEZS->isReadOnly());
        window.mmDEZS->setPlainText(u"新的注释"_s);
        window.accept();
        // The changed note is saved under the QSH of JD7-1.
        QCOMPARE(packedRows(u"select QSH, ZS from deZS where QSH='JD7-1'"_s), QStringList{u"JD7-1|新的注释"_s});
    }

    // A new quota that no note covers takes notes and work content of its own, kept while the
    // user moves about; a memo left empty writes nothing.
    void aNewQuotaGetsNotesAndWorkContentOfItsOwn()
    {
        TfrmWHDE window;
        QVERIFY(window.Open());
        insertAfterFirstQuota(window);
        QCOMPARE(currentCode(window), u"JD1-1-1"_s);
        // The new quota is covered by no note, so the memo starts empty and editable.
        QCOMPARE(window.mmDEZS->toPlainText(), QString());
        QVERIFY(!window.mmDEZS->isReadOnly());
        QVERIFY(!window.mmGZNR->isReadOnly());
        QTest::keyClicks(window.mmDEZS, u"new"_s);
        QCOMPARE(window.mmDEZS->toPlainText(), u"new"_s);
        // A memo typed and then emptied must not create a work-content row.
        window.mmGZNR->setPlainText(QString()); // typed and emptied: nothing to keep
        // Row 0 is JD1-1 and row 1 the new quota; moving away and back must keep the typed note.
        window.ehWHDE->setCurrentIndex(window.quotas()->index(0, 0)); // away and back
        window.ehWHDE->setCurrentIndex(window.quotas()->index(1, 0));
        QCOMPARE(currentCode(window), u"JD1-1-1"_s);
        QCOMPARE(window.mmDEZS->toPlainText(), u"new"_s);
        window.mmDEZS->setPlainText(u"新定额的注释"_s);
        window.mmGZNR->setPlainText(u"新定额的工作内容"_s);
        window.accept();
        // QSH and ZZH are both JD1-1-1, a note range covering only the new quota; no row for JD1-1
        // is written.
        QCOMPARE(packedRows(u"select QSH, ZZH, ZS from deZS where QSH like 'JD1-1%'"_s),
                 QStringList{u"JD1-1-1|JD1-1-1|新定额的注释"_s});
        QCOMPARE(packedRows(u"select QSH, ZZH, ZS from deGZNR where QSH like 'JD1-1%'"_s),
                 QStringList{u"JD1-1-1|JD1-1-1|新定额的工作内容"_s});
    }

    void marksNonStandardCellsWithTheStandardValue()
    {
        TfrmWHDE window;
        QVERIFY(window.Open());
        chooseChapter(window, u"010101"_s);
        // RG is raised in the database and the grid reselected, so the shown value differs from
        // the standard.
        QVERIFY(statementError(window.book().database(), u"update deB set RG=RG+1 where BH='JD1-1'"_s).isEmpty());
        QVERIFY(window.quotas()->reselect());
        const GridTableModel *quotas = window.quotas();
        window.ehWHDE->setCurrentIndex(quotas->index(0, 0));
        // The changed RG cell shows the standard 2572 and a background; the unchanged column 5 has
        // none.
        QCOMPARE(quotas->data(quotas->index(0, 4), Qt::ToolTipRole).toString(), u"标准：2572"_s);
        QVERIFY(quotas->data(quotas->index(0, 4), Qt::BackgroundRole).isValid());
        QVERIFY(!quotas->data(quotas->index(0, 5), Qt::BackgroundRole).isValid());
        window.ckYXXG->setChecked(true);
        window.acInsert->trigger();
        // A new quota marks its name column as a non-standard item.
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
        // A failed save keeps the window open with one failure message and all edits in place.
        QVERIFY(window.isVisible());
        QCOMPARE(m_fixture->notifier().messages.size(), 1);
        QVERIFY(m_fixture->notifier().messages.first().startsWith(u"定额库保存失败："_s));
        QCOMPARE(codes(window.quotas()), (QStringList{u"JD1-1"_s, u"JD1-1-1"_s, u"JD1-2"_s}));
        QCOMPARE(currentCode(window), u"JD1-1-1"_s);

        // Once the folder is gone, closing saves the kept edits.
        QVERIFY(QDir(bookPath()).removeRecursively());
        QTest::mouseClick(window.btClose, Qt::LeftButton);
        QVERIFY(!window.isVisible());
        QCOMPARE(packedRows(u"select BH from deB where BZ=0"_s), QStringList{u"JD1-1-1"_s});
    }
};

// QTEST_MAIN creates the QApplication that the widgets and the modal picker need.
QTEST_MAIN(TestQuotaBookWindow)
#include "test_quota_book_window.moc"
