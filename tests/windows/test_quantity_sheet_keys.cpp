// The quantity sheet from the keyboard and the mouse: the division tree's menu and marks, the
// library panel's search boxes and list keys, the quota grid's formula button, Enter on quantities,
// double clicks and row selection.
#include "core/gridkit/GridKit.h"
#include "workbench/pickers/uTHDE.h"
#include "workbench/quantity/uJSS.h"
#include "workbench/quantity/uTZDE.h"

#include "MouseGestures.h"
#include "QuantitySheetWindow.h"

#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

class TestQuantitySheetKeys : public QObject, protected QuantitySheetWindow
{
    Q_OBJECT

private slots:
    void init()
    {
        openSheet();
        m_sheet->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_sheet.get()));
    }
    void cleanup() { closeSheet(); }

    // The tree's popup menu holds the item commands; the tool buttons follow its items' states.
    void theDivisionTreesMenuAddsDeletesExpandsAndCollapses()
    {
        QTreeView *tree = divisionTree();
        QCOMPARE(tree->contextMenuPolicy(), Qt::ActionsContextMenu);
        QStringList captions;
        for (const QAction *action : tree->actions())
            captions.append(action->text());
        QCOMPARE(captions, (QStringList{u"添加项目"_s, u"删除项目"_s, u"全部展开"_s, u"全部折叠"_s}));
        auto *addButton = m_sheet->findChild<QToolButton *>(u"RzToolButton3"_s);
        auto *deleteButton = m_sheet->findChild<QToolButton *>(u"RzToolButton12"_s);

        // The template's first leaf may be copied, not deleted.
        chooseDivision(u"1.1"_s);
        QVERIFY(command(u"N1"_s)->isEnabled() && addButton->isEnabled());
        QVERIFY(!command(u"N2"_s)->isEnabled() && !deleteButton->isEnabled());
        command(u"N1"_s)->trigger();
        QCOMPARE(leafNames(), (QStringList{u"110kV进线"_s, u"××kV进线"_s, u"35kV出线"_s}));
        QCOMPARE(tree->currentIndex().siblingAtColumn(1).data().toString(), u"××kV进线"_s);
        QVERIFY(command(u"N2"_s)->isEnabled() && deleteButton->isEnabled());
        command(u"N2"_s)->trigger();
        QCOMPARE(leafNames(), (QStringList{u"110kV进线"_s, u"35kV出线"_s}));

        command(u"N14"_s)->trigger();
        QVERIFY(!tree->isExpanded(tree->model()->index(0, 0)));
        command(u"N13"_s)->trigger();
        QVERIFY(tree->isExpanded(tree->model()->index(0, 0)));
    }

    // Divisions holding rows of the sheet are marked up to the top; groups have their level's colour.
    void theDivisionTreeMarksDivisionsWithRowsAndColoursLevels()
    {
        const auto mark = [this](const QString &number) {
            return divisionCell(number, 0).data(Qt::DecorationRole).value<QColor>();
        };
        for (const QString &number : {u"一"_s, u"1"_s, u"1.1"_s, u"1.2"_s})
            QCOMPARE(mark(number), QColor(Qt::lightGray));
        chooseDivision(u"1.1"_s);
        takeFromList(1);
        QTRY_COMPARE(mark(u"1.1"_s), QColor(Qt::darkGreen));
        QCOMPARE(mark(u"1"_s), QColor(Qt::darkGreen));
        QCOMPARE(mark(u"一"_s), QColor(Qt::darkGreen));
        QCOMPARE(mark(u"1.2"_s), QColor(Qt::lightGray));

        // $C1C199 on the top row, $D1D1B4 on a level-1 group, in every column; a leaf keeps the tree's.
        QCOMPARE(divisionCell(u"一"_s, 1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0x99, 0xC1, 0xC1));
        QCOMPARE(divisionCell(u"1"_s, 3).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xB4, 0xD1, 0xD1));
        QVERIFY(!divisionCell(u"1.1"_s, 1).data(Qt::BackgroundRole).isValid());
    }

    // Entering one box empties the other; a double click on the code box shows the list's
    // statement, on the word box it empties it and lists the whole book.
    void theSearchBoxesClearEachOtherAndAnswerDoubleClicks()
    {
        QLineEdit *code = searchBox(u"beTXBH"_s);
        QLineEdit *words = searchBox(u"beTXXM"_s);
        QTest::mouseClick(words, Qt::LeftButton);
        words->insert(u"电缆"_s); // as an input method commits it
        QTest::keyClick(words, Qt::Key_Return);
        QCOMPARE(libraryCodes(), QStringList{u"JD7-12"_s});
        QTest::mouseClick(code, Qt::LeftButton);
        QCOMPARE(words->text(), QString());
        QTest::keyClicks(code, u"jd1-1"_s);
        QTest::mouseClick(words, Qt::LeftButton);
        QCOMPARE(code->text(), QString());

        words->insert(u"电缆"_s);
        QTest::keyClick(words, Qt::Key_Return);
        m_project->program.notifier().messages.clear();
        doubleClickAt(code, code->rect().center());
        const QString shown = m_project->program.notifier().messages.value(0);
        QVERIFY2(shown.contains(u"from deB where"_s) && shown.contains(u"%电缆%"_s), qPrintable(shown));

        doubleClickAt(words, words->rect().center());
        QCOMPARE(words->text(), QString());
        QCOMPARE(libraryCodes(), (QStringList{u"JD10-1"_s, u"JD1-1"_s, u"JD7-12"_s, u"JD7-13"_s, u"JD7-14"_s}));
    }

    // Tab leads from the word box to the list and back to an emptied word box; Enter in the list
    // moves one quota on.
    void tabAndEnterBetweenTheWordBoxAndTheList()
    {
        QLineEdit *words = searchBox(u"beTXXM"_s);
        QTest::mouseClick(words, Qt::LeftButton);
        words->insert(u"安装"_s);
        QTest::keyClick(words, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), libraryList());
        QCOMPARE(words->text(), u"安装"_s);

        doubleClickAt(words, words->rect().center()); // the whole book
        words->setFocus();
        QTest::keyClick(words, Qt::Key_Tab);
        QCOMPARE(libraryList()->currentIndex().row(), 0);
        QTest::keyClick(libraryList(), Qt::Key_Return);
        QCOMPARE(libraryList()->currentIndex().row(), 1);
        QTest::keyClick(libraryList(), Qt::Key_Enter);
        QCOMPARE(libraryList()->currentIndex().row(), 2);
        QCOMPARE(readCount(m_db, u"select count(*) from GCL where SJLB=33"_s), 0);

        words->setText(u"安装"_s);
        QTest::keyClick(libraryList(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), words);
        QCOMPARE(words->text(), QString());
    }

    // The formula cell's button posts the typed formula and opens the formula editor on it.
    void theFormulaCellsButtonOpensTheFormulaEditor()
    {
        chooseDivision(u"1.1"_s);
        takeFromList(2); // JD7-12 in 100m; the formula cell is being edited
        QLineEdit *editor = cellEditor();
        QVERIFY(editor != nullptr);
        auto *button = editor->findChild<QAction *>(u"cellButton"_s);
        QVERIFY(button != nullptr);
        QCOMPARE(button->toolTip(), u"编辑计算式"_s);
        editor->setText(u"250"_s);
        QString caption;
        QString formula;
        answerModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<TfrmJSS *>(modal);
            QVERIFY(dialog != nullptr);
            caption = dialog->windowTitle();
            formula = dialog->Formula;
            dialog->reject();
        });
        button->trigger();
        QTRY_COMPARE(caption, u"编辑计算式［JD7-12］"_s);
        QCOMPARE(formula, u"250"_s);
        QCOMPARE(readLines(m_db, u"select JSS,SL from GCL where SJLB=33"_s), QStringList{u"(250)/100|2.5"_s});
    }

    // Enter on a cell starts editing it; Enter after a quantity goes on to the next row's
    // quantity, with its editor open.
    void enterOnAQuantityGoesToTheNextRowsQuantity()
    {
        chooseDivision(u"1.1"_s);
        takeFromList(2); // JD7-12
        takeFromList(1); // JD1-1
        QTRY_COMPARE(readCount(m_db, u"select count(*) from GCL where SJLB=33"_s), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        const QModelIndex first = gridModel()->indexOfValue(u"BH"_s, u"JD7-12"_s).siblingAtColumn(TfrmGCL::ColSL);
        grid()->setCurrentIndex(first);
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_Return);
        QCOMPARE(grid()->currentIndex(), first);
        QLineEdit *editor = cellEditor();
        QVERIFY(editor != nullptr);
        editor->setText(u"3"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(gridModel()->value(grid()->currentIndex(), u"BH"_s).toString(), u"JD1-1"_s);
        QCOMPARE(grid()->currentIndex().column(), int(TfrmGCL::ColSL));
        QTRY_VERIFY(cellEditor() != nullptr);
        QCOMPARE(readLines(m_db, u"select BH,JSS,SL from GCL where BH='JD7-12'"_s), QStringList{u"JD7-12|(300)/100|3"_s});
    }

    // "无此定额编号！" is kept back while the library list, filtered by the typed code, shows quotas.
    void anUnknownCodeIsNamedUnlessTheFilteredListShowsQuotas_data()
    {
        QTest::addColumn<bool>("autoLocate");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("named");
        QTest::addRow("list not filtered") << false << u"7-1"_s << true;
        QTest::addRow("filtered list with quotas") << true << u"7-1"_s << false;
        QTest::addRow("filtered list empty") << true << u"7-99"_s << true;
    }
    void anUnknownCodeIsNamedUnlessTheFilteredListShowsQuotas()
    {
        QFETCH(bool, autoLocate);
        QFETCH(QString, typed);
        QFETCH(bool, named);
        m_sheet->findChild<QCheckBox *>(u"ckAutoGotoDEK"_s)->setChecked(autoLocate);
        chooseDivision(u"1.1"_s);
        command(u"N15"_s)->trigger();
        QLineEdit *editor = cellEditor();
        QVERIFY(editor != nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        RecordingNotifier &notifier = m_project->program.notifier();
        notifier.waitText.clear();
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::qWait(0);
        QCOMPARE(notifier.waitText == u"无此定额编号！"_s, named);
        QCOMPARE(readValue(m_db, u"select JJ from GCL where SJLB=33"_s).toDouble(), 0.0);
    }

    // A double click on a quota row runs the row command of its column; editing starts from the
    // keyboard, as the grid's hint says.
    void aDoubleClickRunsTheCommandOfTheColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("dialog");
        QTest::addRow("code restores") << int(TfrmGCL::ColBH) << QString();
        QTest::addRow("name replaces") << int(TfrmGCL::ColXM) << u"TfrmTHDE"_s;
        for (const int column : {TfrmGCL::ColSL, TfrmGCL::ColJJ, TfrmGCL::ColHJ, TfrmGCL::ColRG, TfrmGCL::ColCL,
                                 TfrmGCL::ColJX})
            QTest::addRow("column %d adjusts", column) << column << u"TfrmTZDE"_s;
        for (const int column : {TfrmGCL::ColDW, TfrmGCL::ColJSS, TfrmGCL::ColBeiZhu})
            QTest::addRow("column %d does nothing", column) << column << QString();
    }
    void aDoubleClickRunsTheCommandOfTheColumn()
    {
        QFETCH(int, column);
        QFETCH(QString, dialog);
        QVERIFY(grid()->toolTip().contains(u"F2"_s));
        m_sheet->resize(1900, 700);
        chooseDivision(u"1.1"_s);
        takeFromList(1); // JD1-1
        QTRY_COMPARE(readCount(m_db, u"select count(*) from GCL where SJLB=33"_s), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(statementError(m_db, u"update GCL set XM='改过' where SJLB=33"_s), QString());
        gridModel()->reselect();
        grid()->expandAll();
        const QModelIndex cell = gridModel()->indexOfValue(u"BH"_s, u"JD1-1"_s).siblingAtColumn(column);
        QString shown;
        QTimer::singleShot(0, this, [&shown] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                shown = QString::fromLatin1(modal->metaObject()->className());
                modal->close();
            }
        });
        QTreeView *view = column == 0 ? frozenColumn() : grid();
        doubleClickAt(view->viewport(), view->visualRect(cell).center());
        QTest::qWait(0);
        QCOMPARE(shown, dialog);
        QCOMPARE(cellEditor(), nullptr);
        const QString name = readValue(m_db, u"select XM from GCL where SJLB=33"_s).toString();
        QCOMPARE(name, column == TfrmGCL::ColBH ? u"变压器安装 35kV"_s : u"改过"_s);
    }

    // A drag over rows selects them whole, from either view; the top-left corner selects all.
    void rowsSelectedByADragAndAllByTheCorner()
    {
        chooseDivision(u"1.1"_s);
        for (const int row : {1, 2, 3})
            takeFromList(row);
        QTRY_COMPARE(readCount(m_db, u"select count(*) from GCL where SJLB=33"_s), 3);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        const QModelIndex leaf = gridModel()->index(0, 0);
        const auto rowRect = [this, leaf](QTreeView *view, int row) {
            return view->visualRect(gridModel()->index(row, 0, leaf).siblingAtColumn(view == grid() ? 1 : 0));
        };
        for (QTreeView *view : {grid(), frozenColumn()}) {
            grid()->clearSelection();
            dragWithLeftButton(view->viewport(), rowRect(view, 2).center(), rowRect(view, 0).center());
            QCOMPARE(selectedCodes(), (QStringList{u"JD1-1"_s, u"JD7-12"_s, u"JD7-13"_s}));
        }
        grid()->clearSelection();
        grid()->collapseAll();
        QTest::mouseClick(frozenColumn()->header()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(grid()->isExpanded(leaf));
        QCOMPARE(grid()->selectionModel()->selectedRows().size(), 1 + 3); // the leaf and its rows
    }

private:
    QStringList leafNames() const
    {
        return readColumn(m_db, u"select XM from GCL where FLID='HF0101' and SJLB=2 order by HFPX"_s, {}, u"XM"_s);
    }
    // Runs the answer on the next modal dialog, once it is open.
    void answerModal(const std::function<void(QWidget *)> &answer)
    {
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [poll, answer] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                poll->deleteLater();
                poll->stop();
                answer(modal);
            }
        });
        poll->start(5);
    }
    QModelIndex divisionCell(const QString &number, int column) const
    {
        QTreeView *tree = divisionTree();
        for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i)) {
            if (i.data().toString() == number)
                return i.siblingAtColumn(column);
        }
        return {};
    }
    QLineEdit *searchBox(const QString &name) const { return m_sheet->findChild<QLineEdit *>(name); }
    QStringList libraryCodes() const
    {
        QStringList codes;
        for (int row = 0; row < libraryList()->model()->rowCount(); ++row)
            codes.append(libraryList()->model()->index(row, 0).data().toString());
        return codes;
    }
    QStringList selectedCodes() const
    {
        QStringList codes;
        for (const QModelIndex &row : grid()->selectionModel()->selectedRows())
            codes.append(row.data().toString());
        codes.sort();
        return codes;
    }
};

QTEST_MAIN(TestQuantitySheetKeys)
#include "test_quantity_sheet_keys.moc"
