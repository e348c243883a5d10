/*
 * Checks the 1541 disk image builder against DiskReader, a separate reader that decodes the
 * directory, each file's chain of sectors and the BAM straight from the image bytes. The tests
 * build images with BuildDiskImage, wrap them in a DiskReader, and compare the readback with the
 * input: name mapping, disk geometry, the header, the drive's block order, files from empty to a
 * full disk, and refusal of a file that is too large. Directory returns each file's first sector,
 * ReadChain follows it, and CheckedBlocksFree uses both to recount the BAM. The WithCc1541 fixture
 * also runs the external cc1541 tool in a temporary folder, both to validate our image and to
 * write its own disk of the same file.
 */
#include "c64/d64.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "c64/files.hpp"
#include "conversions.hpp"
#include "tests/support/tools.hpp"

namespace zimbor {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// A small reader of 1541 disks, written from the format alone (it shares nothing with the
// writer): the directory, a file's chain of sectors, and a recount of the BAM.
// ---------------------------------------------------------------------------------------------

struct TrackSector {
    int track = 0;
    int sector = 0;
    // The defaulted ordering compares track first, then sector. This lets TrackSector serve as a
    // std::set key and be compared in EXPECT_EQ.
    auto operator<=>(const TrackSector&) const = default;
};

struct DirectoryEntry {
    // A type of zero marks an unused slot, which Directory skips.
    std::uint8_t type = 0;
    TrackSector first;
    std::vector<std::uint8_t> name;  // 16 bytes, padding included
    // Read little-endian from entry bytes 30 and 31.
    int blocks = 0;
};

// Holds only a view of the bytes, so the image vector must outlive the reader.
class DiskReader {
  public:
    explicit DiskReader(std::span<const std::uint8_t> image) : image_(image) {
        // 683 sectors × 256 bytes = 174848, a 35-track image with no error bytes appended.
        if (image.size() != 174848) throw std::runtime_error("not a 35-track image");
    }

    // Sectors per track by speed zone.
    static int Sectors(int track) {
        // Tracks outside 1..35 have zero sectors, so Sector rejects every sector on them.
        if (track < 1 || track > 35) return 0;
        // Zones: tracks 1–17 have 21 sectors, 18–24 have 19, 25–30 have 18 and 31–35 have 17. That
        // gives 357 + 133 + 108 + 85 = 683.
        return track < 18 ? 21 : track < 25 ? 19 : track < 31 ? 18 : 17;
    }

    std::span<const std::uint8_t> Sector(TrackSector at) const {
        if (at.sector < 0 || at.sector >= Sectors(at.track)) {
            throw std::runtime_error("no sector " + std::to_string(at.track) + "/" +
                                     std::to_string(at.sector));
        }
        int index = at.sector;
        // The linear sector index adds the sectors of all earlier tracks. For 18/0 it is 17 × 21 =
        // 357, and 357 × 256 = 0x16500.
        for (int t = 1; t < at.track; ++t) index += Sectors(t);
        return image_.subspan(static_cast<std::size_t>(index) * 256, 256);
    }

    // The sectors of a chain, first to last, and the data they hold.
    std::vector<std::uint8_t> ReadChain(TrackSector first, std::vector<TrackSector>* chain) const {
        std::vector<std::uint8_t> data;
        std::set<TrackSector> seen;
        for (TrackSector at = first;;) {
            // A revisited sector throws instead of looping forever on a corrupt link.
            if (!seen.insert(at).second) throw std::runtime_error("the chain runs in a circle");
            if (chain != nullptr) chain->push_back(at);
            const auto bytes = Sector(at);
            // A link track of 0 marks the last sector; its byte 1 is then the index of the last
            // used byte.
            if (bytes[0] == 0) {
                if (bytes[1] < 1) throw std::runtime_error("last sector's byte index below 1");
                // Data runs from byte 2 through byte bytes[1]. An index of 243 gives 242 bytes,
                // and an index of 1 gives none, as for an empty file.
                data.insert(data.end(), bytes.begin() + 2, bytes.begin() + bytes[1] + 1);
                return data;
            }
            // Every sector with a link holds a full 254 bytes after the two link bytes.
            data.insert(data.end(), bytes.begin() + 2, bytes.end());
            at = {bytes[0], bytes[1]};
        }
    }

