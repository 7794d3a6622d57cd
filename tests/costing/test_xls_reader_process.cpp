// ".xls" workbooks are read by a helper process: whatever the helper does (crash, garbage, output
// cut short, hanging), the program hears of an unreadable workbook and goes on.
#include "costing/excelimport/ExcelWorkbook.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Accepts every row and only counts them, so any failure comes from the reader, not from the sink.
struct DiscardedRows : ExcelRowSink {
    int rows = 0;
    bool addRow(const QStringList &, QString *) override
    {
        ++rows;
        return true;
    }
};

class XlsReaderProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile workbook(workbookPath());
        ASSERT_TRUE(workbook.open(QIODevice::WriteOnly));
        // 512 bytes in all: the eight given bytes, then 504 zeros. The helper scripts never read
        // the file.
        workbook.write(QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0'));
    }

    QString workbookPath() const { return m_folder.filePath(u"book.xls"_s); }

    // A stand-in for the helper: a shell script with the given body.
    QString helper(const QByteArray &body)
    {
        // A new number for each script keeps helpers made in one test from overwriting each other.
        const QString path = m_folder.filePath(u"helper-%1"_s.arg(++m_helpers));
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + body + "\n");
        script.close();
        // The owner may read, write and execute the file, so the reader can run the script
        // directly. The file is closed before the permissions are set.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QTemporaryDir m_folder;
    int m_helpers = 0;
};

} // namespace

// For each way of failing, both readExcelSheet and listExcelSheets must refuse the workbook.
TEST_F(XlsReaderProcessTest, AHelperThatFailsInAnyWayMeansAnUnreadableWorkbook)
{
    struct Case {
        const char *name;
        QByteArray body;
    };
    const QList<Case> cases = {
        {"crash", "kill -SEGV $$"},
        {"killed by a limit", "kill -KILL $$"},
        {"nothing written", "exit 0"},
        {"a record longer than allowed", R"(printf 'N\377\377\377\177')"},
        {"output cut short", R"(printf 'N\003\000\000\000ab')"},
        {"no end record", R"(printf 'N\003\000\000\000abc')"},
        {"a cell without its place", R"(printf 'C\002\000\000\000abZ\000\000\000\000')"},
        {"an end with a payload", R"(printf 'Z\001\000\000\000x')"},
    };
    for (const Case &test : cases) {
        ExcelSheetRead read;
        read.xlsReader = helper(test.body);
        DiscardedRows sink;
        QString error;
        EXPECT_FALSE(readExcelSheet(workbookPath(), 0, sink, read, &error)) << test.name;
        EXPECT_TRUE(error.contains(u"无法读取Excel文件"_s)) << test.name << ": " << error.toStdString();
        // No progress callback is set, so a failure must not be reported as a cancel.
        EXPECT_FALSE(read.cancelled) << test.name;
        QStringList names;
        EXPECT_FALSE(listExcelSheets(workbookPath(), read.xlsReader, names, &error)) << test.name;
    }
}

TEST_F(XlsReaderProcessTest, CellsOutsideTheSheetLimitsFromTheHelperAreRefused)
{
    // Row 2,147,483,647 of column A, then the end.
    ExcelSheetRead read;
    read.xlsReader = helper(R"(printf 'C\011\000\000\000\377\377\377\177\000\000\000\000xZ\000\000\000\000')");
    DiscardedRows sink;
    QString error;
    EXPECT_FALSE(readExcelSheet(workbookPath(), 0, sink, read, &error));
    EXPECT_TRUE(error.contains(u"1048576"_s)) << error.toStdString();
    // No row reaches the sink, so the cell's place is checked before rows are handed on.
    EXPECT_EQ(sink.rows, 0);
}

TEST_F(XlsReaderProcessTest, AMissingHelperIsNamed)
{
    ExcelSheetRead read;
    read.xlsReader = m_folder.filePath(u"no-such-helper"_s);
    DiscardedRows sink;
    QString error;
    EXPECT_FALSE(readExcelSheet(workbookPath(), 0, sink, read, &error));
    // The error names the helper path that could not be run.
    EXPECT_TRUE(error.contains(read.xlsReader)) << error.toStdString();
}

TEST_F(XlsReaderProcessTest, CancellingWhileTheHelperWorksStopsItAtOnce)
{
    ExcelSheetRead read;
    // exec replaces the shell with sleep, so stopping the helper's process stops the sleep itself.
    read.xlsReader = helper("exec sleep 60");
    // The callback answers false on its first call, which cancels the read.
    read.progress = [](qint64, qint64) { return false; };
    DiscardedRows sink;
    QString error;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(readExcelSheet(workbookPath(), 0, sink, read, &error));
    EXPECT_TRUE(read.cancelled);
    // The helper would sleep 60 s, so returning in under 10 s shows it was stopped, not waited
    // for.
    EXPECT_LT(clock.elapsed(), 10'000);
}
