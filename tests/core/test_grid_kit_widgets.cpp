/*
 * Qt Test cases for the grid kit's widgets: the grouped two-row header, the delegates for lookups,
 * checks, codes and cell buttons, bindGridView, Enter moving on to the next editable cell, frozen
 * leading columns of a tree view, row range selection and RefGridAndQuery. init() makes a one-row
 * table T and a GridTableModel over it on a named connection before each case, and cleanup() drops
 * both before closing that connection. Cases that need a shown, active grid build RereadGrid,
 * whose model puts the cursor back on each cell it stores. runGridKitWidgetsTests hands the object
 * to runWindowTest.
 */
#include "core/gridkit/GridKit.h"
#include "core/gridkit/GridKitWidgets.h"
#include "core/data/SqliteConnection.h"
#include "core/data/uDMWidgets.h"

#include "MouseGestures.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;

// init and cleanup run around each test slot, and a slot ending in _data feeds rows to the slot of
// the same name.
class GridKitWidgetsTest : public QObject
{
    Q_OBJECT

private slots:
    // The second and third titles share the part before |, which the header case groups; only the
    // lookup column is given the editable flag.
    void init()
    {
        // A fresh folder for each case, so every case starts from the one row 1, 甲, 2, 0.
        m_dir = std::make_unique<QTemporaryDir>();
        const QString path = m_dir->filePath(u"grid.db"_s);
        QVERIFY(makeDatabase(path, {u"create table T (ID integer primary key, MC text, LX integer, SZ integer)"_s,
                                    u"insert into T values (1, '甲', 2, 0)"_s}));
        QString error;
        m_db = openSqliteConnection(u"grid_widgets"_s, path, &error);
        QVERIFY2(m_db.isOpen(), qPrintable(error));
        m_model = std::make_unique<GridTableModel>(
            m_db,
            QList<GridColumn>{GridColumn::text(u"MC"_s, u"名称"_s),
                              GridColumn::lookupOf(u"LX"_s, u"金额|类型"_s, {{1, u"主材"_s}, {2, u"设备"_s}}, true),
                              GridColumn::check(u"SZ"_s, u"金额|打印"_s)},
            u"T"_s);
        QVERIFY(m_model->select(u"select * from T"_s));
    }

    // The model goes first, then the handle, so nothing holds the connection when it is closed by
    // name.
    void cleanup()
    {
        m_model.reset();
        m_db = {};
        closeSqliteConnection(u"grid_widgets"_s);
    }

    // Columns 1 and 2 share their first title part and span 1 to 2 together, while column 0 spans
    // only itself. The same header over titles without groups gives the one-row height, and the
    // grouped one must be twice it.
    void headerGroupsNeighbouringSectionsAndDoublesItsHeight()
    {
        QStandardItemModel plain(1, 2);
        plain.setHorizontalHeaderLabels({u"名称"_s, u"打印"_s});
        QTableView plainView;
        plainView.setHorizontalHeader(new TwoRowHeaderView(&plainView));
        plainView.setModel(&plain);

        QTableView view;
        auto *header = new TwoRowHeaderView(&view);
        view.setHorizontalHeader(header);
        view.setModel(m_model.get());
        QCOMPARE(header->groupSpan(0), std::make_pair(0, 0));
        QCOMPARE(header->groupSpan(1), std::make_pair(1, 2));
        QCOMPARE(header->groupSpan(2), std::make_pair(1, 2));
        QCOMPARE(header->sizeHint().height(), plainView.horizontalHeader()->sizeHint().height() * 2);
        view.resize(400, 200);
        QVERIFY(!view.grab().isNull());   // paints without fault
    }

