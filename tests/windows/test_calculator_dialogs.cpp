// The formula editor and the shape and hardware calculators, driven as a user would.
#include "core/data/uDM.h"
#include "workbench/quantity/uJSS.h"
#include "workbench/calculators/uTXSL.h"
#include "workbench/calculators/uWJJS.h"

#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Returns an empty string when the cell has no item, so comparisons on rows the dialog never
// filled fail cleanly instead of dereferencing null.
QString cell(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item != nullptr ? item->text() : QString();
}

// Assumes the item already exists. The tests read recomputed values straight after this call
// without turning the event loop, so the dialog's reaction to the text change must run inside
// setText.
void setCell(QTableWidget *grid, int row, int column, const QString &text)
{
    grid->item(row, column)->setText(text);
}

// Scans column 0 from the top and returns the first row whose text equals name. Returns -1 when no
// row matches.
int rowNamed(const QTableWidget *grid, const QString &name)
{
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (cell(grid, row, 0) == name)
            return row;
    }
    return -1;
}

// The in-cell editor is a QLineEdit parented to the viewport. The first visible one is taken as
// the open editor, and nullptr means no cell is being edited.
QLineEdit *openEditor(const QTableWidget *grid)
{
    for (auto *line : grid->viewport()->findChildren<QLineEdit *>()) {
        if (line->isVisible())
            return line;
    }
    return nullptr;
}

// Looks the action up by object name and triggers it directly. A name the dialog lacks
// dereferences null and crashes the test rather than failing it.
void trigger(QDialog &dialog, const QString &action)
{
    dialog.findChild<QAction *>(action)->trigger();
}

// Sends a real left click through QTest, so the button's clicked signal fires as it would for a
// user.
void click(QDialog &dialog, const QString &button)
{
    QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
}

}  // namespace

class TestCalculatorDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Each test gets a fresh program folder. start() must succeed before any dialog is built,
    // because the dialogs and the notifier's message list come from it.
    void init()
    {
        m_fixture = std::make_unique<ProgramFolderFixture>();
        QVERIFY(m_fixture->start());
    }
    // Destroys the fixture after every test, so no messages or files carry into the next one.
    void cleanup() { m_fixture.reset(); }

    void editorLoadsTermsAndReturnsTheEditedSum()
    {
        TfrmJSS editor;
        editor.Formula = u"[2*3]+[4]"_s;
        editor.Descriptions = u"坑 一,槽"_s;
        // The two bracketed terms become two rows, with the descriptions split on the comma. [2*3]
        // evaluates to 6 and [4] to 4, so the sum label reads 10.000.
        editor.LoadFormula();
        QTableWidget *grid = editor.grJSS;
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(cell(grid, 0, TfrmJSS::ColSM), u"坑 一"_s);
        QCOMPARE(cell(grid, 0, TfrmJSS::ColSZ), u"6"_s);
        QCOMPARE(editor.lbSum->text(), u"10.000"_s);

        // Editing a term recomputes its value cell at once: 5*5 shows 25.
        setCell(grid, 1, TfrmJSS::ColSR, u"5*5"_s);
        QCOMPARE(cell(grid, 1, TfrmJSS::ColSZ), u"25"_s);
        setCell(grid, 0, TfrmJSS::ColSR, u"2*2"_s);
        // On OK the rows are rebuilt into the formula in row order, each wrapped in brackets: 2*2
        // = 4 plus 5*5 = 25 gives Result 29. The descriptions come back unchanged.
        click(editor, u"btnOK"_s);
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(editor.Formula, u"[2*2]+[5*5]"_s);
        QCOMPARE(editor.Descriptions, u"坑 一,槽"_s);
        QCOMPARE(editor.Result, 29.0);
    }

    // A term the parser rejects is said to be wrong and edited again; OK takes no formula with it.
    void anUnbalancedTermIsRefusedAndEditedAgain()
    {
        TfrmJSS editor;
        editor.Formula = u"[2*3]+[4]"_s;
        // The dialog is shown so that focus moves and the cell editor can reopen, which the rest
        // of this test checks.
        editor.LoadFormula();
        editor.show();
        QTableWidget *grid = editor.grJSS;
        setCell(grid, 1, TfrmJSS::ColSR, u"3*(2+"_s);
        // A term that fails to parse leaves its value cell empty instead of holding a stale
        // number.
        QCOMPARE(cell(grid, 1, TfrmJSS::ColSZ), QString());
        const QStringList &messages = m_fixture->notifier().messages;
        // The message can arrive after this point, so QTRY polls the notifier until it does.
        QTRY_VERIFY(!messages.isEmpty());
        QVERIFY2(messages.last().startsWith(u"计算式［3*(2+］有误："_s), qPrintable(messages.last()));
        QTRY_COMPARE(grid->currentRow(), 1);
        QVERIFY(openEditor(grid) != nullptr);

        // Counts the messages so far, so the next step can check that OK adds exactly one more.
        const qsizetype said = messages.size();
        // OK with a bad term is refused: the result stays Rejected, the dialog stays open and
        // Formula keeps its loaded value.
        click(editor, u"btnOK"_s);
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QVERIFY(editor.isVisible());
        QCOMPARE(messages.size(), said + 1);
        QCOMPARE(editor.Formula, u"[2*3]+[4]"_s);
        QLineEdit *term = openEditor(grid);
        QVERIFY(term != nullptr);
        QCOMPARE(term->text(), u"3*(2+"_s);
        // Fixing the text in the still-open editor is enough. The next OK commits it: 6 + 3*(2+1)
        // = 6 + 9 = 15.
        term->setText(u"3*(2+1)"_s);
        click(editor, u"btnOK"_s);
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(editor.Formula, u"[2*3]+[3*(2+1)]"_s);
        QCOMPARE(editor.Result, 15.0);
    }

    // Each window shows its hint above its controls.
    void theHintsAreShown_data()
    {
        // Each row pairs a dialog's object name with the exact hint text that dialog must show.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("hint");
        QTest::addRow("编辑计算式") << u"frmJSS"_s << u"将每条表达式的值，累加作为新表达式，设置到工程量计算式中。"_s;
        QTest::addRow("图形算量") << u"frmTXSL"_s << u"请选择相应公式，填写相关参数信息。"_s;
        QTest::addRow("五金计算") << u"frmWJJS"_s
                              << u"钢材理论重量(G)的单位为“kg/m”线材计算重量单位为“kg/km”，可双击主材参数数据选择五金参数。"_s;
    }
    void theHintsAreShown()
    {
        QFETCH(QString, window);
        QFETCH(QString, hint);
        std::unique_ptr<QDialog> dialog;
        // Any name other than the first two falls through to the hardware calculator.
        if (window == u"frmJSS"_s)
            dialog = std::make_unique<TfrmJSS>();
        else if (window == u"frmTXSL"_s)
            dialog = std::make_unique<TfrmTXSL>();
        else
            dialog = std::make_unique<TfrmWJJS>();
        // A fixed size, so the containment check below does not depend on the platform's default
        // size.
        dialog->resize(1000, 600);
        dialog->show();
        // Visibility and geometry are only meaningful once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const auto *label = dialog->findChild<QLabel *>(u"lbHint"_s);
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), hint);
        QVERIFY(label->isVisible());
        // The hint's geometry must lie wholly inside the dialog, so no part of it is clipped off.
        QVERIFY(dialog->rect().contains(label->geometry()));
    }

    // Enter in a parameter's value posts it and goes on to the next parameter's value.
    void enterMovesToTheNextParameter()
    {
        TfrmTXSL calculator;
        // The quota code is set before LoadShapes, which uses it to choose the preselected shape.
        calculator.QuotaCode = u"JX2-70"_s;
        QVERIFY(calculator.LoadShapes());
        calculator.show();
        calculator.activateWindow();
        // Key clicks reach only the active window, so the test waits until this one is active.
        QVERIFY(QTest::qWaitForWindowActive(&calculator));
        QTableWidget *grid = calculator.grParams;
        grid->setCurrentCell(0, TfrmTXSL::ColCSZ);
        grid->setFocus();
        // editItem opens the editor and gives it focus, so the focus widget is taken to be that
        // editor.
        grid->editItem(grid->item(0, TfrmTXSL::ColCSZ));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        editor->setText(u"7"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        // QTRY waits for the current row to advance from 0 to 1 while staying in the same value
        // column. The typed 7 must also stay in row 0.
        QTRY_COMPARE(grid->currentRow(), 1);
        QCOMPARE(grid->currentColumn(), int(TfrmTXSL::ColCSZ));
        QCOMPARE(cell(grid, 0, TfrmTXSL::ColCSZ), u"7"_s);
        // Enter must not close the dialog as a default button press would.
        QVERIFY(calculator.isVisible());
    }

    void deletingDownToOneTermDropsTheBrackets()
    {
        TfrmJSS editor;
        editor.Formula = u"[1.25]+[4]"_s;
        editor.LoadFormula();
        // Row 1, the [4] term, is made current so that acDelete removes it.
        editor.grJSS->setCurrentCell(1, TfrmJSS::ColSR);
        trigger(editor, u"acDelete"_s);
        QCOMPARE(editor.grJSS->rowCount(), 1);
        click(editor, u"btnOK"_s);
        // With a single term left, the formula is written without brackets: 1.25, not [1.25].
        QCOMPARE(editor.Formula, u"1.25"_s);
        QCOMPARE(editor.Result, 1.25);
    }

    void cancelChangesNothing()
    {
        TfrmJSS editor;
        editor.Formula = u"[1]+[2]"_s;
        editor.LoadFormula();
        // Adds a third row that Cancel must throw away.
        trigger(editor, u"acAdd"_s);
        QCOMPARE(editor.grJSS->rowCount(), 3);
        click(editor, u"btnCancel"_s);
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QCOMPARE(editor.Formula, u"[1]+[2]"_s);
        // Cancel writes nothing back. Formula keeps its input and Result keeps its initial 0.
        QCOMPARE(editor.Result, 0.0);
    }

    void calculatorTermFillsTheCurrentRowOrANewOne()
    {
        TfrmJSS editor;
        editor.QuotaCode = u"JX2-1"_s;
        QString askedFor;
        // Both calculators are replaced by lambdas. The shape stub records the quota code it is
        // given and returns a fixed term of value 6, while the hardware stub returns an empty
        // optional, meaning the user cancelled.
        editor.openShapeCalculator = [&askedFor](QWidget *, const QString &code) {
            askedFor = code;
            return std::optional<CalculatedTerm>(CalculatedTerm{u"基坑"_s, u"(2*3)*1"_s, 6});
        };
        editor.openHardwareCalculator = [](QWidget *, const QString &) { return std::optional<CalculatedTerm>(); };
        editor.LoadFormula();
        // The editor passes its own QuotaCode to the calculator and puts the term into the current
        // row. The row count stays at the single row the empty formula loaded.
        trigger(editor, u"acShape"_s);
        QCOMPARE(askedFor, u"JX2-1"_s);
        QCOMPARE(editor.grJSS->rowCount(), 1);
        // An empty optional adds no row and changes nothing.
        trigger(editor, u"acHardware"_s);
        QCOMPARE(editor.grJSS->rowCount(), 1);
        // One term, so the formula carries no brackets and the description is the shape's name.
        click(editor, u"btnOK"_s);
        QCOMPARE(editor.Formula, u"(2*3)*1"_s);
        QCOMPARE(editor.Descriptions, u"基坑"_s);
        QCOMPARE(editor.Result, 6.0);
    }

    // The shape's name a calculator gives its term, and a stored one, are shown in full.
    void termDescriptionsShowInFull()
    {
        const QString shape = u"基坑土方(放坡开挖)"_s;
        TfrmJSS editor;
        editor.openShapeCalculator = [&shape](QWidget *, const QString &) {
            return std::optional<CalculatedTerm>(CalculatedTerm{shape, u"(2*3)*1"_s, 6});
        };
        editor.LoadFormula();
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        trigger(editor, u"acShape"_s);
        const auto fits = [&editor](const QString &text) {
            // A text fits when its pixel width, measured with the grid's own font, is less than
            // the width of the description column.
            return editor.grJSS->fontMetrics().horizontalAdvance(text) < editor.grJSS->columnWidth(TfrmJSS::ColSM);
        };
        // Checked after a calculator term is added, so that adding a term must widen the column as
        // needed.
        QVERIFY(fits(shape));

        const QString stored = u"基槽开挖(双面放边坡)×2"_s;
        // Reloading with a stored description checks the second path, where the width comes from
        // LoadFormula rather than from a calculator term.
        editor.Formula = u"1"_s;
        editor.Descriptions = stored;
        editor.LoadFormula();
        QVERIFY(fits(stored));
    }

    void shapeCalculatorPreselectsAndMultipliesByTheCount()
    {
        TfrmTXSL calculator;
        calculator.QuotaCode = u"JX2-70"_s;
        // For this quota code LoadShapes preselects a shape and fills its five parameters, with c
        // set to 0.3 by default.
        QVERIFY(calculator.LoadShapes());
        QCOMPARE(calculator.tvShapes->currentItem()->text(0), u"基槽开挖(双面放边坡)"_s);
        QTableWidget *grid = calculator.grParams;
        QCOMPARE(grid->rowCount(), 5);
        QCOMPARE(cell(grid, rowNamed(grid, u"c"_s), TfrmTXSL::ColCSZ), u"0.3"_s);
        setCell(grid, rowNamed(grid, u"b"_s), TfrmTXSL::ColCSZ, u"1"_s);
        setCell(grid, rowNamed(grid, u"h"_s), TfrmTXSL::ColCSZ, u"2"_s);
        setCell(grid, rowNamed(grid, u"L"_s), TfrmTXSL::ColCSZ, u"10"_s);
        // The count spin box multiplies the whole shape: the formula is the shape's expression in
        // parentheses times 2.
        calculator.seCount->setValue(2);
        click(calculator, u"btnOK"_s);
        // (1 + 2*0.3 + 0.33*2) * 2 * 10 = 45.2, two trenches: 90.4
        QCOMPARE(calculator.Formula, u"((1+2*0.3+0.33*2)*2*10)*2"_s);
        // Compared within a tolerance, since the decimal factors do not add up exactly in binary
        // floating point.
        QVERIFY(qAbs(calculator.Result - 90.4) < 1e-9);
        QCOMPARE(calculator.ShapeName, u"基槽开挖(双面放边坡)"_s);
    }

    void shapeCalculatorOnACategoryGivesNothing()
    {
        TfrmTXSL calculator;
        calculator.QuotaCode = u"JX9-1"_s;
        // For this code the selection lands on a category node, which has no parameters.
        QVERIFY(calculator.LoadShapes());
        QCOMPARE(calculator.tvShapes->currentItem()->text(0), u"土方开挖"_s);
        QCOMPARE(calculator.grParams->rowCount(), 0);
        // OK on a category returns no shape: the name is empty and Result stays 0.
        click(calculator, u"btnOK"_s);
        QVERIFY(calculator.ShapeName.isEmpty());
        QCOMPARE(calculator.Result, 0.0);
    }

    void hardwareCalculatorComputesTheWeightAndPicksModels()
    {
        TfrmWJJS calculator;
        calculator.QuotaCode = u"JD7-6"_s;
        // The weight row is derived from the other parameters, so its value cell must not be
        // editable by hand.
        QVERIFY(calculator.LoadItems());
        QCOMPARE(calculator.tvItems->currentItem()->text(0), u"钢芯铝绞线"_s);
        QTableWidget *grid = calculator.grParams;
        const int weightRow = rowNamed(grid, u"理论重量"_s);
        QVERIFY(!(grid->item(weightRow, TfrmWJJS::ColCSZ)->flags() & Qt::ItemIsEditable));
        setCell(grid, rowNamed(grid, u"铝截面"_s), TfrmWJJS::ColCSZ, u"100"_s);
        setCell(grid, rowNamed(grid, u"钢截面"_s), TfrmWJJS::ColCSZ, u"10"_s);
        // 100 * 2.703 + 10 * 7.8 = 348.3 kg/km
        QCOMPARE(cell(grid, weightRow, TfrmWJJS::ColCSZ), u"348.3"_s);
        // The computed weight is copied both into the formula box and into the result box.
        QCOMPARE(calculator.edJSS->text(), u"348.3"_s);
        QCOMPARE(calculator.edResult->text(), u"348.3"_s);

        // PickColumn names the model column that a double click on the models grid takes its value
        // from. For this item it is L3, and the grid lists two models.
        QCOMPARE(calculator.PickColumn, u"L3"_s);
        const QAbstractItemModel *models = calculator.grModels->model();
        QCOMPARE(models->rowCount(), 2);
        // Emits the signal directly instead of clicking, so the outcome does not depend on where
        // row 1 is drawn. Picking the second model replaces the formula box with that model's
        // value, 732.6.
        emit calculator.grModels->doubleClicked(models->index(1, 0));
        QCOMPARE(calculator.edJSS->text(), u"732.6"_s);
        click(calculator, u"btnOK"_s);
        QCOMPARE(calculator.ItemName, u"钢芯铝绞线"_s);
        QCOMPARE(calculator.Formula, u"732.6"_s);
        // OK returns the chosen item, with the formula box as both Formula and Result.
        QCOMPARE(calculator.Result, 732.6);
    }

    void hardwareWeightOfZeroClearsTheFormulaBox()
    {
        TfrmWJJS calculator;
        calculator.QuotaCode = u"JD7-18"_s;
        QVERIFY(calculator.LoadItems());
        QCOMPARE(calculator.tvItems->currentItem()->text(0), u"圆钢"_s);
        QCOMPARE(calculator.PickColumn, u"L2"_s);
        // For this item the pick column is L2 and the models grid has two columns.
        QCOMPARE(calculator.grModels->model()->columnCount(), 2);
        QTableWidget *grid = calculator.grParams;
        const int diameter = rowNamed(grid, u"直径"_s);
        setCell(grid, diameter, TfrmWJJS::ColCSZ, u"10"_s);
        QCOMPARE(calculator.edJSS->text(), u"0.617"_s);
        // A diameter of 0 gives a weight of 0. The formula box is then left empty rather than
        // showing 0, while the result box still reads 0.
        setCell(grid, diameter, TfrmWJJS::ColCSZ, u"0"_s);
        QVERIFY(calculator.edJSS->text().isEmpty());
        QCOMPARE(calculator.edResult->text(), u"0"_s);
    }

    // A user picks an item in the tree and types its dimension at once: the keys go to the
    // quantity column, and Enter computes the weight instead of closing the calculator.
    void hardwareQuantitiesAreTypedAfterChoosingAnItem()
    {
        TfrmWJJS calculator;
        calculator.QuotaCode = u"JX9-1"_s;
        // The item is chosen by a real click in the tree, so keyboard focus ends where a user's
        // would.
        showAndChoose(calculator, u"圆钢"_s);
        for (const Qt::Key key : {Qt::Key_1, Qt::Key_0, Qt::Key_Return})
            QTest::keyClick(QApplication::focusWidget(), key); // the cell's editor, once it opens
        // QTRY because the editor opens and commits over several event-loop turns.
        QTRY_COMPARE(calculator.edJSS->text(), u"0.617"_s);
        QVERIFY(calculator.isVisible());
    }

    // Enter posts a quantity and goes on to the next one: the second typed is not put over the first.
    void enterMovesToTheNextHardwareQuantity()
    {
        TfrmWJJS calculator;
        showAndChoose(calculator, u"钢芯铝绞线"_s);
        QTableWidget *grid = calculator.grParams;
        // With no cell clicked first, the first key must open the editor on the first quantity
        // row.
        for (const Qt::Key key : {Qt::Key_2, Qt::Key_4, Qt::Key_0, Qt::Key_Return})
            QTest::keyClick(QApplication::focusWidget(), key); // the cell's editor, once it opens
        // Enter commits 240 and moves to row 1. Waiting for this before typing keeps the next
        // digits out of row 0.
        QTRY_COMPARE(grid->currentRow(), 1);
        for (const Qt::Key key : {Qt::Key_3, Qt::Key_0, Qt::Key_Return})
            QTest::keyClick(QApplication::focusWidget(), key);
        // The second value lands in row 1, and row 0 keeps 240.
        QTRY_COMPARE(cell(grid, 1, TfrmWJJS::ColCSZ), u"30"_s);
        QCOMPARE(cell(grid, 0, TfrmWJJS::ColCSZ), u"240"_s);
        // G = a × 2.703 + s × 7.8 = 648.72 + 234
        QCOMPARE(calculator.edJSS->text(), u"882.72"_s);
        QVERIFY(calculator.isVisible());
    }

private:
    // Shows the hardware calculator and chooses this item in its tree with a click.
    static void showAndChoose(TfrmWJJS &calculator, const QString &item)
    {
        // QVERIFY inside a helper returns only from the helper. A failure here is recorded, and
        // the calling test goes on against the failed state.
        QVERIFY(calculator.LoadItems());
        calculator.show();
        calculator.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&calculator));
        QTreeWidget *tree = calculator.tvItems;
        // MatchRecursive searches child items too. value(0) yields nullptr when nothing matches,
        // which the next check catches.
        QTreeWidgetItem *chosen = tree->findItems(item, Qt::MatchExactly | Qt::MatchRecursive).value(0);
        QVERIFY(chosen != nullptr);
        // Clicks at the centre of the item's rectangle in viewport coordinates, which is what
        // visualItemRect returns.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(chosen).center());
        QCOMPARE(tree->currentItem(), chosen);
    }

    // Created in init and reset in cleanup, so each test runs in its own program folder.
    std::unique_ptr<ProgramFolderFixture> m_fixture;
};

QTEST_MAIN(TestCalculatorDialogs)
#include "test_calculator_dialogs.moc"
