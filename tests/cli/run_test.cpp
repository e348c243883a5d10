// The run in process: what it writes to its two streams, the files it makes, and the kind of
// failure it throws. Exit statuses are main's, tested through the program in cli_test.cpp.
#include "cli/run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "c64/d64.hpp"
#include "c64/files.hpp"
#include "cli/options.hpp"
#include "colour/palettes.hpp"
#include "fixtures.hpp"
#include "fli/process.hpp"
#include "intake/crop.hpp"
#include "intake/framing.hpp"
#include "intake/orientation.hpp"
#include "intake/picture.hpp"
#include "run_tool.hpp"
#include "tests/support/pictures.hpp"

namespace zimbor::testing_cli {
namespace {

namespace fs = std::filesystem;
using cli::Fault;
using cli::RunError;

// A number as the summary and info.txt print it, with this many decimals.
std::string Fixed(double value, int decimals) {
    std::ostringstream out;
    // std::fixed makes the precision count digits after the point, so Fixed(0.5, 2) gives "0.50"
    // and Fixed(2.0, 3) gives "2.000", matching the fixed widths the expected summary and info.txt
    // lines are built from.
    out << std::fixed;
    out.precision(decimals);
    out << value;
    return out.str();
}

// What one in-process run left behind: the faults cli::Run returned, plus everything it wrote to
// its output and error streams.
struct Said {
    std::vector<Fault> faults;
    std::string out;
    std::string err;
};

// Parses the words as a command line and runs them in process, with `input` as standard input and
// both streams captured; `terminal` is passed through to cli::Run, which the progress test relies
// on. A RunError thrown by Run is not caught here, so it reaches the calling test.
Said RunCli(const std::vector<std::string>& args, bool terminal = false,
            const std::vector<std::uint8_t>& input = {}) {
    // The views point into `args`, which outlives the call, so they stay valid for as long as Run
    // and ParseOptions use them.
    const std::vector<std::string_view> views(args.begin(), args.end());
    // With no bytes given the stream is empty, so a "-" picture or saved file reads nothing.
    std::istringstream in(std::string(input.begin(), input.end()));
    std::ostringstream out;
    std::ostringstream err;
    Said said;
    said.faults = cli::Run(cli::ParseOptions(views), in, out, err, terminal);
    said.out = out.str();
    said.err = err.str();
    return said;
}

// The overlay as the summary prints it: the number, then its name from C64ColourNames in
// parentheses; the index is cast to size_t to look the name up.
std::string ColourName(int index) {
    return std::to_string(index) + " (" +
           std::string(C64ColourNames[static_cast<std::size_t>(index)]) + ")";
}

// Each test gets a fresh TempDir holding a noise crop saved as crop.ppm, while crop_ keeps the
// same pixels in memory so a test can run the library directly and compare its bytes with what the
// command line wrote.
class Run : public testing::Test {
  protected:
    void SetUp() override {
        crop_ = std::make_unique<CanvasImage>(test::NoisePicture(7));
        WriteFile(dir_ / "crop.ppm", PpmOf(*crop_));
    }
    std::string Crop() const { return (dir_ / "crop.ppm").string(); }
    // A path inside the test's folder as a string, the form the options take.
    std::string In(const std::string& name) const { return (dir_ / name).string(); }

