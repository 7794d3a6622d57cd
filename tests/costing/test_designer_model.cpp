/*
 * Exercises DesignerModel, the editing model for report templates: geometry edits that snap to a
 * grid and go onto an undo stack, bands, memo names, properties, the clipboard, page setup and
 * saving, plus the field and sample-row helpers. The fixture loads SmallTemplate through
 * parseTemplate, and table-driven tests call SetUp again for each case so that every case starts
 * from the unedited template. The expected rectangles follow from the memos' positions in
 * SmallTemplate, with snapping that rounds to whole units. smallTemplate() also serves as the
 * value a fully undone or refused edit must give back.
 */
#include "costing/designer/DesignerFields.h"
#include "costing/designer/DesignerModel.h"
#include "costing/reports/TemplateFormat.h"
#include "core/data/SafeFileWrite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace designer;
using namespace reports;
using namespace Qt::StringLiterals;

namespace {

// Two bands of two memos each, in canonical text.
const QByteArray SmallTemplate = QByteArrayLiteral(
    "kova-report version=1\n"
    "page width=210 height=297 orientation=landscape margin-left=10 margin-top=10 margin-right=10 margin-bottom=10\n"
    "\n"
    "band kind=column-header height=8\n"
    "  memo name=h1 x=0 y=0 w=12 h=8 text=\"序号\" align=center frames=ltrb\n"
    "  memo name=h2 x=12 y=0 w=25 h=8 text=\"金额\" align=center frames=ltrb\n"
    "\n"
    "band kind=master-data height=7\n"
    "  memo name=XH x=0 y=0 w=12 h=7 text=\"[XH]\" frames=lrb\n"
    "  memo name=fyJE1 x=12 y=0 w=25 h=7 text=\"[HJ_FYJE]\" align=right frames=lrb format=\"00.00\"\n");

// Parses a fresh copy on every call. EXPECT is used rather than ASSERT because the function
// returns a value; on a parse failure the test is marked failed and whatever report was loaded is
// returned.
ReportTemplate smallTemplate()
{
    const TemplateLoadResult loaded = parseTemplate(SmallTemplate, QStringLiteral("small.rmf"));
    EXPECT_TRUE(loaded.ok) << qPrintable(loaded.error.toString());
    return loaded.report;
}

class DesignerModelTest : public ::testing::Test
{
protected:
    // Loads the template under the name small.rmf; loops call this again to drop the previous
    // case's edits.
    void SetUp() override { model.setTemplate(smallTemplate(), QStringLiteral("small.rmf")); }
    // Dereferences memo(name) unchecked, so the name must exist in the current report.
    QRectF rectOf(const QString &name) const { return model.memo(name)->rect; }

    DesignerModel model;
};

// selection is chosen before edit runs; it is empty for setMemoRect, which names its memo itself.
struct GeometryCase {
    const char *what;
    QStringList selection;
    std::function<bool(DesignerModel &)> edit;
    QString memo;     // the memo whose rectangle is checked
    QRectF expected;  // its rectangle after the edit
};

} // namespace

