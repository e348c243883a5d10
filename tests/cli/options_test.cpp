// The option parser in process: every option with the values it accepts, and every refusal
// with its whole message.
#include "cli/options.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_table.hpp"
#include "colour/palettes.hpp"

namespace zimbor::cli {
namespace {

namespace fs = std::filesystem;

// Every field of the options as one line, so that a difference shows as text.
std::string Text(const Options& o) {
    // Compares options as text so that gtest prints both lines and a difference is easy to read.
    // bools print as 0 or 1 and enums as their integer.
    std::ostringstream s;
    // Prints an absent path as "-" and a present one in quotes, so an empty path and no path
    // differ.
    const auto path = [&](const char* name, const std::optional<fs::path>& p) {
        s << " " << name << "=" << (p ? "\"" + p->string() + "\"" : "-");
    };
    s << "pictures=";
    for (const fs::path& p : o.pictures) s << "\"" << p.string() << "\",";
    const Settings& t = o.settings;
    s << " tone=" << t.tone.red << "," << t.tone.green << "," << t.tone.blue << ","
      << t.tone.brightness << "," << t.tone.contrast << " dither=" << static_cast<int>(t.dither)
      << " yuv=" << t.yuvDistance << " skipYuv=" << t.skipYuvReduction
      << " preview=" << t.previewOnly << " bg=" << t.background << " palette=";
    // Prints each palette colour in hexadecimal, then switches back to decimal so the fields that
    // follow are not affected.
    for (const std::int32_t c : t.palette.colours) s << std::hex << c << std::dec << ",";
    const Framing& f = o.intake.framing;
    s << " scaleMode=" << static_cast<int>(f.mode) << " percent=" << f.percent
      << " pal=" << f.palAspect << " ignoreOrientation=" << o.intake.ignoreOrientation;
    // Shows an unset crop corner as "-", so it is told apart from a corner set to 0.
    const auto corner = [](const std::optional<int>& v) {
        return v ? std::to_string(*v) : std::string("-");
    };
    s << " corner=" << corner(o.cropX) << "," << corner(o.cropY);
    path("program", o.program);
    path("raw", o.raw);
    path("png", o.png);
    path("d64", o.d64);
    s << " scale=" << o.scale;
    path("dump", o.dump);
    path("outDir", o.outDir);
    s << " batchRaw=" << o.batchRaw << " batchPng=" << o.batchPng << " batchD64=" << o.batchD64
      << " jobs=" << o.jobs << " memory=" << (o.memoryMb ? std::to_string(*o.memoryMb) : "-")
      << " strict=" << o.strict;
    path("render", o.render);
    s << " overlay=" << (o.overlay ? std::to_string(*o.overlay) : "-") << " screen=" << o.screen
      << " run=" << o.run << " quiet=" << o.quiet << " help=" << o.help << " version=" << o.version;
    return s.str();
}

Options Parse(const std::vector<std::string_view>& args) {
    return ParseOptions(args);
}

// One row of accepted arguments. name becomes the gtest test name, so it may hold only letters,
// digits and underscores.
struct Accepted {
    const char* name;
    std::vector<std::string_view> args;
    std::function<void(Options&)> expect;  // applied to the defaults with pictures {"pic.jpg"}
};

// A conversion must write something: most rows name the program file "out".
const auto kOut = [](Options& o) { o.program = "out"; };

class OptionsAccepted : public testing::TestWithParam<Accepted> {};

TEST_P(OptionsAccepted, GiveTheseValues) {
    const Accepted& c = GetParam();
    // Starts from default Options with the one picture most rows give; rows with other pictures
    // overwrite or clear the list in their lambda.
    Options expected;
    expected.pictures = {"pic.jpg"};
    c.expect(expected);
    EXPECT_EQ(Text(Parse(c.args)), Text(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Options, OptionsAccepted,
    testing::Values(
        // The defaults: selective dither, Y/U/V distance, black background, corner 0 0, scale 2.
        Accepted{"picture_alone", {"pic.jpg", "-o", "out"}, kOut},
        Accepted{"sliders_at_their_limits",
                 {"--red", "-256", "pic.jpg", "--green", "256", "--blue", "0", "--brightness", "-1",
                  "--contrast", "100", "-o", "out"},
                 [](Options& o) {
                     kOut(o);
                     // The sliders' extremes are -256 and 256, which the refused rows check from
                     // the other side.
                     o.settings.tone = {-256, 256, 0, -1, 100};
                 }},
        Accepted{
            "inline_values",
            {"--red=7", "--contrast=-30", "--dither=none", "--bg=l-blue", "pic.jpg", "-o", "out"},
            [](Options& o) {
                kOut(o);
                // Designated initialisers leave the other sliders as value-initialised, matching
                // the defaults these arguments do not touch.
                o.settings.tone = {.red = 7, .contrast = -30};
                o.settings.dither = DitherMode::None;
                // "l-blue" is colour 14, as in the colour-name test below.
                o.settings.background = 14;
            }},
        Accepted{"dither_custom",
                 {"pic.jpg", "--dither", "custom", "-o", "out"},
                 [](Options& o) {
                     kOut(o);
                     o.settings.dither = DitherMode::Custom;
                 }},
        Accepted{"dither_forced",
                 {"pic.jpg", "--dither", "forced", "-o", "out"},
                 [](Options& o) {
                     kOut(o);
                     o.settings.dither = DitherMode::Forced;
                 }},
        Accepted{"dither_selective",
                 {"pic.jpg", "--dither", "selective", "-o", "out"},
                 [](Options& o) {
                     kOut(o);
                     o.settings.dither = DitherMode::Selective;
                 }},
        Accepted{"dither_none",
                 {"pic.jpg", "--dither", "none", "-o", "out"},
                 [](Options& o) {
                     kOut(o);
                     o.settings.dither = DitherMode::None;
                 }},
        Accepted{"distance_and_reduction_switches",
                 {"pic.jpg", "--rgb", "--skip-yuv-reduction", "-o", "out"},
                 [](Options& o) {
                     kOut(o);
                     o.settings.yuvDistance = false;
                     o.settings.skipYuvReduction = true;
                 }},
        Accepted{"preview_only_with_png_and_dump",
                 {"pic.jpg", "--preview-only", "--png", "m", "--dump", "d"},
                 [](Options& o) {
                     o.settings.previewOnly = true;
                     // --png and --dump count as output, so --preview-only is accepted here
                     // without -o.
                     o.png = "m";
                     o.dump = "d";
                 }},
        Accepted{"background_by_index",
                 {"pic.jpg", "--bg", "15", "-o", "out"},
                 [](Options& o) {
                     kOut(o);
                     o.settings.background = 15;
                 }},
        Accepted{"background_name_with_space",
                 {"pic.jpg", "--bg", "D Grey", "-o", "out"},
                 [](Options& o) {
                     kOut(o);
                     // A colour name may contain a space and capitals: "D Grey" is colour 11.
                     o.settings.background = 11;
                 }},
        Accepted{"palette_by_name",
                 {"pic.jpg", "--palette", "colodore", "-o", "out"},
                 [](Options& o) {
                     kOut(o);
                     // Expects the parser to store the built-in palette, found by its exact
                     // lower-case name.
                     o.settings.palette = FindBuiltInPalette("colodore")->palette;
                 }},
        Accepted{"palette_default_by_name",
                 {"--palette=community", "--palette=default", "pic.jpg", "-o", "out"},
                 kOut},
        Accepted{"palette_file",
                 {"--palette", ZIMBOR_TEST_DATA_DIR "/pepto.vpl", "pic.jpg", "-o", "out"},
                 [](Options& o) {
                     kOut(o);
                     // The test data file holds the same 16 colours as the built-in palette it is
                     // compared with.
                     o.settings.palette = FindBuiltInPalette("pepto")->palette;
                 }},
        Accepted{"crop_corner",
                 {"pic.jpg", "--x", "0", "--y", "16384", "-o", "out"},
                 [](Options& o) {
                     kOut(o);
                     o.cropX = 0;
                     // 16384 is the largest corner value; 16385 is refused below.
                     o.cropY = 16384;
                 }},
        // The scale, the PAL aspect and the Exif turn.
        Accepted{"fit",
                 {"--fit", "pic.jpg", "-o", "out"},
                 [](Options& o) {
                     kOut(o);
                     o.intake.framing.mode = ScaleMode::Fit;
                 }},
        Accepted{"fill_with_pal_aspect_and_one_axis",
                 {"pic.jpg", "--fill", "--pal-aspect", "--y", "7", "-o", "out"},
                 [](Options& o) {
                     kOut(o);
                     o.intake.framing = {.mode = ScaleMode::Fill, .palAspect = true};
                     // One axis of the corner may be given alone; the other stays unset.
                     o.cropY = 7;
                 }},
        Accepted{"resize_smallest",
                 {"pic.jpg", "--resize", "1", "-o", "out"},
                 [](Options& o) {
                     kOut(o);
                     // 1 is the smallest resize percentage; 0 is refused.
                     o.intake.framing.percent = 1;
                 }},
        // The same option again replaces its value, as any option does.
        Accepted{"resize_again_inline_up_to_100",
                 {"pic.jpg", "--resize", "40", "--resize=100", "-o", "out"},
                 [](Options& o) {
                     kOut(o);
                     // The later --resize replaces the earlier one and does not count as a second
                     // scale option.
                     o.intake.framing.percent = 100;
                 }},
        Accepted{"fit_twice",
                 {"pic.jpg", "--fit", "--fit", "-o", "out"},
                 [](Options& o) {
                     kOut(o);
                     // Repeating the same scale option is not "two of --fit, --fill and --resize".
                     o.intake.framing.mode = ScaleMode::Fit;
                 }},
        Accepted{"ignore_orientation",
                 {"pic.jpg", "--ignore-orientation", "-o", "out"},
                 [](Options& o) {
                     kOut(o);
                     o.intake.ignoreOrientation = true;
                 }},
        Accepted{"batch_fill",
                 {"--fill", "a.jpg", "--out-dir", "out", "pic.jpg"},
                 [](Options& o) {
                     // Pictures are gathered from before and after the options, in command-line
                     // order.
                     o.pictures = {"a.jpg", "pic.jpg"};
                     o.outDir = "out";
                     o.intake.framing.mode = ScaleMode::Fill;
                 }},
        Accepted{"outputs",
                 {"pic.jpg", "-o", "a", "--raw", "b.raw", "--png", "dir/c", "--scale", "16",
                  "--dump", "d"},
                 [](Options& o) {
                     o.program = "a";
                     o.raw = "b.raw";
                     o.png = "dir/c";
                     // 16 is the largest preview scale; 17 is refused.
                     o.scale = 16;
                     o.dump = "d";
                 }},
        Accepted{"long_output_and_smallest_scale",
                 {"--output=x.prg", "--scale=1", "pic.jpg"},
                 [](Options& o) {
                     o.program = "x.prg";
                     o.scale = 1;
                 }},
        // With --out-dir anywhere, --raw and --png take no file name: the next word is a picture.
        Accepted{"batch",
                 {"--raw", "--png", "pic.jpg", "--out-dir", "out", "two.jpg", "-j", "1"},
                 [](Options& o) {
                     // --out-dir comes later on the line, yet --raw and --png already take no file
                     // name, so pic.jpg is the first picture.
                     o.pictures = {"pic.jpg", "two.jpg"};
                     o.outDir = "out";
                     o.batchRaw = o.batchPng = true;
                     // -j is the short spelling of --jobs, and 1 is its smallest value.
                     o.jobs = 1;
                 }},
        Accepted{"batch_memory_and_strict",
                 {"a.jpg", "--out-dir", "out", "--memory", "64", "--strict"},
                 [](Options& o) {
                     o.pictures = {"a.jpg"};
                     o.outDir = "out";
                     // --memory is optional: unset it prints "-", and here it holds 64.
                     o.memoryMb = 64;
                     o.strict = true;
                 }},
        Accepted{"batch_inline_and_most_jobs",
                 {"--out-dir=out", "--jobs=256", "pic.jpg", "--png"},
                 [](Options& o) {
                     o.outDir = "out";
                     o.batchPng = true;
                     // 256 is the largest job count; 257 is refused.
                     o.jobs = 256;
                 }},
        // After "--" every word is a picture, also one that starts with "-" or is "--out-dir".
        Accepted{"picture_after_double_dash",
                 {"--rgb", "-o", "out", "--", "-odd.jpg"},
                 [](Options& o) {
                     kOut(o);
                     // After "--" a word starting with "-" is a picture.
                     o.pictures = {"-odd.jpg"};
                     o.settings.yuvDistance = false;
                 }},
        Accepted{"batch_word_after_double_dash",
                 {"--png", "p", "--", "--out-dir"},
                 [](Options& o) {
                     // After "--", "--out-dir" is a picture name and does not start a batch, so
                     // --png still takes "p" as its file.
                     o.pictures = {"--out-dir"};
                     o.png = "p";
                 }},
        // "-" is standard input as the picture, standard output as a file; also after "--".
        Accepted{"picture_from_standard_input_to_standard_output",
                 {"-", "-o", "-", "--raw", "pic"},
                 [](Options& o) {
                     // "-" in the picture position is standard input; as the value of -o it is
                     // standard output.
                     o.pictures = {"-"};
                     o.program = "-";
                     o.raw = "pic";
                 }},
        Accepted{"standard_input_after_double_dash",
                 {"--png=-", "--", "-"},
                 [](Options& o) {
                     o.pictures = {"-"};
                     // "--png=-" sends the preview to standard output, and the "-" after "--" is
                     // still standard input.
                     o.png = "-";
                 }},
        Accepted{"disk_image",
                 {"pic.jpg", "--d64", "disks/Pic"},
                 [](Options& o) { o.d64 = "disks/Pic"; }},
        Accepted{"disk_image_to_standard_output",
                 {"--d64=-", "-"},
                 [](Options& o) {
                     o.pictures = {"-"};
                     o.d64 = "-";
                 }},
        Accepted{"batch_disk_images",
                 {"--out-dir", "out", "--d64", "pic.jpg"},
                 [](Options& o) {
                     o.outDir = "out";
                     // In a batch --d64 takes no file name, so pic.jpg after it is a picture.
                     o.batchD64 = true;
                 }},
        Accepted{"run_alone_writes_its_own_file",
                 {"pic.jpg", "--run"},
                 [](Options& o) { o.run = true; }},
        Accepted{"run_the_program_file",
                 {"--run", "pic.jpg", "-o", "p", "--d64", "p"},
                 [](Options& o) {
                     o.run = true;
                     o.program = "p";
                     // -o and --d64 may both name "p"; only the same "-" twice is refused.
                     o.d64 = "p";
                 }},
        Accepted{"dump_alone_is_an_output",
                 {"pic.jpg", "--dump", "d"},
                 [](Options& o) { o.dump = "d"; }},
        Accepted{"quiet",
                 {"-q", "pic.jpg", "--raw", "-"},
                 [](Options& o) {
                     o.quiet = true;
                     o.raw = "-";
                 }},
        Accepted{"quiet_batch",
                 {"--quiet", "--out-dir", "out", "pic.jpg"},
                 [](Options& o) {
                     o.quiet = true;
                     o.outDir = "out";
                 }},
        // In a batch, the word after --raw is a picture unless it ends with ".raw".
        Accepted{"batch_raw_before_a_picture",
                 {"--out-dir", "out", "--raw", "pic.jpg", "--png", "-q"},
                 [](Options& o) {
                     // The word after --raw is a picture because it does not end in ".raw", and -q
                     // after --png is parsed as an option.
                     o.outDir = "out";
                     o.batchRaw = o.batchPng = true;
                     o.quiet = true;
                 }},
        Accepted{"render_a_program_file",
                 {"--render", "a.prg", "--png", "a", "--dump", "d", "--scale", "1"},
                 [](Options& o) {
                     // --render reads a saved file, so the default picture list is cleared.
                     o.pictures.clear();
                     o.render = "a.prg";
                     o.png = "a";
                     o.dump = "d";
                     o.scale = 1;
                 }},
        Accepted{"render_a_raw_file_on_the_screen",
                 {"--render=a.raw", "--overlay", "15", "--screen"},
                 [](Options& o) {
                     o.pictures.clear();
                     o.render = "a.raw";
                     // 15 is the top overlay colour, and --screen is allowed only together with
                     // --render.
                     o.overlay = 15;
                     o.screen = true;
                 }},
        Accepted{"render_in_a_palette",
                 {"--render", "a.prg", "--palette", "community", "--png", "a"},
                 [](Options& o) {
                     o.pictures.clear();
                     o.render = "a.prg";
                     o.png = "a";
                     // --palette is the one conversion setting --render accepts; sliders,
                     // background, corner and scale are refused with it below.
                     o.settings.palette = FindBuiltInPalette("community")->palette;
                 }},
        Accepted{"render_standard_input_to_standard_output",
                 {"--render", "-", "--png", "-", "--quiet"},
                 [](Options& o) {
                     o.pictures.clear();
                     o.render = "-";
                     o.png = "-";
                     o.quiet = true;
                 }},
        Accepted{"render_overlay_zero",
                 {"--render", "a.raw", "--overlay=0"},
                 [](Options& o) {
                     o.pictures.clear();
                     o.render = "a.raw";
                     // An overlay of 0 is stored as 0, which differs from no overlay.
                     o.overlay = 0;
                 }},
        // --help and --version skip the checks of what goes together.
        Accepted{"help_alone",
                 {"-h"},
                 [](Options& o) {
                     o.pictures.clear();
                     o.help = true;
                 }},
        Accepted{"help_among_misfits",
                 {"--help", "a.jpg", "pic.jpg", "--screen"},
                 [](Options& o) {
                     // With --help the parser keeps what it read but skips the checks, so two
                     // pictures without --out-dir and --screen without --render pass.
                     o.pictures = {"a.jpg", "pic.jpg"};
                     o.screen = true;
                     o.help = true;
                 }},
        Accepted{"version",
                 {"--version"},
                 [](Options& o) {
                     o.pictures.clear();
                     o.version = true;
                 }}),
    [](const testing::TestParamInfo<Accepted>& row) { return row.param.name; });

struct Refused {
    const char* name;
    std::vector<std::string_view> args;
    // The expected text must match e.what() in full, not just contain it.
    std::string message;  // the whole message
};

class OptionsRefused : public testing::TestWithParam<Refused> {};

TEST_P(OptionsRefused, WithThisMessage) {
    const Refused& c = GetParam();
    try {
        // An exception other than UsageError is not caught and fails the test.
        Parse(c.args);
        // Reached only if parsing returns instead of throwing.
        ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
}

// Numbers must be plain decimal digits with an optional minus sign, so "+5", "12px", "50%" and ""
// are "not a whole number". A number too big for an int, such as 99999999999, is still reported as
// out of range. Dither and palette names are case-sensitive, unlike colour names. The checks of
// what goes together report their own message for each pair.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionsRefused,
    testing::Values(
        Refused{"unknown_option", {"pic.jpg", "--sharpen", "3"}, "unknown option \"--sharpen\""},
        Refused{
            "unknown_inline_option", {"--sharpen=3", "pic.jpg"}, "unknown option \"--sharpen\""},
        Refused{"short_option_with_equals", {"-o=x", "pic.jpg"}, "unknown option \"-o=x\""},
        Refused{
            "quiet_with_value", {"pic.jpg", "-o", "x", "--quiet=yes"}, "--quiet takes no value"},
        // Values: missing, not numbers, out of range.
        Refused{"missing_value", {"pic.jpg", "--brightness"}, "--brightness needs a value"},
        Refused{"missing_file_name", {"pic.jpg", "-o"}, "-o needs a value"},
        Refused{
            "slider_above", {"pic.jpg", "--red", "257"}, "--red: 257 is out of range -256..256"},
        Refused{"slider_below",
                {"pic.jpg", "--green", "-257"},
                "--green: -257 is out of range -256..256"},
        Refused{"slider_beyond_int",
                {"pic.jpg", "--blue", "99999999999"},
                "--blue: 99999999999 is out of range -256..256"},
        Refused{"slider_not_a_number",
                {"pic.jpg", "--contrast", "lots"},
                "--contrast: \"lots\" is not a whole number"},
        Refused{"slider_trailing_junk",
                {"pic.jpg", "--blue", "12px"},
                "--blue: \"12px\" is not a whole number"},
        Refused{
            "slider_plus_sign", {"pic.jpg", "--red", "+5"}, "--red: \"+5\" is not a whole number"},
        Refused{"slider_empty_inline",
                {"pic.jpg", "--brightness="},
                "--brightness: \"\" is not a whole number"},
        Refused{
            "dither_unknown",
            {"pic.jpg", "--dither", "floyd"},
            "--dither: \"floyd\" is not one of custom, forced, selective, none, floyd-steinberg, "
            "atkinson, jarvis, stucki, sierra, sierra-lite, bayer8, blue-noise, best"},
        Refused{
            "dither_in_capitals",
            {"pic.jpg", "--dither", "Custom"},
            "--dither: \"Custom\" is not one of custom, forced, selective, none, floyd-steinberg, "
            "atkinson, jarvis, stucki, sierra, sierra-lite, bayer8, blue-noise, best"},
        Refused{"background_unknown",
                {"pic.jpg", "--bg", "mauve"},
                "--bg: \"mauve\" is not a colour name or an index 0..15"},
        Refused{"background_index_16",
                {"pic.jpg", "--bg", "16"},
                "--bg: \"16\" is not a colour name or an index 0..15"},
        Refused{"background_index_negative",
                {"pic.jpg", "--bg", "-1"},
                "--bg: \"-1\" is not a colour name or an index 0..15"},
        Refused{"palette_unknown",
                {"pic.jpg", "--palette", "vivid"},
                "--palette: \"vivid\" is neither a built-in palette (default, pepto, colodore, "
                "community) nor a palette file"},
        Refused{"palette_name_in_capitals",
                {"pic.jpg", "--palette", "Pepto"},
                "--palette: \"Pepto\" is neither a built-in palette (default, pepto, colodore, "
                "community) nor a palette file"},
        Refused{"palette_empty",
                {"pic.jpg", "--palette="},
                "--palette needs a palette name or a file name"},
        Refused{"palette_file_short",
                {"pic.jpg", "--palette", ZIMBOR_TEST_DATA_DIR "/nine-colours.vpl"},
                "--palette: " ZIMBOR_TEST_DATA_DIR
                "/nine-colours.vpl: line 10: the file ends after 9 colours; a palette file holds "
                "16"},
        Refused{"palette_not_a_palette_file",
                {"pic.jpg", "--palette", ZIMBOR_TEST_DATA_DIR "/photo-crop.ppm"},
                "--palette: " ZIMBOR_TEST_DATA_DIR
                "/photo-crop.ppm: line 1: a colour line holds R G B in hexadecimal, this one only "
                "1 value"},
        Refused{"corner_negative", {"pic.jpg", "--x", "-1"}, "--x: -1 is out of range 0..16384"},
        Refused{
            "corner_too_far", {"pic.jpg", "--y", "16385"}, "--y: 16385 is out of range 0..16384"},
        Refused{"resize_zero", {"pic.jpg", "--resize", "0"}, "--resize: 0 is out of range 1..100"},
        Refused{"resize_101", {"pic.jpg", "--resize=101"}, "--resize: 101 is out of range 1..100"},
        Refused{"resize_percent_sign",
                {"pic.jpg", "--resize", "50%"},
                "--resize: \"50%\" is not a whole number"},
        Refused{"resize_missing", {"pic.jpg", "--resize"}, "--resize needs a value"},
        Refused{"scale_zero", {"pic.jpg", "--scale", "0"}, "--scale: 0 is out of range 1..16"},
        Refused{"scale_17", {"pic.jpg", "--scale", "17"}, "--scale: 17 is out of range 1..16"},
        Refused{"memory_zero",
                {"a.jpg", "--out-dir", "d", "--memory", "0"},
                "--memory: 0 is out of range 1..16777216"},
        Refused{"jobs_zero",
                {"a.jpg", "--out-dir", "d", "--jobs", "0"},
                "--jobs: 0 is out of range 1..256"},
        Refused{"jobs_short_too_many",
                {"a.jpg", "--out-dir", "d", "-j", "257"},
                "-j: 257 is out of range 1..256"},
        Refused{"overlay_16",
                {"--render", "a.raw", "--overlay", "16"},
                "--overlay: 16 is out of range 0..15"},
        // File and folder names.
        Refused{
            "output_is_a_folder", {"pic.jpg", "-o", "dir/"}, "-o needs a file name, not \"dir/\""},
        Refused{"raw_empty", {"pic.jpg", "--raw="}, "--raw needs a file name, not \"\""},
        // "." and ".." name folders too: "-o ." would write the hidden file "..prg".
        Refused{"output_is_this_folder", {"pic.jpg", "-o", "."}, "-o needs a file name, not \".\""},
        Refused{"png_is_the_parent_folder",
                {"pic.jpg", "--png", ".."},
                "--png needs a file name, not \"..\""},
        Refused{"raw_ends_in_a_dot_folder",
                {"pic.jpg", "--raw", "out/."},
                "--raw needs a file name, not \"out/.\""},
        Refused{
            "png_folder", {"pic.jpg", "--png", "out/"}, "--png needs a file name, not \"out/\""},
        Refused{
            "render_folder", {"--render", "saved/"}, "--render needs a file name, not \"saved/\""},
        Refused{"dump_empty", {"pic.jpg", "--dump="}, "--dump needs a folder name"},
        Refused{"out_dir_empty", {"pic.jpg", "--out-dir", ""}, "--out-dir needs a folder name"},
        // Switches take no value.
        Refused{"switch_with_value", {"pic.jpg", "--rgb=1"}, "--rgb takes no value"},
        Refused{"help_with_value", {"--help=all"}, "--help takes no value"},
        Refused{"fit_with_value", {"pic.jpg", "--fit=yes"}, "--fit takes no value"},
        Refused{"pal_aspect_with_value",
                {"pic.jpg", "--pal-aspect=0.936"},
                "--pal-aspect takes no value"},
        // One scale at most.
        Refused{"fit_and_fill",
                {"pic.jpg", "--fit", "--fill", "-o", "x"},
                "give only one of --fit, --fill and --resize (--fit and --fill given)"},
        Refused{"resize_and_fit",
                {"--resize", "50", "pic.jpg", "--fit", "-o", "x"},
                "give only one of --fit, --fill and --resize (--resize and --fit given)"},
        Refused{"fill_and_resize_100",
                {"pic.jpg", "--fill", "--resize=100", "-o", "x"},
                "give only one of --fit, --fill and --resize (--fill and --resize given)"},
        // In a batch --raw and --png take no file name; one given is not read as a picture.
        Refused{"batch_raw_with_inline_file",
                {"a.jpg", "--out-dir", "d", "--raw=a"},
                "--raw \"a\": with --out-dir every picture gives DIR/NAME.raw, so --raw takes no "
                "file name"},
        Refused{"batch_raw_with_file",
                {"a.jpg", "--out-dir", "d", "--raw", "out/A.RAW"},
                "--raw \"out/A.RAW\": with --out-dir every picture gives DIR/NAME.raw, so --raw "
                "takes no file name"},
        Refused{"batch_d64_with_file",
                {"a.jpg", "--out-dir", "d", "--d64", "a.D64"},
                "--d64 \"a.D64\": with --out-dir every picture gives DIR/NAME.d64, so --d64 "
                "takes no file name"},
        Refused{"batch_png_with_missing_file",
                {"--raw", "--png", "zimbor-no-such-preview.png", "a.jpg", "--out-dir", "d"},
                "--png \"zimbor-no-such-preview.png\": with --out-dir every picture gives "
                "DIR/NAME.png, so --png takes no file name"},
        Refused{"batch_png_with_inline_file",
                {"a.jpg", "--out-dir=d", "--png=p.png"},
                "--png \"p.png\": with --out-dir every picture gives DIR/NAME.png, so --png "
                "takes no file name"},
        // Options that do not go together.
        Refused{"no_picture", {"--rgb"}, "no picture given (see --help)"},
        Refused{"nothing_at_all", {}, "no picture given (see --help)"},
        Refused{"nothing_written",
                {"pic.jpg"},
                "nothing written: give -o FILE, --raw, --png or --out-dir"},
        Refused{"nothing_written_quietly",
                {"-", "--rgb", "-q"},
                "nothing written: give -o FILE, --raw, --png or --out-dir"},
        Refused{"nothing_written_preview",
                {"pic.jpg", "--preview-only", "--scale", "3"},
                "nothing written: give -o FILE, --raw, --png or --out-dir"},
        Refused{"two_outputs_to_standard_output",
                {"pic.jpg", "-o", "-", "--png", "-"},
                "only one of -o, --raw, --png and --d64 can write to standard output (-)"},
        Refused{"disk_image_and_program_to_standard_output",
                {"pic.jpg", "--d64", "-", "-o", "-"},
                "only one of -o, --raw, --png and --d64 can write to standard output (-)"},
        Refused{"d64_folder", {"pic.jpg", "--d64", "d/"}, "--d64 needs a file name, not \"d/\""},
        Refused{"preview_only_and_d64",
                {"pic.jpg", "--preview-only", "--png", "x", "--d64", "x"},
                "--preview-only makes no full conversion: nothing to put on a disk with --d64"},
        Refused{"run_with_value", {"pic.jpg", "--run=x64sc"}, "--run takes no value"},
        Refused{"run_in_a_batch",
                {"a.jpg", "b.jpg", "--out-dir", "d", "--run"},
                "--run starts one program file; it does not go with --out-dir"},
        Refused{"run_after_preview_only",
                {"pic.jpg", "--preview-only", "--run"},
                "--preview-only makes no full conversion: there is no program file to run"},
        Refused{"run_a_rendered_file",
                {"--render", "a.prg", "--run"},
                "--run starts a conversion's program file; it does not go with --render"},
        Refused{"render_and_d64",
                {"--render", "a.prg", "--d64", "x"},
                "--render writes only --png and --dump"},
        Refused{"standard_input_in_a_batch",
                {"a.jpg", "-", "--out-dir", "d"},
                "- (standard input) is one picture; it does not go with --out-dir"},
        Refused{
            "standard_input_twice", {"-", "-", "-o", "x"}, "several pictures need --out-dir DIR"},
        Refused{"two_pictures", {"a.jpg", "b.jpg"}, "several pictures need --out-dir DIR"},
        Refused{"preview_only_and_program",
                {"pic.jpg", "--preview-only", "-o", "x"},
                "--preview-only makes no full conversion: nothing to save with -o or --raw"},
        Refused{"preview_only_and_raw",
                {"pic.jpg", "--preview-only", "--raw", "x"},
                "--preview-only makes no full conversion: nothing to save with -o or --raw"},
        Refused{"batch_and_program",
                {"a.jpg", "--out-dir", "d", "-o", "x"},
                "-o names one file; with --out-dir every picture gives DIR/NAME.prg"},
        Refused{"batch_and_dump",
                {"a.jpg", "--out-dir", "d", "--dump", "x"},
                "--dump is for one picture, not with --out-dir"},
        Refused{"batch_preview_only",
                {"a.jpg", "--out-dir", "d", "--preview-only"},
                "--preview-only makes no full conversion: there is no program file to write"},
        Refused{"batch_without_pictures", {"--out-dir", "d"}, "no picture given (see --help)"},
        Refused{"overlay_without_render",
                {"pic.jpg", "--overlay", "3"},
                "--overlay goes with --render of a raw file"},
        Refused{"screen_without_render", {"pic.jpg", "--screen"}, "--screen goes with --render"},
        Refused{"render_and_picture",
                {"--render", "a.prg", "pic.jpg"},
                "--render reads a saved file and takes no picture"},
        Refused{"render_and_program",
                {"--render", "a.prg", "-o", "x"},
                "--render writes only --png and --dump"},
        Refused{"render_and_raw",
                {"--render", "a.prg", "--raw", "x"},
                "--render writes only --png and --dump"},
        Refused{"render_and_batch",
                {"--render", "a.prg", "--out-dir", "x"},
                "--render writes only --png and --dump"},
        Refused{"render_and_a_slider",
                {"--render", "a.prg", "--contrast", "5"},
                "--render shows a saved file as it is and takes no conversion settings"},
        Refused{"render_and_background",
                {"--render", "a.prg", "--bg", "red"},
                "--render shows a saved file as it is and takes no conversion settings"},
        Refused{"render_and_corner",
                {"--render", "a.prg", "--x", "0"},
                "--render shows a saved file as it is and takes no conversion settings"},
        Refused{"render_and_fit",
                {"--render", "a.prg", "--fit"},
                "--render shows a saved file as it is and takes no conversion settings"},
        Refused{"render_and_pal_aspect",
                {"--render", "a.prg", "--pal-aspect"},
                "--render shows a saved file as it is and takes no conversion settings"},
        Refused{"render_and_ignore_orientation",
                {"--ignore-orientation", "--render", "a.prg"},
                "--render shows a saved file as it is and takes no conversion settings"},
        Refused{"render_and_jobs",
                {"--render", "a.prg", "-j", "2"},
                "--render shows a saved file as it is and takes no conversion settings"}),
    [](const testing::TestParamInfo<Refused>& row) { return row.param.name; });

TEST(Options, ColourNamesInAnyCaseWithSpacesHyphensOrUnderscores) {
    // A colour text with the index it should give, or none where it must be refused.
    struct Case {
        std::string_view text;
        std::optional<int> colour;
    };
    // Case, spaces, hyphens and underscores do not matter, but exactly one separator is needed:
    // "lgrey" and "l--grey" are refused. A leading space, plain "grey", hexadecimal, -1, 16 and
    // the empty text are refused, and "07" is read as 7.
    const Case cases[] = {
        {"black", 0},    {"White", 1},    {"0", 0},       {"15", 15},     {"L Grey", 15},
        {"l-grey", 15},  {"L_GREY", 15},  {"l grey", 15}, {"d-grey", 11}, {"M Grey", 12},
        {"l-green", 13}, {"L Blue", 14},  {"pink", 10},   {"16", {}},     {"-1", {}},
        {"lgrey", {}},   {"l--grey", {}}, {" black", {}}, {"", {}},       {"0x1", {}},
        {"grey", {}},    {"07", 7},
    };
    // std::optional compares by value, so an expected {} passes only when ParseColour returns no
    // colour.
    for (const Case& c : cases) EXPECT_EQ(ParseColour(c.text), c.colour) << "\"" << c.text << "\"";
}

// In a batch a PNG after --png may be a picture: one that exists is read as one.
TEST(Options, BatchPngBeforeAnExistingPngIsAPicture) {
    // The process id in the name keeps test runs going at the same time from using one file.
    const fs::path picture =
        fs::temp_directory_path() / ("zimbor-options-" + std::to_string(::getpid()) + ".png");
    // Only whether the file exists matters here; its content is never read as a PNG.
    std::ofstream(picture) << "a picture";
    const std::string name = picture.string();
    // Parses while the file exists, then removes it before checking the result.
    const Options o = Parse({"--out-dir", "out", "--png", name});
    fs::remove(picture);
    // Unlike a missing name, which is refused as a file name for --png, an existing file becomes
    // the picture and --png stays a switch.
    EXPECT_EQ(o.pictures, std::vector<fs::path>{picture});
    EXPECT_TRUE(o.batchPng);
}

}  // namespace

// The row's name, where a test names its parameter.
void PrintTo(const OptionSpec& row, std::ostream* out) {
    *out << row.longName;
}

namespace {

// Every row of the option table, given as the command line allows: "--name value",
// "--name=value" and the short name all set the same, and something the defaults do not have.
class EveryOption : public testing::TestWithParam<OptionSpec> {};

// A value of the row's kind that is not the default.
std::string ValueOtherThanDefault(const OptionSpec& row) {
    // Gives a value of the row's kind: a number row gets its lowest allowed value, file and folder
    // rows a short name, and colour and palette rows the last word ValueWords lists.
    switch (row.kind) {
        case ValueKind::None:
            return {};
        case ValueKind::Number:
            return std::to_string(row.low);
        case ValueKind::File:
            return "f";
        case ValueKind::Folder:
            return "d";
        case ValueKind::Dither:
            // The comment on the accepted rows names selective as the default dither, so custom
            // differs from it.
            return std::string(TextOf(DitherMode::Custom).word);
        case ValueKind::Colour:
        case ValueKind::Palette:
            return ValueWords(row.kind).back();
    }
    // Reached only for a kind outside the enumerators listed in the switch.
    return {};
}

TEST_P(EveryOption, ParsesInEverySpelling) {
    const OptionSpec& row = GetParam();
    // Where the row goes: a read-back, or a conversion that writes the dump.
    std::vector<std::string> base;
    // A row whose refused.conversion text is non-empty is parsed after "--render a.raw". Other
    // rows, apart from --render and the out-dir option, follow a picture and --dump so that the
    // conversion writes something.
    if (!row.refused.conversion.empty())
        base = {"--render", "a.raw"};
    else if (row.longName != "--render" && row.longName != kOutDirOption)
        base = {"pic.jpg", "--dump", "base"};
    // The out-dir option gets the picture alone because --dump is refused in a batch.
    if (row.longName == kOutDirOption) base = {"pic.jpg"};
    // The string_views point into words, which lives until ParseOptions has returned.
    const auto parse = [&](const std::vector<std::string>& more) {
        std::vector<std::string> words = base;
        words.insert(words.end(), more.begin(), more.end());
        return Text(ParseOptions(std::vector<std::string_view>(words.begin(), words.end())));
    };
    const std::string value = ValueOtherThanDefault(row);
    const std::string name(row.longName);
    const std::string expected = row.kind == ValueKind::None ? parse({name}) : parse({name, value});
    // For --render and the out-dir option the base arguments alone are refused ("no picture given"
    // or "nothing written"), so the defaults fall back to Options{}.
    std::string defaults = Text(Options{});
    try {
        defaults = parse({});
    } catch (const UsageError&) {  // the row makes the run: the defaults are those of Options
    }
    // Each option must change something, or an option the parser ignores would pass.
    EXPECT_NE(expected, defaults);
    // A switch written with "=x" must be refused with exactly "NAME takes no value".
    if (row.kind == ValueKind::None) {
        try {
            parse({name + "=x"});
            ADD_FAILURE() << name << "=x accepted";
        } catch (const UsageError& e) {
            EXPECT_EQ(std::string(e.what()), name + " takes no value");
        }
    } else {
        // "--name=value" must give the same result as "--name value".
        EXPECT_EQ(parse({name + "=" + value}), expected);
    }
    // The short spelling, where the row has one, must give the same result as the long one.
    if (!row.shortName.empty()) {
        const std::string shortName(row.shortName);
        EXPECT_EQ(row.kind == ValueKind::None ? parse({shortName}) : parse({shortName, value}),
                  expected);
    }
    // Every word the value may be is taken, each with its own meaning.
    std::set<std::string> results;
    // Each listed word must give a different result; two words with the same meaning would shrink
    // the set. Where ValueWords lists no words, both sizes are 0.
    for (const std::string& word : ValueWords(row.kind)) results.insert(parse({name, word}));
    EXPECT_EQ(results.size(), ValueWords(row.kind).size());
}

INSTANTIATE_TEST_SUITE_P(Options, EveryOption,
                         testing::ValuesIn(OptionTable().begin(), OptionTable().end()),
                         [](const testing::TestParamInfo<OptionSpec>& row) {
                             // Drops the leading "--" and turns dashes into underscores so the
                             // name is a valid gtest name: "--pal-aspect" becomes "pal_aspect".
                             std::string name(row.param.longName.substr(2));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace zimbor::cli