    // The combo lists the lookup's two texts and starts on the text of the stored 2; choosing
    // index 0 stores its value 1, and the cell then shows 主材.
    void pickListWritesTheStoredValueOfTheChosenText()
    {
        PickListDelegate delegate;
        const QModelIndex cell = m_model->index(0, 1);
        QWidget parent;
        std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, {}, cell));
        auto *combo = qobject_cast<QComboBox *>(editor.get());
        QVERIFY(combo != nullptr);
        QCOMPARE(combo->count(), 2);
        delegate.setEditorData(combo, cell);
        QCOMPARE(combo->currentText(), u"设备"_s);
        combo->setCurrentIndex(0);
        delegate.setModelData(combo, m_model.get(), cell);
        QCOMPARE(stored(u"LX"_s).toInt(), 1);
        QCOMPARE(cell.data().toString(), u"主材"_s);
    }

    // The window must be exposed for the click to reach the viewport; the click checks the box and
    // Space on the current cell unchecks it, each written at once.
    void checkBoxTogglesWithClickAndSpace()
    {
        QTableView view;
        view.setModel(m_model.get());
        view.setItemDelegateForColumn(2, new CheckBoxDelegate(&view));
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QModelIndex cell = m_model->index(0, 2);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(cell).center());
        QCOMPARE(stored(u"SZ"_s).toInt(), 1);
        view.setCurrentIndex(cell);
        QTest::keyClick(&view, Qt::Key_Space);
        QCOMPARE(stored(u"SZ"_s).toInt(), 0);
    }

    // In each state the painted mark must be at least the style's indicator size less two pixels
    // each way, and centred inside the 60 by 24 cell.
    void checkBoxIsPaintedAsABoxOfTheStylesSize()
    {
        QTableView view;
        view.setModel(m_model.get());
        CheckBoxDelegate delegate;
        const int indicator = view.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &view);
        const QRect unchecked = paintedMark(view, delegate);
        QVERIFY(m_model->setData(m_model->index(0, 2), Qt::Checked, Qt::CheckStateRole));
        const QRect checked = paintedMark(view, delegate);
        for (const QRect &mark : {unchecked, checked}) {
            QVERIFY2(mark.width() >= indicator - 2 && mark.height() >= indicator - 2,
                     qPrintable(u"mark %1x%2, indicator %3"_s.arg(mark.width()).arg(mark.height()).arg(indicator)));
            // With proper set to true the border does not count, so a centre on the cell's edge
            // fails.
            QVERIFY(QRect(0, 0, 60, 24).contains(mark.center(), true));
        }
    }

    // Fifty-nine more rows make the list scroll. The first call puts ID 20 current with the list
    // at its top; after scrolling to 10 and changing ID 30 outside the model, the second shows the
    // new text with ID 30 current and the scroll bar at 9.
    void requeryComesBackToTheRowAndTheScrollPosition()
    {
        QSqlQuery query(m_db);
        for (int id = 2; id <= 60; ++id)
            QVERIFY(query.exec(u"insert into T values (%1, 'x', 1, 0)"_s.arg(id)));
        // No parent field and an order by ID, so every row is a root in ID order.
        GridTreeModel tree(m_db, {GridColumn::text(u"MC"_s, u"名称"_s)}, u"T"_s, {u"ID"_s, {}, u"ID"_s});
        QVERIFY(tree.select(u"select * from T"_s));
        QTreeView view;
        // Per item, the scroll bar counts rows, so a value of 10 puts the eleventh row at the top.
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        view.setModel(&tree);
        view.resize(200, 150);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        RefGridAndQuery(&view, &tree, u"ID"_s, -1, 20);
        QCOMPARE(tree.value(view.currentIndex(), u"ID"_s).toInt(), 20);
        QCOMPARE(view.verticalScrollBar()->value(), 0);

        view.verticalScrollBar()->setValue(10);
        QVERIFY(query.exec(u"update T set MC='改' where ID=30"_s));
        RefGridAndQuery(&view, &tree, u"ID"_s, -1, 30);
        QCOMPARE(tree.value(view.currentIndex(), u"ID"_s).toInt(), 30);
        QCOMPARE(tree.value(view.currentIndex(), u"MC"_s).toString(), u"改"_s);
        QCOMPARE(view.verticalScrollBar()->value(), 9);
    }

    // Letters are capitalised as they are typed, digits and the hyphen unchanged, and Tab commits
    // the capitalised text.
    void upperCaseEditorCapitalisesWhatIsTyped()
    {
        QStandardItemModel model(1, 1);
        QTableView view;
        view.setModel(&model);
        view.setItemDelegate(new UpperCaseDelegate(&view));
        view.show();
        view.setCurrentIndex(model.index(0, 0));
        view.edit(model.index(0, 0));
        auto *editor = view.viewport()->findChild<QLineEdit *>();
        QVERIFY(editor != nullptr);
        QTest::keyClicks(editor, u"jd7-12"_s);
        QCOMPARE(editor->text(), u"JD7-12"_s);
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(model.index(0, 0).data().toString(), u"JD7-12"_s);
    }

    // A code column gets the upper-case delegate, a lookup the pick list and a check the check
    // box, twoRowHeader installs the grouped header and columnWidths gives column 1 its 90. The
    // case then types with Return, picks in the combo Enter opened and clicks the check.
    void bindingInstallsTheDelegatesOfTheSpecsAndEditsWriteThroughThem()
    {
        GridTableModel model(m_db,
                             {GridColumn::code(u"MC"_s, u"编号"_s, true),
                              GridColumn::lookupOf(u"LX"_s, u"类型"_s, {{1, u"主材"_s}, {2, u"设备"_s}}, true),
                              GridColumn::check(u"SZ"_s, u"打印"_s)},
                             u"T"_s);
        QVERIFY(model.select(u"select * from T"_s));
        QTableView view;
        // Made before the delegates exist, as windows do; Enter must still move on from them.
        new EnterMovesToNextCell(&view);
        bindGridView(&view, &model, {.twoRowHeader = true, .columnWidths = {0, 90}});
        QVERIFY(qobject_cast<UpperCaseDelegate *>(view.itemDelegateForColumn(0)) != nullptr);
        QVERIFY(qobject_cast<PickListDelegate *>(view.itemDelegateForColumn(1)) != nullptr);
        QVERIFY(qobject_cast<CheckBoxDelegate *>(view.itemDelegateForColumn(2)) != nullptr);
        QVERIFY(qobject_cast<TwoRowHeaderView *>(view.horizontalHeader()) != nullptr);
        QCOMPARE(view.columnWidth(1), 90);
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        view.setCurrentIndex(model.index(0, 0));
        view.edit(model.index(0, 0));
        auto *line = view.viewport()->findChild<QLineEdit *>();
        QVERIFY(line != nullptr);
        line->selectAll();
        QTest::keyClicks(line, u"jd7"_s);
        QTest::keyClick(line, Qt::Key_Return);
        // The commit may land after the key has been handled, so the check waits for it.
        QTRY_COMPARE(stored(u"MC"_s).toString(), u"JD7"_s);

        // Enter went on to the pick list and opened its combo box.
        QTRY_COMPARE(view.currentIndex(), model.index(0, 1));
        QComboBox *combo = nullptr;
        QTRY_VERIFY((combo = view.viewport()->findChild<QComboBox *>()) != nullptr);
        combo->setCurrentIndex(0);
        QTest::keyClick(combo, Qt::Key_Return);
        QTRY_COMPARE(stored(u"LX"_s).toInt(), 1);

        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(0, 2)).center());
        QCOMPARE(stored(u"SZ"_s).toInt(), 1);
    }

    // Over a proxy the delegates come from the proxy's source, so with no source none are
    // installed. A delegate the window set itself on column 0 is kept, and binding again reuses
    // the installed ones, so the number of delegate children stays the same.
    void bindingThroughAProxyAgainKeepsOneDelegateOfEachKindAndTheWindowsOwn()
    {
        QSortFilterProxyModel proxy;
        QTableView view;
        bindGridView(&view, &proxy);   // no source yet: nothing to install
        QCOMPARE(view.itemDelegateForColumn(2), nullptr);
        view.setItemDelegateForColumn(0, new QStyledItemDelegate(&view));
        QAbstractItemDelegate *windowsOwn = view.itemDelegateForColumn(0);

        proxy.setSourceModel(m_model.get());
        bindGridView(&view, &proxy);
        QAbstractItemDelegate *check = view.itemDelegateForColumn(2);
        QVERIFY(qobject_cast<CheckBoxDelegate *>(check) != nullptr);
        QVERIFY(qobject_cast<PickListDelegate *>(view.itemDelegateForColumn(1)) != nullptr);
        QCOMPARE(view.itemDelegateForColumn(0), windowsOwn);

        const qsizetype delegates = view.findChildren<QAbstractItemDelegate *>().size();
        bindGridView(&view, &proxy);
        QCOMPARE(view.itemDelegateForColumn(2), check);
        QCOMPARE(view.findChildren<QAbstractItemDelegate *>().size(), delegates);
    }

    // Enter on 0,0 passes the read-only column 1 and lands on 0,2; there, with its editor open,
    // Enter keeps the typed text and goes to the next row's first cell. Past the last editable
    // cell nextEditableIndex gives an invalid index.
    void enterMovesToTheNextEditableCell()
    {
        QStandardItemModel model(2, 3);
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 3; ++column)
                model.setItem(row, column, new QStandardItem(u"%1,%2"_s.arg(row).arg(column)));
            model.item(row, 1)->setEditable(false); // read-only columns are passed over
        }
        QTreeView view;
        view.setModel(&model);
        new EnterMovesToNextCell(&view);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setCurrentIndex(model.index(0, 0));
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(view.currentIndex(), model.index(0, 2));
        // From the editor: the value is kept and the next row's first cell is edited.
        auto *editor = view.viewport()->findChild<QLineEdit *>();
        QVERIFY(editor != nullptr);
        editor->setText(u"新"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(view.currentIndex(), model.index(1, 0));
        QCOMPARE(model.index(0, 2).data().toString(), u"新"_s);
        QCOMPARE(nextEditableIndex(&view, model.index(1, 2)), QModelIndex());
    }

    // A rule given to EnterMovesToNextCell picks the next cell itself, here 0,0 even from the last
    // cell.
    void enterFollowsARule()
    {
        QStandardItemModel model(2, 2);
        QTableView view;
        view.setModel(&model);
        new EnterMovesToNextCell(&view, [&model](const QModelIndex &) { return model.index(0, 0); });
        view.show();
        view.setCurrentIndex(model.index(1, 1));
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(view.currentIndex(), model.index(0, 0));
    }

    // The frozen view shows column 0 only, as wide as the main view's, keeps to the frame's left
    // edge when the main view scrolls right, follows its vertical scroll, takes expansion after
    // refresh() and shares the current index.
    void frozenFirstColumnStaysWhileTheOthersScroll()
    {
        QStandardItemModel model(50, 12);
        for (int row = 0; row < 50; ++row)
            model.setItem(row, 0, new QStandardItem(u"行%1"_s.arg(row)));
        // A child under row 0 gives an item to expand in both views.
        model.item(0, 0)->appendRow(new QStandardItem(u"子"_s));
        QTreeView view;
        view.setModel(&model);
        view.resize(300, 200);
        auto *frozen = new FrozenFirstColumn(&view);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTreeView *first = frozen->frozenView();
        QVERIFY(first->isVisible());
        QVERIFY(first->isColumnHidden(1));
        QVERIFY(!first->isColumnHidden(0));
        QCOMPARE(first->width(), view.columnWidth(0));
        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
        QCOMPARE(first->x(), view.frameWidth());
        view.verticalScrollBar()->setValue(10);
        QCOMPARE(first->verticalScrollBar()->value(), 10);
        view.expandAll();
        frozen->refresh();
        QVERIFY(first->isExpanded(model.index(0, 0)));
        view.setCurrentIndex(model.index(3, 5));
        QCOMPARE(first->currentIndex(), model.index(3, 5)); // one selection for both
    }

    // The frozen rows stand level with the grid's: a row that another column makes taller (a
    // second line, a name in another script) is as tall in the frozen view, also after it grew,
    // after a font change and after its parent was collapsed and expanded again.
    void frozenRowsKeepTheGridsRowHeights_data()
    {
        QTest::addColumn<bool>("uniform");
        QTest::addRow("rows of their own heights") << false;
        QTest::addRow("uniform rows") << true;
    }
    // The root is made taller by two lines in column 1 and child 2 by three lines in column 2;
    // each change is followed by a zero wait so pending events are handled before the rows are
    // compared.
    void frozenRowsKeepTheGridsRowHeights()
    {
        QFETCH(bool, uniform);
        QStandardItemModel model;
        model.setColumnCount(3);
        auto *parent = new QStandardItem(u"A1"_s);
        model.appendRow({parent, new QStandardItem(u"变电站\n第二行"_s), new QStandardItem});
        for (int row = 0; row < 8; ++row)
            parent->appendRow({new QStandardItem(u"JD1-%1"_s.arg(row)), new QStandardItem(u"名称%1"_s.arg(row)),
                               new QStandardItem(row == 2 ? u"一\n二\n三"_s : QString())});
        QTreeView view;
        view.setModel(&model);
        view.setUniformRowHeights(uniform);
        view.expandAll();
        view.resize(400, 400);
        auto *frozen = new FrozenFirstColumn(&view);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QModelIndex first = model.index(0, 0);
        // Proves the first row is taller than two lines, so the comparison has an uneven row to
        // check.
        QVERIFY(view.visualRect(first).height() > 2 * view.fontMetrics().height());
        compareRows(view, *frozen);

        model.setData(model.index(5, 2, first), u"长\n高\n的\n行"_s); // a row grows
        QTest::qWait(0);
        compareRows(view, *frozen);
        QFont larger = view.font();
        larger.setPointSize(larger.pointSize() + 6);
        view.setFont(larger);
        QTest::qWait(0);
        compareRows(view, *frozen);
        view.collapse(first);
        view.expand(first);
        QTest::qWait(0);
        compareRows(view, *frozen);
    }

    // Two frozen columns both stay, each edited in the frozen view.
    void twoFrozenColumnsStayWhileTheOthersScroll()
    {
        // A count of 2 keeps columns 0 and 1 in the frozen view; an edit on column 1 opens its
        // editor there and none in the main view.
        QStandardItemModel model(3, 8);
        QTreeView view;
        view.setModel(&model);
        view.setRootIsDecorated(false);
        view.resize(300, 200);
        auto *frozen = new FrozenFirstColumn(&view, 2);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTreeView *columns = frozen->frozenView();
        QVERIFY(!columns->isColumnHidden(1));
        QVERIFY(columns->isColumnHidden(2));
        QCOMPARE(columns->width(), view.columnWidth(0) + view.columnWidth(1));
        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
        QCOMPARE(columns->x(), view.frameWidth());
        editVisibleCell(&view, model.index(1, 1));
        QVERIFY(columns->viewport()->findChild<QLineEdit *>() != nullptr);
        QVERIFY(view.viewport()->findChild<QLineEdit *>() == nullptr);
    }

    void aCellTypedInTheFrozenColumnIsCommittedOnceAndEnterMovesOn_data()
    {
        QTest::addColumn<bool>("columnDelegate");
        QTest::newRow("the view's delegate") << false;
        // As binding a grid installs them: after the Enter handling, and never opening an editor
        // in the main view before the first one in the frozen view.
        QTest::newRow("a column's delegate set later") << true;
    }

    // The frozen view covers the first column, so that a user types its cells there: the text
    // goes into one editor, committed once, and Enter moves on as in the main view.
    void aCellTypedInTheFrozenColumnIsCommittedOnceAndEnterMovesOn()
    {
        QFETCH(bool, columnDelegate);
        QStandardItemModel model(2, 3);
        QStringList commits;
        // itemChanged records every commit, so a second commit of the same text would show as a
        // second entry.
        connect(&model, &QStandardItemModel::itemChanged, this,
                [&commits](const QStandardItem *item) { commits.append(item->text()); });
        QTreeView view;
        view.setModel(&model);
        view.setEditTriggers(QAbstractItemView::AnyKeyPressed);
        new EnterMovesToNextCell(&view);
        if (columnDelegate)
            view.setItemDelegateForColumn(0, new QStyledItemDelegate(&view));
        QTreeView *frozen = (new FrozenFirstColumn(&view))->frozenView();
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        view.setCurrentIndex(model.index(1, 0));
        frozen->setFocus();
        // Keys go to whichever widget has focus, one at a time, so the second goes to the editor
        // the first one opened.
        for (const QChar key : u"ab"_s)
            QTest::keyClicks(QApplication::focusWidget(), QString(key));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        // The editor must sit in the frozen viewport, the widget the user sees over column 0.
        QCOMPARE(editor->parentWidget(), frozen->viewport());
        QCOMPARE(editor->text(), u"ab"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(view.currentIndex(), model.index(1, 1));
        QCOMPARE(commits, QStringList{u"ab"_s});
    }

    // F2 or a typed key on the first column, and an edit opened by the program, show their editor
    // in the frozen view that covers that column; other columns edit in the main view.
    void firstColumnEditorsOpenInTheFrozenView_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addRow("F2") << int(Qt::Key_F2) << QString();
        QTest::addRow("typed") << int(Qt::Key_A) << u"a"_s;
        // Key 0 selects the case where the program opens the edit itself.
        QTest::addRow("by the program") << 0 << QString();
    }
    void firstColumnEditorsOpenInTheFrozenView()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QStandardItemModel model(2, 3);
        QTreeView view;
        view.setModel(&model);
        view.setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
        QTreeView *frozen = (new FrozenFirstColumn(&view))->frozenView();
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        view.setCurrentIndex(model.index(1, 0));
        view.setFocus();
        if (key != 0)
            QTest::keyClick(&view, Qt::Key(key), Qt::NoModifier);
        else
            editVisibleCell(&view, model.index(1, 0));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->parentWidget(), frozen->viewport());
        QCOMPARE(editor->text(), text);
        // No second editor lies under the frozen view in the main viewport.
        QCOMPARE(view.viewport()->findChild<QLineEdit *>(), nullptr);

        // After Escape, column 2, outside the frozen column, edits in the main viewport.
        QTest::keyClick(editor, Qt::Key_Escape);
        editVisibleCell(&view, model.index(1, 2));
        QCOMPARE(QApplication::focusWidget()->parentWidget(), view.viewport());
    }

    // The button at the end of the line posts the text, closes the editor and says it was clicked.
    void aCellButtonCommitsClosesAndReports()
    {
        // The button is a QAction named cellButton on the line edit, with the delegate's text as
        // its tooltip; triggering it commits 2*3 as text, hides the editor and emits buttonClicked
        // once.
        QStandardItemModel model(1, 2);
        QTreeView view;
        view.setModel(&model);
        auto *delegate = new ButtonLineDelegate(u"编辑"_s, &view);
        view.setItemDelegateForColumn(1, delegate);
        int clicks = 0;
        connect(delegate, &ButtonLineDelegate::buttonClicked, this, [&clicks] { ++clicks; });
        view.show();
        view.edit(model.index(0, 1));
        auto *editor = view.viewport()->findChild<QLineEdit *>();
        QVERIFY(editor != nullptr);
        editor->setText(u"2*3"_s);
        auto *button = editor->findChild<QAction *>(u"cellButton"_s);
        QVERIFY(button != nullptr);
        QCOMPARE(button->toolTip(), u"编辑"_s);
        button->trigger();
        QCOMPARE(model.index(0, 1).data().toString(), u"2*3"_s);
        QVERIFY(!editor->isVisible());
        QCOMPARE(clicks, 1);
    }

    // A drag selects whole rows in the order shown, upwards as well; a press in the header's
    // top-left corner expands the tree and selects every row, elsewhere in the header it does not.
    void aDragSelectsWholeRowsAndTheCornerSelectsAll()
    {
        QStandardItemModel model(4, 3);
        model.setItem(0, 0, new QStandardItem(u"甲"_s));
        model.item(0, 0)->appendRow({new QStandardItem(u"子"_s), new QStandardItem, new QStandardItem});
        QTreeView view;
        view.setModel(&model);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        new RowRangeSelection(&view);
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.expandAll();
        const QModelIndex child = model.index(0, 0, model.index(0, 0));
        // Once expanded, rows show as 甲, its child, then rows 1 to 3; dragging from row 2 up to
        // the child selects the three whole rows shown between.
        dragWithLeftButton(view.viewport(), view.visualRect(model.index(2, 1)).center(),
                           view.visualRect(child).center());
        const QModelIndexList rows = view.selectionModel()->selectedRows();
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows.contains(child) && rows.contains(model.index(1, 0)) && rows.contains(model.index(2, 0)));

        view.clearSelection();
        // Collapsed first, so the corner press is seen to expand the tree before it selects the
        // four roots and the child.
        view.collapseAll();
        QTest::mouseClick(view.header()->viewport(), Qt::LeftButton, {}, QPoint(60, 5));
        QCOMPARE(view.selectionModel()->selectedRows().size(), 0);
        QTest::mouseClick(view.header()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(view.isExpanded(model.index(0, 0)));
        QCOMPARE(view.selectionModel()->selectedRows().size(), 5);
    }

    // The sheet makes its frozen column after the page is on screen.
    void aFrozenColumnMadeOnAShownViewShows()
    {
        // Made after the view is exposed, the frozen view shows at once, with no further show
        // event.
        QStandardItemModel model(5, 4);
        QTreeView view;
        view.setModel(&model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *frozen = new FrozenFirstColumn(&view);
        QVERIFY(frozen->frozenView()->isVisible());
    }

    // A view shown before it had a model, as a tab's grid is bound on the tab's first showing:
    // the frozen column's title stands in the header row, as high as the other titles, though the
    // list is empty.
    void aFrozenColumnsTitleShowsOnAViewBoundWhileShown()
    {
        QStandardItemModel model(0, 4);
        model.setHorizontalHeaderLabels({u"类型"_s, u"编号"_s, u"名称"_s, u"数量"_s});
        QTreeView view;
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setModel(&model);
        auto *frozen = new FrozenFirstColumn(&view);
        // The main header gets its height only once laid out, so the check waits for it and then
        // handles pending events before comparing.
        QTRY_VERIFY(view.header()->height() > 0);
        QCoreApplication::processEvents();
        QCOMPARE(frozen->frozenView()->header()->height(), view.header()->height());
    }

    // After Enter moved on, a click on a cell of the row it moved to and a key typed at once put
    // the key in place of the cell's value, as after a pause.
    void aKeyTypedAtOnceAfterAClickReplacesTheValue_data()
    {
        QTest::addColumn<int>("pause");
        QTest::addRow("at once") << 0;
        // Twice the double-click interval puts the key well past any double click.
        QTest::addRow("after a pause") << 2 * QApplication::doubleClickInterval();
    }
    // Typing 7 in 0,2 and Enter move to 1,2 and open an editor there; a click on 1,3 closes it,
    // and the 5 typed next replaces that cell's 30, while 0,2 keeps its 7.
    void aKeyTypedAtOnceAfterAClickReplacesTheValue()
    {
        QFETCH(int, pause);
        RereadGrid grid(3);
        QTreeView &view = grid.view;
        view.setCurrentIndex(grid.model.index(0, 2));
        editVisibleCell(&view, view.currentIndex());
        QTest::keyClicks(QApplication::focusWidget(), u"7"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(view.currentIndex(), grid.model.index(1, 2));
        QTRY_VERIFY(view.viewport()->findChild<QLineEdit *>() != nullptr);

        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(grid.model.index(1, 3)).center());
        QTest::qWait(pause);
        QTest::keyClicks(QApplication::focusWidget(), u"5"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(grid.model.index(1, 3).data().toString(), u"5"_s);
        QCOMPARE(grid.model.index(0, 2).data().toString(), u"7"_s);
    }

    // Enter whose rule names a cell that cannot be edited (a division between items) goes on down
    // the column to one that can, or, without one, stays where it is without asking for an editor.
    void enterPassesCellsThatCannotBeEdited()
    {
        // Rows 1 and 3 of column 2 are read-only: Enter from 0,2 passes row 1 and edits 2,2, and
        // Enter there finds only row 3 below, so 2,2 stays current with no editor.
        RereadGrid grid(4);
        for (const int row : {1, 3})
            grid.model.item(row, 2)->setEditable(false);
        QTreeView &view = grid.view;
        view.setCurrentIndex(grid.model.index(0, 2));
        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_VERIFY(isEditing(&view));
        QCOMPARE(view.currentIndex(), grid.model.index(2, 2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!isEditing(&view));
        QCoreApplication::processEvents();
        QCOMPARE(view.currentIndex(), grid.model.index(2, 2));
        QVERIFY(!isEditing(&view));
    }

    // The editor Enter opened shows its text selected: the first click into it keeps the
    // selection, the next one puts the caret where it falls. F2 opens with the caret at the end.
    void aClickKeepsTheSelectionOfAnEditorEnterOpened()
    {
        RereadGrid grid(3);
        QTreeView &view = grid.view;
        view.setCurrentIndex(grid.model.index(0, 2));
        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_VERIFY(isEditing(&view));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        // Enter opens the editor with its whole text, 30, selected.
        QCOMPARE(editor->selectedText(), u"30"_s);
        // Two pixels into the contents, so the caret falls before the first character.
        const QPoint start(editor->contentsRect().left() + 2, editor->height() / 2);
        QTest::mouseClick(editor, Qt::LeftButton, {}, start);
        QCOMPARE(editor->selectedText(), u"30"_s);
        // Waiting past the double-click interval keeps the second click from being read as a
        // double click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(editor, Qt::LeftButton, {}, start);
        QVERIFY(!editor->hasSelectedText());
        QCOMPARE(editor->cursorPosition(), 0);
        QTest::keyClick(editor, Qt::Key_Escape);

        QTest::keyClick(&view, Qt::Key_F2);
        editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        QVERIFY(!editor->hasSelectedText());
        // F2 leaves no selection and the caret after both characters.
        QCOMPARE(editor->cursorPosition(), 2);
        QTest::keyClick(editor, Qt::Key_Escape);
    }

    void aForgottenMoveDoesNotComeRound_data()
    {
        QTest::addColumn<int>("key");
        // Forgotten while the Enter waits for its editor's commit.
        QTest::newRow("Enter") << static_cast<int>(Qt::Key_Return);
        // Forgotten once the move is queued: the key committed and closed the editor at once.
        QTest::newRow("Right at the end of the text") << static_cast<int>(Qt::Key_Right);
    }

    // The form of a grid closed before the move of a key that left an editor came round: the
    // value is kept, and the grid, shown again, has the cell the form left current, unedited.
    void aForgottenMoveDoesNotComeRound()
    {
        // forgetPendingMove is called right after the key, while its move waits; the editor still
        // closes and 7 is kept, but the cursor stays on the edited cell and no editor opens.
        QFETCH(int, key);
        RereadGrid grid(3);
        QTreeView &view = grid.view;
        const QModelIndex cell = grid.model.index(0, 2);
        view.setCurrentIndex(cell);
        editVisibleCell(&view, cell);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        editor->setText(u"7"_s);
        QTest::keyClick(editor, static_cast<Qt::Key>(key));
        view.findChild<EnterMovesToNextCell *>()->forgetPendingMove();
        QTRY_VERIFY(!isEditing(&view));
        // A short wait gives a queued move the chance to run, so its absence is seen.
        QTest::qWait(20);
        QCOMPARE(cell.data().toString(), u"7"_s);
        QCOMPARE(view.currentIndex(), cell);
        QVERIFY(!isEditing(&view));
    }

private:
    // A shown grid with a frozen first column over a model whose edited row is read again, the
    // cursor put back on the edited cell; Enter goes down the column. Its cells hold "30".
    struct RereadGrid {
        class Model : public QStandardItemModel
        {
        public:
            using QStandardItemModel::QStandardItemModel;
            // Called after each value the model stores; RereadGrid sets it to make the stored cell
            // current.
            std::function<void(const QModelIndex &)> reread;
            bool setData(const QModelIndex &index, const QVariant &value, int role) override
            {
                // Only a stored value is followed by the reread; a refused one returns false and
                // leaves the cursor alone.
                if (!QStandardItemModel::setData(index, value, role))
                    return false;
                reread(index);
                return true;
            }
        };

        explicit RereadGrid(int rows)
            : model(rows, 5)
        {
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < 5; ++column)
                    model.setItem(row, column, new QStandardItem(u"30"_s));
            }
            // model is declared before view, so view is destroyed first and never outlives its
            // model.
            model.reread = [this](const QModelIndex &index) { view.setCurrentIndex(index); };
            view.setModel(&model);
            view.setEditTriggers(GridEditTriggers);
            view.setSelectionMode(QAbstractItemView::ExtendedSelection);
            // The rule goes down the same column: indexBelow gives the next shown row, taken to
            // the current column.
            new EnterMovesToNextCell(&view, [this](const QModelIndex &current) {
                return view.indexBelow(current).siblingAtColumn(current.column());
            });
            new FrozenFirstColumn(&view);
            view.resize(500, 200);
            view.show();
            view.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&view));
        }

        Model model;
        QTreeView view;
    };

    // Each shown row has the same top and height in both views.
    static void compareRows(const QTreeView &view, const FrozenFirstColumn &frozen)
    {
        // Walks the shown rows through indexBelow until past the last, comparing column 0 of each.
        for (QModelIndex row = view.model()->index(0, 0); row.isValid(); row = view.indexBelow(row)) {
            const QRect main = view.visualRect(row);
            const QRect kept = frozen.frozenView()->visualRect(row);
            QCOMPARE(kept.top(), main.top());
            QCOMPARE(kept.height(), main.height());
        }
    }

    // The bounding box of what the delegate paints over the cell's background in a 60x24 cell.
    QRect paintedMark(const QTableView &view, CheckBoxDelegate &delegate)
    {
        // Filled with the view's base colour, read back at 0,0 as the background; each pixel that
        // differs widens the mark's box.
        QImage image(60, 24, QImage::Format_ARGB32);
        image.fill(view.palette().color(QPalette::Base));
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.widget = &view;
        option.rect = image.rect();
        {
            QPainter painter(&image);
            delegate.paint(&painter, option, m_model->index(0, 2));
        }
        const QRgb background = image.pixel(0, 0);
        QRect mark;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != background)
                    mark |= QRect(x, y, 1, 1);
            }
        }
        return mark;
    }

    // Reads the field of row 1, the row init() makes, straight from the table past the model.
    QVariant stored(const QString &field)
    {
        QSqlQuery query(m_db);
        query.exec(u"select "_s + field + u" from T where ID=1"_s);
        return query.next() ? query.value(0) : QVariant();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QSqlDatabase m_db;
    std::unique_ptr<GridTableModel> m_model;
};

// Returns runWindowTest's result, which the test runner takes as this suite's outcome.
int runGridKitWidgetsTests(int argc, char **argv)
{
    GridKitWidgetsTest test;
    return runWindowTest(&test, argc, argv);
}

#include "test_grid_kit_widgets.moc"