    // Every used entry of the directory, and the directory's own sectors.
    std::vector<DirectoryEntry> Directory(std::vector<TrackSector>* sectors = nullptr) const {
        // Bytes 0 and 1 of the BAM sector 18/0 link to the first directory sector.
        const auto bam = Sector({18, 0});
        std::vector<DirectoryEntry> entries;
        std::set<TrackSector> seen;
        for (TrackSector at{bam[0], bam[1]}; at.track != 0;) {
            if (!seen.insert(at).second) throw std::runtime_error("the directory runs in a circle");
            if (sectors != nullptr) sectors->push_back(at);
            const auto bytes = Sector(at);
            // Each directory sector has eight 32-byte entries. The first entry's bytes 0 and 1
            // double as the sector link, so every entry's fields start at offset 2.
            for (std::size_t e = 0; e < 8; ++e) {
                const auto entry = bytes.subspan(32 * e, 32);
                if (entry[2] == 0) continue;
                // The first sector is at bytes 3 and 4, the padded name at bytes 5..20, and the
                // block count at bytes 30..31.
                entries.push_back({entry[2],
                                   {entry[3], entry[4]},
                                   {entry.begin() + 5, entry.begin() + 21},
                                   entry[30] | entry[31] << 8});
            }
            at = {bytes[0], bytes[1]};
        }
        return entries;
    }

    // The BAM recounted against the sectors that the directory and its files use: every track's
    // free count equals its free bits, a bit is free exactly when no chain uses its sector, and
    // no bit is set past the track's last sector. Returns the blocks free outside track 18, as
    // the directory listing shows them.
    int CheckedBlocksFree() const {
        // The BAM sector itself counts as used. Directory then appends its own sectors, and each
        // ReadChain appends its file's sectors.
        std::vector<TrackSector> used = {{18, 0}};
        for (const DirectoryEntry& entry : Directory(&used)) ReadChain(entry.first, &used);
        const std::set<TrackSector> usedSet(used.begin(), used.end());
        // A sector listed twice shrinks the set below the vector's size.
        EXPECT_EQ(usedSet.size(), used.size()) << "a sector belongs to two chains";

        const auto bam = Sector({18, 0});
        int blocksFree = 0;
        for (int track = 1; track <= 35; ++track) {
            SCOPED_TRACE("track " + std::to_string(track));
            // Each track has four BAM bytes from offset 4: the free count, then three bitmap
            // bytes. Track 18's entry starts at 4 + 17 × 4 = 72.
            const auto entry = bam.subspan(4 + 4 * static_cast<std::size_t>(track - 1), 4);
            // The bitmap is little-endian, and bit s is set when sector s is free.
            const std::uint32_t bits = std::uint32_t{entry[1]} | std::uint32_t{entry[2]} << 8 |
                                       std::uint32_t{entry[3]} << 16;
            // For example, a 17-sector track above 30 must have bits 17..23 clear.
            EXPECT_EQ(bits >> Sectors(track), 0u) << "bits set past the last sector";
            for (int s = 0; s < Sectors(track); ++s) {
                const bool free = (bits >> s & 1u) != 0;
                EXPECT_EQ(free, usedSet.count({track, s}) == 0) << "sector " << s;
            }
            EXPECT_EQ(entry[0], std::popcount(bits));
            // Track 18 is left out as the listing leaves it out, so an empty disk shows 683 − 19 =
            // 664.
            if (track != 18) blocksFree += entry[0];
        }
        return blocksFree;
    }

