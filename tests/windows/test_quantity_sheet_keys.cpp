// The quantity sheet from the keyboard and the mouse: the division tree's menu and marks, the
// library panel's search boxes and list keys, the quota grid's formula button, Enter on quantities,
// double clicks and row selection.
#include "core/gridkit/GridKit.h"
#include "core/gridkit/GridKitWidgets.h"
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
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

class TestQuantitySheetKeys : public QObject, protected QuantitySheetWindow
{
    Q_OBJECT

private slots:
    void init() { openActiveSheet(); }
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

    // Left and Right on a row move one cell, as in a table, also on a division row that is
    // open; only on the first column does Left act as a tree's, folding the division.
    void sideArrowsMoveByCellAndOnlyTheFirstColumnActsAsATree()
    {
        chooseDivision(u"1.1"_s);
        takeFromList(1); // JD1-1
        QTRY_COMPARE(readCount(m_db, u"select count(*) from GCL where SJLB=33"_s), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        const QModelIndex quantity = gridModel()->indexOfValue(u"BH"_s, u"JD1-1"_s).siblingAtColumn(TfrmGCL::ColSL);
        const QModelIndex division = quantity.parent();
        QVERIFY(division.isValid());
        grid()->scrollTo(quantity);
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(quantity).center());
        QCOMPARE(grid()->currentIndex(), quantity);
        const struct {
            Qt::Key key;
            QModelIndex expected;
        } moves[] = {
            {Qt::Key_Left, quantity.siblingAtColumn(TfrmGCL::ColJSS)},
            {Qt::Key_Left, quantity.siblingAtColumn(TfrmGCL::ColDW)},
            {Qt::Key_Right, quantity.siblingAtColumn(TfrmGCL::ColJSS)},
            {Qt::Key_Left, quantity.siblingAtColumn(TfrmGCL::ColDW)},
            {Qt::Key_Left, quantity.siblingAtColumn(TfrmGCL::ColXM)},
            {Qt::Key_Up, division.siblingAtColumn(TfrmGCL::ColXM)},
            {Qt::Key_Left, division.siblingAtColumn(TfrmGCL::ColBH)},
        };
        for (const auto &[key, expected] : moves) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QCOMPARE(grid()->currentIndex(), expected);
            QVERIFY(grid()->isExpanded(division.siblingAtColumn(0)));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QVERIFY(!grid()->isExpanded(division.siblingAtColumn(0)));
    }

