// kova-xlsread: reads an ".xls" workbook for the Excel import in a process of its own, so that a
// fault of the reading library on a damaged or hostile file ends this process, never the
// program. It limits its own memory and processor time, and writes what it read to standard
// output in the records of XlsReaderProtocol.h.
//
//   kova-xlsread list FILE         the sheet names
//   kova-xlsread read FILE INDEX   the cells of one sheet, formula cells with their last results
#include "../XlsReaderProtocol.h"
#include "CompoundFile.h"
#include "FormulaResults.h"

#include <freexl.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace protocol = XlsReaderProtocol;

void put32(std::string &out, uint32_t value)
{
    // Written low byte first, so 300 goes out as 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out += char(value >> shift & 0xFF);
}

void writeRecord(char tag, const std::string &payload)
{
    // Each record is the tag byte, the payload length in four bytes, then the payload; stdout is
    // buffered and is flushed in main before the process exits.
    std::string header(1, tag);
    put32(header, static_cast<uint32_t>(payload.size()));
    std::fwrite(header.data(), 1, header.size(), stdout);
    std::fwrite(payload.data(), 1, payload.size(), stdout);
}

int refuse(uint32_t reason)
{
    std::string payload;
    put32(payload, reason);
    writeRecord(protocol::refused, payload);
    // The process still exits with 0: the reason travels in the refused record, not in the exit
    // status.
    return 0;
}

void limitSelf()
{
    const rlimit memory{protocol::memoryLimit, protocol::memoryLimit};
    const rlimit cpu{protocol::cpuSeconds, protocol::cpuSeconds};
    const rlimit noCore{0, 0};
    // Caps address space and processor time and turns off core files; the results of setrlimit are
    // not looked at, so reading goes on whether or not a limit took hold.
    setrlimit(RLIMIT_AS, &memory);
    setrlimit(RLIMIT_CPU, &cpu);
    setrlimit(RLIMIT_CORE, &noCore);
}

void writeCell(uint32_t row, uint32_t column, const std::string &text)
{
    std::string payload;
    put32(payload, row);
    put32(payload, column);
    // The eight bytes of row and column count against maximumPayload, so the text is cut short to
    // leave room for them.
    payload += text.substr(0, protocol::maximumPayload - 8);
    writeRecord(protocol::cell, payload);
}

// A number as the import shows it: up to 15 significant digits.
std::string numberText(double value)
{
    char text[64];
    // 0.1 + 0.2 prints as 0.3 and 1e20 as 1e+20, because %.15g drops digits past the fifteenth and
    // switches to exponent form for large exponents.
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

std::string cellText(const FreeXL_CellValue &value)
{
    switch (value.type) {
    case FREEXL_CELL_INT: return std::to_string(value.value.int_value);
    case FREEXL_CELL_DOUBLE: return numberText(value.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    // Date and time cells arrive as the library's text; a null text gives an empty string.
    case FREEXL_CELL_TIME: return value.value.text_value ? value.value.text_value : "";
    default: return {};
    }
}

using FormulaMap = std::map<std::pair<uint32_t, uint32_t>, FormulaResult>;

// The formula cells of the sheet with their last results: the reading library skips them.
bool formulaResults(const char *path, unsigned int index, FormulaMap &results)
{
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file into memory; a file that cannot be opened gives no bytes and then fails
    // the compound-file check.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> stream;
    // The workbook stream is looked up under "Workbook" first, then under "Book".
    return (readCompoundStream(bytes, u"Workbook", stream) || readCompoundStream(bytes, u"Book", stream))
           && readFormulaResults(stream, index, results);
}

int listSheets(const void *handle)
{
    unsigned int count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return refuse(protocol::unreadable);
    // Indexes above 0xFFFF are left out because the library takes the sheet index as unsigned
    // short.
    for (unsigned int index = 0; index < count && index <= 0xFFFF; ++index) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(index), &name) != FREEXL_OK || !name)
            return refuse(protocol::unreadable);
        writeRecord(protocol::sheetName, name);
    }
    writeRecord(protocol::end, {});
    return 0;
}

int readSheet(const void *handle, const char *path, unsigned long index)
{
    unsigned int count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return refuse(protocol::unreadable);
    if (index >= count || index > 0xFFFF)
        return refuse(protocol::noSuchSheet);
    unsigned int rows = 0;
    unsigned short columns = 0;
    FormulaMap formulas;
    // Formula results are read before any cell is written, and failing to read them refuses the
    // whole sheet.
    if (freexl_select_active_worksheet(handle, static_cast<unsigned short>(index)) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK
        || !formulaResults(path, static_cast<unsigned int>(index), formulas))
        return refuse(protocol::unreadable);
    std::string dimensions;
    put32(dimensions, rows);
    put32(dimensions, columns);
    writeRecord(protocol::dimensions, dimensions);
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, row, column, &value) != FREEXL_OK)
                return refuse(protocol::unreadable);
            const auto formula = formulas.find({row, column});
            // The library's value is used unless it is empty and the cell has a formula entry; an
            // empty text sends no cell record.
            if (value.type != FREEXL_CELL_NULL || formula == formulas.end()) {
                const std::string text = cellText(value);
                if (!text.empty())
                    writeCell(row, column, text);
            } else if (formula->second.kind == FormulaResult::Number) {
                writeCell(row, column, numberText(formula->second.number));
            } else if (formula->second.kind == FormulaResult::Text) {
                if (!formula->second.text.empty())
                    writeCell(row, column, formula->second.text);
            } else {
                // A formula whose result could not be read sends only its row and column.
                std::string payload;
                put32(payload, row);
                put32(payload, column);
                writeRecord(protocol::formula, payload);
            }
        }
    }
    writeRecord(protocol::end, {});
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    limitSelf();
    const bool list = argc == 3 && std::strcmp(argv[1], "list") == 0;
    const bool read = argc == 4 && std::strcmp(argv[1], "read") == 0;
    // Any other command or argument count, including extra arguments, prints the usage and exits
    // with 2.
    if (!list && !read) {
        std::fputs("usage: kova-xlsread list FILE | kova-xlsread read FILE INDEX\n", stderr);
        return 2;
    }
    const void *handle = nullptr;
    if (freexl_open(argv[2], &handle) != FREEXL_OK) {
        // The handle is closed after a failed open as well.
        freexl_close(handle);
        return refuse(protocol::unreadable);
    }
    unsigned int protection = 0;
    int status = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &protection) == FREEXL_OK
        && protection == FREEXL_BIFF_OBFUSCATED)
        status = refuse(protocol::passwordProtected);
    else
        status = list ? listSheets(handle) : readSheet(handle, argv[2], std::strtoul(argv[3], nullptr, 10));
    freexl_close(handle);
    std::fflush(stdout);
    return status;
}
