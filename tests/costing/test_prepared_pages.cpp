#include "costing/reports/PreparedReport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace reports;
using namespace Qt::StringLiterals;

namespace {

PreparedObject memo(const QString &name, const QString &text)
{
    PreparedObject object;
    object.editStyle().name = name;
    object.setText(text);
    object.rect = QRectF(10, 20, 30.5, 7);
    return object;
}

// Two pages with every kind of field set away from its default on some object.
PreparedReport sampleReport()
{
    PreparedReport report;
    PreparedPage cover;
    cover.name = u"报表封面"_s;
    cover.size = QSizeF(297, 210);
    PreparedObject title = memo(u"Title"_s, u"甲工程\n预算书"_s);
    title.editStyle().font = FontSpec{u"SimSun"_s, 18.5, true, true, true};
    title.editStyle().align = HorizontalAlign::Center;
    title.editStyle().valign = VerticalAlign::Bottom;
    title.editStyle().wktModi = true;
    title.editStyle().wordWrap = false;
    title.editStyle().band = BandKind::Title;
    cover.objects.append(title);
    PreparedPage detail;
    detail.name = u"01表三甲 1"_s;
    detail.worksheetName = u"01表三甲"_s;
    PreparedObject amount = memo(u"fyJE1"_s, u"1,234.50"_s);
    amount.number = 1234.5;
    amount.editStyle().format = DisplayFormat::fixedDecimals(2);
    amount.editStyle().frames = FrameLeft | FrameBottom;
    amount.editStyle().frameWidth = 1.25;
    detail.objects.append(amount);
    detail.objects.append(memo(u"Empty"_s, QString()));
    report.pages = {cover, detail};
    return report;
}

} // namespace

TEST(PreparedPages, SavedAndLoadedBackIdentical)
{
    const PreparedReport original = sampleReport();
    PreparedReport loaded;
    QString error;
    ASSERT_TRUE(loaded.loadStream(original.toStream(), &error)) << qPrintable(error);
    EXPECT_EQ(loaded.pages, original.pages);
    EXPECT_TRUE(loaded.pages[0].objects[0].style().wktModi);
    EXPECT_FALSE(loaded.pages[1].objects[0].style().wktModi);
    EXPECT_EQ(loaded.pages[1].worksheetName, u"01表三甲"_s);
}

TEST(PreparedPages, LoadingReplacesAndAppendingAddsAfter)
{
    const PreparedReport first = sampleReport();
    PreparedReport second;
    second.pages.append(PreparedPage{u"编制说明"_s, u"编制说明"_s, QSizeF(210, 297), {memo(u"Text"_s, u"说明"_s)}});

    PreparedReport merged = second;
    ASSERT_TRUE(merged.loadStream(first.toStream(), nullptr));
    ASSERT_TRUE(merged.appendStream(second.toStream(), nullptr));
    ASSERT_EQ(merged.pageCount(), 3);
    EXPECT_EQ(merged.pages[0], first.pages[0]);
    EXPECT_EQ(merged.pages[1], first.pages[1]);
    EXPECT_EQ(merged.pages[2], second.pages[0]);
}

