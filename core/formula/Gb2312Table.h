#pragma once

#include <array>
#include <cstdint>

// A common Chinese character: its Unicode code point and its GB2312 code (lead byte × 256 +
// trail byte). The first level of GB2312 lists these characters in pinyin order.
struct Gb2312Char {
    char16_t unicode;
    std::uint16_t code;
};

// The first-level characters sorted by code point, generated at build time from the C
// library's GB2312 character set.
extern const std::array<Gb2312Char, 3755> gb2312FirstLevel;
