#include "c64/d64.hpp"

#include <algorithm>
#include <cassert>
#include <optional>

namespace zimbor {

namespace {

// ---------------------------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------------------------

constexpr char kReplacement = '-';
constexpr std::string_view kEmptyNameStandIn = "PICTURE";
// Printable ASCII that keeps its code in PETSCII and means nothing special in a file name.
constexpr std::string_view kKeptPunctuation = " !%&'()+-.;<>[]";

bool IsContinuationByte(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

char PetsciiCharacter(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<char>(c);
    if (kKeptPunctuation.find(static_cast<char>(c)) != std::string_view::npos) {
        return static_cast<char>(c);
    }
    return kReplacement;
}

// ---------------------------------------------------------------------------------------------
// The block allocation of the 1541 DOS
// ---------------------------------------------------------------------------------------------

struct Block {
    int track = 0;
    int sector = 0;
};

// Which sectors are in use: bit s of used[t] for sector s of track t.
class BlockMap {
  public:
    bool IsUsed(int track, int sector) const { return (used_[Index(track)] >> sector & 1u) != 0; }
    void Use(int track, int sector) { used_[Index(track)] |= 1u << sector; }
    int FreeOn(int track) const {
        int free = 0;
        for (int s = 0; s < SectorsOnTrack(track); ++s) free += IsUsed(track, s) ? 0 : 1;
        return free;
    }
    // The first free sector from `sector` on, wrapping round to sector 0. The track has one.
    int FirstFreeFrom(int track, int sector) const {
        const int sectors = SectorsOnTrack(track);
        for (int i = 0; i < sectors; ++i) {
            const int s = (sector + i) % sectors;
            if (!IsUsed(track, s)) return s;
        }
        return -1;
    }

  private:
    static std::size_t Index(int track) { return static_cast<std::size_t>(track); }
    std::array<std::uint32_t, kDiskTracks + 1> used_{};
};

// The sector the DOS tries after `sector` on a track of `sectors` sectors: ten on, and past
// the end of the track one fewer than the overflow, so that the following round starts one
// sector later (0, 10, 20, 8, 18, ... on a 21-sector track). The sector may come from a track
// with more sectors.
int NextSectorToTry(int sector, int sectors) {
    int s = sector + kFileInterleave;
    if (s >= sectors) {
        s -= sectors;
        if (s > 0) --s;
    }
    return s;
}

// A file's first block: on the first track with a free sector at growing distance from the
// directory track, the lower one first (17, 19, 16, 20, ...), from sector 0.
std::optional<Block> FirstBlock(const BlockMap& map) {
    for (int distance = 1; distance < kDirectoryTrack; ++distance) {
        for (const int track : {kDirectoryTrack - distance, kDirectoryTrack + distance}) {
            if (track < 1 || track > kDiskTracks || map.FreeOn(track) == 0) continue;
            return Block{track, map.FirstFreeFrom(track, 0)};
        }
    }
    return std::nullopt;
}

// The block after `last`: on the same track while it has a free sector, else on the next track
// further from the directory, keeping the sector count going; when that half of the disk is
// full, on the other half from the track next to the directory and sector 0. (The DOS then
// tries the first half once more from the directory on; with one file on the disk, the tracks
// it has already left are full.)
std::optional<Block> NextBlock(const BlockMap& map, Block last) {
    const int away = last.track < kDirectoryTrack ? -1 : 1;
    const auto onThisHalf = [](int track, int step) {
        return step < 0 ? track >= 1 : track <= kDiskTracks;
    };
    for (int track = last.track; onThisHalf(track, away); track += away) {
        if (map.FreeOn(track) == 0) continue;
        const int sectors = SectorsOnTrack(track);
        return Block{track, map.FirstFreeFrom(track, NextSectorToTry(last.sector, sectors))};
    }
    for (int track = kDirectoryTrack - away; onThisHalf(track, -away); track -= away) {
        if (map.FreeOn(track) == 0) continue;
        const int sectors = SectorsOnTrack(track);
        return Block{track, map.FirstFreeFrom(track, NextSectorToTry(0, sectors))};
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The directory track
// ---------------------------------------------------------------------------------------------

constexpr int kBamSector = 0;
constexpr int kDirectorySector = 1;

// Sector 18/0: link to the first directory sector, format, BAM, disk name and ID.
constexpr std::size_t kBamDosVersion = 0x02;  // 'A': the 1541's format
constexpr std::size_t kBamEntries = 0x04;     // 4 bytes a track: free count, 3 bitmap bytes
constexpr std::size_t kBamDiskName = 0x90;
constexpr std::size_t kBamDiskId = 0xA2;
constexpr std::size_t kBamDosType = 0xA5;  // "2A": DOS version 2, format A
constexpr std::uint8_t kFormatA = 0x41;

// A directory entry, 32 bytes from byte 0 of the sector (whose first two are the link).
constexpr std::size_t kEntryType = 0x02;
constexpr std::size_t kEntryFirstBlock = 0x03;
constexpr std::size_t kEntryName = 0x05;
constexpr std::size_t kEntryBlocks = 0x1E;  // low byte, high byte
constexpr std::uint8_t kClosedPrg = 0x82;   // closed ($80) program file (2)

void WriteBam(std::span<std::uint8_t, kSectorSize> bam, const BlockMap& map,
              const PetsciiName& name) {
    bam[0] = kDirectoryTrack;
    bam[1] = kDirectorySector;
    bam[kBamDosVersion] = kFormatA;
    for (int track = 1; track <= kDiskTracks; ++track) {
        const std::size_t entry = kBamEntries + 4 * static_cast<std::size_t>(track - 1);
        bam[entry] = static_cast<std::uint8_t>(map.FreeOn(track));
        for (int s = 0; s < SectorsOnTrack(track); ++s) {
            if (map.IsUsed(track, s)) continue;
            bam[entry + 1 + static_cast<std::size_t>(s / 8)] |=
                static_cast<std::uint8_t>(1u << (s % 8));
        }
    }
    // Name, two shifted spaces, ID, a shifted space, DOS type, four shifted spaces.
    std::fill(bam.begin() + kBamDiskName, bam.begin() + 0xAB, kShiftedSpace);
    std::copy(name.begin(), name.end(), bam.begin() + kBamDiskName);
    std::copy(kDiskId.begin(), kDiskId.end(), bam.begin() + kBamDiskId);
    bam[kBamDosType] = '2';
    bam[kBamDosType + 1] = kFormatA;
}

}  // namespace

std::string DiskFileName(std::string_view pictureName) {
    std::string name;
    for (const char c : pictureName) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            if (!IsContinuationByte(byte)) name += kReplacement;
        } else {
            name += PetsciiCharacter(byte);
        }
        if (name.size() == kDiskNameLength) break;
    }
    return name.empty() ? std::string(kEmptyNameStandIn) : name;
}

PetsciiName PaddedPetscii(std::string_view diskFileName) {
    PetsciiName padded;
    padded.fill(kShiftedSpace);
    const std::size_t length = std::min(diskFileName.size(), kDiskNameLength);
    std::transform(diskFileName.begin(), diskFileName.begin() + static_cast<std::ptrdiff_t>(length),
                   padded.begin(), [](char c) { return static_cast<std::uint8_t>(c); });
    return padded;
}

std::vector<std::uint8_t> BuildDiskImage(std::span<const std::uint8_t> file,
                                         std::string_view pictureName) {
    const std::size_t blockCount =
        std::max<std::size_t>(1, (file.size() + kBlockDataSize - 1) / kBlockDataSize);
    if (blockCount > static_cast<std::size_t>(kEmptyDiskBlocksFree)) {
        throw DiskImageError("the file needs " + std::to_string(blockCount) +
                             " blocks, a disk has " + std::to_string(kEmptyDiskBlocksFree));
    }

    std::vector<std::uint8_t> image(kDiskImageSize, 0);
    const auto sector = [&image](Block b) {
        return std::span<std::uint8_t, kSectorSize>(image.data() + SectorOffset(b.track, b.sector),
                                                    kSectorSize);
    };

    BlockMap map;
    map.Use(kDirectoryTrack, kBamSector);
    map.Use(kDirectoryTrack, kDirectorySector);

    // The chain of blocks: each links to the next; the last holds 0 and its last byte's index.
    std::vector<Block> chain;
    chain.reserve(blockCount);
    for (std::size_t n = 0; n < blockCount; ++n) {
        const std::optional<Block> next = n == 0 ? FirstBlock(map) : NextBlock(map, chain.back());
        assert(next.has_value());  // within 664 blocks the disk always has one
        map.Use(next->track, next->sector);
        chain.push_back(*next);
    }
    for (std::size_t n = 0; n < blockCount; ++n) {
        const auto data = sector(chain[n]);
        const std::size_t first = n * kBlockDataSize;
        const std::size_t length = std::min(kBlockDataSize, file.size() - first);
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(first), length, data.begin() + 2);
        if (n + 1 < blockCount) {
            data[0] = static_cast<std::uint8_t>(chain[n + 1].track);
            data[1] = static_cast<std::uint8_t>(chain[n + 1].sector);
        } else {
            data[0] = 0;
            data[1] = static_cast<std::uint8_t>(length + 1);
        }
    }

    const PetsciiName name = PaddedPetscii(DiskFileName(pictureName));
    WriteBam(sector({kDirectoryTrack, kBamSector}), map, name);

    // The directory: no sector after this one, and one entry.
    const auto directory = sector({kDirectoryTrack, kDirectorySector});
    directory[0] = 0;
    directory[1] = 0xFF;
    directory[kEntryType] = kClosedPrg;
    directory[kEntryFirstBlock] = static_cast<std::uint8_t>(chain.front().track);
    directory[kEntryFirstBlock + 1] = static_cast<std::uint8_t>(chain.front().sector);
    std::copy(name.begin(), name.end(), directory.begin() + kEntryName);
    directory[kEntryBlocks] = static_cast<std::uint8_t>(blockCount & 0xFF);
    directory[kEntryBlocks + 1] = static_cast<std::uint8_t>(blockCount >> 8);
    return image;
}

}  // namespace zimbor