  private:
    std::span<const std::uint8_t> image_;
};

std::vector<std::uint8_t> Padded(std::string_view name) {
    // The name is padded with shifted spaces (0xA0). Callers pass names of at most 16 bytes, since
    // the copy is unbounded.
    std::vector<std::uint8_t> bytes(16, 0xA0);
    std::copy(name.begin(), name.end(), bytes.begin());
    return bytes;
}

std::vector<std::uint8_t> RandomBytes(std::size_t size, std::uint32_t seed) {
    // A fixed seed makes the bytes, and any failure, reproducible. Each byte keeps the low 8 bits
    // of one 32-bit draw.
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

std::vector<std::uint8_t> ProgramFileOfAConversion() {
    // A real display program from converting a noise picture with default settings. The tests
    // expect it to take 121 blocks.
    const auto state = testing::Convert(*testing::Noise(21), Settings{}).state;
    const ProgramBuffer file = BuildProgramBuffer(state->displayerTemplate, state->memory);
    return {file.begin(), file.end()};
}

// ---------------------------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------------------------

struct NameCase {
    const char* what;
    std::string_view picture;
    std::string_view expected;
};

// Per the table: DOS-special and non-PETSCII characters become '-', each multi-byte UTF-8
// character becomes one '-', stray continuation bytes are dropped, names are cut to 16, and an
// empty result becomes PICTURE.
const NameCase kNames[] = {
    {"lower case becomes capitals", "cat", "CAT"},
    {"capitals stay", "Cat Photo 2", "CAT PHOTO 2"},
    {"kept punctuation", "a!b%c&d'e(f)g+h-", "A!B%C&D'E(F)G+H-"},
    {"more kept punctuation", "i.j;k<l>m[n] o", "I.J;K<L>M[N] O"},
    {"DOS and SD2IEC specials", "a\"b*c?d,e:f=g@h$i#j/k", "A-B-C-D-E-F-G-H-"},
    {"ASCII without PETSCII", "x\\^_`{|}~y", "X--------Y"},
    {"control characters", "a\tb\nc\x7F", "A-B-C-"},
    {"two-byte UTF-8 characters", "\xC3\xA9t\xC3\xA9", "-T-"},
    {"three- and four-byte characters", "\xE6\x97\xA5\xF0\x9F\x90\x88!", "--!"},
    {"stray continuation bytes vanish",
     "\x80\xBF"
     "ab\xBF",
     "AB"},
    {"sixteen characters at most", "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOP"},
    {"sixteen non-ASCII characters at most",
     "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
     "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9x",
     "----------------"},
    {"spaces stay", "  ", "  "},
    {"empty name", "", "PICTURE"},
    {"only stray bytes", "\x80\x81", "PICTURE"},
};

TEST(DiskFileName, MapsEveryCharacterAsDocumented) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.what);
        const std::string name = DiskFileName(c.picture);
        EXPECT_EQ(name, c.expected);
        // The padded PETSCII form of these names equals their ASCII bytes followed by 0xA0
        // padding.
        const PetsciiName padded = PaddedPetscii(name);
        EXPECT_EQ(std::vector<std::uint8_t>(padded.begin(), padded.end()), Padded(c.expected));
    }
}

// ---------------------------------------------------------------------------------------------
// The image
// ---------------------------------------------------------------------------------------------

TEST(DiskImage, GeometryOfTheStandardDisk) {
    int sectors = 0;
    for (int track = 1; track <= kDiskTracks; ++track) {
        EXPECT_EQ(SectorsOnTrack(track), DiskReader::Sectors(track)) << "track " << track;
        // Each track's first sector sits right after all sectors of the earlier tracks.
        EXPECT_EQ(SectorOffset(track, 0), static_cast<std::size_t>(sectors) * 256);
        sectors += SectorsOnTrack(track);
    }
    EXPECT_EQ(sectors, 683);
    EXPECT_EQ(kDiskImageSize, 174848u);
    EXPECT_EQ(SectorOffset(18, 0), 0x16500u);
}

