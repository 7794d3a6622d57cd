// The report designer window on the offscreen platform: the main path from opening a template
// to preparing the report from the saved file, and the keys.
#include "costing/designer/DesignerCanvas.h"
#include "costing/designer/DesignerModel.h"
#include "costing/designer/MemoPropertyPanel.h"
#include "costing/designer/ReportDesignerWindow.h"
#include "costing/reports/ReportPreparation.h"
#include "costing/reports/ReportPreview.h"
#include "costing/reports/TemplateFormat.h"
#include "core/data/SafeFileWrite.h"

#include "RecordingPrompter.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace designer;
using namespace reports;

namespace {

// Starting template that init writes for every test. The column-header band is band 0 and the
// master-data band is band 1. XH sits at x 0 mm, 12 mm wide and 7 mm high, and fyJE1 sits at x 40
// mm, 25 mm wide, with the format 00.00. The tests below build their expected rectangles from
// these numbers.
const QByteArray DetailTemplate = QByteArrayLiteral(
    "kova-report version=1\n"
    "page width=210 height=297 orientation=landscape\n"
    "band kind=column-header height=8\n"
    "  memo name=h1 x=0 y=0 w=12 h=8 text=\"序号\" align=center frames=ltrb\n"
    "band kind=master-data height=7\n"
    "  memo name=XH x=0 y=0 w=12 h=7 text=\"[XH]\" frames=lrb\n"
    "  memo name=fyJE1 x=40 y=0 w=25 h=7 text=\"[HJ_FYJE]\" align=right frames=lrb format=\"00.00\"\n");

// Returns the first action, in findChildren order, whose caption equals text exactly, or nullptr
// if none matches. Callers call trigger() on the result straight away.
QAction *action(QWidget *window, const QString &text)
{
    // findChildren searches recursively by default, so actions on menus and toolbars below the
    // window are found too.
    for (QAction *found : window->findChildren<QAction *>()) {
        if (found->text() == text)
            return found;
    }
    return nullptr;
}

// Gathers every prepared object whose style name equals name, in page order and then object order.
// A memo in the master-data band therefore yields one object per data row, and index 0 is the
// first row.
QList<PreparedObject> objectsNamed(const PreparedReport &report, const QString &name)
{
    QList<PreparedObject> objects;
    for (const PreparedPage &page : report.pages) {
        for (const PreparedObject &object : page.objects) {
            if (object.style().name == name)
                objects.append(object);
        }
    }
    return objects;
}

} // namespace

class ReportDesignerTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before each test function. Resetting the prompter drops answers and
    // questions left over from the last test. Rewriting the file undoes any save an earlier test
    // made.
    void init()
    {
        m_prompter = RecordingPrompter();
        QVERIFY(m_folder.isValid());
        // The bad-template test expects this file name, followed by a line number, in its error
        // text.
        m_path = m_folder.filePath(QStringLiteral("分部分项明细表.rmf"));
        QVERIFY(writeFileAtomically(m_path, DetailTemplate));
    }

    void movedMemoWithNewTextShowsInTheReportPreparedFromTheSavedFile()
    {
        ReportDesignerWindow window(m_prompter);
        QVERIFY(openShown(window));

        DesignerCanvas *canvas = window.canvas();
        // Millimetres are turned into canvas pixels with this factor. A 15 mm drag is therefore
        // qRound(15 * scale) pixels.
        const double scale = DesignerCanvas::PixelsPerMillimetre;
        const QPoint start = canvas->memoRect(QStringLiteral("XH")).center().toPoint();
        const QPoint end = start + QPoint(qRound(15 * scale), 0);
        QTest::mousePress(canvas, Qt::LeftButton, {}, start);
        QTest::mouseMove(canvas, end);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, end);
        QCOMPARE(window.model()->selection(), QStringList{QStringLiteral("XH")});
        // The drag starts at x 0 mm, so XH moves to 15 mm. Its 12 × 7 mm size is unchanged.
        QCOMPARE(window.model()->memo(QStringLiteral("XH"))->rect, QRectF(15, 0, 12, 7));

        auto *text = window.propertyPanel()->findChild<QPlainTextEdit *>();
        QVERIFY(text);
        QCOMPARE(text->toPlainText(), QStringLiteral("[XH]"));
        text->setPlainText(QStringLiteral("第[XH]项"));
        // A synthetic focus-out commits the typed text to the model without moving real focus.
        // Before it, the model still holds [XH].
        QFocusEvent focusOut(QEvent::FocusOut);
        QApplication::sendEvent(text, &focusOut);
        QCOMPARE(window.model()->memo(QStringLiteral("XH"))->text, QStringLiteral("第[XH]项"));
        // The trailing asterisk marks an unsaved change.
        QVERIFY(window.windowTitle().endsWith(u'*'));

        action(&window, QStringLiteral("保存"))->trigger();
        QVERIFY(!window.model()->isModified());

        // The file is read back independently of the window, so this checks what was written to
        // disk, not the model.
        const TemplateLoadResult saved = loadTemplateFile(m_path);
        QVERIFY2(saved.ok, qPrintable(saved.error.toString()));
        ReportRows rows;
        rows.columns = QStringList{QStringLiteral("XH"), QStringLiteral("HJ_FYJE")};
        rows.rows = {{1, 10.0}, {2, 20.0}};
        // The lambda answers std::nullopt for every variable name the preparation asks about.
        const PreparedReport report = prepareReport(saved.report, rows, [](const QString &) { return std::nullopt; });
        const QList<PreparedObject> numbers = objectsNamed(report, QStringLiteral("XH"));
        const QList<PreparedObject> amounts = objectsNamed(report, QStringLiteral("fyJE1"));
        // Two data rows give two printed copies of each master-data memo.
        QCOMPARE(numbers.size(), 2);
        QCOMPARE(amounts.size(), 2);
        // With XH = 1 the text 第[XH]项 becomes 第1项.
        QCOMPARE(numbers[0].text, QStringLiteral("第1项"));
        QCOMPARE(numbers[1].text, QStringLiteral("第2项"));
        // 15 mm from the band's left edge now, the amount still at 40 mm.
        QCOMPARE(amounts[0].rect.left() - numbers[0].rect.left(), 25.0);
    }

    // Each plain arrow key moves the selection 1 mm, and Shift with an arrow changes its size 1
    // mm.
    void arrowKeysMoveShiftArrowsResizeAndUndoTakesBothBack()
    {
        ReportDesignerWindow window(m_prompter);
        QVERIFY(openShown(window));
        DesignerCanvas *canvas = window.canvas();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->memoRect(QStringLiteral("fyJE1")).center().toPoint());
        QTest::keyClick(canvas, Qt::Key_Right);
        QTest::keyClick(canvas, Qt::Key_Right);
        QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
        // Two Right presses give 40 + 2 = 42. Shift+Down grows the height from 7 to 8.
        QCOMPARE(window.model()->memo(QStringLiteral("fyJE1"))->rect, QRectF(42, 0, 25, 8));
        action(&window, QStringLiteral("撤销"))->trigger(); // the resize
        action(&window, QStringLiteral("撤销"))->trigger(); // both steps right, kept as one
        QCOMPARE(window.model()->memo(QStringLiteral("fyJE1"))->rect, QRectF(40, 0, 25, 7));
        // Undoing every step returns the model to its saved state, so it no longer counts as
        // modified.
        QVERIFY(!window.model()->isModified());
    }

    void draggingTheCornerHandleResizesAndTheLowerEdgeSetsTheBandHeight()
    {
        ReportDesignerWindow window(m_prompter);
        QVERIFY(openShown(window));
        DesignerCanvas *canvas = window.canvas();
        const double scale = DesignerCanvas::PixelsPerMillimetre;
        const QRectF memo = canvas->memoRect(QStringLiteral("fyJE1"));
        QTest::mouseClick(canvas, Qt::LeftButton, {}, memo.center().toPoint());
        // Pressing 2 pixels inside the bottom-right corner keeps the press on the corner handle
        // within the memo.
        const QPoint corner = (memo.bottomRight() - QPointF(2, 2)).toPoint();
        const QPoint grown = corner + QPoint(qRound(5 * scale), qRound(2 * scale));
        QTest::mousePress(canvas, Qt::LeftButton, {}, corner);
        QTest::mouseMove(canvas, grown);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, grown);
        // 25 + 5 = 30 mm wide and 7 + 2 = 9 mm high. The memo is now taller than its 7 mm band.
        QCOMPARE(window.model()->memo(QStringLiteral("fyJE1"))->rect, QRectF(40, 0, 30, 9));

        // The master-data band (7 mm) gets 3 mm taller, below a point free of memos.
        const QRectF band = canvas->bandRect(1);
        // XH spans 0 to 12 mm and fyJE1 spans 40 to 70 mm, so 30 mm from the band's left edge is
        // free. The press lands on the band's lower edge rather than on a memo.
        const QPoint edge(qRound(band.left() + 30 * scale), qRound(band.bottom()));
        const QPoint lower = edge + QPoint(0, qRound(3 * scale));
        QTest::mousePress(canvas, Qt::LeftButton, {}, edge);
        QTest::mouseMove(canvas, lower);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, lower);
        // 7 + 3 = 10 mm.
        QCOMPARE(window.model()->report().bands[1].height, 10.0);
    }

    void copyCutAndPasteGoThroughTheClipboard()
    {
        ReportDesignerWindow window(m_prompter);
        QVERIFY(openShown(window));
        DesignerModel *model = window.model();
        model->select({QStringLiteral("XH")});
        action(&window, QStringLiteral("复制"))->trigger();
        action(&window, QStringLiteral("粘贴"))->trigger();
        // The pasted copy gets the new name XH1, and only it is selected.
        QCOMPARE(model->selection(), QStringList{QStringLiteral("XH1")});
        QCOMPARE(model->memo(QStringLiteral("XH1"))->rect, QRectF(1, 1, 12, 7)); // a grid step off the original

        // Cut removes the selected copy, XH1, and keeps it on the clipboard for the next paste.
        action(&window, QStringLiteral("剪切"))->trigger();
        QVERIFY(!model->memo(QStringLiteral("XH1")));
        // Band 0 is the column-header band. The paste lands in the current band, not in the band
        // the memo was cut from.
        model->setCurrentBand(0);
        action(&window, QStringLiteral("粘贴"))->trigger();
        QCOMPARE(model->find(QStringLiteral("XH1")).band, 0);

        // This plain text looks like a template line but is not memo content, so paste must ignore
        // it.
        QApplication::clipboard()->setText(QStringLiteral("memo name=x"));
        const int steps = model->undoStack()->count();
        action(&window, QStringLiteral("粘贴"))->trigger(); // plain text is not memos
        // An ignored paste adds no step to the undo stack.
        QCOMPARE(model->undoStack()->count(), steps);
    }

    // 粘贴 is offered only while the clipboard holds text boxes.
    void pasteIsEnabledOnlyWithTextBoxesCopied()
    {
        // Emptying the clipboard first keeps memos copied by an earlier test from enabling paste.
        QApplication::clipboard()->clear();
        ReportDesignerWindow window(m_prompter);
        QVERIFY(openShown(window));
        QAction *paste = action(&window, QStringLiteral("粘贴"));
        QVERIFY(!paste->isEnabled());
        window.model()->select({QStringLiteral("XH")});
        action(&window, QStringLiteral("复制"))->trigger();
        // QTRY_VERIFY keeps processing events until the condition holds or a timeout passes. The
        // action's state follows the clipboard only after its change notice is handled.
        QTRY_VERIFY(paste->isEnabled());
        QApplication::clipboard()->setText(QStringLiteral("memo name=x"));
        QTRY_VERIFY(!paste->isEnabled());
    }

    // With no text box chosen the format field is disabled and shows no hint, which would be
    // drawn as dark as a value; a chosen text box without a format shows the hint again.
    void theFormatFieldLooksDisabledWithNoTextBoxChosen()
    {
        ReportDesignerWindow window(m_prompter);
        QVERIFY(openShown(window));
        // The field is looked up by its object name, format.
        auto *format = window.propertyPanel()->findChild<QLineEdit *>(QStringLiteral("format"));
        QVERIFY(format != nullptr);
        QVERIFY(!format->isEnabled());
        QCOMPARE(format->placeholderText(), QString());
        window.model()->select({QStringLiteral("XH")});
        QVERIFY(format->isEnabled());
        QCOMPARE(format->placeholderText(), QStringLiteral("首位0表示数字，如 00.00"));
        window.model()->select({QStringLiteral("fyJE1")});
        // fyJE1 carries format 00.00 in the template, and choosing it fills the field.
        QCOMPARE(format->text(), QStringLiteral("00.00"));
        window.model()->select({});
        QVERIFY(!format->isEnabled());
        QCOMPARE(format->placeholderText(), QString());
    }

    // What a notation does shows on sample numbers while it is typed, before it is applied.
    void theFormatFieldShowsASampleAsItIsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sample");
        QTest::newRow("two decimals") << QStringLiteral("00.00") << QStringLiteral("示例：1234.567 → 1234.57\n　　　0.08 → 0.08");
        QTest::newRow("mask without its number mark")
            << QStringLiteral("0.000") << QStringLiteral("示例：1234.567 → 1234.567\n　　　0.08 → .080");
        QTest::newRow("grouped") << QStringLiteral("0#,##0.0") << QStringLiteral("示例：1234.567 → 1,234.6\n　　　0.08 → 0.1");
        // An empty entry means the value is shown as it stands.
        QTest::newRow("empty") << QString() << QStringLiteral("按原样显示");
        QTest::newRow("not a number format") << QStringLiteral("#.00") << QStringLiteral("格式无效：应为空，或为0后接数字格式，如 00.00");
        QTest::newRow("the mark alone") << QStringLiteral("0") << QStringLiteral("格式无效：应为空，或为0后接数字格式，如 00.00");
    }

    void theFormatFieldShowsASampleAsItIsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sample);
        ReportDesignerWindow window(m_prompter);
        QVERIFY(openShown(window));
        auto *format = window.propertyPanel()->findChild<QLineEdit *>(QStringLiteral("format"));
        auto *shown = window.propertyPanel()->findChild<QLabel *>(QStringLiteral("formatSample"));
        QVERIFY(format != nullptr && shown != nullptr);
        // With no text box chosen, no sample is shown.
        QCOMPARE(shown->text(), QString());
        window.model()->select({QStringLiteral("XH")});
        format->setFocus();
        // Selecting everything first makes the typed text replace whatever the field holds.
        format->selectAll();
        QTest::keyClicks(format, typed);
        // keyClicks with an empty string sends no keys, so a Backspace gives the field an edit to
        // react to.
        if (typed.isEmpty())
            QTest::keyClick(format, Qt::Key_Backspace);
        QCOMPARE(shown->text(), sample);
        QVERIFY(format->toolTip().contains(QStringLiteral("首位的0表示按数字显示")));
        // Typing alone updates the sample only. XH's format in the model stays empty until the
        // field commits.
        QCOMPARE(window.model()->memo(QStringLiteral("XH"))->format.notation(), QString()); // not applied yet
    }

    void aTextStillBeingTypedIsSavedWithTheTemplate()
    {
        ReportDesignerWindow window(m_prompter);
        QString error;
        QVERIFY(window.openFile(m_path, &error));
        window.model()->select({QStringLiteral("h1")});
        // setPlainText sends no focus-out, so the text is still pending in the panel when Save is
        // triggered.
        window.propertyPanel()->findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("编号"));
        action(&window, QStringLiteral("保存"))->trigger();
        const TemplateLoadResult saved = loadTemplateFile(m_path);
        QVERIFY(saved.ok);
        QCOMPARE(saved.report.findMemo(QStringLiteral("h1"))->text, QStringLiteral("编号"));
    }

    void previewPreparesTheTemplateOnSampleRows()
    {
        ReportDesignerWindow window(m_prompter);
        QString error;
        QVERIFY(window.openFile(m_path, &error));
        action(&window, QStringLiteral("预览"))->trigger();
        // The preview widget is created as a child of the window when the action runs.
        auto *preview = window.findChild<ReportPreview *>();
        QVERIFY(preview);
        QCOMPARE(preview->pageCount(), 1);
        const QList<PreparedObject> amounts = objectsNamed(preview->report(), QStringLiteral("fyJE1"));
        QCOMPARE(amounts.size(), 3);
        // Three sample rows give three amounts, and the third reads 3703.50.
        QCOMPARE(amounts[2].text, QStringLiteral("3703.50")); // 3 × 1234.5 in the memo's format 00.00
    }

    void previewPreparesTheTemplateOnRowsGivenToIt()
    {
        ReportDesignerWindow window(m_prompter);
        QString error;
        QVERIFY(window.openFile(m_path, &error));
        ReportRows rows;
        rows.columns = QStringList{QStringLiteral("XH"), QStringLiteral("HJ_FYJE")};
        rows.rows = {{1, 12.5}};
        window.setPreviewData(rows, [](const QString &) { return std::nullopt; },
                              {{QStringLiteral("fyJE1"), DisplayFormat::fixedDecimals(3)}});
        action(&window, QStringLiteral("预览"))->trigger();
        auto *preview = window.findChild<ReportPreview *>();
        QVERIFY(preview);
        const QList<PreparedObject> amounts = objectsNamed(preview->report(), QStringLiteral("fyJE1"));
        QCOMPARE(amounts.size(), 1);
        QCOMPARE(amounts[0].text, QStringLiteral("12.500"));
        // The format given for the preview stays out of the template being edited.
        QCOMPARE(window.model()->memo(QStringLiteral("fyJE1"))->format.notation(), QStringLiteral("00.00"));
        // Setting preview data changes nothing in the template being edited.
        QVERIFY(!window.model()->isModified());
    }

    void fieldsAreOfferedOnceAndInsertedAsReferences()
    {
        ReportDesignerWindow window(m_prompter);
        QVERIFY(openShown(window));
        ReportRows rows;
        rows.columns = QStringList{QStringLiteral("XH"), QStringLiteral("GCMC")};
        window.setPreviewData(rows, [](const QString &) { return std::nullopt; });
        auto *fields = window.propertyPanel()->findChild<QComboBox *>(QStringLiteral("fields"));
        QVERIFY(fields);
        QStringList offered;
        for (int i = 0; i < fields->count(); ++i)
            offered.append(fields->itemText(i));
        // The list starts with an empty entry, then the columns in the order given. GCPC follows
        // them.
        QCOMPARE(offered.mid(0, 4), (QStringList{QString(), QStringLiteral("XH"), QStringLiteral("GCMC"),
                                                 QStringLiteral("GCPC")}));
        QCOMPARE(offered.count(QStringLiteral("GCMC")), 1); // a column and a variable at once

        window.model()->select({QStringLiteral("h1")});
        auto *text = window.propertyPanel()->findChild<QPlainTextEdit *>();
        // With the cursor at the end, the chosen field is appended: 序号 becomes 序号[XH].
        text->moveCursor(QTextCursor::End);
        // The activated signal is emitted directly with the item's index, just as a user's choice
        // would emit it.
        emit fields->activated(fields->findText(QStringLiteral("XH")));
        QCOMPARE(window.model()->memo(QStringLiteral("h1"))->text, QStringLiteral("序号[XH]"));
    }

    void closingWithUnsavedChangesAsksFirst()
    {
        auto *window = new ReportDesignerWindow(m_prompter);
        // With this attribute the window deletes itself once a close succeeds. The QPointer then
        // reads null.
        window->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<ReportDesignerWindow> alive(window);
        QString error;
        QVERIFY(window->openFile(m_path, &error));
        window->show();
        window->model()->select({QStringLiteral("XH")});
        // A 5 mm move makes the model modified, so closing has to ask.
        QVERIFY(window->model()->moveSelection(5, 0));

        // Answers are used in order: Cancel keeps the first close from happening, and No lets the
        // second one close without saving.
        m_prompter.answers = {UserPrompter::Answer::Cancel, UserPrompter::Answer::No};
        window->close();
        QVERIFY(alive);
        QCOMPARE(m_prompter.questions, QStringList{QStringLiteral("报表模板已修改，是否保存？")});
        window->close();
        // The deletion is waited for with QTRY_VERIFY, which processes events until the pointer
        // clears.
        QTRY_VERIFY(!alive);
        // Declining to save leaves the file equal to the template it started as.
        QVERIFY(loadTemplateFile(m_path).report == parseTemplate(DetailTemplate, m_path).report);
    }

    // The window closes from its own command, Ctrl+W and Esc, each asking first about changes.
    void itClosesFromItsCommandAndTheKeysAskingFirst_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        // An empty key sequence stands for triggering the 关闭 action instead of pressing keys.
        QTest::newRow("command") << QKeySequence();
        QTest::newRow("Ctrl+W") << QKeySequence(Qt::CTRL | Qt::Key_W);
        QTest::newRow("Esc") << QKeySequence(Qt::Key_Escape);
    }

    void itClosesFromItsCommandAndTheKeysAskingFirst()
    {
        QFETCH(QKeySequence, keys);
        QPointer<ReportDesignerWindow> alive = openActiveClosing();
        QVERIFY(alive);
        ReportDesignerWindow *window = alive;
        QVERIFY(window->model()->moveSelection(5, 0));
        // The keys are sent to the canvas, which holds focus, as a user's keys would be.
        window->canvas()->setFocus();
        const auto closeOnce = [&] {
            if (keys.isEmpty())
                action(window, QStringLiteral("关闭"))->trigger();
            else
                QTest::keySequence(window->canvas(), keys);
        };
        m_prompter.answers = {UserPrompter::Answer::Cancel, UserPrompter::Answer::No};
        closeOnce();
        QVERIFY(alive);
        QCOMPARE(m_prompter.questions, QStringList{QStringLiteral("报表模板已修改，是否保存？")});
        closeOnce();
        QTRY_VERIFY(!alive);
        // The cancelled close and the final one each asked, giving two questions.
        QCOMPARE(m_prompter.questions.size(), 2);
    }

    // Esc while a format is still being typed: the format is a change the question asks about,
    // and saving keeps it.
    void aFormatStillBeingTypedIsKeptWhenTheKeyCloses()
    {
        // openActiveClosing has already chosen XH, so the typed format applies to XH.
        QPointer<ReportDesignerWindow> alive = openActiveClosing();
        QVERIFY(alive);
        auto *format = alive->propertyPanel()->findChild<QLineEdit *>(QStringLiteral("format"));
        format->setFocus();
        QTest::keyClicks(format, QStringLiteral("0.000"));
        m_prompter.answers = {UserPrompter::Answer::Yes};
        // A single Esc both commits the pending format, making the model modified, and starts the
        // close. Yes then saves it.
        QTest::keyClick(format, Qt::Key_Escape);
        QTRY_VERIFY(!alive);
        QCOMPARE(m_prompter.questions, QStringList{QStringLiteral("报表模板已修改，是否保存？")});
        QCOMPARE(loadTemplateFile(m_path).report.findMemo(QStringLiteral("XH"))->format.notation(), QStringLiteral("0.000"));
    }

    // In the text box Esc ends the typing, which keeps the text, and Tab moves on; only an Esc
    // after that asks about closing.
    void escapeAndTabInTheTextEndTheTypingBeforeTheWindowCloses()
    {
        QPointer<ReportDesignerWindow> alive = openActiveClosing();
        QVERIFY(alive);
        auto *text = alive->propertyPanel()->findChild<QPlainTextEdit *>();
        text->setFocus();
        text->selectAll();
        QTest::keyClicks(text, QStringLiteral("No"));
        // Tab leaves the text box instead of inserting a tab, and leaving commits the text.
        QTest::keyClick(text, Qt::Key_Tab);
        QVERIFY(!text->hasFocus());
        QCOMPARE(text->toPlainText(), QStringLiteral("No"));
        QCOMPARE(alive->model()->memo(QStringLiteral("XH"))->text, QStringLiteral("No"));

        text->setFocus();
        QTest::keyClicks(text, QStringLiteral("."));
        // Esc inside the text box commits the text and hands focus to the canvas without asking
        // about closing.
        QTest::keyClick(text, Qt::Key_Escape);
        QVERIFY(alive);
        QVERIFY(m_prompter.questions.isEmpty());
        QVERIFY(alive->canvas()->hasFocus());
        // The earlier No plus the typed full stop.
        QCOMPARE(alive->model()->memo(QStringLiteral("XH"))->text, QStringLiteral("No."));

        m_prompter.answers = {UserPrompter::Answer::No};
        // With focus on the canvas, Esc now closes, and the close asks first.
        QTest::keyClick(alive->canvas(), Qt::Key_Escape);
        QTRY_VERIFY(!alive);
        QCOMPARE(m_prompter.questions, QStringList{QStringLiteral("报表模板已修改，是否保存？")});
    }

    void ctrlClickChoosesSeveralAndAlignsThem()
    {
        ReportDesignerWindow window(m_prompter);
        QVERIFY(openShown(window));
        DesignerCanvas *canvas = window.canvas();
        QAction *alignRight = action(&window, QStringLiteral("右对齐"));
        QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->memoRect(QStringLiteral("fyJE1")).center().toPoint());
        // With one text box chosen there is nothing to align against, so the action is disabled.
        QVERIFY(!alignRight->isEnabled());
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier,
                          canvas->memoRect(QStringLiteral("XH")).center().toPoint());
        QVERIFY(alignRight->isEnabled());
        alignRight->trigger();
        // XH's right edge moves to fyJE1's right edge at 40 + 25 = 65 mm, so its left edge is 65 −
        // 12 = 53 mm.
        QCOMPARE(window.model()->memo(QStringLiteral("XH"))->rect, QRectF(53, 0, 12, 7));
    }

    void aBrokenTemplateIsNotOpenedAndNamesWhereItIsWrong()
    {
        QVERIFY(writeFileAtomically(m_path, "kova-report version=1\nband kind=nonsense height=5\n"));
        ReportDesignerWindow window(m_prompter);
        QString error;
        QVERIFY(!window.openFile(m_path, &error));
        // The error names the file and line as name:line:.
        QVERIFY2(error.contains(QStringLiteral("分部分项明细表.rmf:2:")), qPrintable(error));
    }

    // The window speaks Chinese, the property panel's switches included: no caption is an
    // English word or a property's code name.
    void everyCaptionIsChinese()
    {
        ReportDesignerWindow window(m_prompter);
        QVERIFY(openShown(window));
        // Choosing a text box makes the property panel show its controls, so their captions are
        // checked too.
        window.model()->select({QStringLiteral("XH")});
        // Matches captions made only of ASCII letters, underscores and spaces. An empty caption
        // does not match, because + needs at least one character.
        const QRegularExpression latinOnly(QStringLiteral("^[A-Za-z_ ]+$"));
        QStringList english;
        for (const QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
            if (latinOnly.match(button->text()).hasMatch())
                english.append(button->text());
        }
        for (const QLabel *label : window.findChildren<QLabel *>()) {
            if (latinOnly.match(label->text()).hasMatch())
                english.append(label->text());
        }
        QCOMPARE(english, QStringList());
        // Requiring at least one checkbox keeps the caption check from passing on a panel with no
        // switches.
        QVERIFY(!window.propertyPanel()->findChildren<QCheckBox *>().isEmpty());
    }

