#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "run_tool.hpp"
#include "tests/support/pictures.hpp"

namespace zimbor::testing_cli {
namespace {

namespace fs = std::filesystem;

TEST(Batch, ConvertsEveryPictureAndReportsTheOnesThatFail) {
    TempDir dir;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        fs::copy_file(ZIMBOR_EXAMPLE_JPEG, dir / name);
    WriteFile(dir / "broken.jpg", Bytes("this is not a picture at all"));
    const fs::path out = dir / "out";
    const ToolResult r =
        RunConvert({(dir / "a.jpg").string(), (dir / "broken.jpg").string(),
                    (dir / "b.jpg").string(), (dir / "c.jpg").string(), "--out-dir", out.string(),
                    "--raw", "--png", "--x", "10", "--jobs", "2"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("broken.jpg"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    std::vector<std::string> listing;
    for (const auto& e : fs::directory_iterator(out))
        listing.push_back(e.path().filename().string());
    std::sort(listing.begin(), listing.end());
    EXPECT_EQ(listing, (std::vector<std::string>{"a.png", "a.prg", "a.raw", "b.png", "b.prg",
                                                 "b.raw", "c.png", "c.prg", "c.raw"}));
    // The same picture and settings give the same files, whichever thread converted them.
    EXPECT_EQ(ReadFile(out / "a.prg"), ReadFile(out / "c.prg"));
    EXPECT_EQ(ReadFile(out / "a.prg").size(), 30722u);
    // One line per picture that converted, in the order given.
    EXPECT_LT(r.out.find("a.jpg"), r.out.find("b.jpg"));
    EXPECT_LT(r.out.find("b.jpg"), r.out.find("c.jpg"));
}

// A picture given twice, by the same name or another path to the same file, is converted once
// and reported once: it does not clash with itself. Another picture of its name still clashes.
TEST(Batch, APictureGivenTwiceIsConvertedOnce) {
    TempDir dir;
    fs::copy_file(ZIMBOR_EXAMPLE_JPEG, dir / "a.jpg");
    fs::copy_file(ZIMBOR_EXAMPLE_JPEG, dir / "b.jpg");
    const fs::path out = dir / "out";
    const std::string a = (dir / "a.jpg").string();
    const std::string b = (dir / "b.jpg").string();
    const ToolResult r = RunConvert(
        {a, b, a, (dir / "." / "a.jpg").string(), "--out-dir", out.string(), "--jobs", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
    std::vector<std::string> listing;
    for (const auto& e : fs::directory_iterator(out))
        listing.push_back(e.path().filename().string());
    std::sort(listing.begin(), listing.end());
    EXPECT_EQ(listing, (std::vector<std::string>{"a.prg", "b.prg"}));

    fs::create_directories(dir / "other");
    fs::copy_file(ZIMBOR_EXAMPLE_JPEG, dir / "other" / "a.jpg");
    const ToolResult clash =
        RunConvert({a, (dir / "other" / "a.jpg").string(), a, "--out-dir", out.string()});
    EXPECT_EQ(clash.status, 2);
    EXPECT_EQ(std::count(clash.err.begin(), clash.err.end(), '\n'), 2) << clash.err;
}

// The batch's status is the largest of its pictures': a write that fails (3) outranks a picture
// that cannot be read (2).
TEST(Batch, ExitsWithTheLargestStatusOfItsPictures) {
    TempDir dir;
    fs::copy_file(ZIMBOR_EXAMPLE_JPEG, dir / "a.jpg");
    fs::copy_file(ZIMBOR_EXAMPLE_JPEG, dir / "b.jpg");
    WriteFile(dir / "broken.jpg", Bytes("this is not a picture at all"));
    fs::create_directories(dir / "out" / "b.prg");  // a folder where b.prg should go
    const ToolResult r =
        RunConvert({(dir / "a.jpg").string(), (dir / "broken.jpg").string(),
                    (dir / "b.jpg").string(), "--out-dir", (dir / "out").string()});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_NE(r.err.find("broken.jpg"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("b.prg"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir / "out" / "a.prg").size(), 30722u);
}

TEST(Batch, EqualsSingleConversions) {
    TempDir dir;
    const ToolResult one = RunConvert(
        {ZIMBOR_EXAMPLE_JPEG, "--x", "30", "--y", "40", "--rgb", "-o", (dir / "single").string()});
    ASSERT_EQ(one.status, 0) << one.err;
    const ToolResult batch = RunConvert({ZIMBOR_EXAMPLE_JPEG, "--x", "30", "--y", "40", "--rgb",
                                         "--out-dir", (dir / "out").string()});
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(ReadFile(dir / "single.prg"), ReadFile(dir / "out" / "cat.prg"));
}

// A 144 x 168 crop as a binary PPM.
std::vector<std::uint8_t> PpmOf(const CanvasImage& crop) {
    std::vector<std::uint8_t> bytes = Bytes("P6\n144 168\n255\n");
    for (const std::uint32_t c : crop) {
        for (const int shift : {0, 8, 16}) bytes.push_back(static_cast<std::uint8_t>(c >> shift));
    }
    return bytes;
}

// Every file of a folder by name, with its bytes.
std::map<std::string, std::vector<std::uint8_t>> FilesIn(const fs::path& folder) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& e : fs::directory_iterator(folder))
        files[e.path().filename().string()] = ReadFile(e.path());
    return files;
}

// However many pictures are converted at once, every one is converted the same, byte for byte.
TEST(Batch, SameFilesWithAnyNumberOfJobs) {
    TempDir dir;
    std::vector<std::string> pictures = {ZIMBOR_EXAMPLE_JPEG,
                                         test::TestDataPath("photo-crop.ppm").string(),
                                         test::TestDataPath("cat-crop.ppm").string()};
    for (int n = 0; n < 7; ++n) {  // more pictures than the most jobs
        const fs::path p = dir / ("noise" + std::to_string(n) + ".ppm");
        WriteFile(p, PpmOf(test::NoisePicture(static_cast<std::uint64_t>(n))));
        pictures.push_back(p.string());
    }
    std::map<std::string, std::vector<std::uint8_t>> first;
    for (const char* jobs : {"1", "2", "8"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        const fs::path out = dir / ("out" + std::string(jobs));
        std::vector<std::string> args = pictures;
        args.insert(args.end(), {"--out-dir", out.string(), "--raw", "--png", "--dither", "custom",
                                 "--jobs", jobs});
        const ToolResult r = RunConvert(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto files = FilesIn(out);
        ASSERT_EQ(files.size(), 3 * pictures.size());
        if (first.empty()) {
            first = files;
        } else {
            for (const auto& [name, bytes] : first) EXPECT_TRUE(files.at(name) == bytes) << name;
        }
    }
}

// Pictures of the same name would write the same files: each of them fails, named with the
// others; the rest of the batch converts.
TEST(Batch, PicturesOfTheSameNameFailAndTheOthersConvert) {
    TempDir dir;
    for (const char* folder : {"x", "y", "z"}) {
        fs::create_directories(dir / folder);
        fs::copy_file(ZIMBOR_EXAMPLE_JPEG, dir / folder / "pic.jpg");
    }
    fs::copy_file(ZIMBOR_EXAMPLE_JPEG, dir / "pic.png");  // the same name, another extension
    fs::copy_file(ZIMBOR_EXAMPLE_JPEG, dir / "other.jpg");
    const std::string x = (dir / "x" / "pic.jpg").string();
    const std::string y = (dir / "y" / "pic.jpg").string();
    const std::string z = (dir / "z" / "pic.jpg").string();
    const std::string other = (dir / "other.jpg").string();
    const std::string png = (dir / "pic.png").string();
    const fs::path out = dir / "out";
    const ToolResult r = RunConvert({x, other, y, "--out-dir", out.string(), "--raw", z, png});
    EXPECT_EQ(r.status, 2);
    const std::string target = (out / "pic").string() + ".prg too\n";
    EXPECT_EQ(r.err, "zimbor-convert: " + x + ": not converted: " + y + ", " + z + " and " + png +
                         " would write " + target + "zimbor-convert: " + y +
                         ": not converted: " + x + ", " + z + " and " + png + " would write " +
                         target + "zimbor-convert: " + z + ": not converted: " + x + ", " + y +
                         " and " + png + " would write " + target + "zimbor-convert: " + png +
                         ": not converted: " + x + ", " + y + " and " + z + " would write " +
                         target);
    EXPECT_EQ(r.out.find("pic.jpg"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(other), std::string::npos) << r.out;
    std::vector<std::string> listing;
    for (const auto& e : fs::directory_iterator(out))
        listing.push_back(e.path().filename().string());
    std::sort(listing.begin(), listing.end());
    EXPECT_EQ(listing, (std::vector<std::string>{"other.prg", "other.raw"}));
}

TEST(Batch, OutputsNeverReplaceAPictureOfTheBatch) {
    TempDir dir;
    const fs::path png = dir / "b.png";
    ASSERT_EQ(RunConvert({ZIMBOR_EXAMPLE_JPEG, "--png", png.string()}).status, 0);
    fs::copy_file(ZIMBOR_EXAMPLE_JPEG, dir / "a.jpg");
    const std::vector<std::uint8_t> before = ReadFile(png);
    const ToolResult r = RunConvert(
        {(dir / "a.jpg").string(), png.string(), "--out-dir", dir.path().string(), "--png"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("would replace the picture"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(png), before);
    EXPECT_TRUE(fs::exists(dir / "a.prg"));  // the other picture still converts
}

TEST(Batch, OptionsThatNameOneFileAreRefused) {
    TempDir dir;
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"-o", "x.prg"}, {"--dump", "d"}, {"--preview-only"}}) {
        std::vector<std::string> args{ZIMBOR_EXAMPLE_JPEG, "--out-dir", (dir / "out").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const ToolResult r = RunConvert(args);
        EXPECT_EQ(r.status, 2) << extra.front();
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

}  // namespace
}  // namespace zimbor::testing_cli
