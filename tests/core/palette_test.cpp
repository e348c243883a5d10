// Palettes as values: the built-in ones, the palettes the conversion refuses, VICE palette files
// and their refusals, and the cache of tables built per palette.
#include "colour/palette.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "colour/palettes.hpp"
#include "colour/vpl.hpp"
#include "fli/internal/conversion_tables.hpp"
#include "fli/palette_cache.hpp"
#include "fli/process.hpp"

namespace zimbor {
namespace {

// The default palette with some colours changed.
Palette With(std::initializer_list<std::pair<int, std::int32_t>> changes) {
    Palette p;
    for (const auto& [index, colour] : changes) p.colours[static_cast<std::size_t>(index)] = colour;
    return p;
}

// ---------------------------------------------------------------------------------------------
// Built-in palettes.
// ---------------------------------------------------------------------------------------------
TEST(BuiltInPalettes, FoundByTheirExactNamesOnly) {
    for (const NamedPalette& p : kBuiltInPalettes) {
        ASSERT_EQ(FindBuiltInPalette(p.name), &p) << p.name;
        EXPECT_EQ(PaletteProblem(p.palette), "") << p.name;
    }
    EXPECT_EQ(FindBuiltInPalette("default")->palette.colours, C64Palette);
    EXPECT_EQ(FindBuiltInPalette("pepto")->caption, "Pepto PAL");
    for (const char* other : {"", "Default", "zimbor", "Pepto PAL", "pepto.vpl", "colodore "}) {
        EXPECT_EQ(FindBuiltInPalette(other), nullptr) << other;
    }
}

// The emulator's own file of the Pepto values, lower-case and with its NAME and TYPE comments,
// gives the built-in palette.
TEST(BuiltInPalettes, PeptoAsTheEmulatorsFileHasIt) {
    const std::string_view file = R"(#
# VICE Palette file
#
# Syntax:
# Red Green Blue
#
# TYPE:VICII
# NAME:Pepto (PAL)

# Black
00 00 00
# White
FF FF FF
# Red
68 37 2b
# Cyan
70 a4 b2
# Purple
6f 3d 86
# Green
58 8d 43
# Blue
35 28 79
# Yellow
b8 c7 6f
# Orange
6f 4f 25
# Brown
43 39 00
# Light Red
9a 67 59
# Dark Gray
44 44 44
# Medium Gray
6c 6c 6c
# Light Green
9a d2 84
# Light Blue
6c 5e b5
# Light Gray
95 95 95
)";
    EXPECT_EQ(ParseVicePalette(file, "pepto-pal.vpl"), FindBuiltInPalette("pepto")->palette);
}

// ---------------------------------------------------------------------------------------------
// Palettes the conversion cannot use.
// ---------------------------------------------------------------------------------------------
TEST(PaletteProblem, NamesTheColoursThatClash) {
    struct Row {
        const char* name;
        Palette palette;
        std::string problem;
    };
    const Row rows[] = {
        {"the default palette", Palette{}, ""},
        {"two greys alike", With({{12, 0x4A4A4A}}),
         "colours 11 (D Grey) and 12 (M Grey) are both 4A4A4A"},
        {"a colour equal to an earlier one", With({{15, 0x000000}}),
         "colours 0 (Black) and 15 (L Grey) are both 000000"},
        // RgbToYuv truncates: 010101 has the Y, U, V of black.
        {"the same Y, U, V", With({{4, 0x010101}}),
         "colours 0 (Black, 000000) and 4 (Purple, 010101) have the same Y, U, V (16, 128, 128)"},
        {"a value above 24 bits", With({{3, 0x1000000}}),
         "colour 3 (Cyan) is 1000000, not a colour 000000..FFFFFF"},
        {"a negative value", With({{9, -1}}),
         "colour 9 (Brown) is FFFFFFFF, not a colour 000000..FFFFFF"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(PaletteProblem(row.palette), row.problem) << row.name;
        EXPECT_EQ(FindPaletteClash(row.palette).has_value(), !row.problem.empty()) << row.name;
    }
}

// ---------------------------------------------------------------------------------------------
// VICE palette files.
// ---------------------------------------------------------------------------------------------

// The default palette, one colour a line, in the form `line(r, g, b)` gives.
template <typename Line>
std::string DefaultPaletteText(Line line, std::string_view between = "") {
    std::string text;
    for (const std::int32_t c : C64Palette) {
        text += line(RedOf(c), GreenOf(c), BlueOf(c));
        text += between;
    }
    return text;
}

std::string Hex2(int v, bool upper = true) {
    char text[4];
    std::snprintf(text, sizeof text, upper ? "%02X" : "%02x", v);
    return text;
}

std::string Plain(int r, int g, int b) {
    return Hex2(r) + " " + Hex2(g) + " " + Hex2(b) + "\n";
}

TEST(VicePaletteFile, AcceptedForms) {
    struct Row {
        const char* name;
        std::string text;
    };
    const Row rows[] = {
        {"plain lines", DefaultPaletteText(Plain)},
        {"comments, blank lines and the dither field",
         "# VICE Palette file\n#\n# Red Green Blue Dither\n\n" + DefaultPaletteText(
                                                                     [](int r, int g, int b) {
                                                                         return Hex2(r) + " " +
                                                                                Hex2(g) + " " +
                                                                                Hex2(b) + " E\n";
                                                                     },
                                                                     "\n# next\n")},
        {"CR LF line ends, no line end at the last",
         [] {
             std::string t = DefaultPaletteText([](int r, int g, int b) {
                 return Hex2(r) + " " + Hex2(g) + " " + Hex2(b) + "\r\n";
             });
             t.resize(t.size() - 2);
             return t;
         }()},
        {"tabs, leading spaces, lower case", DefaultPaletteText([](int r, int g, int b) {
             return "  \t" + Hex2(r, false) + "\t" + Hex2(g, false) + "  " + Hex2(b, false) + " \n";
         })},
        {"one digit and leading zeros", DefaultPaletteText([](int r, int g, int b) {
             char text[32];
             std::snprintf(text, sizeof text, "%x 000%X %x\n", r, g, b);
             return std::string(text);
         })},
        {"a comment after the values, any fourth field",
         DefaultPaletteText([](int r, int g, int b) {
             return Hex2(r) + " " + Hex2(g) + " " + Hex2(b) + " dither # a colour\n";
         })},
        {"the UTF-8 mark some editors write first", "\xEF\xBB\xBF" + DefaultPaletteText(Plain)},
    };
    for (const Row& row : rows) {
        try {
            EXPECT_EQ(ParseVicePalette(row.text, "x.vpl"), Palette{}) << row.name;
        } catch (const PaletteFileError& e) {
            ADD_FAILURE() << row.name << ": " << e.what();
        }
    }
}

// The default palette's 16 lines with line n (1-based) replaced.
std::string ReplaceLine(int n, const std::string& line) {
    std::string text;
    int k = 0;
    for (const std::int32_t c : C64Palette) {
        ++k;
        text += k == n ? line + "\n" : Plain(RedOf(c), GreenOf(c), BlueOf(c));
    }
    return text;
}

TEST(VicePaletteFile, RefusalsNameTheFileTheLineAndTheProblem) {
    struct Row {
        const char* name;
        std::string text;
        std::string message;
    };
    const std::string sixteen = DefaultPaletteText(Plain);
    const Row rows[] = {
        {"empty", "", "p.vpl: line 1: the file ends after 0 colours; a palette file holds 16"},
        {"comments only", "# a\n\n# b\n",
         "p.vpl: line 3: the file ends after 0 colours; a palette file holds 16"},
        {"one colour", "00 00 00\n# end\n",
         "p.vpl: line 2: the file ends after 1 colour; a palette file holds 16"},
        {"fifteen colours", sixteen.substr(0, sixteen.rfind("A3 A3 A3")),
         "p.vpl: line 15: the file ends after 15 colours; a palette file holds 16"},
        {"seventeen colours", sixteen + "\n# more\n12 34 56\n",
         "p.vpl: line 19: a 17th colour: a palette file holds exactly 16"},
        {"not hexadecimal", ReplaceLine(3, "7E 3G 2B"),
         "p.vpl: line 3: green \"3G\" is not a hexadecimal number"},
        {"a C prefix", ReplaceLine(4, "0x6E B7 C1"),
         "p.vpl: line 4: red \"0x6E\" is not a hexadecimal number"},
        {"a sign", ReplaceLine(5, "7F 3B -A6"),
         "p.vpl: line 5: blue \"-A6\" is not a hexadecimal number"},
        {"above FF", ReplaceLine(6, "5C 100 35"),
         "p.vpl: line 6: green \"100\" is out of range 00..FF"},
        {"far above FF", ReplaceLine(6, "FFFFFFFFFFFFFFFFFFFFFFFF 0 0"),
         "p.vpl: line 6: red \"FFFFFFFFFFFFFFFF...\" is out of range 00..FF"},
        {"two values", ReplaceLine(7, "33 27"),
         "p.vpl: line 7: a colour line holds R G B in hexadecimal, this one only 2 values"},
        {"one value", ReplaceLine(7, "332799"),
         "p.vpl: line 7: a colour line holds R G B in hexadecimal, this one only 1 value"},
        {"five fields", ReplaceLine(8, "CB D7 65 0 0"),
         "p.vpl: line 8: a colour line holds R G B and at most one more field, this one 5 fields"},
        {"binary bytes", ReplaceLine(2, std::string("FF\x01\x00 FF FF", 10)),
         "p.vpl: line 2: red \"FF\\x01\\x00\" is not a hexadecimal number"},
        {"the same colour twice", ReplaceLine(13, "4A 4A 4A"),
         "p.vpl: line 13: colour 12 (M Grey, 4A4A4A) is the same as colour 11 (D Grey, 4A4A4A) on "
         "line 12"},
        {"the same Y, U, V", ReplaceLine(5, "01 01 01"),
         "p.vpl: line 5: colour 4 (Purple, 010101) has the same Y, U, V (16, 128, 128) as colour 0 "
         "(Black, 000000) on line 1: no colour may be at distance 0 from another"},
    };
    for (const Row& row : rows) {
        try {
            ParseVicePalette(row.text, "p.vpl");
            ADD_FAILURE() << row.name << ": accepted";
        } catch (const PaletteFileError& e) {
            EXPECT_EQ(std::string(e.what()), row.message) << row.name;
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << row.name;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The tables of a palette, built once and kept.
// ---------------------------------------------------------------------------------------------
TEST(PaletteCache, TheDefaultPalettesTablesAreBuiltIn) {
    PaletteCache cache;
    EXPECT_EQ(&cache.TablesFor(Palette{}), &DefaultConversionTables());
    EXPECT_EQ(&cache.TablesFor(FindBuiltInPalette("default")->palette), &DefaultConversionTables());
    EXPECT_EQ(cache.Kept(), 0u);
}

TEST(PaletteCache, KeepsTheTablesOfThePalettesUsedLast) {
    PaletteCache cache;
    const Palette pepto = FindBuiltInPalette("pepto")->palette;
    const ConversionTables* first = &cache.TablesFor(pepto);
    EXPECT_EQ(first->palette.colours, pepto.colours);
    EXPECT_EQ(&cache.TablesFor(pepto), first);
    EXPECT_EQ(cache.Kept(), 1u);

    // Four more palettes: pepto, used again on the way, stays; the first of the others goes.
    std::vector<Palette> others;
    for (int n = 0; n < 4; ++n) others.push_back(With({{2, 0x010203 * (n + 1)}}));
    cache.TablesFor(others[0]);
    cache.TablesFor(others[1]);
    cache.TablesFor(pepto);
    cache.TablesFor(others[2]);
    EXPECT_EQ(cache.Kept(), PaletteCache::kMaxKept);
    cache.TablesFor(others[3]);
    EXPECT_EQ(cache.Kept(), PaletteCache::kMaxKept);
    EXPECT_EQ(&cache.TablesFor(pepto), first);
    EXPECT_EQ(cache.Kept(), PaletteCache::kMaxKept);

    // A copy of the cache shares the tables.
    PaletteCache copy = cache;
    EXPECT_EQ(&copy.TablesFor(pepto), first);
}

TEST(PaletteCache, RefusesAPaletteItCannotConvertWith) {
    PaletteCache cache;
    try {
        cache.TablesFor(With({{12, 0x4A4A4A}}));
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()),
                  "this palette cannot be converted with: colours 11 (D Grey) and 12 (M Grey) are "
                  "both 4A4A4A");
    }
    EXPECT_EQ(cache.Kept(), 0u);
}

TEST(PaletteCache, AProcessRunWithAPaletteItCannotUseChangesNothing) {
    auto state = std::make_unique<ConversionState>();
    state->planes.MappedImage.fill(0x123456);
    const auto before = std::make_unique<ConversionState>(*state);
    CanvasImage crop{};
    NullReporter quiet;
    EXPECT_THROW(Process(crop, Settings{.palette = With({{4, 0x010101}})}, *state, quiet),
                 std::invalid_argument);
    EXPECT_TRUE(state->planes.MappedImage == before->planes.MappedImage);
    EXPECT_TRUE(state->memory == before->memory);
    EXPECT_FALSE(state->conversionDone);
}

// The hash tells each colour of every built-in palette, and of palettes of close colours.
TEST(ConversionTables, TheHashTellsEveryColourOfThePalette) {
    std::vector<Palette> palettes;
    for (const NamedPalette& p : kBuiltInPalettes) palettes.push_back(p.palette);
    Palette greys;
    for (int c = 0; c < kColourCount; ++c)
        greys.colours[static_cast<std::size_t>(c)] = 0x0F0F0F * c;
    palettes.push_back(greys);
    Palette steps;
    for (int c = 0; c < kColourCount; ++c)
        steps.colours[static_cast<std::size_t>(c)] = 0x800000 + 2 * c;
    palettes.push_back(steps);
    for (const Palette& p : palettes) {
        ASSERT_EQ(PaletteProblem(p), "");
        auto tables = std::make_unique<ConversionTables>();
        FillConversionTables(p, *tables);
        ASSERT_NE(tables->hash.multiplier, 0u);
        for (int c = 0; c < kColourCount; ++c) {
            EXPECT_EQ(tables->hash.IndexOf(p[c], p.colours), c);
            EXPECT_EQ(tables->hash.IndexOf(p[c] ^ 0x000100, p.colours),
                      tables->palette.IndexOf(p[c] ^ 0x000100));
        }
    }
}

// Should no multiplier tried separate the colours, the hash still tells colour 0 and no other:
// the conversion then takes the step-by-step path for every picture with other colours.
TEST(ConversionTables, AHashWithoutMultiplierTellsColourZeroAlone) {
    const PaletteHash none = BuildPaletteHash(C64Palette, 0);
    EXPECT_EQ(none.multiplier, 0u);
    EXPECT_EQ(none.IndexOf(C64Palette[0], C64Palette), 0);
    for (std::size_t c = 1; c < kColourCount; ++c) {
        EXPECT_EQ(none.IndexOf(C64Palette[c], C64Palette), -1) << c;
    }
}

}  // namespace
}  // namespace zimbor