// Each edit lands on the grid, undo brings the old rectangle back and redo the new one.
TEST_F(DesignerModelTest, GeometryEditsSnapAndUndo)
{
    // fyJE1 starts at (12,0,25,7). Moving it by 3.4,0.6 gives 15.4,0.6, which snaps to 15,1.
    // Moving by -15,-3 stops at 0,0. XH already sits at x 0, so with both chosen only y moves. A
    // resize of 2.6,-0.4 gives 27.6 by 6.6, which snaps to 28 by 7. Aligning h1 right to h2 (12 to
    // 37) puts it at 37-12=25. The centre is 24.5-6=18.5, which is not snapped. h1's bottom of 8
    // puts XH, which is 7 high, at y 1.
    const QList<GeometryCase> cases{
        {"move snaps the first memo to the grid", {u"fyJE1"_s}, [](DesignerModel &m) { return m.moveSelection(3.4, 0.6); },
         u"fyJE1"_s, QRectF(15, 1, 25, 7)},
        {"move carries the others by the same step", {u"XH"_s, u"fyJE1"_s},
         [](DesignerModel &m) { return m.moveSelection(2, 1); }, u"fyJE1"_s, QRectF(14, 1, 25, 7)},
        {"move stops at the band's corner", {u"fyJE1"_s}, [](DesignerModel &m) { return m.moveSelection(-15, -3); },
         u"fyJE1"_s, QRectF(0, 0, 25, 7)},
        {"several stop moving left where one of them reaches the corner", {u"fyJE1"_s, u"XH"_s},
         [](DesignerModel &m) { return m.moveSelection(-5, 2); }, u"fyJE1"_s, QRectF(12, 2, 25, 7)},
        {"resize snaps the size", {u"fyJE1"_s}, [](DesignerModel &m) { return m.resizeSelection(2.6, -0.4); }, u"fyJE1"_s,
         QRectF(12, 0, 28, 7)},
        {"resize keeps the smallest size", {u"XH"_s}, [](DesignerModel &m) { return m.resizeSelection(-20, -20); }, u"XH"_s,
         QRectF(0, 0, 1, 1)},
        {"a dragged rectangle is snapped", {}, [](DesignerModel &m) { return m.setMemoRect(u"h2"_s, QRectF(30.2, 0.4, 9.7, 5.5)); },
         u"h2"_s, QRectF(30, 0, 10, 6)},
        {"align right to the first chosen", {u"h2"_s, u"h1"_s}, [](DesignerModel &m) { return m.alignSelection(Alignment::Right); },
         u"h1"_s, QRectF(25, 0, 12, 8)},
        {"align centres", {u"h2"_s, u"h1"_s}, [](DesignerModel &m) { return m.alignSelection(Alignment::HorizontalCenter); },
         u"h1"_s, QRectF(18.5, 0, 12, 8)},
        {"align bottoms across bands", {u"h1"_s, u"XH"_s}, [](DesignerModel &m) { return m.alignSelection(Alignment::Bottom); },
         u"XH"_s, QRectF(0, 1, 12, 7)},
        {"size alike in width", {u"h2"_s, u"h1"_s}, [](DesignerModel &m) { return m.sizeSelectionAlike(SizeAlike::Width); },
         u"h1"_s, QRectF(0, 0, 25, 8)},
        {"size alike in both", {u"fyJE1"_s, u"h1"_s}, [](DesignerModel &m) { return m.sizeSelectionAlike(SizeAlike::Both); },
         u"h1"_s, QRectF(0, 0, 25, 7)},
    };
    // For every case, an undo must bring back the rectangle and clear the modified flag, and a
    // redo must bring the edit back.
    for (const GeometryCase &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        model.select(c.selection);
        const QRectF before = rectOf(c.memo);
        // ASSERT ends the whole test when an edit is refused, since the undo checks after it would
        // be meaningless.
        ASSERT_TRUE(c.edit(model));
        EXPECT_EQ(rectOf(c.memo), c.expected);
        EXPECT_TRUE(model.isModified());
        model.undoStack()->undo();
        EXPECT_EQ(rectOf(c.memo), before);
        EXPECT_FALSE(model.isModified());
        model.undoStack()->redo();
        EXPECT_EQ(rectOf(c.memo), c.expected);
    }
}

// A refused edit returns false and pushes nothing onto the undo stack, so the model does not count
// as modified.
TEST_F(DesignerModelTest, EditsThatChangeNothingAreRefusedAndLeaveNoUndoStep)
{
    model.select({u"h1"_s});
    EXPECT_FALSE(model.moveSelection(-1, -1)); // already in the corner
    EXPECT_FALSE(model.alignSelection(Alignment::Left)); // one memo has nothing to align to
    model.clearSelection();
    EXPECT_FALSE(model.moveSelection(1, 0));
    EXPECT_EQ(model.undoStack()->count(), 0);
    EXPECT_FALSE(model.isModified());
}

