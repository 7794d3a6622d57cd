#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The result a formula cell of an ".xls" sheet kept when it was last calculated.
struct FormulaResult {
    enum Kind { Number, Text, Unreadable } kind = Unreadable;
    double number = 0;
    std::string text; // UTF-8
};

// The formula cells of the sheet at index (in the order of the workbook's sheet list), keyed by
// 0-based row and column, from the workbook stream; false when the stream's sheet list or
// records do not hold together.
bool readFormulaResults(const std::vector<uint8_t> &workbook, unsigned int index,
                        std::map<std::pair<uint32_t, uint32_t>, FormulaResult> &results);