TEST(DiskImage, HeaderDirectoryAndTheProgramFileReadBack) {
    const std::vector<std::uint8_t> program = ProgramFileOfAConversion();
    const std::vector<std::uint8_t> image = BuildDiskImage(program, "my_cat");
    ASSERT_EQ(image.size(), 174848u);
    const DiskReader disk(image);

    const auto bam = disk.Sector({18, 0});
    EXPECT_EQ(bam[0], 18);  // first directory sector 18/1
    EXPECT_EQ(bam[1], 1);
    // The DOS format byte, which RefusesADamagedImage zeroes.
    EXPECT_EQ(bam[2], 'A');
    // The name, two shifted spaces, the ID, one, the DOS type "2A", four more.
    std::vector<std::uint8_t> header = Padded("MY-CAT");
    for (const int b :
         {0xA0, 0xA0, int{'Z'}, int{'B'}, 0xA0, int{'2'}, int{'A'}, 0xA0, 0xA0, 0xA0, 0xA0}) {
        header.push_back(static_cast<std::uint8_t>(b));
    }
    EXPECT_EQ(std::vector<std::uint8_t>(bam.begin() + 0x90, bam.begin() + 0xAB), header);
    EXPECT_TRUE(std::all_of(bam.begin() + 0xAB, bam.end(), [](std::uint8_t b) { return b == 0; }));

    const auto directory = disk.Sector({18, 1});
    EXPECT_EQ(directory[0], 0);  // no further directory sector
    // Here the last directory sector's index byte is 0xFF, where a file's last sector holds its
    // real last index.
    EXPECT_EQ(directory[1], 0xFF);
    const std::vector<DirectoryEntry> entries = disk.Directory();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, 0x82) << "a closed PRG file";
    EXPECT_EQ(entries[0].name, Padded("MY-CAT"));
    EXPECT_EQ(entries[0].blocks, 121);

    EXPECT_EQ(disk.ReadChain(entries[0].first, nullptr), program);
    // 664 − 121 = 543.
    EXPECT_EQ(disk.CheckedBlocksFree(), 543);
}

// A file's blocks as the 1541 saves them: the first on track 17 sector 0, then ten sectors on
// (one fewer past the end of a track), track after track away from the directory, the sector
// count carried over to the next track.
TEST(DiskImage, BlocksFollowTheDrivesLayout) {
    // 30722 = 120 × 254 + 242, so the file needs 121 blocks.
    const std::vector<std::uint8_t> image = BuildDiskImage(RandomBytes(30722, 1), "x");
    const DiskReader disk(image);
    std::vector<TrackSector> chain;
    disk.ReadChain(disk.Directory().at(0).first, &chain);
    ASSERT_EQ(chain.size(), 121u);

    std::map<int, std::vector<int>> byTrack;
    for (const TrackSector& at : chain) byTrack[at.track].push_back(at.sector);
    // Each next sector is 10 on. Past the end it wraps and takes one fewer: 20 + 10 − 21 = 9, less
    // one gives 8. Once 0 is taken, 22 − 21 − 1 = 0 moves on to 1.
    const std::vector<int> track17 = {0, 10, 20, 8,  18, 6,  16, 4,  14, 2, 12,
                                      1, 11, 3,  13, 5,  15, 7,  17, 9,  19};
    // Track 16 picks up from track 17's last sector, 19, by the same rule: 19 + 10 − 21 − 1 = 7.
    const std::vector<int> track16 = {7, 17, 5, 15, 3, 13, 1, 11, 0, 10, 20,
                                      8, 18, 6, 16, 4, 14, 2, 12, 9, 19};
    EXPECT_EQ(byTrack[17], track17);
    EXPECT_EQ(byTrack[16], track16);
    EXPECT_EQ(byTrack[15].front(), 7);  // after sector 19 again: 19 + 10 - 21, less one
    // Whole tracks in order 17, 16, ..., 13, and the rest on 12.
    std::vector<int> tracks;
    for (const TrackSector& at : chain) {
        // Collapses runs of the same track into the order in which the tracks are visited.
        if (tracks.empty() || tracks.back() != at.track) tracks.push_back(at.track);
    }
    EXPECT_EQ(tracks, (std::vector<int>{17, 16, 15, 14, 13, 12}));
    // 121 − 5 × 21 = 16 blocks are left for track 12.
    EXPECT_EQ(byTrack[12].size(), 16u);
    const auto last = disk.Sector(chain.back());
    EXPECT_EQ(last[0], 0);
    EXPECT_EQ(last[1], 243) << "242 bytes in the last block: 30722 - 120 x 254";
}

