#pragma once

// Writes a small ".xls" workbook (BIFF8 in a compound file) for import tests: no writer of that
// format is at hand, and the records a reader needs for text and number cells are few. Each
// sheet is a name and rows of cells; a cell that parses as a number is written as a number, an
// empty cell is left out. A cell starting with "=" is a formula cell with its last result: "=12.5"
// a number, "='text" a text (in a STRING record after it), "=?" a text result whose STRING
// record is missing. A cell "@45296" is a number in the date format.

#include "ExcelFixture.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <utility>

namespace xlsfixture {

inline void put16(QByteArray &bytes, int value)
{
    const auto v = static_cast<quint16>(value);
    bytes.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8));
}

inline void put32(QByteArray &bytes, quint32 value)
{
    put16(bytes, static_cast<int>(value & 0xFFFF));
    put16(bytes, static_cast<int>(value >> 16));
}

inline void record(QByteArray &stream, int type, const QByteArray &body)
{
    put16(stream, type);
    put16(stream, static_cast<int>(body.size()));
    stream += body;
}

inline QByteArray utf16(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// A FORMULA record with its cached result (no formula tokens: readers take only the result).
inline void formulaCell(QByteArray &stream, int row, int column, const QString &text)
{
    QByteArray cell;
    put16(cell, row);
    put16(cell, column);
    put16(cell, 15);
    bool isNumber = false;
    const double number = text.mid(1).toDouble(&isNumber);
    if (isNumber) {
        quint64 bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        put32(cell, static_cast<quint32>(bits & 0xFFFFFFFF));
        put32(cell, static_cast<quint32>(bits >> 32));
    } else {
        put32(cell, 0);
        put32(cell, 0xFFFF0000);
    }
    put16(cell, 0);
    put32(cell, 0);
    put16(cell, 0);
    record(stream, 0x0006, cell);
    if (text.startsWith(u"='")) {
        const QString result = text.mid(2);
        QByteArray string;
        put16(string, static_cast<int>(result.size()));
        string.append('\x01');
        string += utf16(result);
        record(stream, 0x0207, string);
    }
}

inline QByteArray bof(int kind)
{
    QByteArray body;
    put16(body, 0x0600);
    put16(body, kind);
    put16(body, 0x0DBB);
    put16(body, 0x07CC);
    put32(body, 0);
    put32(body, 0x06);
    return body;
}

// The workbook stream: globals with the sheet list and the shared strings, then each sheet.
inline QByteArray workbookStream(const QList<ExcelFixtureSheet> &sheets)
{
    QStringList strings;
    QList<QByteArray> sheetStreams;
    for (const ExcelFixtureSheet &sheet : sheets) {
        const QList<QStringList> &rows = sheet.rows;
        QByteArray stream;
        record(stream, 0x0809, bof(0x0010));
        int width = 0;
        for (const QStringList &row : rows)
            width = std::max(width, static_cast<int>(row.size()));
        QByteArray dimensions;
        put32(dimensions, 0);
        put32(dimensions, static_cast<quint32>(rows.size()));
        put16(dimensions, 0);
        put16(dimensions, width);
        put16(dimensions, 0);
        record(stream, 0x0200, dimensions);
        for (qsizetype r = 0; r < rows.size(); ++r) {
            for (qsizetype c = 0; c < rows.at(r).size(); ++c) {
                const QString text = rows.at(r).at(c);
                if (text.isEmpty())
                    continue;
                if (text.startsWith(u'=')) {
                    formulaCell(stream, static_cast<int>(r), static_cast<int>(c), text);
                    continue;
                }
                QByteArray cell;
                put16(cell, static_cast<int>(r));
                put16(cell, static_cast<int>(c));
                const bool isDate = text.startsWith(u'@');
                put16(cell, isDate ? 16 : 15);
                bool isNumber = false;
                const double number = text.mid(isDate ? 1 : 0).toDouble(&isNumber);
                if (isNumber) {
                    quint64 bits = 0;
                    std::memcpy(&bits, &number, sizeof bits);
                    put32(cell, static_cast<quint32>(bits & 0xFFFFFFFF));
                    put32(cell, static_cast<quint32>(bits >> 32));
                    record(stream, 0x0203, cell);
                } else {
                    put32(cell, static_cast<quint32>(strings.size()));
                    strings << text;
                    record(stream, 0x00FD, cell);
                }
            }
        }
        record(stream, 0x000A, {});
        sheetStreams << stream;
    }

    QByteArray sst;
    put32(sst, static_cast<quint32>(strings.size()));
    put32(sst, static_cast<quint32>(strings.size()));
    for (const QString &text : strings) {
        put16(sst, static_cast<int>(text.size()));
        sst.append('\x01');
        sst += utf16(text);
    }
    QByteArray globalsEnd;
    record(globalsEnd, 0x00FC, sst);
    record(globalsEnd, 0x000A, {});

    QByteArray globalsStart;
    record(globalsStart, 0x0809, bof(0x0005));
    // Cell formats: 0 .. 15 general, 16 the built-in date format 14.
    for (int format = 0; format <= 16; ++format) {
        QByteArray xf;
        put16(xf, 0);
        put16(xf, format == 16 ? 14 : 0);
        put16(xf, format < 15 ? 0xFFF5 : 0x0001);
        xf.append(QByteArray(14, '\0'));
        record(globalsStart, 0x00E0, xf);
    }
    qsizetype sheetListSize = 0;
    for (const auto &sheet : sheets)
        sheetListSize += 4 + 8 + sheet.name.size() * 2;
    quint32 offset = static_cast<quint32>(globalsStart.size() + sheetListSize + globalsEnd.size());
    QByteArray stream = globalsStart;
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        QByteArray entry;
        put32(entry, offset);
        entry.append('\0').append('\0');
        entry.append(static_cast<char>(sheets.at(i).name.size())).append('\x01');
        entry += utf16(sheets.at(i).name);
        record(stream, 0x0085, entry);
        offset += static_cast<quint32>(sheetStreams.at(i).size());
    }
    stream += globalsEnd;
    for (const QByteArray &sheet : sheetStreams)
        stream += sheet;
    return stream;
}

