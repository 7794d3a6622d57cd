/*
 * Recovers the cached results of formula cells from the workbook stream of an ".xls" file.
 * sheetOffsets walks the workbook-level records up to the first end record and collects each
 * sheet's start offset. readFormulaResults then walks that sheet's records up to its own end
 * record and decodes each formula record with formulaResult, which reads the string record that
 * follows when the result is text. recordAt checks that every record fits in the stream before its
 * body is touched.
 */
#include "FormulaResults.h"

#include <cstring>

namespace {

constexpr uint16_t recordFormula = 0x0006;
constexpr uint16_t recordEof = 0x000A;
constexpr uint16_t recordBoundSheet = 0x0085;
constexpr uint16_t recordString = 0x0207;

struct Record {
    uint16_t type = 0;
    size_t body = 0; // offset of the body in the stream
    size_t size = 0;
};

// The record at offset; false when it does not fit in the stream.
bool recordAt(const std::vector<uint8_t> &stream, size_t offset, Record &record)
{
    if (offset + 4 > stream.size())
        return false;
    record.type = uint16_t(stream[offset] | stream[offset + 1] << 8);
    // Each record starts with a 2-byte type and a 2-byte body length, low byte first; the bytes 06
    // 00 1C 00 give type 6 with a 28-byte body.
    record.size = size_t(stream[offset + 2] | stream[offset + 3] << 8);
    record.body = offset + 4;
    return record.body + record.size <= stream.size();
}

uint32_t read32(const uint8_t *bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void appendUtf8(std::string &out, uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        // Codes below 0x800 take two bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out += char(0xC0 | code >> 6);
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | code >> 12);
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | code >> 18);
        out += char(0x80 | (code >> 12 & 0x3F));
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The text of a STRING record (BIFF8: character count, option flags, then one- or two-byte
// characters); false when it claims more than the record holds. Surrogate pairs are joined.
bool stringRecordText(const std::vector<uint8_t> &stream, const Record &record, std::string &text)
{
    if (record.size < 3)
        return false;
    const uint8_t *body = stream.data() + record.body;
    const size_t count = size_t(body[0] | body[1] << 8);
    const bool wide = (body[2] & 0x01) != 0;
    // Checks that the whole character run fits before the loop reads it; 5 wide characters need 3
    // + 10 = 13 body bytes. Narrow characters are written out as code points 0 to 255.
    if (3 + count * (wide ? 2 : 1) > record.size)
        return false;
    for (size_t i = 0; i < count; ++i) {
        uint32_t code = wide ? uint32_t(body[3 + 2 * i] | body[4 + 2 * i] << 8) : body[3 + i];
        if (wide && code >= 0xD800 && code < 0xDC00 && i + 1 < count) {
            const uint32_t low = uint32_t(body[5 + 2 * i] | body[6 + 2 * i] << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                // 0xD83D followed by 0xDE00 joins to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a
                // high surrogate without a low one after it is encoded on its own.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        appendUtf8(text, code);
    }
    return true;
}

const char *errorText(uint8_t code)
{
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return nullptr;
    }
}

// The cached result of a FORMULA record; a text result is in the STRING record after it.
FormulaResult formulaResult(const std::vector<uint8_t> &stream, const Record &record, size_t next)
{
    FormulaResult result;
    // The result's 8 bytes follow six bytes, of which readFormulaResults reads the first four as
    // row and column; the caller's 20-byte minimum keeps all of them inside the record.
    const uint8_t *value = stream.data() + record.body + 6;
    // Unless the last two result bytes are both 0xFF, all eight bytes hold the number as a double.
    if (value[6] != 0xFF || value[7] != 0xFF) {
        result.kind = FormulaResult::Number;
        std::memcpy(&result.number, value, sizeof result.number);
        return result;
    }
    Record string;
    switch (value[0]) {
    case 0: // text
        // Without a following string record that decodes, the result stays Unreadable.
        if (recordAt(stream, next, string) && string.type == recordString
            && stringRecordText(stream, string, result.text))
            result.kind = FormulaResult::Text;
        break;
    case 1: // boolean, written as the other format's reader gives it
        result.kind = FormulaResult::Text;
        result.text = value[2] ? "1" : "0";
        break;
    case 2:
        // An error code not in errorText leaves the result Unreadable.
        if (const char *text = errorText(value[2])) {
            result.kind = FormulaResult::Text;
            result.text = text;
        }
        break;
    case 3: // an empty text
        result.kind = FormulaResult::Text;
        break;
    default: break;
    }
    return result;
}

// The offsets of the sheets' first records, in sheet-list order.
bool sheetOffsets(const std::vector<uint8_t> &stream, std::vector<uint32_t> &offsets)
{
    Record record;
    // Stops at the first end record, which closes the workbook-level records; a stream that runs
    // out before one gives false.
    for (size_t at = 0; recordAt(stream, at, record); at = record.body + record.size) {
        if (record.type == recordEof)
            return true;
        if (record.type == recordBoundSheet && record.size >= 4)
            offsets.push_back(read32(stream.data() + record.body));
    }
    return false;
}

} // namespace

bool readFormulaResults(const std::vector<uint8_t> &workbook, unsigned int index,
                        std::map<std::pair<uint32_t, uint32_t>, FormulaResult> &results)
{
    std::vector<uint32_t> offsets;
    if (!sheetOffsets(workbook, offsets) || index >= offsets.size())
        return false;
    Record record;
    // Walks from the sheet's first record to its end record; a later formula record for the same
    // cell replaces the earlier result in the map.
    for (size_t at = offsets[index]; recordAt(workbook, at, record); at = record.body + record.size) {
        if (record.type == recordEof)
            return true;
        if (record.type != recordFormula || record.size < 20)
            continue;
        const uint8_t *body = workbook.data() + record.body;
        const uint32_t row = uint32_t(body[0] | body[1] << 8);
        const uint32_t column = uint32_t(body[2] | body[3] << 8);
        // The offset of the record after the formula is passed on so that a text result can find
        // its string record.
        results[{row, column}] = formulaResult(workbook, record, record.body + record.size);
    }
    return false;
}
