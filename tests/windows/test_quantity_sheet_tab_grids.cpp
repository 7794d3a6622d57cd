// The quantity sheet's lower tab grids, whose kind column stays frozen at the left: rows added
// from the picker show from their code on, and a key typed right after a click replaces a value.
#include "core/gridkit/GridKit.h"
#include "core/gridkit/GridKitWidgets.h"
#include "workbench/pickers/uTHZS.h"

#include "QuantitySheetWindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

using namespace Qt::StringLiterals;

class TestQuantitySheetTabGrids : public QObject, protected QuantitySheetWindow
{
    Q_OBJECT

private slots:
    void init() { openActiveSheet(); }
    void cleanup() { closeSheet(); }

    // On a narrow screen the parts' quantity lies past the grid's right edge; a part added from
    // the picker, its quantity typed there as a user does, is the current row with its code and
    // name in full beside the frozen kind column.
    void anAddedPartShowsItsCodeAndNameBesideTheKindColumn()
    {
        QCOMPARE(statementError(m_db, u"insert into ZCSB(GCID,ZLB,FLID,SJLB,PX,DH,MC,SL) values"
                                      "(7,2,'HF010101',43,1,'P1','轴承',4)"_s),
                 QString());
        // As wide as the project window shows it on a screen 1024 pixels wide.
        m_sheet->resize(820, 640);
        reloadSheet(1, u"2008华中送电装材"_s);
        m_sheet->show();
        chooseDivision(u"1.1"_s);
        QTreeView *parts = partsGrid();
        const QAbstractItemModel *model = parts->model();
        QVERIFY(parts->header()->sectionPosition(SL) + parts->columnWidth(SL) > parts->viewport()->width());

        command(u"MenuItem4"_s)->trigger();
        auto *picker = m_sheet->findChild<TfrmTHZS *>();
        QVERIFY(picker != nullptr);
        picker->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(picker));
        QTableView *library = picker->ehSBCL;
        const QModelIndex quantity = library->model()->index(0, TfrmTHZS::ColSL);
        const QString code = library->model()->index(0, TfrmTHZS::ColDH).data().toString();
        QTest::mouseClick(library->viewport(), Qt::LeftButton, {}, library->visualRect(quantity).center());
        QTest::keyClick(library, Qt::Key_5);
        auto *editor = library->viewport()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(editor != nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(model->rowCount(), 2);
        QTest::mouseClick(picker->RzBB_Cancel, Qt::LeftButton);

        const QModelIndex current = parts->currentIndex();
        QCOMPARE(current.siblingAtColumn(DH).data().toString(), code);
        QCOMPARE(readValue(m_db, u"select SL from ZCSB where DH=?"_s, {code}).toDouble(), 5.0);
        const int kinds = frozenColumn(parts)->width();
        const QRect codeCell = parts->visualRect(current.siblingAtColumn(DH));
        const QRect nameCell = parts->visualRect(current.siblingAtColumn(MC));
        QVERIFY2(codeCell.left() >= kinds, qPrintable(QDebug::toString(codeCell)));
        QVERIFY2(nameCell.right() < parts->viewport()->width(), qPrintable(QDebug::toString(nameCell)));
    }

    // Moving the current cell to a column scrolled out at the left brings it out beside the kind
    // column, not beneath it.
    void aCellMovedToOnTheLeftIsNotHiddenUnderTheKindColumn()
    {
        QCOMPARE(statementError(m_db, u"insert into ZCSB(GCID,ZLB,FLID,SJLB,PX,DH,MC,SL) values"
                                      "(7,2,'HF010101',33,1,'M1','钢芯铝绞线',4),(7,2,'HF010101',33,2,'M2','导线',4)"_s),
                 QString());
        chooseDivision(u"1.1"_s);
        QTreeView *parts = partsGrid();
        const QAbstractItemModel *model = parts->model();
        parts->setCurrentIndex(model->index(0, model->columnCount() - 1));
        QVERIFY(parts->horizontalScrollBar()->value() > 0);
        parts->setFocus();
        QTest::keyClick(parts, Qt::Key_Return); // from the remark to the next row's code
        QTRY_COMPARE(parts->currentIndex().row(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(parts->currentIndex().column(), int(DH));
        QVERIFY(parts->visualRect(parts->currentIndex()).left() >= frozenColumn(parts)->width());
    }

    // A click on the current cell and a key typed at once: the key replaces the value.
    void aKeyTypedAtOnceAfterAClickReplacesAComponentsUsage()
    {
        QTreeView *lines = showTwoComponentLines();
        QVERIFY(lines != nullptr);
        const QModelIndex usage = lines->model()->index(1, Usage);
        const QString code = usage.siblingAtColumn(1).data().toString();
        lines->setCurrentIndex(usage);
        lines->setFocus();

        QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->visualRect(usage).center());
        QTest::keyClicks(QApplication::focusWidget(), u"7"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(readValue(m_db, u"select DWYL from ZMCJ where DH=?"_s, {code}).toDouble(), 7.0);
    }

private:
    enum PartColumn { DH = 1, MC = 2, SL = 5 };
    static constexpr int Usage = 5; // a component line's 单位用量

    QTreeView *partsGrid() const
    {
        m_sheet->findChild<QTabWidget *>(u"pcDEFS"_s)->setCurrentIndex(TfrmGCL::TabXMZS);
        return m_sheet->findChild<QTreeView *>(u"ehXMZS"_s);
    }
    static QTreeView *frozenColumn(const QTreeView *view)
    {
        return view->findChild<FrozenFirstColumn *>()->frozenView();
    }
};

QTEST_MAIN(TestQuantitySheetTabGrids)
#include "test_quantity_sheet_tab_grids.moc"