inline QByteArray directoryEntry(const QString &name, int type, quint32 child, quint32 start, quint32 size)
{
    QByteArray entry = utf16(name);
    entry.resize(64, '\0');
    put16(entry, name.isEmpty() ? 0 : static_cast<int>((name.size() + 1) * 2));
    entry.append(static_cast<char>(type)).append(name.isEmpty() ? '\0' : '\x01');
    put32(entry, 0xFFFFFFFF);
    put32(entry, 0xFFFFFFFF);
    put32(entry, child);
    entry.append(QByteArray(16 + 4 + 16, '\0'));
    put32(entry, start);
    put32(entry, size);
    put32(entry, 0);
    return entry;
}

// The compound file: sector 0 the allocation table, sector 1 the directory, then the stream,
// kept at 4096 bytes or more so that it lies in ordinary sectors.
inline QByteArray compoundFile(QByteArray stream)
{
    constexpr quint32 endOfChain = 0xFFFFFFFE;
    if (stream.size() < 4096)
        stream.resize(4096, '\0');
    stream.resize((stream.size() + 511) / 512 * 512, '\0');
    const auto streamSectors = static_cast<quint32>(stream.size() / 512);

    QByteArray file = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(16, '\0');
    put16(file, 0x003E);
    put16(file, 0x0003);
    put16(file, 0xFFFE);
    put16(file, 9);
    put16(file, 6);
    file.append(QByteArray(6, '\0'));
    put32(file, 0);
    put32(file, 1);          // allocation table sectors
    put32(file, 1);          // first directory sector
    put32(file, 0);
    put32(file, 4096);       // mini stream cutoff
    put32(file, endOfChain); // no mini allocation table
    put32(file, 0);
    put32(file, endOfChain); // no further table list
    put32(file, 0);
    put32(file, 0);          // the allocation table is sector 0
    for (int i = 1; i < 109; ++i)
        put32(file, 0xFFFFFFFF);

    QByteArray table;
    put32(table, 0xFFFFFFFD);
    put32(table, endOfChain);
    for (quint32 i = 0; i < streamSectors; ++i)
        put32(table, i + 1 == streamSectors ? endOfChain : i + 3);
    table.resize(512, '\xFF');
    file += table;

    QByteArray directory = directoryEntry(QStringLiteral("Root Entry"), 5, 1, endOfChain, 0);
    directory += directoryEntry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 2, static_cast<quint32>(stream.size()));
    directory += directoryEntry({}, 0, 0xFFFFFFFF, 0, 0);
    directory += directoryEntry({}, 0, 0xFFFFFFFF, 0, 0);
    file += directory;
    return file + stream;
}

} // namespace xlsfixture

inline bool writeXlsFixture(const QString &path, const QList<ExcelFixtureSheet> &sheets)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = xlsfixture::compoundFile(xlsfixture::workbookStream(sheets));
    return file.write(bytes) == bytes.size();
}