TEST_F(DesignerModelTest, WithoutSnappingPositionsAreKeptAsGiven)
{
    // With snapping off, 12+0.25 and 0+0.5 are kept exactly.
    model.setSnapToGrid(false);
    model.select({u"fyJE1"_s});
    ASSERT_TRUE(model.moveSelection(0.25, 0.5));
    EXPECT_EQ(rectOf(u"fyJE1"_s), QRectF(12.25, 0.5, 25, 7));
}

// Three arrow steps on the same selection merge into one undo step, while a step on another
// selection starts a new one. After two undos, all three moves of XH are gone together.
TEST_F(DesignerModelTest, RepeatedArrowStepsOnTheSameMemosAreOneUndoStep)
{
    model.select({u"XH"_s});
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(model.moveSelection(model.gridSize(), 0));
    model.select({u"h1"_s});
    ASSERT_TRUE(model.moveSelection(model.gridSize(), 0));
    EXPECT_EQ(model.undoStack()->count(), 2);
    model.undoStack()->undo();
    model.undoStack()->undo();
    EXPECT_EQ(rectOf(u"XH"_s), QRectF(0, 0, 12, 7));
    EXPECT_EQ(model.selection(), QStringList{u"XH"_s}); // the selection of the step comes back with it
}

TEST_F(DesignerModelTest, BandsAreAddedInTheirUsualPlaceOncePerKind)
{
    // Bands are placed by kind, whatever order they are added in. Height 20.4 snaps to 20, and 0.2
    // is raised to MinimumBandHeight; bands[3] is the Summary band once all are placed.
    ASSERT_TRUE(model.addBand(BandKind::Footer, 6));
    ASSERT_TRUE(model.addBand(BandKind::Title, 20.4));
    ASSERT_TRUE(model.addBand(BandKind::Summary, 0.2));
    QList<BandKind> kinds;
    for (const ReportBand &band : model.report().bands)
        kinds.append(band.kind);
    EXPECT_EQ(kinds, (QList<BandKind>{BandKind::Title, BandKind::ColumnHeader, BandKind::MasterData, BandKind::Summary,
                                      BandKind::Footer}));
    EXPECT_EQ(model.report().bands[0].height, 20);
    EXPECT_EQ(model.report().bands[3].height, DesignerModel::MinimumBandHeight);
    // A second band of a kind already present is refused and leaves the band count at five.
    EXPECT_FALSE(model.addBand(BandKind::MasterData, 7));
    EXPECT_EQ(model.report().bands.size(), 5);
}

TEST_F(DesignerModelTest, RemovingABandTakesItsMemosOutOfTheSelectionAndUndoBringsThemBack)
{
    model.select({u"h1"_s, u"XH"_s});
    // Band 1 is the master-data band, which holds XH and fyJE1, so removing it drops XH from the
    // selection. A single undo restores both the report and the selection in its old order.
    ASSERT_TRUE(model.removeBand(1));
    EXPECT_EQ(model.report().bands.size(), 1);
    EXPECT_EQ(model.memo(u"XH"_s), nullptr);
    EXPECT_EQ(model.selection(), QStringList{u"h1"_s});
    model.undoStack()->undo();
    EXPECT_EQ(model.report(), smallTemplate());
    EXPECT_EQ(model.selection(), (QStringList{u"h1"_s, u"XH"_s}));
}

