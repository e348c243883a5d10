// A 1541 disk image (.d64) that holds one program file, laid out as the drive's own DOS would
// save it onto a freshly formatted disk.
//
// The image is the disk's 683 sectors of 256 bytes, track 1 sector 0 first. Tracks are numbered
// 1..35 and lie in four speed zones:
//
//   tracks 1..17    21 sectors      tracks 25..30   18 sectors
//   tracks 18..24   19 sectors      tracks 31..35   17 sectors
//
// Track 18 is the directory track: sector 0 the BAM and the disk's name, sector 1 the first
// (here the only) directory sector. A file is a chain of sectors: bytes 0 and 1 of each are the
// track and sector of the next, or 0 and the index of the sector's last used byte; bytes 2..255
// are data, 254 bytes a block.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zimbor {

inline constexpr int kDiskTracks = 35;
inline constexpr int kDiskSectors = 683;
inline constexpr std::size_t kSectorSize = 256;
inline constexpr std::size_t kDiskImageSize = kDiskSectors * kSectorSize;  // 174848
inline constexpr int kDirectoryTrack = 18;
inline constexpr std::size_t kBlockDataSize = 254;  // a sector less its link
// Blocks free on an empty disk: every sector outside the directory track.
inline constexpr int kEmptyDiskBlocksFree = 664;
// The 1541 DOS steps 10 sectors on from each block of a file: the time the drive and the
// computer need between two blocks, while the disk turns on.
inline constexpr int kFileInterleave = 10;

inline constexpr std::string_view kDiskImageExtension = ".d64";

// Sectors on a track 1..35.
constexpr int SectorsOnTrack(int track) {
    return track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17;
}

// The offset of a sector in the image.
constexpr std::size_t SectorOffset(int track, int sector) {
    int index = sector;
    for (int t = 1; t < track; ++t) index += SectorsOnTrack(t);
    return static_cast<std::size_t>(index) * kSectorSize;
}

// File and disk names: 16 PETSCII characters, padded with shifted spaces ($A0).
inline constexpr std::size_t kDiskNameLength = 16;
inline constexpr std::uint8_t kShiftedSpace = 0xA0;
using PetsciiName = std::array<std::uint8_t, kDiskNameLength>;

// The name under which the file is listed and loaded, from the picture's name (a file name's
// stem, UTF-8). Every character becomes one character of the name, of at most 16:
//   a..z and A..Z                      the capital letters, PETSCII $41..$5A, which the C64
//                                      shows and types as capitals after switching on
//   0..9, space, ! % & ' ( ) + - . ;   themselves (PETSCII agrees with ASCII there)
//   < > [ ]
//   anything else                      '-': characters the DOS or an SD2IEC reads specially
//                                      in a name (" * ? , : = @ $ # /), ASCII without a PETSCII
//                                      equivalent (\ ^ _ ` { | } ~ and control characters), and
//                                      each non-ASCII character (a UTF-8 lead byte with its
//                                      continuation bytes; stray continuation bytes are dropped)
// An empty name becomes "PICTURE". The result is printable ASCII that equals its PETSCII bytes,
// so it is also the name to type: LOAD "NAME",8,1.
std::string DiskFileName(std::string_view pictureName);

// The 16 bytes of a name from DiskFileName: its characters, then shifted spaces.
PetsciiName PaddedPetscii(std::string_view diskFileName);

// The two characters of the disk ID, fixed so that the same file gives the same image.
inline constexpr std::array<std::uint8_t, 2> kDiskId = {'Z', 'B'};

// A file too large for the disk.
class DiskImageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A disk with one closed PRG file holding `file` (a program file: load address first), named
// DiskFileName(pictureName); the disk's name is the same. The file takes ceil(size / 254)
// blocks (one at least) from track 17 on, as the 1541 lays them out; the BAM marks exactly
// those and the directory track's sectors 0 and 1 as used. Throws DiskImageError when the file
// needs more than 664 blocks.
std::vector<std::uint8_t> BuildDiskImage(std::span<const std::uint8_t> file,
                                         std::string_view pictureName);

}  // namespace zimbor
