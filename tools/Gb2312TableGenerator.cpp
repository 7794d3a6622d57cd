// Writes the C++ table of the first-level GB2312 characters (the 3755 common characters,
// in pinyin order) with their Unicode code points, so that the program needs no text codec
// to find a character's place in that order. Uses the C library's iconv at build time.
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::uint32_t unicode;
    unsigned code;
};

constexpr std::size_t firstLevelCount = 3755;

bool decode(iconv_t converter, unsigned code, std::uint32_t &unicode)
{
    char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    unsigned char out[4] = {};
    char *inPtr = in;
    char *outPtr = reinterpret_cast<char *>(out);
    std::size_t inLeft = sizeof in;
    std::size_t outLeft = sizeof out;
    if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        return false;
    }
    unicode = out[0] | (out[1] << 8u) | (static_cast<std::uint32_t>(out[2]) << 16u)
              | (static_cast<std::uint32_t>(out[3]) << 24u);
    return outLeft == 0;
}

bool writeTable(const std::vector<Entry> &entries, const char *path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "// Generated at build time by tools/Gb2312TableGenerator.cpp; do not edit.\n"
           "#include \"core/formula/Gb2312Table.h\"\n\n"
           "const std::array<Gb2312Char, "
        << entries.size() << "> gb2312FirstLevel = {{\n";
    char line[32];
    for (const Entry &entry : entries) {
        std::snprintf(line, sizeof line, "    {0x%04X, 0x%04X},\n", entry.unicode, entry.code);
        out << line;
    }
    out << "}};\n";
    out.close();
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    iconv_t converter = iconv_open("UTF-32LE", "GB2312");
    if (converter == reinterpret_cast<iconv_t>(std::intptr_t{-1})) {
        std::perror("iconv_open GB2312");
        return 1;
    }
    std::vector<Entry> entries;
    for (unsigned lead = 0xB0; lead <= 0xD7; ++lead) {
        for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
            const unsigned code = lead << 8 | trail;
            std::uint32_t unicode = 0;
            if (decode(converter, code, unicode))
                entries.push_back({unicode, code});
        }
    }
    iconv_close(converter);
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.unicode < b.unicode; });
    const bool allInBmp = std::all_of(entries.begin(), entries.end(),
                                      [](const Entry &e) { return e.unicode <= 0xFFFF; });
    if (entries.size() != firstLevelCount || !allInBmp) {
        std::fprintf(stderr, "GB2312 gave %zu first-level characters, expected %zu\n",
                     entries.size(), firstLevelCount);
        return 1;
    }
    const std::string temporary = std::string(argv[1]) + ".tmp";
    if (!writeTable(entries, temporary.c_str()) || std::rename(temporary.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
