#pragma once

// What the ".xls" reader helper writes to its standard output: records of a one-byte tag, a
// four-byte little-endian payload length and the payload. Numbers inside payloads are
// four-byte little-endian too; texts are UTF-8.
namespace XlsReaderProtocol {

constexpr char sheetName = 'N';    // payload: a sheet name, one record per sheet in order
constexpr char dimensions = 'D';   // payload: row count, column count of the chosen sheet
constexpr char cell = 'C';         // payload: row, column, text; in row order
constexpr char formula = 'F';      // payload: row, column of a formula cell whose result is not read
constexpr char refused = 'R';      // payload: the reason code below; the read stops
constexpr char end = 'Z';          // empty payload: everything was written

constexpr unsigned int maximumPayload = 1u << 20;

// Reasons for a refused workbook.
constexpr unsigned int unreadable = 1;
constexpr unsigned int passwordProtected = 2;
constexpr unsigned int noSuchSheet = 3;

// The helper's own limits: address space and processor time.
constexpr unsigned long long memoryLimit = 1024ull * 1024 * 1024;
constexpr unsigned int cpuSeconds = 120;

} // namespace XlsReaderProtocol
