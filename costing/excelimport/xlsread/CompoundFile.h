#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads one stream out of a compound file held in memory (the container of ".xls" workbooks).
// Every offset and chain is checked against the file: a damaged file gives no stream, never a
// read outside it.
bool readCompoundStream(const std::vector<uint8_t> &file, const std::u16string &name, std::vector<uint8_t> &stream);
