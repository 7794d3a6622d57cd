/*
 * Pulls one named stream out of a compound file held in memory. readFat builds the allocation
 * table in Container, which every chain walk shares, from the header's list and any further list
 * sectors. The directory is then read as a chain, and its 128-byte entries are scanned for a
 * stream entry of that name. Streams at or above the header's size cutoff are read as chains of
 * regular sectors, and smaller ones as chains of 64-byte sectors inside the mini stream. Every
 * failed check returns false and leaves the output stream as it was.
 */
#include "CompoundFile.h"

#include <algorithm>
#include <cstring>

namespace {

// read32 also returns this for a read past the end of the bytes, so a truncated table ends a chain
// instead of naming a sector.
constexpr uint32_t endOfChain = 0xFFFFFFFE;
constexpr uint32_t maximumSector = 0xFFFFFFFA;

uint32_t read32(const std::vector<uint8_t> &bytes, size_t at)
{
    if (at + 4 > bytes.size())
        return endOfChain;
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16
           | uint32_t(bytes[at + 3]) << 24;
}

uint16_t read16(const std::vector<uint8_t> &bytes, size_t at)
{
    return at + 2 > bytes.size() ? 0 : uint16_t(bytes[at] | bytes[at + 1] << 8);
}

struct Container {
    const std::vector<uint8_t> &file;
    size_t sectorSize = 512;
    std::vector<uint32_t> fat;

    bool sectorInFile(uint32_t sector) const
    {
        // Sector n lies at (n + 1) * sectorSize, past the header; with 512-byte sectors, sector 0
        // covers bytes 512 to 1023, so the file needs (0 + 2) * 512 = 1024 bytes.
        return sector <= maximumSector && (uint64_t(sector) + 2) * sectorSize <= file.size();
    }
    // Appends the sectors of a chain; false on a loop, a sector outside the file or a chain
    // longer than the file can hold.
    bool chainData(uint32_t start, const std::vector<uint32_t> &table, size_t unit, const std::vector<uint8_t> &source,
                   size_t base, std::vector<uint8_t> &out) const
    {
        // A chain longer than the table has entries must revisit a sector, so this count ends a
        // looping chain; a start of endOfChain appends nothing and succeeds.
        const size_t maximumLinks = table.size();
        size_t links = 0;
        for (uint32_t sector = start; sector != endOfChain; sector = table[sector]) {
            const uint64_t at = base + uint64_t(sector) * unit;
            if (sector >= table.size() || ++links > maximumLinks || at + unit > source.size())
                return false;
            out.insert(out.end(), source.begin() + static_cast<std::ptrdiff_t>(at),
                       source.begin() + static_cast<std::ptrdiff_t>(at + unit));
        }
        return true;
    }
    bool chain(uint32_t start, std::vector<uint8_t> &out) const
    {
        return chainData(start, fat, sectorSize, file, sectorSize, out);
    }
};

bool readFat(Container &container)
{
    const std::vector<uint8_t> &file = container.file;
    std::vector<uint32_t> fatSectors;
    for (size_t i = 0; i < 109; ++i)
        fatSectors.push_back(read32(file, 0x4C + i * 4));
    // Further allocation-table sectors are listed in a chain of sectors, the last entry of
    // each naming the next.
    uint32_t difat = read32(file, 0x44);
    const size_t perSector = container.sectorSize / 4;
    // The guard caps the walk at the number of sectors the file can hold, so a list that points
    // back into itself still ends.
    for (size_t guard = 0; difat <= maximumSector && guard < file.size() / container.sectorSize; ++guard) {
        if (!container.sectorInFile(difat))
            return false;
        const size_t at = (size_t(difat) + 1) * container.sectorSize;
        // The last entry of each list sector links to the next, which leaves 127 table-sector
        // numbers in each 512-byte sector.
        for (size_t i = 0; i + 1 < perSector; ++i)
            fatSectors.push_back(read32(file, at + i * 4));
        difat = read32(file, at + (perSector - 1) * 4);
    }
    for (uint32_t sector : fatSectors) {
        if (sector > maximumSector)
            continue;
        if (!container.sectorInFile(sector))
            return false;
        const size_t at = (size_t(sector) + 1) * container.sectorSize;
        for (size_t i = 0; i < perSector; ++i)
            container.fat.push_back(read32(file, at + i * 4));
    }
    return !container.fat.empty();
}

} // namespace

bool readCompoundStream(const std::vector<uint8_t> &file, const std::u16string &name, std::vector<uint8_t> &stream)
{
    static const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (file.size() < 512 || std::memcmp(file.data(), signature, 8) != 0)
        return false;
    // Only 512-byte (shift 9) and 4096-byte (shift 12) sectors are accepted.
    const uint16_t shift = read16(file, 0x1E);
    if (shift != 9 && shift != 12)
        return false;
    Container container{file, size_t(1) << shift, {}};
    std::vector<uint8_t> directory;
    if (!readFat(container) || !container.chain(read32(file, 0x30), directory))
        return false;
    uint32_t miniStart = endOfChain;
    for (size_t at = 0; at + 128 <= directory.size(); at += 128) {
        // The length counts bytes including the terminator and is capped at the 64-byte field;
        // "Book" has length 10, so i runs 0, 2, 4, 6 and the terminator is left out.
        const uint16_t nameBytes = std::min<uint16_t>(read16(directory, at + 0x40), 64);
        std::u16string entryName;
        for (size_t i = 0; i + 2 < nameBytes; i += 2)
            entryName += char16_t(read16(directory, at + i));
        const uint8_t type = directory[at + 0x42];
        const uint32_t start = read32(directory, at + 0x74);
        const uint32_t size = read32(directory, at + 0x78);
        // The root entry (type 5) gives the mini stream's first sector; if it comes after the
        // wanted entry, a small stream is looked up in an empty mini stream and the read fails.
        if (type == 5)
            miniStart = start;
        if (type != 2 || entryName != name)
            continue;
        std::vector<uint8_t> data;
        if (size >= read32(file, 0x38)) {
            if (!container.chain(start, data))
                return false;
        } else {
            // Small streams live in the mini stream, itself a chain of the root entry, in
            // 64-byte sectors allocated by the mini allocation table.
            std::vector<uint8_t> miniStream, miniFatBytes;
            if (!container.chain(miniStart, miniStream) || !container.chain(read32(file, 0x3C), miniFatBytes))
                return false;
            std::vector<uint32_t> miniFat;
            for (size_t i = 0; i + 4 <= miniFatBytes.size(); i += 4)
                miniFat.push_back(read32(miniFatBytes, i));
            if (!container.chainData(start, miniFat, 64, miniStream, 0, data))
                return false;
        }
        // Chains hold whole sectors: a 700-byte stream in 512-byte sectors reads 1024 bytes and is
        // cut back to 700.
        if (data.size() < size)
            return false;
        data.resize(size);
        stream = std::move(data);
        return true;
    }
    return false;
}