TEST_F(DesignerModelTest, BandsMoveWithinTheListAndResizeToTheGrid)
{
    // A move that would leave the list is refused; moveBand(0,1) swaps the two bands.
    EXPECT_FALSE(model.moveBand(0, -1));
    ASSERT_TRUE(model.moveBand(0, 1));
    EXPECT_EQ(model.report().bands[0].kind, BandKind::MasterData);
    EXPECT_EQ(model.currentBand(), 1); // the moved band stays the current one
    // 12.6 snaps to 13; an index beyond the band list is refused.
    ASSERT_TRUE(model.setBandHeight(1, 12.6));
    EXPECT_EQ(model.report().bands[1].height, 13);
    EXPECT_FALSE(model.setBandHeight(5, 10));
}

TEST_F(DesignerModelTest, NewMemosGetFreeNamesAndAreChosen)
{
    // New memos take the first free MemoN name, and the latest one becomes the selection. x 40.3
    // snaps to 40 and the width of 0.2 is raised to MinimumMemoSize. A band index that does not
    // exist gives an empty name.
    EXPECT_EQ(model.addMemo(1, QRectF(40.3, 0, 0.2, 6)), u"Memo1"_s);
    EXPECT_EQ(model.addMemo(1, QRectF(60, 0, 20, 6), u"[XMMC]"_s), u"Memo2"_s);
    EXPECT_EQ(model.selection(), QStringList{u"Memo2"_s});
    EXPECT_EQ(rectOf(u"Memo1"_s), QRectF(40, 0, DesignerModel::MinimumMemoSize, 6));
    EXPECT_EQ(model.memo(u"Memo2"_s)->text, u"[XMMC]"_s);
    EXPECT_TRUE(model.addMemo(7, QRectF(0, 0, 5, 5)).isEmpty());
}

TEST_F(DesignerModelTest, RenamingKeepsNamesUniqueWithoutRegardToCase)
{
    QString error;
    // Clashes are checked regardless of case, so xh collides with XH; a blank name is refused too.
    EXPECT_FALSE(model.renameMemo(u"h1"_s, u"XH"_s, &error));
    EXPECT_FALSE(model.renameMemo(u"h1"_s, u"xh"_s, &error));
    EXPECT_FALSE(model.renameMemo(u"h1"_s, u"  "_s, &error));
    EXPECT_FALSE(error.isEmpty());
    model.select({u"h1"_s});
    // A memo may take its own name in other letters, and the selection follows each rename.
    ASSERT_TRUE(model.renameMemo(u"h1"_s, u"H1"_s, &error)); // its own name in other letters
    ASSERT_TRUE(model.renameMemo(u"H1"_s, u"seq"_s, &error));
    EXPECT_EQ(model.selection(), QStringList{u"seq"_s});
    EXPECT_NE(model.memo(u"seq"_s), nullptr);
}

// accepted is the result setSelectionProperty is expected to return for that value.
struct PropertyCase {
    MemoProperty property;
    QVariant value;
    bool accepted;
};