private:
    // Opens the template into the window and shows it. Returns false after logging the error if
    // the file won't open, otherwise whether the window was exposed before the wait timed out.
    bool openShown(ReportDesignerWindow &window)
    {
        QString error;
        if (!window.openFile(m_path, &error)) {
            qWarning() << error;
            return false;
        }
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    // A window on the template, shown and active, deleted when it closes, with XH chosen.
    QPointer<ReportDesignerWindow> openActiveClosing()
    {
        auto *window = new ReportDesignerWindow(m_prompter);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Tests that close from keys need the window active as well as shown, so that focus and
        // key events reach it.
        if (!openShown(*window) || !QTest::qWaitForWindowActive(window)) {
            // Delete-on-close acts only on a close, so a window that never came up is deleted
            // here.
            delete window;
            return nullptr;
        }
        window->model()->select({QStringLiteral("XH")});
        return window;
    }

    // One temporary folder serves every test function. init rewrites the template in it each time.
    QTemporaryDir m_folder;
    QString m_path;
    // The window takes this prompter, so the answers set in a test reach the window, and the
    // questions it asks can be read back afterwards.
    RecordingPrompter m_prompter;
};

// QTEST_MAIN creates the QApplication and runs each private slot as a test, calling init before
// each one.
QTEST_MAIN(ReportDesignerTest)
#include "test_report_designer.moc"