    TempDir dir_;
    std::unique_ptr<CanvasImage> crop_;
};

TEST_F(Run, ConvertsACropIntoTheLibrarysFilesAndNamesThem) {
    const Said said = RunCli({Crop(), "--dither", "custom", "--contrast", "30", "--bg", "blue",
                              "-o", In("pic"), "--raw", In("pic.raw"), "--dump", In("dump")});
    // The library settings the command line should produce: --contrast 30 into the tone, --dither
    // custom, and --bg blue as colour 6, which info.txt then reports as "background 6".
    const Settings settings{
        .tone = {.contrast = 30}, .dither = DitherMode::Custom, .background = 6};
    // Process fills this state, from which the expected program file, raw file and planes are
    // rebuilt for byte-for-byte comparison.
    auto state = std::make_unique<ConversionState>();
    // The reference run's progress is discarded; only its results matter.
    NullReporter quiet;
    const ConversionResult result = Process(*crop_, settings, *state, quiet);

    EXPECT_TRUE(said.faults.empty());
    // The summary comes first, then one "wrote" line per file in the order -o, --raw, then the six
    // --dump files.
    EXPECT_EQ(said.out, "overlay " + ColourName(result.overlay) + ", pixel error " +
                            std::to_string(result.pixelErrorPercent) + "%, score " +
                            Fixed(result.score.distance, 2) + " (SSIM " +
                            Fixed(result.score.ssim, 3) + ")\n" + "wrote " + In("pic.prg") +
                            "\nwrote " + In("pic.raw") + "\n" + "wrote " + In("dump/crop.ppm") +
                            "\nwrote " + In("dump/mapped.ppm") + "\nwrote " + In("dump/final.ppm") +
                            "\nwrote " + In("dump/hires.ppm") + "\nwrote " + In("dump/sprite.ppm") +
                            "\nwrote " + In("dump/info.txt") + "\n");
    EXPECT_EQ(said.err, "");

    // The expected program file is the displayer template combined with the converted memory, the
    // same buffer -o should have written.
    const ProgramBuffer program = BuildProgramBuffer(state->displayerTemplate, state->memory);
    EXPECT_EQ(ReadFile(dir_ / "pic.prg"),
              std::vector<std::uint8_t>(program.begin(), program.end()));
    EXPECT_EQ(ReadFile(dir_ / "pic.raw"),
              std::vector<std::uint8_t>(state->rawBuffer.begin(), state->rawBuffer.end()));
    const std::vector<std::uint8_t> info = ReadFile(dir_ / "dump" / "info.txt");
    // info.txt gives the scores to four decimals, where the summary line above uses two and three.
    EXPECT_EQ(std::string(info.begin(), info.end()),
              "overlay " + std::to_string(result.overlay) + "\nbackground 6\nlayer_error " +
                  std::to_string(result.layerError) + "\npixel_error " +
                  std::to_string(result.pixelErrorPercent) + "\nscore_distance " +
                  Fixed(result.score.distance, 4) + "\nscore_ssim " + Fixed(result.score.ssim, 4) +
                  "\ndither custom\nyuv_distance 1\nrefined 0\n");

    // The crop the conversion started from: here the picture given.
    EXPECT_EQ(DecodePpmCrop(ReadFile(dir_ / "dump" / "crop.ppm"), "crop.ppm"), *crop_);
    // The dumped planes are P6 pictures of the planes, pixel for pixel.
    const std::string header = "P6\n144 168\n255\n";
    // The members are references, so each entry names a plane inside `state` rather than holding
    // its own copy.
    const struct {
        const char* name;
        const Plane& plane;
    } dumps[] = {{"mapped.ppm", state->planes.MappedImage},
                 {"final.ppm", state->planes.FinalImage},
                 {"hires.ppm", state->planes.HiresLayer},
                 {"sprite.ppm", state->planes.SpriteLayer}};
    for (const auto& d : dumps) {
        // The expected file is the P6 header followed by each pixel's red, green and blue bytes,
        // in the plane's order.
        std::vector<std::uint8_t> expected(header.begin(), header.end());
        for (std::int32_t c : d.plane) {
            for (int channel : {RedOf(c), GreenOf(c), BlueOf(c)})
                expected.push_back(static_cast<std::uint8_t>(channel));
        }
        EXPECT_EQ(ReadFile(dir_ / "dump" / d.name), expected) << d.name;
    }
}

// With --dither best the summary and info.txt say which mode and distance made the picture.
TEST_F(Run, BestSaysWhatItChose) {
    const Said said = RunCli({Crop(), "--dither", "best", "-o", In("pic"), "--dump", In("dump")});
    auto state = std::make_unique<ConversionState>();
    NullReporter quiet;
    const ConversionResult result =
        Process(*crop_, Settings{.dither = DitherMode::Best}, *state, quiet);
    // The chosen mode's word as TextOf gives it, used both for the summary tail and the info.txt
    // line.
    const std::string word(TextOf(result.dither).word);

    ASSERT_TRUE(said.faults.empty());
    // Example: a YUV, refined choice expects ", dither W, YUV distance, refined\n"; an RGB,
    // unrefined one expects ", dither W, RGB distance\n".
    const std::string chose = ", dither " + word + (result.yuvDistance ? ", YUV" : ", RGB") +
                              " distance" + (result.refined ? ", refined" : "") + "\n";
    // Only the tail after the scores is searched for; the overlay and pixel error that come before
    // it are checked in the previous test.
    EXPECT_NE(said.out.find(Fixed(result.score.distance, 2) + " (SSIM " +
                            Fixed(result.score.ssim, 3) + ")" + chose),
              std::string::npos)
        << said.out;
    const std::vector<std::uint8_t> info = ReadFile(dir_ / "dump" / "info.txt");
    EXPECT_NE(std::string(info.begin(), info.end()).find("\ndither " + word + "\n"),
              std::string::npos);
    const ProgramBuffer program = BuildProgramBuffer(state->displayerTemplate, state->memory);
    EXPECT_EQ(ReadFile(dir_ / "pic.prg"),
              std::vector<std::uint8_t>(program.begin(), program.end()));
}

TEST_F(Run, PreviewOnlySaysSo) {
    // Without -o nothing but the PNG is written, and the summary is fixed text instead of scores.
    const Said said = RunCli({Crop(), "--preview-only", "--png", In("m")});
    EXPECT_EQ(said.out,
              "reduced to the C64 colours only (preview only)\nwrote " + In("m.png") + "\n");
}

TEST_F(Run, TheBackgroundReachesTheFiles) {
    const Said said = RunCli({Crop(), "--dither", "none", "--bg", "D-Grey", "--raw", In("bg")});
    // Screen 0's first cell lies left of the picture: both nibbles the background, 11.
    EXPECT_EQ(ReadFile(dir_ / "bg.raw")[0], 0xBB);
    // Reading the raw file back recovers background 11 from its bytes; the overlay has to be
    // given, as a raw file does not hold it.
    const Said shown = RunCli({"--render", In("bg.raw"), "--overlay", "1"});
    EXPECT_EQ(shown.out, "raw file: overlay 1 (White), background 11 (D Grey)\n");
}

// --palette: the conversion matches and draws in the palette (the files hold colour numbers, as
// the library writes them), and --render draws a saved file in the palette it is given.
TEST_F(Run, APaletteReachesTheConversionAndTheRender) {
    const Palette colodore = FindBuiltInPalette("colodore")->palette;
    const Said said =
        RunCli({Crop(), "--palette", "colodore", "-o", In("c"), "--dump", In("converted")});
    ASSERT_TRUE(said.faults.empty()) << said.err;
    auto state = std::make_unique<ConversionState>();
    NullReporter quiet;
    // The reference conversion uses the same palette, so the program file written with --palette
    // must equal it.
    Process(*crop_, Settings{.palette = colodore}, *state, quiet);
    const ProgramBuffer program = BuildProgramBuffer(state->displayerTemplate, state->memory);
    EXPECT_EQ(ReadFile(dir_ / "c.prg"), std::vector<std::uint8_t>(program.begin(), program.end()));
    const std::vector<std::uint8_t> final = ReadFile(dir_ / "converted" / "final.ppm");

    // Rendering with the same palette reproduces the conversion's final.ppm exactly; without
    // --palette the picture has the same size but different bytes, showing that the render draws
    // in the palette it is given.
    RunCli({"--render", In("c.prg"), "--palette", "colodore", "--dump", In("colodore")});
    EXPECT_EQ(ReadFile(dir_ / "colodore" / "final.ppm"), final);
    RunCli({"--render", In("c.prg"), "--dump", In("default")});
    const std::vector<std::uint8_t> inDefault = ReadFile(dir_ / "default" / "final.ppm");
    ASSERT_EQ(inDefault.size(), final.size());
    EXPECT_NE(inDefault, final);
}

// On a terminal the conversion's progress is one line of stderr, redrawn in place: each stage's
// status and how far the whole conversion has come, rising to 100%; the line is cleared at the
// end. Anywhere else, or with --quiet, nothing is said there.
TEST_F(Run, ShowsProgressOnATerminalUpTo100Percent) {
    // Carriage return, then the erase-to-end-of-line sequence: each drawing starts at the line's
    // beginning and wipes what was there before.
    const std::string clear = "\r\033[K";
    // Both the full conversion and --preview-only are checked, because their stages and last
    // status differ.
    for (const bool previewOnly : {false, true}) {
        std::vector<std::string> args{Crop(), "-o", In("p"), "--png", In("p")};
        if (previewOnly) args = {Crop(), "--preview-only", "--png", In("p")};
        // Not a terminal and not quiet: stderr must stay empty. The next call checks a terminal
        // with -q, which must be empty too.
        const Said quiet = RunCli(args);
        EXPECT_EQ(quiet.err, "");
        std::vector<std::string> quieter = args;
        quieter.push_back("-q");
        EXPECT_EQ(RunCli(quieter, true).err, "");

        const Said said = RunCli(args, true);
        // Progress goes only to stderr; stdout is the same as in the silent run.
        EXPECT_EQ(said.out, quiet.out);
        ASSERT_TRUE(said.err.starts_with(clear + "Seperating R,G,B channels 0%")) << said.err;
        ASSERT_TRUE(said.err.ends_with(clear)) << said.err;
        // Every drawing overwrites the same line, so no newline may ever appear.
        EXPECT_EQ(said.err.find('\n'), std::string::npos);
        // Each drawing is "STATUS N%", N never falls and ends at 100 with the last status.
        std::vector<std::string> drawings;
        // Splits stderr at each clear. Example: "\r\033[KA 0%\r\033[KB 5%\r\033[K" gives the
        // drawings "A 0%" and "B 5%"; the empty piece after the final clear is skipped by the next
        // > at test.
        for (std::size_t at = 0; at < said.err.size();) {
            ASSERT_EQ(said.err.compare(at, clear.size(), clear), 0) << at << ": " << said.err;
            at += clear.size();
            // find gives npos after the last clear; min clamps it to the string's end, so the last
            // piece runs to the end.
            const std::size_t next = std::min(said.err.find(clear, at), said.err.size());
            if (next > at) drawings.push_back(said.err.substr(at, next - at));
            at = next;
        }
        int last = 0;
        for (const std::string& d : drawings) {
            ASSERT_TRUE(d.ends_with("%")) << d;
            // The percentage is the text after the drawing's last space.
            const int percent = std::stoi(d.substr(d.rfind(' ') + 1));
            EXPECT_GE(percent, last) << d;
            EXPECT_LE(percent, 100) << d;
            last = percent;
            EXPECT_EQ(d.find("  "), std::string::npos) << d;  // status texts lose trailing spaces
        }
        EXPECT_EQ(drawings.back(),
                  previewOnly ? "C64 color conversion only 100%" : "Processed 100%");
        // True when some drawing starts with the given status text; the stage names are checked
        // without their percentages.
        const auto drawn = [&](const std::string& start) {
            return std::any_of(drawings.begin(), drawings.end(),
                               [&](const std::string& d) { return d.starts_with(start); });
        };
        EXPECT_TRUE(drawn("Ordered Dithering image using C64 colors "));
        EXPECT_TRUE(drawn("Mapping to closest c64 colors "));
        // The overlay search and the HiFli render happen only in a full conversion, so these two
        // stages must be absent with --preview-only.
        EXPECT_EQ(drawn("HIFLI Conversion overlay error check 15 "), !previewOnly);
        EXPECT_EQ(drawn("Rendering HiFli Image using Sprite overlay col "), !previewOnly);
    }
}

TEST_F(Run, HelpAndVersion) {
    EXPECT_EQ(RunCli({"--help"}).out, cli::UsageText());
    // Help wins over other options: with --out-dir given as well, the usage text is still all that
    // is printed.
    EXPECT_EQ(RunCli({"-h", "--out-dir", "x"}).out, cli::UsageText());
    EXPECT_EQ(RunCli({"--version"}).out, "zimbor-convert " + std::string(kZimborVersion) + "\n");
}

// A batch says one line per picture, in the order given: what it converted on stdout, what failed
// on stderr; it returns the faults instead of throwing them.
TEST_F(Run, ABatchReportsEveryPictureAndReturnsTheFaults) {
    fs::copy_file(dir_ / "crop.ppm", dir_ / "b.ppm");
    // A valid header with no pixel bytes: a 144 x 168 crop needs 144 * 168 * 3 = 72576 bytes, and
    // 0 are there.
    WriteFile(dir_ / "broken.ppm", Bytes("P6\n144 168\n255\n"));
    const std::string out = In("out");
    // Even with two jobs, the lines must come in the order the pictures were given.
    const Said said = RunCli({In("broken.ppm"), Crop(), In("b.ppm"), "--out-dir", out, "--raw",
                              "--jobs", "2", "--dither", "none"});
    // One fault, for the broken picture alone; the two good pictures are still converted even
    // though the broken one comes first.
    EXPECT_EQ(said.faults, std::vector<Fault>{Fault::BadInput});
    EXPECT_EQ(said.err, "zimbor-convert: " + In("broken.ppm") +
                            ": the PPM is truncated: 0 of 72576 pixel bytes\n");
    // Both good pictures are the same crop under the same settings, so one single run's first
    // summary line serves as the expected summary for each.
    const Said single = RunCli({Crop(), "--dither", "none", "--raw", In("single")});
    const std::string summary = single.out.substr(0, single.out.find('\n'));
    // Each converted picture's line is "path: summary -> outputs", naming the outputs --out-dir
    // gave it from the picture's name.
    EXPECT_EQ(said.out, Crop() + ": " + summary + " -> " + out + "/crop.prg, " + out +
                            "/crop.raw\n" + In("b.ppm") + ": " + summary + " -> " + out +
                            "/b.prg, " + out + "/b.raw\n");
}

// Every output's missing folders are created, as --dump creates its own.
TEST_F(Run, CreatesTheMissingFoldersOfEveryOutput) {
    const Said said = RunCli({Crop(), "-o", In("a/b/pic"), "--raw", In("a/c/pic"), "--png",
                              In("d/pic"), "--dump", In("e/f")});
    EXPECT_TRUE(said.faults.empty());
    // A complete file of the expected size shows the output was written after its folders were
    // made.
    EXPECT_EQ(ReadFile(dir_ / "a" / "b" / "pic.prg").size(), kProgramFileSize);
    EXPECT_EQ(ReadFile(dir_ / "a" / "c" / "pic.raw").size(), kBankSize);
    EXPECT_TRUE(fs::exists(dir_ / "d" / "pic.png"));
    EXPECT_TRUE(fs::exists(dir_ / "e" / "f" / "info.txt"));
    // --out-dir creates its missing folders as well, for a batch of one.
    const Said batch = RunCli({Crop(), "--out-dir", In("g/h"), "--png"});
    EXPECT_TRUE(batch.faults.empty());
    EXPECT_TRUE(fs::exists(dir_ / "g" / "h" / "crop.png"));
}

// "-" as the picture is standard input; "-" as an output is standard output, which then carries
// that file alone: the run's messages go to stderr. Each file equals the one written to disk.
TEST_F(Run, ReadsStandardInputAndWritesAFileToStandardOutput) {
    const std::vector<std::uint8_t> picture = ReadFile(ZIMBOR_EXAMPLE_JPEG);
    // --x 9 makes the crop a window of the JPEG, and the stdin runs use the same options, so their
    // files must equal these.
    const Said onDisk = RunCli({ZIMBOR_EXAMPLE_JPEG, "--x", "9", "-o", In("disk"), "--raw",
                                In("disk"), "--png", In("disk")});
    // The summary line with its newline; when a file goes to stdout, this line appears at the
    // start of stderr instead.
    const std::string summary = onDisk.out.substr(0, onDisk.out.find('\n') + 1);
    const struct {
        const char* option;
        const char* file;
    } cases[] = {{"-o", "disk.prg"}, {"--raw", "disk.raw"}, {"--png", "disk.png"}};
    for (const auto& c : cases) {
        const Said said =
            RunCli({"-", "--x", "9", c.option, "-", "--dump", In("d")}, false, picture);
        EXPECT_TRUE(said.faults.empty());
        const std::vector<std::uint8_t> expected = ReadFile(dir_ / c.file);
        EXPECT_EQ(said.out, std::string(expected.begin(), expected.end())) << c.option;
        // The dumped crop is named crop.ppm even when the picture came from standard input.
        EXPECT_TRUE(said.err.starts_with(summary + "wrote " + In("d/crop.ppm") + "\n")) << said.err;
        // "-" must never become a file name on disk, with or without an extension added.
        EXPECT_FALSE(fs::exists(dir_ / "-")) << c.option;
        EXPECT_FALSE(fs::exists(dir_ / "-.prg")) << c.option;
    }
    // A saved file read back from standard input.
    const Said shown = RunCli({"--render", "-", "--png", "-"}, false, ReadFile(dir_ / "disk.prg"));
    // A PNG file starts with the byte 0x89 followed by "PNG", so stdout holds the picture and the
    // render's message goes to stderr.
    EXPECT_TRUE(shown.out.starts_with("\x89PNG"));
    EXPECT_TRUE(shown.err.starts_with("program file: overlay ")) << shown.err;
}

// A disk image holds the program file of the same conversion, named after the picture; from
// standard input, after the disk image.
TEST_F(Run, WritesDiskImagesOfTheProgramFile) {
    fs::copy_file(dir_ / "crop.ppm", dir_ / "My Cat.ppm");
    const Said said = RunCli({In("My Cat.ppm"), "-o", In("pic"), "--d64", In("disks/pic")});
    EXPECT_TRUE(said.faults.empty());
    EXPECT_TRUE(
        said.out.ends_with("wrote " + In("pic.prg") + "\nwrote " + In("disks/pic.d64") + "\n"))
        << said.out;
    const std::vector<std::uint8_t> program = ReadFile(dir_ / "pic.prg");
    // The disk's file is named after the picture, "My Cat", not after the -o name.
    EXPECT_EQ(ReadFile(dir_ / "disks" / "pic.d64"), BuildDiskImage(program, "My Cat"));

    // From standard input the name comes from the disk image's own name: "Piped", with the case
    // kept and ".D64" dropped.
    RunCli({"-", "--d64", In("Piped.D64")}, false, ReadFile(dir_ / "crop.ppm"));
    EXPECT_EQ(ReadFile(dir_ / "Piped.D64"), BuildDiskImage(program, "Piped"));
    // With the disk image on standard output as well there is no name to give, so the disk is
    // built with an empty one.
    const Said piped = RunCli({"-", "--d64", "-"}, false, ReadFile(dir_ / "crop.ppm"));
    const std::vector<std::uint8_t> unnamed = BuildDiskImage(program, "");
    EXPECT_EQ(piped.out, std::string(unnamed.begin(), unnamed.end()));

    // In a batch each disk image is named after its picture; both pictures have the same pixels,
    // so both disks hold the same program.
    const Said batch = RunCli({Crop(), In("My Cat.ppm"), "--out-dir", In("out"), "--d64"});
    EXPECT_TRUE(batch.faults.empty());
    EXPECT_EQ(ReadFile(dir_ / "out" / "My Cat.d64"), BuildDiskImage(program, "My Cat"));
    EXPECT_EQ(ReadFile(dir_ / "out" / "crop.d64"), BuildDiskImage(program, "crop"));
    EXPECT_EQ(ReadFile(dir_ / "out" / "crop.prg"), program);
}

// The picture is framed before the crop: --dump's crop.ppm is the framed picture's 144 x 168
// window, at the corner given or where the framing puts it (centred on the axes not given with
// --fill), black where the picture does not reach; and converting that crop again gives the same
// program file. A PNG, so that the picture is decoded at full size; a PPM is a 144 x 168
// picture like any other.
TEST_F(Run, FramesThePictureBeforeTheCrop) {
    const SourcePicture cat =
        DecodePicture(ReadFile(ZIMBOR_EXAMPLE_JPEG), PictureFormat::Jpeg, "cat.jpg");  // 400 x 300
    // Each packed pixel is split into bytes with the lowest byte first, giving the three bytes per
    // pixel that EncodePng takes.
    std::vector<std::uint8_t> rgb;
    for (const std::uint32_t p : cat.pixels) {
        for (const int shift : {0, 8, 16}) rgb.push_back(static_cast<std::uint8_t>(p >> shift));
    }
    WriteFile(dir_ / "cat.png", fixtures::EncodePng(cat.width, cat.height, rgb, {}));
    SourcePicture ppm;
    // The crop's pixels as a source picture, for working out the framing of the PPM cases.
    ppm.pixels.assign(crop_->begin(), crop_->end());

    // Worked corners: filling 400 x 300 to 168 high gives 224 x 168, centred at (224 - 144) / 2 =
    // 40; with PAL aspect it is 239 wide and (239 - 144) / 2 rounds down to 47.
    const struct {
        const char* name;
        const SourcePicture& picture;
        const char* file;
        std::vector<std::string> args;
        Framing framing;
        int x, y;  // the crop's corner in the framed picture
    } cases[] = {
        {"fit", cat, "cat.png", {"--fit"}, {.mode = ScaleMode::Fit}, 0, 0},
        // 224 x 168
        {"fill", cat, "cat.png", {"--fill"}, {.mode = ScaleMode::Fill}, 40, 0},
        {"fill from the left",
         cat,
         "cat.png",
         {"--fill", "--x", "0"},
         {.mode = ScaleMode::Fill},
         0,
         0},
        // 239 x 168
        {"fill, PAL aspect",
         cat,
         "cat.png",
         {"--pal-aspect", "--fill"},
         {.mode = ScaleMode::Fill, .palAspect = true},
         47,
         0},
        // 200 x 150: black below
        {"half",
         cat,
         "cat.png",
         {"--resize", "50", "--x", "56"},
         {.mode = ScaleMode::Percent, .percent = 50},
         56,
         0},
        // 427 x 300
        {"PAL aspect at 100%",
         cat,
         "cat.png",
         {"--pal-aspect", "--x", "283", "--y", "132"},
         {.palAspect = true},
         283,
         132},
        // 154 x 168, and 72 x 84 on black
        {"PPM, PAL aspect",
         ppm,
         "crop.ppm",
         {"--pal-aspect", "--fill"},
         {.mode = ScaleMode::Fill, .palAspect = true},
         5,
         0},
        {"PPM, a quarter",
         ppm,
         "crop.ppm",
         {"--resize", "50"},
         {.mode = ScaleMode::Percent, .percent = 50},
         0,
         0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{In(c.file), "-o", In("framed"), "--dump", In("framed")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Said said = RunCli(args);
        ASSERT_TRUE(said.faults.empty()) << c.name;

        // The expected crop frames the picture with the library, then draws it shifted by minus
        // the corner onto a zeroed canvas, so the parts it does not reach stay black.
        const FramedPicture framed = FramePicture(c.picture, c.framing);
        CanvasImage expected{};
        DrawPicture(expected, framed.picture, -c.x, -c.y);
        const std::vector<std::uint8_t> dumped = ReadFile(dir_ / "framed" / "crop.ppm");
        EXPECT_EQ(DecodePpmCrop(dumped, "crop.ppm"), expected) << c.name;

        // Converting the dumped crop as a plain PPM must give the same program file, so the dump
        // is exactly what the conversion worked from.
        WriteFile(dir_ / "again.ppm", dumped);
        RunCli({In("again.ppm"), "-o", In("again")});
        EXPECT_EQ(ReadFile(dir_ / "again.prg"), ReadFile(dir_ / "framed.prg")) << c.name;
    }
}

// A JPEG is turned upright as its Exif Orientation tag says, also at 100%, where only the crop's
// part of it is decoded; --ignore-orientation keeps the stored pixels.
TEST_F(Run, TurnsAJpegUprightUnlessToldNot) {
    const std::vector<std::uint8_t> jpeg = ReadFile(ZIMBOR_EXAMPLE_JPEG);
    // Orientation 6 asks for a clockwise turn, which OrientPicture applies to the stored pixels
    // below.
    WriteFile(dir_ / "turned.jpg", fixtures::WithOrientation(jpeg, 6));
    const SourcePicture stored = DecodePicture(jpeg, PictureFormat::Jpeg, "cat.jpg");
    const SourcePicture upright = OrientPicture(stored, ExifOrientation::RotatedClockwise);
    const auto crop = [&](const std::vector<std::string>& options) {
        std::vector<std::string> args{In("turned.jpg"), "--preview-only", "--dump", In("d")};
        args.insert(args.end(), options.begin(), options.end());
        EXPECT_TRUE(RunCli(args).faults.empty());
        return DecodePpmCrop(ReadFile(dir_ / "d" / "crop.ppm"), "crop.ppm");
    };
    const auto window = [](const SourcePicture& picture, int x, int y) {
        CanvasImage pixels{};
        DrawPicture(pixels, picture, -x, -y);
        return pixels;
    };
    // Upright, the picture is 300 x 400, so y 232 = 400 - 168 is the lowest corner. Stored, it is
    // 400 x 300, and x 256 = 400 - 144 is the rightmost.
    EXPECT_EQ(crop({"--x", "5", "--y", "232"}), window(upright, 5, 232));  // 300 x 400 upright
    EXPECT_EQ(crop({"--ignore-orientation", "--x", "256"}), window(stored, 256, 0));
    // Fitted upright, 126 x 168 between black columns; fitted as stored it would be 144 x 108
    // between black rows.
    const CanvasImage fitted = crop({"--fit"});
    // Fitting 300 x 400 to 168 high gives 126 x 168, centred with (144 - 126) / 2 = 9 black
    // columns on each side: columns 0 to 8 and 135 to 143.
    for (int x = 0; x < kWidth; ++x) {
        bool black = true;
        for (int y = 0; y < kHeight; ++y) black = black && fitted[PixelSlot(x, y)] == 0;
        EXPECT_EQ(black, x < 9 || x >= 135) << "column " << x;
    }
}

TEST_F(Run, QuietSaysOnlyErrors) {
    // Even on a terminal, -q keeps stderr empty, while the files are still written.
    const Said single = RunCli({Crop(), "-q", "-o", In("pic"), "--dump", In("d")}, true);
    EXPECT_EQ(single.out, "");
    EXPECT_EQ(single.err, "");
    EXPECT_EQ(ReadFile(dir_ / "pic.prg").size(), kProgramFileSize);
    const Said shown = RunCli({"--render", In("pic.prg"), "--quiet", "--png", In("shown")});
    EXPECT_EQ(shown.out + shown.err, "");
    EXPECT_TRUE(fs::exists(dir_ / "shown.png"));

    WriteFile(dir_ / "broken.ppm", Bytes("P6\n144 168\n255\n"));
    // Quiet still reports errors: the broken picture's line reaches stderr, and the good picture
    // is converted.
    const Said batch = RunCli({In("broken.ppm"), Crop(), "--out-dir", In("out"), "--quiet"});
    EXPECT_EQ(batch.faults, std::vector<Fault>{Fault::BadInput});
    EXPECT_EQ(batch.out, "");
    EXPECT_EQ(batch.err, "zimbor-convert: " + In("broken.ppm") +
                             ": the PPM is truncated: 0 of 72576 pixel bytes\n");
    EXPECT_TRUE(fs::exists(dir_ / "out" / "crop.prg"));
}

TEST_F(Run, RenderRefusesWhatIsNotASavedFile) {
    RunCli({Crop(), "--raw", In("pic"), "-o", In("pic")});
    std::vector<std::uint8_t> unsigned_ = ReadFile(dir_ / "pic.prg");
    unsigned_[19] = 'x';  // the first letter of the signature
    WriteFile(dir_ / "unsigned.prg", unsigned_);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--render", In("pic.raw")},
         In("pic.raw") + ": a raw file holds no overlay colour: give it with --overlay N"},
        {{"--render", In("pic.prg"), "--overlay", "3"},
         "--overlay is for raw files; " + In("pic.prg") +
             " is read as a program file, which holds its own overlay colour"},
        {{"--render", In("unsigned.prg")}, In("unsigned.prg") + ": not a program file"},
    };
    for (const Case& c : cases) {
        // RunCli lets a RunError through, so each refusal should end in the catch; reaching
        // ADD_FAILURE means the run went through.
        try {
            RunCli(c.args);
            ADD_FAILURE() << c.message;
        } catch (const RunError& e) {
            EXPECT_EQ(e.fault(), Fault::BadInput);
            EXPECT_TRUE(std::string(e.what()).starts_with(c.message)) << e.what();
        }
    }
}

// What a run refuses: the kind of failure, its whole message, and nothing on stdout or disk.
// "DIR/" in an argument or message stands for the test's folder.
struct Refusal {
    // Becomes the test's name suffix through the instantiation's name generator, so it keeps to
    // letters, digits and underscores and differs from case to case.
    const char* name;
    std::vector<std::string> args;  // "CROP" is a good crop
    Fault fault;
    std::string message;  // the whole message, or its start followed by "..."
};

// The Run fixture, with its folder and crop.ppm, parameterised by one Refusal per test.
class RunRefuses : public Run, public testing::WithParamInterface<Refusal> {};

TEST_P(RunRefuses, WithThisFaultAndMessage) {
    const Refusal& c = GetParam();
    // The files and folder that the refusal cases name, written before each case; cases that write
    // their output under DIR/sub keep that folder empty, which is checked at the end.
    WriteFile(dir_ / "small.ppm", PpmOf(*crop_, 100, 100));
    std::vector<std::uint8_t> truncated = PpmOf(*crop_);
    // Dropping the last byte leaves 72575 of the 72576 pixel bytes, the numbers the ppm_truncated
    // message reports.
    truncated.pop_back();  // one byte short
    WriteFile(dir_ / "truncated.ppm", truncated);
    WriteFile(dir_ / "p3.ppm", Bytes("P3\n144 168\n255\n0 0 0\n"));
    WriteFile(dir_ / "text.txt", Bytes("just some text, nothing else\n"));
    WriteFile(dir_ / "broken.bmp", Bytes("BM and then nothing a bitmap needs"));
    WriteFile(dir_ / "short.prg", Bytes("not a program"));
    // A regular file where a folder is needed, so creating a folder under it fails with "Not a
    // directory".
    WriteFile(dir_ / "a-file", Bytes("in the way of a folder"));
    WriteFile(dir_ / "raw.raw", std::vector<std::uint8_t>(kBankSize));
    // A picture named like a dump file: with --dump DIR/ its mapped.ppm would land on the picture
    // itself.
    fs::copy_file(dir_ / "crop.ppm", dir_ / "mapped.ppm");
    // Orientation 8 turns the 400 x 300 JPEG upright to 300 wide, so the largest x is 300 - 144 =
    // 156.
    WriteFile(dir_ / "turned.jpg", fixtures::WithOrientation(ReadFile(ZIMBOR_EXAMPLE_JPEG), 8));
    fs::create_directory(dir_ / "sub");

    // Replaces every "DIR/" with the test folder's path and a slash, continuing after the inserted
    // text so that a path which itself holds "DIR/" is not expanded again; an argument that is
    // exactly CROP becomes crop.ppm's path.
    const auto expand = [&](const std::string& text) {
        std::string s = text;
        for (std::size_t at = s.find("DIR/"); at != std::string::npos; at = s.find("DIR/", at)) {
            s.replace(at, 4, dir_.path().string() + "/");
            at += dir_.path().string().size() + 1;
        }
        return s == "CROP" ? Crop() : s;
    };
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(expand(a));
    // Compared with the listing afterwards: a refused run must leave the folder as it found it,
    // with no partial output.
    const auto before = dir_.Listing();
    std::ostringstream out;
    std::ostringstream err;
    const std::vector<std::string_view> views(args.begin(), args.end());
    try {
        // This overload takes no input stream, so a "-" picture reads whatever standard input the
        // overload itself uses.
        cli::Run(cli::ParseOptions(views), out, err, false);
        ADD_FAILURE() << "no failure";
    } catch (const RunError& e) {
        EXPECT_EQ(e.fault(), c.fault);
        // A message ending in "..." is matched as a prefix, after DIR/ is expanded, for messages
        // whose end is not fixed.
        if (c.message.ends_with("...")) {
            const std::string start = expand(c.message.substr(0, c.message.size() - 3));
            EXPECT_TRUE(std::string(e.what()).starts_with(start)) << e.what();
        } else {
            EXPECT_EQ(std::string(e.what()), expand(c.message));
        }
    }
    // Bad input is found before anything is said; a write fails after the summary.
    if (c.fault == Fault::BadInput) {
        EXPECT_EQ(out.str(), "");
    }
    // Nothing is written to stderr in any refusal; the message travels only in the exception.
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(dir_.Listing(), before);
    EXPECT_TRUE(fs::is_empty(dir_ / "sub"));
}

// Worked limits: the JPEG is 300 high, so y ends at 300 - 168 = 132; filled with PAL aspect it is
// 239 wide, so x ends at 95; resized to 99% the PPM is 166 high, under 168, so the only corner is
// 0; "not a program" is 13 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunRefuses,
    testing::Values(
        // Pictures that cannot be read, recognised or decoded.
        Refusal{"missing_file",
                {"DIR/nothing.jpg", "-o", "DIR/sub/x"},
                Fault::BadInput,
                "DIR/nothing.jpg: cannot open the file: No such file or directory"},
        Refusal{"folder",
                {"DIR/sub", "-o", "DIR/x"},
                Fault::BadInput,
                "DIR/sub: is a folder, not a regular file"},
        Refusal{"text_file",
                {"DIR/text.txt", "-o", "DIR/sub/x"},
                Fault::BadInput,
                "DIR/text.txt: not a JPEG, BMP, PNG or PPM picture"},
        Refusal{"ascii_ppm",
                {"DIR/p3.ppm", "-o", "DIR/sub/x"},
                Fault::BadInput,
                "DIR/p3.ppm: not a JPEG, BMP, PNG or PPM picture"},
        Refusal{"ppm_of_another_size",
                {"DIR/small.ppm", "-o", "DIR/sub/x"},
                Fault::BadInput,
                "DIR/small.ppm: the crop is 100 x 100, not 144 x 168"},
        Refusal{"ppm_truncated",
                {"DIR/truncated.ppm", "--png", "DIR/sub/x"},
                Fault::BadInput,
                "DIR/truncated.ppm: the PPM is truncated: 72575 of 72576 pixel bytes"},
        Refusal{"broken_bitmap",
                {"DIR/broken.bmp", "--raw", "DIR/sub/x"},
                Fault::BadInput,
                "DIR/broken.bmp: ..."},
        // Crop corners outside the picture; a PPM is the crop itself.
        Refusal{"corner_outside_ppm",
                {"CROP", "--x", "1", "-o", "DIR/sub/x"},
                Fault::BadInput,
                "--x 1 is outside 0..0 for DIR/crop.ppm (144 pixels wide)"},
        Refusal{"corner_outside_jpeg",
                {ZIMBOR_EXAMPLE_JPEG, "--y", "133", "-o", "DIR/sub/x"},
                Fault::BadInput,
                "--y 133 is outside 0..132 for " ZIMBOR_EXAMPLE_JPEG " (300 pixels high)"},
        // Corners in the framed picture.
        Refusal{"corner_outside_fitted_ppm",
                {"CROP", "--fit", "--x", "1", "-o", "DIR/sub/x"},
                Fault::BadInput,
                "--x 1 is outside 0..0 for DIR/crop.ppm (144 pixels wide, with --fit)"},
        Refusal{"corner_outside_resized_ppm",
                {"CROP", "--y", "1", "--resize", "99", "--pal-aspect", "-o", "DIR/sub/x"},
                Fault::BadInput,
                "--y 1 is outside 0..0 for DIR/crop.ppm (166 pixels high, with --resize 99 "
                "--pal-aspect)"},
        Refusal{"corner_outside_filled_jpeg",
                {ZIMBOR_EXAMPLE_JPEG, "--fill", "--pal-aspect", "--x", "96", "-o", "DIR/sub/x"},
                Fault::BadInput,
                "--x 96 is outside 0..95 for " ZIMBOR_EXAMPLE_JPEG
                " (239 pixels wide, with --fill --pal-aspect)"},
        Refusal{"corner_outside_turned_jpeg",
                {"DIR/turned.jpg", "--x", "157", "-o", "DIR/sub/x"},
                Fault::BadInput,
                "--x 157 is outside 0..156 for DIR/turned.jpg (300 pixels wide, turned upright "
                "by its Exif tag)"},
        // Outputs that would replace the picture read.
        Refusal{"dump_over_the_picture",
                {"DIR/mapped.ppm", "--preview-only", "--dump", "DIR/"},
                Fault::BadInput,
                "writing DIR/mapped.ppm would replace the picture DIR/mapped.ppm"},
        // Saved files that --render cannot show.
        Refusal{"render_raw_without_overlay",
                {"--render", "DIR/raw.raw"},
                Fault::BadInput,
                "DIR/raw.raw: a raw file holds no overlay colour: give it with --overlay N"},
        Refusal{"render_short_file",
                {"--render", "DIR/short.prg"},
                Fault::BadInput,
                "DIR/short.prg: a program file is 30722 bytes long, this one has 13"},
        Refusal{"empty_standard_input",
                {"-", "-o", "DIR/sub/x"},
                Fault::BadInput,
                "standard input: not a JPEG, BMP, PNG or PPM picture"},
        Refusal{"render_empty_standard_input",
                {"--render", "-", "--png", "DIR/sub/x"},
                Fault::BadInput,
                "standard input: a program file is 30722 bytes long, this one has 0"},
        Refusal{"render_missing_file",
                {"--render", "DIR/missing.prg", "--png", "DIR/sub/x"},
                Fault::BadInput,
                "DIR/missing.prg: cannot open the file: No such file or directory"},
        // Files and folders that cannot be written.
        Refusal{"program_under_a_file",
                {"CROP", "-o", "DIR/a-file/x"},
                Fault::WriteFailed,
                "DIR/a-file: cannot create the folder: Not a directory"},
        Refusal{"png_in_a_folder_under_a_file",
                {"CROP", "--png", "DIR/a-file/sub/x"},
                Fault::WriteFailed,
                "DIR/a-file/sub: cannot create the folder: Not a directory"},
        Refusal{"dump_folder_is_a_file",
                {"CROP", "--preview-only", "--dump", "DIR/a-file"},
                Fault::WriteFailed,
                "DIR/a-file: cannot create the folder: Not a directory"}),
    [](const testing::TestParamInfo<Refusal>& row) { return row.param.name; });

}  // namespace
}  // namespace zimbor::testing_cli