// Valid values land on every chosen memo in one undo step; invalid ones change nothing.
TEST_F(DesignerModelTest, PropertyChangesApplyToEveryChosenMemo)
{
    // The refused values are a blank font family, size 0, align 3, frames 16, format abc and
    // height -1; the others are all expected to be accepted.
    const QList<PropertyCase> cases{
        {MemoProperty::Text, u"[XMMC]元"_s, true},
        {MemoProperty::FontFamily, u"SimSun"_s, true},
        {MemoProperty::FontFamily, u" "_s, false},
        {MemoProperty::FontSize, 12.5, true},
        {MemoProperty::FontSize, 0, false},
        {MemoProperty::Bold, true, true},
        {MemoProperty::Align, static_cast<int>(HorizontalAlign::Right), true},
        {MemoProperty::Align, 3, false},
        {MemoProperty::VAlign, static_cast<int>(VerticalAlign::Bottom), true},
        {MemoProperty::Frames, unsigned(FrameLeft | FrameBottom), true},
        {MemoProperty::Frames, 16u, false},
        {MemoProperty::FrameWidth, 1.5, true},
        {MemoProperty::Format, u"0#,##0.00"_s, true},
        {MemoProperty::Format, u"abc"_s, false},
        {MemoProperty::WordWrap, false, true},
        {MemoProperty::MergeRepeated, true, true},
        {MemoProperty::SuppressRepeated, true, true},
        {MemoProperty::Stretch, true, true},
        {MemoProperty::BlankZero, true, true},
        {MemoProperty::WktModi, true, true},
        {MemoProperty::Width, 30.0, true},
        {MemoProperty::Height, -1.0, false},
        {MemoProperty::X, 5.0, true},
    };
    // Each case starts fresh with XH and fyJE1 chosen. An accepted value must reach both memos and
    // leave h1 as it is in the template, and one undo must restore the whole report; a refused
    // value must change nothing.
    for (const PropertyCase &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString() + " for property " + std::to_string(static_cast<int>(c.property)));
        SetUp();
        model.select({u"XH"_s, u"fyJE1"_s});
        EXPECT_EQ(model.setSelectionProperty(c.property, c.value), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(model.report(), smallTemplate());
            continue;
        }
        EXPECT_EQ(memoProperty(*model.memo(u"XH"_s), c.property), c.value);
        EXPECT_EQ(memoProperty(*model.memo(u"fyJE1"_s), c.property), c.value);
        // h1 is compared with the template's h1, since its value differs from property to
        // property.
        EXPECT_EQ(memoProperty(*model.memo(u"h1"_s), c.property), memoProperty(*smallTemplate().findMemo(u"h1"_s), c.property));
        model.undoStack()->undo();
        EXPECT_EQ(model.report(), smallTemplate());
    }
}

// Pasting over the originals renames on a clash: XH becomes XH1 and fyJE1 becomes fyJE2. The
// copies are offset by 1,1, so XH1 sits at (1,1), and they keep their format. The band then holds
// four memos, and one undo removes both copies.
TEST_F(DesignerModelTest, CopiesPastedOverTheOriginalsAreRenamedAndShifted)
{
    model.select({u"XH"_s, u"fyJE1"_s});
    const QByteArray copied = model.copySelection();
    ASSERT_TRUE(model.paste(copied));
    EXPECT_EQ(model.selection(), (QStringList{u"XH1"_s, u"fyJE2"_s}));
    EXPECT_EQ(rectOf(u"XH1"_s), QRectF(1, 1, 12, 7));
    EXPECT_EQ(model.memo(u"fyJE2"_s)->format.notation(), u"00.00"_s);
    EXPECT_EQ(model.report().bands[1].memos.size(), 4);
    model.undoStack()->undo();
    EXPECT_EQ(model.report(), smallTemplate());
}

TEST_F(DesignerModelTest, CutMemosPasteIntoAnotherBandWhereTheyKeepNamesAndPlaces)
{
    model.select({u"fyJE1"_s});
    QByteArray copied;
    // A cut removes the memo as one undo step with its own undo text.
    ASSERT_TRUE(model.cutSelection(&copied));
    EXPECT_EQ(model.memo(u"fyJE1"_s), nullptr);
    EXPECT_EQ(model.undoStack()->undoText(), u"剪切"_s);
    model.setCurrentBand(0);
    // Pasted into band 0, where no memo has the name, the memo keeps both its name and its
    // rectangle (12,0,25,7).
    ASSERT_TRUE(model.paste(copied));
    const MemoPosition at = model.find(u"fyJE1"_s);
    EXPECT_EQ(at.band, 0);
    EXPECT_EQ(rectOf(u"fyJE1"_s), QRectF(12, 0, 25, 7));
}

TEST_F(DesignerModelTest, NothingToCopyAndForeignClipboardTextPasteNothing)
{
    EXPECT_TRUE(model.copySelection().isEmpty());
    QByteArray copied;
    EXPECT_FALSE(model.cutSelection(&copied));
    // Text that did not come from copySelection, and an empty paste, are both refused without
    // adding an undo step.
    EXPECT_FALSE(model.paste("memo name=x"));
    EXPECT_FALSE(model.paste({}));
    EXPECT_EQ(model.undoStack()->count(), 0);
}

