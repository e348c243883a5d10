#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "c64/files.hpp"
#include "fli/process.hpp"
#include "intake/crop.hpp"
#include "intake/picture.hpp"
#include "run_tool.hpp"
#include "tests/support/pictures.hpp"

namespace zimbor::testing_cli {
namespace {

namespace fs = std::filesystem;

// The conversion the library makes of the same crop and settings.
std::unique_ptr<ConversionState> LibraryConversion(const CanvasImage& crop,
                                                   const Settings& settings) {
    auto state = std::make_unique<ConversionState>();
    NullReporter reporter;
    Process(crop, settings, *state, reporter);
    return state;
}

class Cli : public testing::Test {
  protected:
    void SetUp() override {
        crop_ = std::make_unique<CanvasImage>(test::NoisePicture(7));
        WriteFile(dir_ / "crop.ppm", PpmOf(*crop_));
    }
    std::string Crop() const { return (dir_ / "crop.ppm").string(); }

    TempDir dir_;
    std::unique_ptr<CanvasImage> crop_;
};

TEST_F(Cli, PreviewOnlyDumpsOnlyTheMappedPicture) {
    const ToolResult r = RunConvert({Crop(), "--preview-only", "--dump", (dir_ / "d").string(),
                                     "--png", (dir_ / "m").string(), "--scale", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::exists(dir_ / "d" / "mapped.ppm"), true);
    EXPECT_EQ(fs::exists(dir_ / "d" / "final.ppm"), false);
    EXPECT_EQ(fs::exists(dir_ / "d" / "info.txt"), false);
    // A PNG's IHDR holds the size: 144 x 168 at scale 3.
    const std::vector<std::uint8_t> png = ReadFile(dir_ / "m.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ((png[16] << 24 | png[17] << 16 | png[18] << 8 | png[19]), 432);
    EXPECT_EQ((png[20] << 24 | png[21] << 16 | png[22] << 8 | png[23]), 504);
}

TEST_F(Cli, ExtensionsAreAppendedOnlyWhenMissing) {
    struct Case {
        std::string given, written;
    };
    const Case cases[] = {{"pic", "pic.prg"},
                          {"pic.prg", "pic.prg"},
                          {"PIC.PRG", "PIC.PRG"},
                          {"pic.raw", "pic.raw.prg"}};
    for (const Case& c : cases) {
        TempDir out;
        const ToolResult r =
            RunConvert({Crop(), "--dither", "none", "-o", (out / c.given).string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");  // no progress when stderr is not a terminal
        EXPECT_EQ(out.Listing(), std::vector<std::string>{c.written}) << c.given;
    }
}

TEST_F(Cli, AnExistingFileIsReplaced) {
    WriteFile(dir_ / "old.prg", Bytes("old contents"));
    ASSERT_EQ(RunConvert({Crop(), "--dither", "none", "-o", (dir_ / "old.prg").string()}).status,
              0);
    EXPECT_EQ(ReadFile(dir_ / "old.prg").size(), kProgramFileSize);
}

TEST_F(Cli, AFileThatCannotBeWrittenFailsWithStatus3) {
    fs::create_directories(dir_ / "taken.prg");  // a folder where the file should go
    const fs::path target = dir_ / "taken.prg";
    const ToolResult r = RunConvert({Crop(), "--dither", "none", "-o", target.string()});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find(target.string()), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(target));
}

// Output that cannot be written is a write error (exit 3) said in one line: messages to a full
// disk or a closed pipe, the program file to a closed pipe, and a file beyond the file size
// limit, whose temporary file goes too.
TEST_F(Cli, OutputThatCannotBeWrittenFailsWithStatus3) {
    const std::string png = (dir_ / "p").string();
    const struct {
        const char* what;
        std::vector<std::string> args;
        ToolInput input;
        std::string error;
    } cases[] = {
        {"messages to a full disk",
         {Crop(), "--png", png},
         {.standardOutput = "/dev/full"},
         "cannot write to standard output: No space left on device"},
        {"messages to a closed pipe",
         {Crop(), "--png", png},
         {.closedPipeOutput = true},
         "cannot write to standard output: Broken pipe"},
        {"the program file to a closed pipe",
         {Crop(), "-o", "-"},
         {.closedPipeOutput = true},
         "cannot write to standard output: Broken pipe"},
        {"beyond the file size limit",
         {Crop(), "-q", "-o", (dir_ / "big").string()},
         {.fileSizeLimit = 4096},
         "cannot save \"" + (dir_ / "big.prg").string() + "\": File too large"},
    };
    for (const auto& c : cases) {
        const ToolResult r = RunConvert(c.args, c.input);
        EXPECT_EQ(r.status, 3) << c.what;
        // With the file on standard output the messages go to stderr before the error.
        const std::string line = "zimbor-convert: " + c.error + "\n";
        EXPECT_TRUE(r.err.ends_with(line)) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.find("zimbor-convert:"), r.err.size() - line.size()) << c.what;
    }
    // The PNG was written before its messages failed; nothing of big.prg, no temporary file.
    EXPECT_EQ(dir_.Listing(), (std::vector<std::string>{"crop.ppm", "p.png"}));
}

// Only regular files are written: a named pipe of the file's name stays as it is, and a name
// that is a device is not made into a file beside it (-o /dev/null would write /dev/null.prg).
TEST_F(Cli, OnlyRegularFilesAreWritten) {
    const fs::path pipe = dir_ / "pipe.prg";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    const fs::path device = dir_ / "null";
    fs::create_symlink("/dev/null", device);
    const struct {
        std::string name;
        std::string error;
    } cases[] = {
        {(dir_ / "pipe").string(),
         "cannot save \"" + pipe.string() +
             "\": it is a named pipe, not a file; only a regular file is replaced"},
        {device.string(), "cannot save \"" + device.string() + ".prg\": " + device.string() +
                              " is a character device, not a file"},
    };
    for (const auto& c : cases) {
        const ToolResult r = RunConvert({Crop(), "-q", "-o", c.name});
        EXPECT_EQ(r.status, 3) << c.name;
        EXPECT_EQ(r.err, "zimbor-convert: " + c.error + "\n");
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(dir_.Listing(), (std::vector<std::string>{"crop.ppm", "null", "pipe.prg"}));
}

TEST_F(Cli, AFailedSecondFileStillNamesTheFirst) {
    WriteFile(dir_ / "blocker", Bytes("a file where a folder should be"));
    const ToolResult r = RunConvert({Crop(), "--dither", "none", "-o", (dir_ / "ok").string(),
                                     "--raw", (dir_ / "blocker" / "x").string()});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find("wrote " + (dir_ / "ok.prg").string()), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(dir_ / "ok.prg").size(), kProgramFileSize);
}

TEST_F(Cli, NoOutputMayReplaceThePictureRead) {
    ASSERT_EQ(RunConvert({Crop(), "--png", (dir_ / "pic.png").string(), "--scale", "1"}).status, 0);
    fs::copy_file(dir_ / "crop.ppm", dir_ / "mapped.ppm");
    const std::string png = (dir_ / "pic.png").string();
    const std::string mapped = (dir_ / "mapped.ppm").string();
    const std::vector<std::string> cases[] = {
        {png, "--preview-only", "--png", png},                       // the PNG itself
        {mapped, "--preview-only", "--dump", dir_.path().string()},  // a dumped plane
        {png, "-o", (dir_ / "out").string(), "--png",
         (dir_ / "PIC").string()},  // not the same file
    };
    const auto pngBefore = ReadFile(png);
    const auto mappedBefore = ReadFile(mapped);
    for (std::size_t k = 0; k < 2; ++k) {
        const ToolResult r = RunConvert(cases[k]);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("would replace the picture"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(png), pngBefore);
        EXPECT_EQ(ReadFile(mapped), mappedBefore);
    }
    EXPECT_EQ(RunConvert(cases[2]).status, 0);  // PIC.png is another file on this file system
}

TEST_F(Cli, PicturesAreCroppedAtTheGivenCorner) {
    const std::string jpeg = ZIMBOR_EXAMPLE_JPEG;
    // The far corner of the 400 x 300 picture, and a point inside.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {256, 132}, {100, 50}}) {
        const ToolResult r = RunConvert({jpeg, "--x", std::to_string(x), "--y", std::to_string(y),
                                         "--preview-only", "--dump", (dir_ / "d").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        PictureCrop crop;
        crop.Load(LoadPicture(jpeg, PictureFormat::Jpeg));
        crop.Pan(-x, -y);
        const auto state = LibraryConversion(crop.Working(), Settings{.previewOnly = true});
        const std::vector<std::uint8_t> mapped = ReadFile(dir_ / "d" / "mapped.ppm");
        const std::size_t header = mapped.size() - 3u * kPixels;
        for (std::size_t i = 0; i < kPixels; i += 97) {
            ASSERT_EQ(mapped[header + 3 * i + 1], GreenOf(state->planes.MappedImage[i]))
                << x << "," << y;
        }
    }
}

struct BadInput {
    const char* name;
    std::vector<std::string>
        args;             // "CROP" stands for a good crop, "DIR/x" for a path in the folder
    std::string message;  // a part of the one-line message
};

class CliBadInput : public Cli, public testing::WithParamInterface<BadInput> {};

TEST_P(CliBadInput, FailsWithStatus2AndWritesNothing) {
    const BadInput& c = GetParam();
    std::vector<std::uint8_t> truncated = PpmOf(*crop_);
    truncated.resize(truncated.size() - 1);
    WriteFile(dir_ / "truncated.ppm", truncated);

    std::vector<std::string> args;
    for (const std::string& a : c.args) {
        if (a == "CROP")
            args.push_back(Crop());
        else if (a.starts_with("DIR/"))
            args.push_back((dir_ / a.substr(4)).string());
        else
            args.push_back(a);
    }
    const auto before = dir_.Listing();
    const ToolResult r = RunConvert(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(r.err.starts_with("zimbor-convert: ")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(dir_.Listing(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliBadInput,
    testing::Values(
        // A usage error, also when an output is named.
        BadInput{"unknown_option", {"CROP", "--sharpen", "3"}, "unknown option \"--sharpen\""},
        BadInput{"slider_out_of_range",
                 {"CROP", "--red", "257", "-o", "DIR/x"},
                 "--red: 257 is out of range -256..256"},
        // Pictures that cannot be read or decoded, and a crop that does not fit the picture.
        BadInput{"missing_file", {"DIR/nothing.jpg", "-o", "DIR/x"}, "nothing.jpg: cannot open"},
        BadInput{"ppm_truncated", {"DIR/truncated.ppm", "-o", "DIR/x"}, "truncated"},
        // Nothing to write is said before the picture is read.
        BadInput{"nothing_written",
                 {"DIR/nothing.jpg", "--dither", "none"},
                 "nothing written: give -o FILE, --raw, --png or --out-dir"},
        // In a batch --raw takes no file name: one given is not read as a picture.
        BadInput{"batch_raw_with_a_file_name",
                 {"CROP", "--out-dir", "DIR/out", "--raw", "DIR/x.raw"},
                 "with --out-dir every picture gives DIR/NAME.raw, so --raw takes no file name"},
        BadInput{"crop_corner_outside_jpeg",
                 {ZIMBOR_EXAMPLE_JPEG, "--y", "133", "-o", "DIR/x"},
                 "--y 133 is outside 0..132"}),
    [](const testing::TestParamInfo<BadInput>& row) { return row.param.name; });

}  // namespace
}  // namespace zimbor::testing_cli

namespace zimbor::testing_cli {
namespace {

// A picture piped in and the program file piped out: standard output holds the file alone, the
// messages go to stderr, and the file is the one -o FILE writes.
TEST_F(Cli, PipesAPictureInAndTheProgramFileOut) {
    const ToolResult onDisk = RunConvert({Crop(), "-o", (dir_ / "pic").string()});
    ASSERT_EQ(onDisk.status, 0) << onDisk.err;
    const ToolResult piped = RunConvert({"-", "-o", "-"}, {.standardInput = PpmOf(*crop_)});
    ASSERT_EQ(piped.status, 0) << piped.err;
    const std::vector<std::uint8_t> expected = ReadFile(dir_ / "pic.prg");
    EXPECT_EQ(piped.out, std::string(expected.begin(), expected.end()));
    EXPECT_EQ(piped.err, onDisk.out.substr(0, onDisk.out.find('\n') + 1));

    const ToolResult quiet =
        RunConvert({"-q", "-", "--raw", "-"}, {.standardInput = PpmOf(*crop_)});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out.size(), kBankSize);
    EXPECT_EQ(quiet.err, "");

    const ToolResult bad = RunConvert({"-", "-o", "-"}, {.standardInput = Bytes("not a picture")});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "zimbor-convert: standard input: not a JPEG, BMP, PNG or PPM picture\n");
    EXPECT_EQ(bad.out, "");
}

// Standard input is judged by its first bytes, as a file is: an endless stream of zeros is
// refused at once, not after a gigabyte; a text that starts like a bitmap is said to be no
// picture first.
TEST_F(Cli, StandardInputIsJudgedByItsFirstBytes) {
    const ToolResult zeros =
        RunConvert({"-", "--png", (dir_ / "p").string()}, {.standardInputFile = "/dev/zero"});
    EXPECT_EQ(zeros.status, 2);
    EXPECT_EQ(zeros.err, "zimbor-convert: standard input: not a JPEG, BMP, PNG or PPM picture\n");

    const ToolResult text = RunConvert({"-", "--png", (dir_ / "p").string()},
                                       {.standardInput = Bytes("Bob's notes, written in May\n")});
    EXPECT_EQ(text.status, 2);
    EXPECT_TRUE(text.err.starts_with(
        "zimbor-convert: standard input: not a picture this converter reads (it looks like a "
        "BMP, but its header is damaged: "))
        << text.err;
    EXPECT_EQ(dir_.Listing(), std::vector<std::string>{"crop.ppm"});
}

TEST_F(Cli, RenderReadsBothFilesBackIntoTheFinalPicture) {
    ASSERT_EQ(RunConvert({Crop(), "--bg", "pink", "-o", (dir_ / "pic").string(), "--raw",
                          (dir_ / "pic").string(), "--dump", (dir_ / "converted").string()})
                  .status,
              0);
    const std::vector<std::uint8_t> final_ = ReadFile(dir_ / "converted" / "final.ppm");
    const std::vector<std::uint8_t> info = ReadFile(dir_ / "converted" / "info.txt");
    const std::string text(info.begin(), info.end());
    const std::string overlay = text.substr(8, text.find('\n') - 8);  // the line "overlay N"

    const ToolResult prg = RunConvert(
        {"--render", (dir_ / "pic.prg").string(), "--dump", (dir_ / "from-prg").string()});
    ASSERT_EQ(prg.status, 0) << prg.err;
    EXPECT_EQ(ReadFile(dir_ / "from-prg" / "final.ppm"), final_);
    EXPECT_NE(prg.out.find("background 10 (Pink)"), std::string::npos) << prg.out;

    const ToolResult raw = RunConvert({"--render", (dir_ / "pic.raw").string(), "--overlay",
                                       overlay, "--dump", (dir_ / "from-raw").string(), "--png",
                                       (dir_ / "screen.png").string(), "--screen", "--scale", "1"});
    ASSERT_EQ(raw.status, 0) << raw.err;
    const std::vector<std::uint8_t> png = ReadFile(dir_ / "screen.png");
    EXPECT_EQ((png[16] << 24 | png[17] << 16 | png[18] << 8 | png[19]), 320);
    EXPECT_EQ((png[20] << 24 | png[21] << 16 | png[22] << 8 | png[23]), 200);
    const std::vector<std::uint8_t> screen = ReadFile(dir_ / "from-raw" / "final.ppm");
    const std::string header = "P6\n320 200\n255\n";
    ASSERT_EQ(screen.size(), header.size() + 3u * 320 * 200);
    // Picture pixel (x, y) is screen pixel (88 + x, y).
    const std::size_t finalHeader = final_.size() - 3u * kPixels;
    for (int y = 0; y < kHeight; y += 7) {
        for (int x = 0; x < kWidth; x += 5) {
            const std::size_t p = finalHeader + 3u * static_cast<std::size_t>(y * kWidth + x);
            const std::size_t s = header.size() + 3u * static_cast<std::size_t>(y * 320 + 88 + x);
            ASSERT_EQ(screen[s], final_[p]) << x << "," << y;
            ASSERT_EQ(screen[s + 2], final_[p + 2]) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace zimbor::testing_cli