struct SizeCase {
    const char* what;
    std::size_t size;
    int blocks;
    TrackSector lastBlock;
};

// An empty file still takes one block. 255 bytes spill into a second block at 17/10. After the 357
// sectors of tracks 17..1 fill up, the file skips track 18 and continues on track 19. A full disk
// is 664 blocks.
const SizeCase kSizes[] = {
    {"empty file", 0, 1, {17, 0}},
    {"one byte", 1, 1, {17, 0}},
    {"one full block", 254, 1, {17, 0}},
    {"one byte into the second block", 255, 2, {17, 10}},
    {"a program file", 30722, 121, {12, 4}},
    {"tracks 17 to 1 full", 357 * 254, 357, {1, 19}},
    {"on to the other half: track 19, sector 0 plus 10", 357 * 254 + 1, 358, {19, 10}},
    {"a full disk", 664 * 254, 664, {35, 9}},
};

TEST(DiskImage, FilesOfEverySizeReadBackWithAConsistentBam) {
    for (const SizeCase& c : kSizes) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> file =
            RandomBytes(c.size, static_cast<std::uint32_t>(c.size));
        const std::vector<std::uint8_t> image = BuildDiskImage(file, "size");
        const DiskReader disk(image);
        const std::vector<DirectoryEntry> entries = disk.Directory();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].blocks, c.blocks);
        std::vector<TrackSector> chain;
        EXPECT_EQ(disk.ReadChain(entries[0].first, &chain), file);
        EXPECT_EQ(chain.size(), static_cast<std::size_t>(c.blocks));
        EXPECT_EQ(chain.back(), c.lastBlock);
        // The recounted BAM must show exactly the file's blocks as used.
        EXPECT_EQ(disk.CheckedBlocksFree(), 664 - c.blocks);
    }
}

TEST(DiskImage, FileLargerThanTheDiskIsRefused) {
    try {
        // 664 × 254 + 1 bytes need 665 blocks. The build must throw, and the message text is
        // pinned.
        BuildDiskImage(RandomBytes(664 * 254 + 1, 3), "big");
        FAIL() << "no DiskImageError";
    } catch (const DiskImageError& e) {
        EXPECT_STREQ(e.what(), "the file needs 665 blocks, a disk has 664");
    }
}

// ---------------------------------------------------------------------------------------------
// cc1541, an independent tool: it accepts our image as CBM DOS and writes a disk of its own
// that our reader reads the same way.
// ---------------------------------------------------------------------------------------------

const std::string kCc1541 = ZIMBOR_CC1541;