TEST_F(DesignerModelTest, PageSetupWithoutPrintableAreaIsRefused)
{
    PageSetup page = model.report().page;
    // The landscape page is 297 wide, so margins of 150+150 leave no printable width.
    page.margins = QMarginsF(150, 10, 150, 10); // wider than the landscape page
    EXPECT_FALSE(model.setPage(page));
    page.margins = QMarginsF(15, 10, 15, 10);
    page.landscape = false;
    ASSERT_TRUE(model.setPage(page));
    // In portrait the page is 210 wide, and 210-15-15 leaves 180.
    EXPECT_EQ(model.report().page.printableRect().width(), 180);
}

// A template written by hand: defaults spelled out, no margins on the page line, a blank line
// inside a band. Saving an untouched one writes the same bytes; moving one memo changes its
// line alone.
TEST(DesignerSaving, RoundTripChangesOnlyTheEditedLine)
{
    const QByteArray handWritten = QByteArrayLiteral(
        "kova-report version=1\n"
        "page width=210 height=297 orientation=landscape\n"
        "band kind=master-data height=7\n"
        "  memo name=XH x=0 y=0 w=12 h=7 text=\"[XH]\" font=\"WenQuanYi Micro Hei\" align=left frames=ltrb\n"
        "\n"
        "  memo name=fyJE1 x=12 y=0 w=25 h=7 text=\"[HJ_FYJE]\" size=10 align=right frames=ltrb\n");
    QTemporaryDir folder;
    const QString path = folder.filePath(u"费用汇总表.rmf"_s);
    ASSERT_TRUE(writeFileAtomically(path, handWritten));
    DesignerModel model;
    QString error;
    ASSERT_TRUE(model.openFile(path, &error)) << qPrintable(error);
    // Saving an untouched model must give back the hand-written bytes exactly, blank line and
    // spelled-out defaults included.
    ASSERT_TRUE(model.save(&error)) << qPrintable(error);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), handWritten);
    // The file is closed so that the reopen below reads the newly saved contents from the start.
    file.close();

    model.select({u"XH"_s});
    ASSERT_TRUE(model.moveSelection(0, 2));
    ASSERT_TRUE(model.save(&error));
    EXPECT_FALSE(model.isModified());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray expected = handWritten;
    // Only the moved memo's line is written again, in canonical form: y becomes 2 and its
    // spelled-out font and align=left are dropped. The fyJE1 line with size=10 stays as written.
    expected.replace("  memo name=XH x=0 y=0 w=12 h=7 text=\"[XH]\" font=\"WenQuanYi Micro Hei\" align=left frames=ltrb",
                     "  memo name=XH x=0 y=2 w=12 h=7 text=\"[XH]\" frames=ltrb");
    EXPECT_EQ(file.readAll(), expected);
}

TEST(DesignerSaving, ANewTemplateIsWrittenInTheCanonicalForm)
{
    QTemporaryDir folder;
    // The folder 新报表 does not exist yet, so save has to create it before writing.
    const QString path = folder.filePath(u"新报表/费用汇总表.rmf"_s);
    DesignerModel model;
    model.setTemplate(smallTemplate(), path);
    QString error;
    ASSERT_TRUE(model.save(&error)) << qPrintable(error);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // An unedited template parsed from SmallTemplate must save back to exactly the same bytes.
    EXPECT_EQ(file.readAll(), SmallTemplate);
}