    // A committed cell is read back with its own row, not with the whole grid: the views hear of
    // that row alone and keep their rows, and the grid shows what was written. A code priced on a
    // new row of an empty division marks the division in the tree, again without reading it all.
    void aCommittedCellReadsBackItsRowAlone_data()
    {
        QTest::addColumn<QString>("division");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::addRow("quantity") << u"1.1"_s << int(TfrmGCL::ColSL) << u"3"_s << u"JSS"_s << u"(300)/100"_s;
        QTest::addRow("formula") << u"1.1"_s << int(TfrmGCL::ColJSS) << u"[100]*2"_s << u"SL"_s << u"2"_s;
        QTest::addRow("remark") << u"1.1"_s << int(TfrmGCL::ColBeiZhu) << u"备注"_s << u"BeiZhu"_s << u"备注"_s;
        QTest::addRow("code of a priced row") << u"1.1"_s << int(TfrmGCL::ColBH) << u"1-1"_s << u"XM"_s
                                              << u"变压器安装 35kV"_s;
        QTest::addRow("code of a new row") << u"1.2"_s << int(TfrmGCL::ColBH) << u"7-12"_s << u"BH"_s << u"JD7-12"_s;
    }
    void aCommittedCellReadsBackItsRowAlone()
    {
        QFETCH(QString, division);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QString, stored);
        chooseDivision(u"1.1"_s);
        takeFromList(2); // JD7-12
        takeFromList(1); // JD1-1
        QTRY_COMPARE(readCount(m_db, u"select count(*) from GCL where SJLB=33"_s), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents(); // what the Escape set off is over before a new row
        if (division == u"1.1"_s) {
            grid()->setCurrentIndex(gridModel()->indexOfValue(u"BH"_s, u"JD7-12"_s).siblingAtColumn(column));
            grid()->setFocus();
            QTest::keyClick(grid(), Qt::Key_Return);
        } else {
            chooseDivision(division);
            command(u"N15"_s)->trigger();
        }
        QLineEdit *editor = cellEditor();
        QVERIFY(editor != nullptr);
        const QPersistentModelIndex edited = grid()->currentIndex().siblingAtColumn(0);
        const int id = gridModel()->value(edited, u"ID"_s).toInt();
        const int rows = readCount(m_db, u"select count(*) from GCL where GCID=7"_s);
        QSignalSpy gridResets(gridModel(), &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy gridLayouts(gridModel(), &QAbstractItemModel::layoutAboutToBeChanged);
        QSignalSpy gridChanges(gridModel(), &QAbstractItemModel::dataChanged);
        QSignalSpy treeResets(divisionTree()->model(), &QAbstractItemModel::modelAboutToBeReset);
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(readValue(m_db, u"select coalesce(%1,'') from GCL where ID=?"_s.arg(field), {id}).toString(), stored);
        QTRY_VERIFY(cellEditor() != nullptr); // moved on
        QCOMPARE(readCount(m_db, u"select count(*) from GCL where GCID=7"_s), rows);

        QCOMPARE(gridResets.count(), 0);
        QCOMPARE(gridLayouts.count(), 0);
        QCOMPARE(treeResets.count(), 0);
        QVERIFY(edited.isValid());
        QVERIFY(!gridChanges.isEmpty());
        for (const QList<QVariant> &change : std::as_const(gridChanges)) {
            QCOMPARE(change.at(0).value<QModelIndex>(), QModelIndex(edited));
            QCOMPARE(change.at(1).value<QModelIndex>().siblingAtColumn(0), QModelIndex(edited));
        }
        for (const QString &shown : {u"BH"_s, u"XM"_s, u"JSS"_s, u"SL"_s, u"JJ"_s, u"HJ"_s, u"BeiZhu"_s, u"ZLID"_s})
            QCOMPARE(gridModel()->value(edited, shown), readValue(m_db, u"select %1 from GCL where ID=?"_s.arg(shown), {id}));
        QCOMPARE(divisionCell(division, 0).data(Qt::DecorationRole).value<QColor>(), QColor(Qt::darkGreen));
    }

    // A consumption edited on the component tab prices its quota row again, which the grid reads
    // back alone.
    void aComponentEditReadsBackItsQuotaRowAlone()
    {
        chooseDivision(u"1.1"_s);
        takeFromList(2); // JD7-12: labour R1 2.5, cable C1 101
        QTRY_COMPARE(readCount(m_db, u"select count(*) from GCL where SJLB=33"_s), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        grid()->setCurrentIndex(gridModel()->indexOfValue(u"BH"_s, u"JD7-12"_s));
        m_sheet->findChild<QTabWidget *>(u"pcDEFS"_s)->setCurrentIndex(TfrmGCL::TabZMCJ);
        QAbstractItemModel *lines = m_sheet->findChild<QTreeView *>(u"ehZMCJ"_s)->model();
        QTRY_COMPARE(lines->rowCount(), 2);
        const QPersistentModelIndex row = grid()->currentIndex().siblingAtColumn(0);
        const int id = gridModel()->value(row, u"ID"_s).toInt();
        const QVariant labour = readValue(m_db, u"select RG from GCL where ID=?"_s, {id});
        QSignalSpy gridResets(gridModel(), &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy gridChanges(gridModel(), &QAbstractItemModel::dataChanged);

        const int consumption = gridColumnOf(lines, u"单位用量"_s);
        QVERIFY(lines->setData(lines->index(0, consumption), u"5"_s));
        QCOMPARE(readValue(m_db, u"select DWYL from ZMCJ where DEID=? and DH='R1'"_s, {id}).toDouble(), 5.0);
        QVERIFY(readValue(m_db, u"select RG from GCL where ID=?"_s, {id}) != labour);
        QCOMPARE(gridResets.count(), 0);
        QCOMPARE(gridChanges.count(), 1);
        QCOMPARE(gridChanges.at(0).at(0).value<QModelIndex>(), QModelIndex(row));
        for (const QString &shown : {u"JJ"_s, u"HJ"_s, u"RG"_s, u"CL"_s, u"JX"_s})
            QCOMPARE(gridModel()->value(row, shown), readValue(m_db, u"select %1 from GCL where ID=?"_s.arg(shown), {id}));
        QCOMPARE(grid()->currentIndex().siblingAtColumn(0), QModelIndex(row));
    }

    // Where only divisions with priced rows are shown, a row of a hidden division stands at the
    // top of the grid; the code that prices it brings its division into sight in both views.
    void aCodeBringsItsHiddenDivisionIntoSight()
    {
        QCOMPARE(statementError(m_db, u"insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,HFPX,PX,BH) "
                                      "values(7,2,33,'LS00901','HF010102',4,1,'JD1-')"_s),
                 QString());
        m_sheet->findChild<QCheckBox *>(u"ckShowDEXM"_s)->click();
        QVERIFY(!divisionCell(u"1.2"_s, 0).isValid());
        chooseDivision(u"一"_s);
        const QModelIndex blank = gridModel()->indexOfValue(u"ZLID"_s, u"LS00901"_s);
        QVERIFY(blank.isValid());
        QVERIFY(!blank.parent().isValid());
        grid()->setCurrentIndex(blank);
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_Return);
        QLineEdit *editor = cellEditor();
        QVERIFY(editor != nullptr);
        editor->setText(u"JD1-1"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(divisionCell(u"1.2"_s, 0).data(Qt::DecorationRole).value<QColor>(), QColor(Qt::darkGreen));
        const QModelIndex priced = gridModel()->indexOfValue(u"BH"_s, u"JD1-1"_s);
        QCOMPARE(priced.parent().data().toString(), u"1.2"_s);
        QCOMPARE(grid()->currentIndex().siblingAtColumn(0), priced);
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

    // At 1024x768 the frozen code column's rows stand level with the grid's, row by row (the
    // names in Chinese make the grid's rows taller than codes alone), also after a font change
    // and after the division was collapsed and expanded again.
    void theCodeColumnsRowsStayLevelWithTheGrids()
    {
        m_sheet->resize(1024, 768);
        chooseDivision(u"1.1"_s);
        for (const int row : {0, 1, 2, 3, 4, 0})
            takeFromList(row);
        QTRY_COMPARE(readCount(m_db, u"select count(*) from GCL where SJLB=33"_s), 6);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        compareRowsOfBothViews();
        QFont larger = m_sheet->font();
        larger.setPointSize(larger.pointSize() + 5);
        m_sheet->setFont(larger);
        QTest::qWait(0);
        compareRowsOfBothViews();
        const QModelIndex leaf = gridModel()->index(0, 0);
        grid()->collapse(leaf);
        grid()->expand(leaf);
        QTest::qWait(0);
        compareRowsOfBothViews();
    }

    // Escape on a new row nothing was typed into takes the row away again, from its open editor
    // (what was typed there is dropped) or from the grid; a row holding a remark stays.
    void escapeRemovesANewRowNothingWasTypedInto_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("fromTheGrid");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<bool>("removed");
        QTest::addRow("in the code editor") << QString() << false << QString() << true;
        QTest::addRow("a typed code dropped") << u"JD1-5"_s << false << QString() << true;
        QTest::addRow("in the grid") << QString() << true << QString() << true;
        QTest::addRow("a row with a remark") << QString() << true << u"留"_s << false;
    }
    void escapeRemovesANewRowNothingWasTypedInto()
    {
        QFETCH(QString, typed);
        QFETCH(bool, fromTheGrid);
        QFETCH(QString, remark);
        QFETCH(bool, removed);
        chooseDivision(u"1.1"_s);
        takeFromList(1); // JD1-1, its formula being edited
        QLineEdit *formula = cellEditor();
        QVERIFY(formula != nullptr);
        formula->setText(u"2"_s);
        QTest::keyClick(formula, Qt::Key_Return); // the last row of its division: a new row
        QTRY_VERIFY(cellEditor() != nullptr && cellEditor()->text() == u"JD1-"_s);
        QCOMPARE(readCount(m_db, u"select count(*) from GCL where SJLB=33"_s), 2);
        if (!typed.isEmpty())
            cellEditor()->setText(typed);
        if (fromTheGrid) {
            grid()->setFocus(); // the editor commits what it holds
            QTRY_COMPARE(cellEditor(), nullptr);
            QCOMPARE(statementError(m_db, u"update GCL set BeiZhu=? where ZLID like 'LS%'"_s, {remark}), QString());
            QTest::keyClick(grid(), Qt::Key_Escape);
        } else {
            QTest::keyClick(cellEditor(), Qt::Key_Escape);
        }
        QTRY_COMPARE(readCount(m_db, u"select count(*) from GCL where SJLB=33"_s), removed ? 1 : 2);
        QTest::qWait(0);
        if (removed) {
            QCOMPARE(gridModel()->value(grid()->currentIndex(), u"BH"_s).toString(), u"JD1-1"_s);
            QCOMPARE(readLines(m_db, u"select BH,PX from GCL where SJLB=33"_s), QStringList{u"JD1-1|1"_s});
        }
    }

    // A lump-sum row's price is reached from its formula by Enter, and by Right from a cell whose
    // caret stands at the end of its text; Left goes back. The typed price is the row's price.
    void enterAndArrowsReachALumpSumRowsPrice()
    {
        chooseDivision(u"1.1"_s);
        command(u"N17"_s)->trigger(); // the name cell being edited
        QCOMPARE(grid()->currentIndex().column(), int(TfrmGCL::ColXM));
        for (const int column : {TfrmGCL::ColDW, TfrmGCL::ColJSS, TfrmGCL::ColJJ}) {
            QVERIFY(cellEditor() != nullptr);
            QTest::keyClick(cellEditor(), Qt::Key_Return);
            QTRY_COMPARE(grid()->currentIndex().column(), column);
        }
        QTRY_VERIFY(cellEditor() != nullptr);
        cellEditor()->selectAll();
        QTest::keyClicks(cellEditor(), u"12345.678"_s);
        QTest::keyClick(cellEditor(), Qt::Key_Return);
        QTRY_COMPARE(readLines(m_db, u"select JSS,SL,JJ,HJ from GCL where SJLB=33"_s),
                     QStringList{u"1|1|12345.678|12346"_s}); // amounts in whole yuan here

        QTRY_COMPARE(grid()->currentIndex().column(), int(TfrmGCL::ColBeiZhu)); // the price's Enter went on
        QTRY_VERIFY(cellEditor() != nullptr);
        QTest::keyClick(cellEditor(), Qt::Key_Escape); // a lump-sum row stays
        QTest::qWait(0);
        const QModelIndex formula = gridModel()->indexOfValue(u"XM"_s, u"自定义费用"_s).siblingAtColumn(TfrmGCL::ColJSS);
        grid()->setCurrentIndex(formula);
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_Return); // opens the formula's editor, its text chosen
        QTRY_VERIFY(cellEditor() != nullptr);
        QTest::keyClick(cellEditor(), Qt::Key_End);
        QTest::keyClick(cellEditor(), Qt::Key_Right);
        QTRY_COMPARE(grid()->currentIndex().column(), int(TfrmGCL::ColSL));
        QTRY_VERIFY(cellEditor() != nullptr);
        QTest::keyClick(cellEditor(), Qt::Key_End);
        QTest::keyClick(cellEditor(), Qt::Key_Right);
        QTRY_COMPARE(grid()->currentIndex().column(), int(TfrmGCL::ColJJ));
        QTRY_VERIFY(cellEditor() != nullptr);
        QTest::keyClick(cellEditor(), Qt::Key_Home);
        QTest::keyClick(cellEditor(), Qt::Key_Left);
        QTRY_COMPARE(grid()->currentIndex().column(), int(TfrmGCL::ColSL));
        QTRY_VERIFY(cellEditor() != nullptr);
        QCOMPARE(readLines(m_db, u"select JSS,SL,JJ from GCL where SJLB=33"_s), QStringList{u"1|1|12345.678"_s});
    }

    // A quota whose book price differs from its standard is drawn light yellow in the library
    // list, as in the quota grid.
    void changedPricesOfTheLibraryListAreLightYellow()
    {
        QCOMPARE(statementError(m_db, u"update deB set JJ=JJ+1,RG=RG+1 where BH='JD7-12'"_s), QString());
        QLineEdit *words = searchBox(u"beTXXM"_s);
        words->setText(u"电缆"_s);
        QTest::keyClick(words, Qt::Key_Return);
        QCOMPARE(libraryCodes(), QStringList{u"JD7-12"_s});
        const QAbstractItemModel *list = libraryList()->model();
        for (const int column : {3, 4})
            QCOMPARE(list->index(0, column).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xFF, 0xFF, 0x9D));
        QVERIFY(!list->index(0, 5).data(Qt::BackgroundRole).isValid());
    }

    void aSearchListComesBackWhenTheChapterTabIsShownAgain_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("hits") << u"电缆"_s << QStringList{u"JD7-12"_s};
        QTest::newRow("no hits") << u"无此子目"_s << QStringList();
    }