class WithCc1541 : public ::testing::Test {
  protected:
    void SetUp() override {
        ZIMBOR_REQUIRE_TOOL(kCc1541, "cc1541", "cc1541");
        // The process id and the test name keep concurrent runs and tests apart. remove_all clears
        // anything left by an earlier run.
        folder_ = fs::temp_directory_path() /
                  ("zimbor-cc1541-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload keeps a failed cleanup from throwing in TearDown.
        fs::remove_all(folder_, ignored);
    }

    // Runs cc1541 with the arguments; returns its exit status and what it printed.
    int Cc1541(const std::string& arguments, std::string& output) const {
        const fs::path log = folder_ / "cc1541.log";
        // stdout and stderr both go to a log file, which is read back so the caller gets
        // everything printed.
        const std::string command =
            "'" + kCc1541 + "' " + arguments + " >'" + log.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(log);
        output.assign(std::istreambuf_iterator<char>(in), {});
        // A run that did not exit normally, for example one killed by a signal, reports -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void Write(const fs::path& path, std::span<const std::uint8_t> bytes) const {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::uint8_t> Read(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path folder_;
};

TEST_F(WithCc1541, ValidatesOurImageAndListsTheFile) {
    const std::vector<std::uint8_t> image = BuildDiskImage(ProgramFileOfAConversion(), "cat");
    const fs::path path = folder_ / "cat.d64";
    Write(path, image);

    // -V: touch the image only if it is valid CBM DOS. With no file to add, cc1541 checks it,
    // lists it and writes it back unchanged. It shows PETSCII capitals as ASCII lower case.
    std::string output;
    ASSERT_EQ(Cc1541("-V '" + path.string() + "'", output), 0) << output;
    EXPECT_NE(output.find("CBM DOS validation passed"), std::string::npos) << output;
    // cc1541 lists 121 blocks and the name in lower case, matching our directory entry.
    EXPECT_NE(output.find("121  \"cat\" "), std::string::npos) << output;
    EXPECT_NE(output.find("543 blocks free."), std::string::npos) << output;
    // A byte-for-byte match shows that cc1541 saw nothing it wanted to change.
    EXPECT_EQ(Read(path), image);
}

TEST_F(WithCc1541, RefusesADamagedImage) {
    std::vector<std::uint8_t> image = BuildDiskImage(ProgramFileOfAConversion(), "cat");
    image[SectorOffset(18, 0) + 2] = 0;  // the format byte
    const fs::path path = folder_ / "bad.d64";
    Write(path, image);
    std::string output;
    // cc1541 exits with a non-zero status on a failed validation.
    EXPECT_NE(Cc1541("-V '" + path.string() + "'", output), 0) << output;
    EXPECT_NE(output.find("validation failed"), std::string::npos) << output;
}

TEST_F(WithCc1541, ItsDiskOfTheSameFileReadsBackTheSame) {
    const std::vector<std::uint8_t> program = ProgramFileOfAConversion();
    const fs::path prg = folder_ / "cat.prg";
    const fs::path path = folder_ / "theirs.d64";
    Write(prg, program);
    // cc1541 maps ASCII lower case to PETSCII $41..$5A, the capitals our name uses.
    std::string output;
    // Builds a fresh disk named cat with id zb and writes the program under the file name cat.
    ASSERT_EQ(
        Cc1541("-q -n cat -i zb -f cat -w '" + prg.string() + "' '" + path.string() + "'", output),
        0)
        << output;

    const std::vector<std::uint8_t> theirs = Read(path);
    const DiskReader disk(theirs);
    const std::vector<DirectoryEntry> entries = disk.Directory();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, 0x82);
    EXPECT_EQ(entries[0].name, Padded("CAT"));
    EXPECT_EQ(entries[0].blocks, 121);
    EXPECT_EQ(disk.ReadChain(entries[0].first, nullptr), program);
    // The same 543 free blocks as our own image, so cc1541's BAM agrees with the recount.
    EXPECT_EQ(disk.CheckedBlocksFree(), 543);
    // Same directory entry name and size as ours, wherever each tool put the blocks.
    const std::vector<std::uint8_t> image = BuildDiskImage(program, "cat");
    EXPECT_EQ(DiskReader(image).Directory().at(0).name, entries[0].name);
}

}  // namespace
}  // namespace zimbor