TEST(PreparedPages, SavedToAFileAndLoadedBack)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"报表封面_1.rpp"_s);
    QString error;
    ASSERT_TRUE(sampleReport().saveFile(path, &error)) << qPrintable(error);
    PreparedReport loaded;
    ASSERT_TRUE(loaded.loadFile(path, &error)) << qPrintable(error);
    EXPECT_EQ(loaded.pages, sampleReport().pages);
    EXPECT_FALSE(loaded.loadFile(folder.filePath(u"无此文件"_s), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(PreparedPages, DamagedStreamsAreRefusedAndLeaveThePagesAsTheyWere)
{
    const QByteArray good = sampleReport().toStream();
    QByteArray flipped = good;
    flipped[flipped.size() - 3] = static_cast<char>(flipped[flipped.size() - 3] ^ 0x5a);
    QByteArray hugeClaim = good;
    hugeClaim[10] = '\x7f'; // the compressed part's size claim, just after its length
    // Data that inflates past the size it claims.
    const QByteArray understatedClaim = good.left(10) + QByteArray("\0\0\0\x04", 4) + good.mid(14);
    const QList<QByteArray> damaged{QByteArray(),  QByteArray("not pages"),
                                    good.left(good.size() / 2), flipped,
                                    hugeClaim,     good.left(4) + QByteArray("\0\x09", 2) + good.mid(6),
                                    understatedClaim};
    for (qsizetype i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        PreparedReport report = sampleReport();
        QString error;
        EXPECT_FALSE(report.loadStream(damaged[i], &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(report.appendStream(damaged[i], &error));
        EXPECT_EQ(report.pages, sampleReport().pages);
    }
}

TEST(PreparedPages, TotalPagesPlaceholderIsReplacedByTheTagInAnyCaseEveryTime)
{
    PreparedReport report;
    report.pages.append(PreparedPage{});
    report.pages[0].objects = {memo(u"A"_s, u"第[_WKT_TOTALPAGES]页"_s),
                               memo(u"B"_s, u"共[_wkt_TotalPages]页，[_wkt_totalpages]"_s),
                               memo(u"C"_s, u"[_wkt_TotalPage]"_s)};
    report.tag = 12;
    EXPECT_EQ(report.displayText(report.pages[0].objects[0]), u"第12页"_s);

    PreparedReport loaded;
    ASSERT_TRUE(loaded.loadStream(report.toStream(), nullptr));
    const QList<PreparedObject> &objects = loaded.pages[0].objects;
    EXPECT_EQ(objects[0].text, u"第12页"_s);
    EXPECT_EQ(objects[1].text, u"共12页，12"_s);
    EXPECT_EQ(objects[2].text, u"[_wkt_TotalPage]"_s);

    report.tag = -3;
    EXPECT_EQ(report.displayText(report.pages[0].objects[0]), u"第-3页"_s);
}

TEST(PreparedPages, EachReportKeepsItsOwnTotalWhenMerged)
{
    PreparedReport first;
    first.pages = {PreparedPage{}, PreparedPage{}};
    first.pages[0].objects = {memo(u"P"_s, u"共[_wkt_TotalPages]页"_s)};
    first.setTagToPageCount();
    PreparedReport second;
    second.pages = {PreparedPage{}};
    second.pages[0].objects = {memo(u"P"_s, u"共[_wkt_TotalPages]页"_s)};
    second.setTagToPageCount();

    PreparedReport merged;
    ASSERT_TRUE(merged.loadStream(first.toStream(), nullptr));
    ASSERT_TRUE(merged.appendStream(second.toStream(), nullptr));
    merged.setTagToPageCount();
    EXPECT_EQ(merged.displayText(merged.pages[0].objects[0]), u"共2页"_s);
    EXPECT_EQ(merged.displayText(merged.pages[2].objects[0]), u"共1页"_s);
}

// Pages moved from one report into another read as the moved report's stream would add them:
// its placeholders answered with its own tag, whatever case they are written in.
TEST(PreparedPages, MovedPagesReadAsTheirStreamWouldAddThem)
{
    const auto twoPageReport = [] {
        PreparedReport report = sampleReport();
        report.pages[0].objects.append(memo(u"P"_s, u"第1页 共[_WKT_TOTALPAGES]页"_s));
        report.pages[1].objects.append(memo(u"P"_s, u"共[_wkt_TotalPages]页，[_wkt_TotalPage]"_s));
        report.setTagToPageCount();
        return report;
    };
    for (const bool intoEmpty : {true, false}) {
        PreparedReport viaStream;
        PreparedReport moved;
        if (!intoEmpty) {
            viaStream.pages = sampleReport().pages;
            moved.pages = sampleReport().pages;
        }
        ASSERT_TRUE(viaStream.appendStream(twoPageReport().toStream(), nullptr));
        PreparedReport other = twoPageReport();
        moved.appendPages(std::move(other));
        EXPECT_EQ(moved.pages, viaStream.pages) << intoEmpty;
        EXPECT_EQ(moved.pages.last().objects.last().text, u"共2页，[_wkt_TotalPage]"_s);
        EXPECT_EQ(other.pageCount(), 0);
    }
}

TEST(PreparedPages, MarksTheLastPageAsTheEndOfAWorksheet)
{
    PreparedReport report;
    report.markWorksheetEnd(u"表一"_s);
    EXPECT_EQ(report.pageCount(), 0);
    report.pages = {PreparedPage{}, PreparedPage{}};
    report.markWorksheetEnd(u"表一"_s);
    EXPECT_TRUE(report.pages[0].worksheetName.isEmpty());
    EXPECT_EQ(report.pages[1].worksheetName, u"表一"_s);
}

TEST(PreparedPages, EveryCutOfAStreamIsRefused)
{
    const QByteArray stream = sampleReport().toStream();
    for (qsizetype length = 0; length < stream.size(); ++length) {
        PreparedReport report;
        EXPECT_FALSE(report.loadStream(stream.left(length), nullptr)) << length;
        EXPECT_EQ(report.pageCount(), 0);
    }
}

// Pages saved with a project are outside input: a stream that compresses well is still refused
// when what it holds passes the limits, before it takes the memory it asks for.
TEST(PreparedPages, StreamsPastTheLimitsAreRefused)
{
    PreparedReport manyPages;
    manyPages.pages.resize(PreparedReport::MaxStreamPages + 1);
    PreparedReport manyObjects;
    manyObjects.pages.append(PreparedPage{});
    manyObjects.pages[0].objects.resize(PreparedReport::MaxStreamObjects + 1);
    PreparedReport longText;
    longText.pages.append(PreparedPage{});
    longText.pages[0].objects.append(memo(u"Text"_s, QString(PreparedReport::MaxStreamPayloadBytes / 2 + 1, u'x')));
    for (const PreparedReport *tooMuch : {&manyPages, &manyObjects, &longText}) {
        const QByteArray stream = tooMuch->toStream();
        // Each stream is small; what it inflates to is not.
        EXPECT_LT(stream.size(), 2 << 20);
        PreparedReport report = sampleReport();
        QString error;
        EXPECT_FALSE(report.loadStream(stream, &error));
        EXPECT_TRUE(error.contains(u"过大"_s)) << qPrintable(error);
        EXPECT_EQ(report.pages, sampleReport().pages);
    }
    // At the limit of pages a stream still loads.
    manyPages.pages.removeLast();
    PreparedReport atLimit;
    ASSERT_TRUE(atLimit.loadStream(manyPages.toStream(), nullptr));
    EXPECT_EQ(atLimit.pageCount(), PreparedReport::MaxStreamPages);
}

namespace {

// A page of many memos, each of its own style but for a few that share one, with rectangles a
// float cannot hold, numbers and none, placeholders and none, and texts of every length from
// none to past what one byte counts, in Latin-1 and outside the basic plane too.
PreparedPage crowdedPage()
{
    PreparedPage page{u"01表三甲 2"_s, u"01表三甲"_s, QSizeF(297, 210), {}};
    for (int i = 0; i < 300; ++i) {
        QString text = i % 4 == 1 ? QString(i % 150, u'é') : QString(i % 200, u'元');
        if (i % 3 == 0)
            text += u"\U0001F600"_s;
        if (i % 7 == 0)
            text += u"共[_wkt_TotalPages]页"_s;
        PreparedObject object = memo(u"M%1"_s.arg(i), text);
        object.rect = QRectF(0.1 * i, 10 + (i / 2) / 3.0, 25, i % 4 < 2 ? 7.0 : 1e300);
        if (i % 2)
            object.number = i * 1.01;
        page.objects.append(object);
    }
    // Objects of a style that shares a row but not the style's column, and one that shares both.
    PreparedObject shared = page.objects.first();
    shared.rect.translate(5, 0);
    page.objects.append(shared);
    page.objects.append(page.objects.first());
    return page;
}

PreparedReport reportOfCrowdedPage()
{
    PreparedReport report = sampleReport();
    report.pages.append(crowdedPage());
    report.tag = 9;
    return report;
}

// A report of two pages whose total-pages placeholders its tag answers.
PreparedReport numberedReport(const QString &worksheetName)
{
    PreparedReport report = sampleReport();
    report.pages[0].objects.append(memo(u"P"_s, u"第1页 共[_wkt_TotalPages]页"_s));
    report.pages[1].objects.append(memo(u"P"_s, u"共[_wkt_TotalPages]页"_s));
    report.pages[1].worksheetName = worksheetName;
    report.setTagToPageCount();
    return report;
}

} // namespace

TEST(PreparedPages, PackedPagesReadBackAsTheyWerePrepared)
{
    const PreparedReport prepared = reportOfCrowdedPage();
    PreparedReport packed = prepared;
    packed.pack();
    EXPECT_TRUE(packed.isPacked());
    EXPECT_TRUE(packed.pages.isEmpty());
    ASSERT_EQ(packed.pageCount(), prepared.pageCount());
    for (int i = 0; i < prepared.pageCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(packed.page(i), prepared.pages[i]);
        EXPECT_EQ(packed.pageOutline(i).name, prepared.pages[i].name);
        EXPECT_EQ(packed.pageOutline(i).worksheetName, prepared.pages[i].worksheetName);
        EXPECT_EQ(packed.pageOutline(i).size, prepared.pages[i].size);
    }
    EXPECT_EQ(packed, prepared);
    EXPECT_EQ(packed.toStream(), prepared.toStream());
    // Objects that shared a style share it again; the others keep styles of their own.
    const PreparedPage crowded = packed.page(2);
    EXPECT_EQ(&crowded.objects.last().style(), &crowded.objects.first().style());
    EXPECT_NE(&crowded.objects[1].style(), &crowded.objects.first().style());

    packed.unpack();
    EXPECT_FALSE(packed.isPacked());
    EXPECT_EQ(packed.pages, prepared.pages);
}

// Pages merged into a packed report read as pages merged as objects: each report's placeholders
// answered with its own tag, the worksheet marked on the last page, a stream's pages after them.
TEST(PreparedPages, PagesMergedPackedReadAsPagesMergedAsObjects)
{
    PreparedReport asObjects;
    PreparedReport packed;
    packed.pack();
    for (const QString &sheet : {u"01表三甲"_s, u"02表三甲"_s}) {
        asObjects.appendPages(numberedReport(sheet));
        packed.appendPages(numberedReport(sheet));
    }
    for (PreparedReport *report : {&asObjects, &packed}) {
        ASSERT_TRUE(report->appendStream(reportOfCrowdedPage().toStream(), nullptr));
        report->markWorksheetEnd(u"表一"_s);
    }
    EXPECT_TRUE(packed.isPacked());
    EXPECT_TRUE(packed.pages.isEmpty());
    EXPECT_EQ(packed, asObjects);
    EXPECT_EQ(packed.page(1).objects.last().text, u"共2页"_s);
    EXPECT_EQ(packed.pageOutline(packed.pageCount() - 1).worksheetName, u"表一"_s);

    packed.clear();
    EXPECT_FALSE(packed.isPacked());
    EXPECT_EQ(packed.pageCount(), 0);
}