    // A search list comes back as it was after the chapter notes were opened, or the lower pane
    // closed, and the chapter tab shown again, also when the search found nothing.
    void aSearchListComesBackWhenTheChapterTabIsShownAgain()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        QLineEdit *words = searchBox(u"beTXXM"_s);
        words->setText(typed);
        QTest::keyClick(words, Qt::Key_Return);
        QCOMPARE(libraryCodes(), found);
        auto *tabs = m_sheet->findChild<QTabWidget *>(u"pcDEFS"_s);
        tabs->setCurrentIndex(TfrmGCL::TabCZSM);
        tabs->setCurrentIndex(TfrmGCL::TabTXZM);
        QCOMPARE(libraryCodes(), found);
        QCOMPARE(words->text(), typed);
        auto *hotSpot = m_sheet->findChild<QToolButton *>(u"btHotSpot"_s);
        hotSpot->click();
        hotSpot->click();
        QCOMPARE(libraryCodes(), found);
        QCOMPARE(words->text(), typed);
        // Choosing a chapter ends the search; a search without hits left the tree on the first.
        auto *chapters = m_sheet->findChild<QTreeView *>(u"dtZJMC"_s);
        if (found.isEmpty())
            chapters->setCurrentIndex(chapters->model()->index(1, 0));
        chapters->setCurrentIndex(chapters->model()->index(0, 0));
        QCOMPARE(words->text(), QString());
        QCOMPARE(libraryCodes().size(), 5);
    }

    // Auto-locate keeps a list that holds the row's quota, on that quota; otherwise it lists the
    // whole book on it with both search boxes emptied.
    void autoLocateKeepsAListHoldingTheQuotaElseListsTheBook()
    {
        chooseDivision(u"1.1"_s);
        takeFromList(2); // JD7-12
        QTRY_COMPARE(readCount(m_db, u"select count(*) from GCL where SJLB=33"_s), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        m_sheet->findChild<QCheckBox *>(u"ckAutoGotoDEK"_s)->setChecked(true);
        QLineEdit *code = searchBox(u"beTXBH"_s);
        QLineEdit *words = searchBox(u"beTXXM"_s);
        const QModelIndex row = gridModel()->indexOfValue(u"BH"_s, u"JD7-12"_s);
        const auto visitRow = [this, &row] {
            grid()->setCurrentIndex(gridModel()->index(0, 0));
            grid()->setCurrentIndex(row);
        };

        words->setText(u"电缆 敷设"_s);
        QTest::keyClick(words, Qt::Key_Return);
        const QStringList searched = libraryCodes();
        QVERIFY(searched.contains(u"JD7-12"_s) && searched.size() < 5);
        visitRow();
        QCOMPARE(libraryCodes(), searched);
        QCOMPARE(libraryList()->currentIndex().data().toString(), u"JD7-12"_s);

        words->setText(u"变压器"_s);
        QTest::keyClick(words, Qt::Key_Return);
        QVERIFY(!libraryCodes().contains(u"JD7-12"_s));
        visitRow();
        QCOMPARE(libraryCodes().size(), 5);
        QCOMPARE(libraryList()->currentIndex().data().toString(), u"JD7-12"_s);
        QCOMPARE(code->text(), QString());
        QCOMPARE(words->text(), QString());
    }

    // Enter after an edit, a click on a cell of the row Enter moved to and a key typed at once:
    // the key takes the cell's place, in the grids of the sheet with a frozen column.
    void aKeyTypedRightAfterAClickReplacesTheCell_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("edited");  // the column edited before Enter
        QTest::addColumn<int>("clicked"); // the column clicked on the row Enter moved to
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // the clicked cell's value, read back
        // Enter goes from a price to the next row's quantity, from a quantity to the price.
        QTest::addRow("parts' price") << u"ehXMZS"_s << 6 << 6 << u"16.8"_s
                                      << u"select SCJG from ZCSB where DH='M2'"_s;
        QTest::addRow("parts' quantity") << u"ehXMZS"_s << 5 << 5 << u"5"_s
                                         << u"select SL from ZCSB where DH='M1'"_s;
        // Enter goes from a quantity to the next row's quantity.
        QTest::addRow("quota rows' remark") << u"dtDE"_s << int(TfrmGCL::ColSL) << int(TfrmGCL::ColBeiZhu) << u"4"_s
                                            << u"select BeiZhu from GCL where BH='JD1-1'"_s;
    }
    void aKeyTypedRightAfterAClickReplacesTheCell()
    {
        QFETCH(QString, grid);
        QFETCH(int, edited);
        QFETCH(int, clicked);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(statementError(m_db, u"insert into ZCSB(GCID,ZLB,FLID,SJLB,PX,DH,MC,SL,SCJG) values"
                                      "(7,2,'HF010101',33,1,'M1','导线',30,16800),(7,2,'HF010101',33,2,'M2','绝缘子',30,16800)"_s),
                 QString());
        chooseDivision(u"1.1"_s);
        takeFromList(2); // JD7-12
        takeFromList(1); // JD1-1, below it
        QTRY_COMPARE(readCount(m_db, u"select count(*) from GCL where SJLB=33"_s), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        auto *view = m_sheet->findChild<QTreeView *>(grid);
        if (grid == u"ehXMZS"_s)
            m_sheet->findChild<QTabWidget *>(u"pcDEFS"_s)->setCurrentIndex(TfrmGCL::TabXMZS);
        const QModelIndex first = grid == u"dtDE"_s ? gridModel()->indexOfValue(u"BH"_s, u"JD7-12"_s)
                                                    : view->model()->index(0, 0);
        QVERIFY(first.isValid());
        view->setCurrentIndex(first.siblingAtColumn(edited));
        editVisibleCell(view, view->currentIndex());
        QTest::keyClicks(QApplication::focusWidget(), u"30"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(view->currentIndex() != first.siblingAtColumn(edited) && QApplication::focusWidget() != nullptr &&
                    QApplication::focusWidget()->parentWidget() == view->viewport());
        const QModelIndex target = view->currentIndex().siblingAtColumn(clicked);
        view->scrollTo(target);

        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(target).center());
        for (const QChar key : typed) // each to where the keyboard's focus is
            QTest::keyClicks(QApplication::focusWidget(), QString(key));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(readValue(m_db, stored).toString(), typed);
    }

private:
    // Each row of the grid shows at the same height on the screen in the frozen code column.
    void compareRowsOfBothViews() const
    {
        QTreeView *frozen = frozenColumn();
        int rows = 0;
        for (QModelIndex row = gridModel()->index(0, 0); row.isValid(); row = grid()->indexBelow(row), ++rows) {
            const QRect inGrid = grid()->visualRect(row.siblingAtColumn(TfrmGCL::ColXM));
            const QRect inFrozen = frozen->visualRect(row);
            QCOMPARE(frozen->viewport()->mapToGlobal(inFrozen.topLeft()).y(),
                     grid()->viewport()->mapToGlobal(inGrid.topLeft()).y());
            QCOMPARE(inFrozen.height(), inGrid.height());
        }
        QVERIFY(rows > 6);
    }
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
    static int gridColumnOf(const QAbstractItemModel *model, const QString &title)
    {
        for (int column = 0; column < model->columnCount(); ++column) {
            if (model->headerData(column, Qt::Horizontal).toString() == title)
                return column;
        }
        return -1;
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