TEST(DesignerSaving, AFailedSaveIsReportedAndLeavesWhatWasThere)
{
    QTemporaryDir folder;
    // A folder stands where the template should go: the rename over it fails.
    const QString path = folder.filePath(u"报表.rmf"_s);
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_TRUE(writeFileAtomically(path + u"/keep.txt"_s, "kept"));
    DesignerModel model;
    model.setTemplate(smallTemplate(), path);
    model.select({u"XH"_s});
    ASSERT_TRUE(model.moveSelection(1, 0));
    QString error;
    // The save fails with a message, and the model stays modified.
    EXPECT_FALSE(model.save(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(model.isModified());
    EXPECT_TRUE(QFileInfo(path).isDir());
    // No stray file is left in the parent folder, and the folder standing in the way keeps its
    // contents.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
    EXPECT_TRUE(QFile::exists(path + u"/keep.txt"_s));

    // A file stands where the template's folder should be.
    const QString blocked = folder.filePath(u"file"_s);
    ASSERT_TRUE(writeFileAtomically(blocked, "x"));
    model.setTemplate(smallTemplate(), blocked + u"/sub/报表.rmf"_s);
    EXPECT_FALSE(model.save(&error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(DesignerFields, FieldNamesLeaveOutVariablesAndRepeats)
{
    ReportTemplate report = smallTemplate();
    // The expected names are XH, HJ_FYJE and HJ_ZC, in the order they first appear. [xh] is
    // dropped as a repeat of [XH], and GCMC, _PageNo and XS12 are left out.
    report.bands[1].memos[0].text = u"[XH][xh] [GCMC] [_PageNo] [XS12]"_s;
    report.bands[1].memos[1].text = u"[HJ_FYJE]+[HJ_ZC]"_s;
    EXPECT_EQ(templateFieldNames(report), (QStringList{u"XH"_s, u"HJ_FYJE"_s, u"HJ_ZC"_s}));
    EXPECT_TRUE(reportVariableNames().contains(u"GCZJDX"_s));
    EXPECT_TRUE(reportVariableNames().contains(u"XS21"_s));
}

TEST(DesignerFields, SampleRowsGiveNumbersWhereAMemoShowsANumberFormat)
{
    // Columns come from the template's field names. XH gets the text XH2 in row 2, while fyJE1,
    // which carries the format 00.00, gets a number: 1234.5 in row 1 and 2469.0 (twice as much) in
    // row 2.
    const ReportRows rows = sampleRows(smallTemplate(), 2);
    EXPECT_EQ(rows.columns, (QStringList{u"XH"_s, u"HJ_FYJE"_s}));
    ASSERT_EQ(rows.rows.size(), 2);
    EXPECT_EQ(rows.rows[1], (QVariantList{u"XH2"_s, 2469.0}));
    const PreparedReport pages = prepareReport(smallTemplate(), rows, sampleVariables());
    ASSERT_EQ(pages.pageCount(), 1);
    QStringList amounts;
    for (const PreparedObject &object : pages.pages[0].objects) {
        if (object.style().name == u"fyJE1"_s)
            amounts.append(object.text);
    }
    // The format 00.00 turns 1234.5 and 2469 into 1234.50 and 2469.00.
    EXPECT_EQ(amounts, (QStringList{u"1234.50"_s, u"2469.00"_s}));
}

TEST(DesignerFields, PriceAndAmountMemosShowNumbersWithoutAFormatOfTheirOwn)
{
    ReportTemplate report;
    ReportBand band;
    // None of these memos has a format. fyJE1 and fyje2 get the number 1234.5, while fyJEtotal
    // gets the text BZ1.
    const QList<std::pair<QString, QString>> memos{
        {u"fyJE1"_s, u"[HJ]"_s}, {u"fyje2"_s, u"[SL]"_s}, {u"fyJEtotal"_s, u"[BZ]"_s}};
    for (const auto &[name, text] : memos) {
        ReportMemo memo;
        memo.name = name;
        memo.text = text;
        memo.rect = QRectF(0, 0, 10, 5);
        band.memos.append(memo);
    }
    report.bands.append(band);
    const ReportRows rows = sampleRows(report, 1);
    EXPECT_EQ(rows.rows[0], (QVariantList{1234.5, 1234.5, u"BZ1"_s}));
}
