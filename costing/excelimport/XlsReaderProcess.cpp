#include "costing/excelimport/XlsReaderProcess.h"

#include "costing/excelimport/XlsReaderProtocol.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

namespace protocol = XlsReaderProtocol;

// However large the sheet, the helper has this long; its processor limit usually ends it first.
constexpr int wallClockMilliseconds = 300'000;

struct HelperRecord {
    char tag = 0;
    QByteArray payload;
};

quint32 number(const QByteArray &payload, qsizetype at)
{
    return qFromLittleEndian<quint32>(payload.constData() + at);
}

// The helper's output as it arrives, cut into records; anything that does not hold together
// marks it broken.
class HelperOutput
{
public:
    explicit HelperOutput(QProcess &process) : m_process(process) {}

    // The next record, waiting for the helper as long as needed and asking stillWanted while it
    // waits; false at its end, when it broke its protocol or ran out of time (broken() tells),
    // or when stillWanted said no.
    bool next(HelperRecord &record, const QDeadlineTimer &deadline, const std::function<bool()> &stillWanted)
    {
        while (!m_broken) {
            if (m_buffer.size() - m_at >= 5) {
                const quint32 size = number(m_buffer, m_at + 1);
                if (size > protocol::maximumPayload) {
                    m_broken = true;
                    break;
                }
                if (m_buffer.size() - m_at >= 5 + qsizetype(size)) {
                    record.tag = m_buffer.at(m_at);
                    record.payload = m_buffer.mid(m_at + 5, size);
                    m_at += 5 + size;
                    return true;
                }
            }
            if (m_at > 0) {
                m_buffer.remove(0, m_at);
                m_at = 0;
            }
            if (deadline.hasExpired()) {
                m_broken = true;
                break;
            }
            if (!m_process.waitForReadyRead(100)
                && ((m_process.state() == QProcess::NotRunning && m_process.bytesAvailable() == 0) || !stillWanted()))
                return false;
            m_buffer += m_process.readAllStandardOutput();
        }
        return false;
    }
    bool broken() const { return m_broken; }

private:
    QProcess &m_process;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    bool m_broken = false;
};

// Starts the helper; false with the reason when it is not there or does not start.
bool startHelper(QProcess &process, const QString &reader, const QStringList &arguments, QString *error)
{
    if (!QFileInfo(reader).isExecutable()) {
        *error = u"找不到读取.xls文件的程序："_s + reader;
        return false;
    }
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(reader, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted()) {
        *error = u"无法启动读取.xls文件的程序："_s + reader;
        return false;
    }
    return true;
}

void stopHelper(QProcess &process)
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
}

QString refusalText(const QByteArray &payload, const QString &path)
{
    if (payload.size() == 4 && number(payload, 0) == protocol::passwordProtected)
        return u"工作簿有密码保护，无法读取："_s + path;
    if (payload.size() == 4 && number(payload, 0) == protocol::noSuchSheet)
        return u"工作簿没有所选的工作表："_s + path;
    return u"无法读取Excel文件："_s + path;
}

// Receives the records of one read; false stops it with the reason in error.
using RecordHandler = std::function<bool(const HelperRecord &, QString *)>;

bool runHelper(const QString &reader, const QStringList &arguments, const QString &path, const RecordHandler &handle,
               const std::function<bool()> &stillWanted, QString *error)
{
    QProcess process;
    if (!startHelper(process, reader, arguments, error))
        return false;
    HelperOutput output(process);
    const QDeadlineTimer deadline(wallClockMilliseconds);
    HelperRecord record;
    bool ended = false;
    bool unwanted = false;
    const auto ask = [&] {
        unwanted = !stillWanted();
        return !unwanted;
    };
    while (!ended && output.next(record, deadline, ask)) {
        if (record.tag == protocol::end) {
            ended = record.payload.isEmpty();
            break;
        }
        if (record.tag == protocol::refused) {
            *error = refusalText(record.payload, path);
            stopHelper(process);
            return false;
        }
        if (!handle(record, error)) {
            stopHelper(process);
            return false;
        }
    }
    stopHelper(process);
    if (unwanted)
        return false;
    // A crash, a limit reached, a time-out or output cut short: the workbook could not be read.
    if (!ended || output.broken()) {
        *error = u"无法读取Excel文件（文件已损坏或超出读取限制）："_s + path;
        return false;
    }
    return true;
}

} // namespace

bool listXlsSheets(const QString &reader, const QString &path, QStringList &names, QString *error)
{
    const RecordHandler handle = [&](const HelperRecord &record, QString *reason) {
        if (record.tag != protocol::sheetName) {
            *reason = u"无法读取Excel文件："_s + path;
            return false;
        }
        names << QString::fromUtf8(record.payload);
        return true;
    };
    return runHelper(reader, {u"list"_s, path}, path, handle, [] { return true; }, error);
}

bool readXlsSheet(const QString &path, int index, ExcelRowSink &sink, ExcelSheetRead &read, QString *error)
{
    ExcelRowAssembler rows(QString::number(index + 1), sink);
    qint64 totalRows = 0;
    qint64 lastRow = -1;
    const RecordHandler handle = [&](const HelperRecord &record, QString *reason) {
        const bool placed = record.payload.size() >= 8;
        const qint64 row = placed ? number(record.payload, 0) : 0;
        const qint64 column = placed ? number(record.payload, 4) : 0;
        if (record.tag == protocol::dimensions && placed) {
            totalRows = row;
            return true;
        }
        if (placed && record.tag == protocol::formula) {
            read.unreadFormulas << excelCellName(int(std::min<qint64>(row, excelMaximumRows)),
                                                 int(std::min<qint64>(column, excelMaximumColumns)));
            return rows.setCell(row, column, {}, reason);
        }
        if (!placed || record.tag != protocol::cell) {
            *reason = u"无法读取Excel文件："_s + path;
            return false;
        }
        if (row != lastRow && read.progress && !read.progress(row, totalRows)) {
            read.cancelled = true;
            return false;
        }
        lastRow = row;
        return rows.setCell(row, column, QString::fromUtf8(record.payload.mid(8)), reason);
    };
    // The helper reads the whole workbook before its first cell: cancelling works meanwhile too.
    const auto stillWanted = [&] {
        read.cancelled = read.progress && !read.progress(std::max<qint64>(lastRow, 0), totalRows);
        return !read.cancelled;
    };
    return runHelper(read.xlsReader, {u"read"_s, path, QString::number(index)}, path, handle, stillWanted, error)
           && rows.finish(error);
}
