// The display routine's timing by its behaviour: its bytes run on a cycle model of the 6502 and
// the PAL VIC-II (cycle_model.hpp), through every path its interrupts can take, and every write
// to the VIC must land in the cycles in which it has its effect. Planted changes show that the
// check catches what a regenerated listing would not.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "c64/displayer.hpp"
#include "cycle_model.hpp"
#include "disassembler.hpp"

namespace zimbor {
namespace {

using testing::CheckDisplayRoutine;
using testing::RunProgram;
using testing::TimeOf;
using testing::Trace;

using Bytes = std::vector<std::uint8_t>;

constexpr int kEntry = 0x080E;          // SYS 2062
constexpr int kTemplateBase = 0x07FE;   // template byte n holds C64 address $07FE + n
constexpr int kFirstHandler = 0x08B5;   // where the routine points the IRQ vector
constexpr int kSecondHandler = 0x08E0;  // and where the first handler points it

Bytes Template() {
    const DisplayerTemplate t = MakeDisplayerTemplate();
    return {t.begin(), t.end()};
}

std::size_t Offset(int address) {
    return static_cast<std::size_t>(address - kTemplateBase);
}

// The set-up starts in line 25 + the given cycle: it ends before line 32 with nothing stalling
// it, so the first interrupt meets its idle loop (JMP, 3 cycles) in each of its three cycles for
// starts 0, 1 and 2. Two frames: the first after the set-up, the second as every later one.
constexpr int kFrames = 2;
Trace RunFrames(const Bytes& file, int start) {
    return RunProgram(file, kEntry, TimeOf(0, 25, 1) + start, kFrames);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(DisplayTiming, EveryWriteLandsInItsWindowOnEveryInterruptPath) {
    const Bytes file = Template();
    std::set<int> firstEntries;
    std::set<int> secondEntries;
    for (const int start : {0, 1, 2}) {
        SCOPED_TRACE("set-up started in cycle " + std::to_string(start + 1) + " of line 25");
        const Trace trace = RunFrames(file, start);
        EXPECT_EQ(Joined(CheckDisplayRoutine(trace, file)), "");
        // Each frame: one interrupt in line 32 to the first handler, one in line 33 to the
        // second; the second handler is entered in cycle 10 or 11.
        ASSERT_EQ(trace.interrupts.size(), 2u * kFrames);
        for (int f = 0; f < kFrames; ++f) {
            const auto& first = trace.interrupts[2 * static_cast<std::size_t>(f)];
            const auto& second = trace.interrupts[2 * static_cast<std::size_t>(f) + 1];
            EXPECT_EQ(first.handler, kFirstHandler);
            EXPECT_EQ(second.handler, kSecondHandler);
            EXPECT_EQ(first.time / testing::kCyclesPerLine, f * testing::kLinesPerFrame + 32);
            EXPECT_EQ(second.time / testing::kCyclesPerLine, f * testing::kLinesPerFrame + 33);
            firstEntries.insert(static_cast<int>(first.time % testing::kCyclesPerLine) + 1);
            secondEntries.insert(static_cast<int>(second.time % testing::kCyclesPerLine) + 1);
        }
    }
    // The jitter the two interrupts leave, all walked: 7 cycles after the idle loop's JMP or a
    // NOP ends, the line's interrupt being raised in its cycle 1.
    EXPECT_EQ(firstEntries, (std::set<int>{10, 11, 12}));
    EXPECT_EQ(secondEntries, (std::set<int>{10, 11}));
}

// Changes a regenerated listing and golden files would accept, each with what the model finds
// first (on every path).
struct Planted {
    const char* name;
    std::function<void(Bytes&)> plant;
    const char* reported;
};

// Inserts or removes bytes at a C64 address; the zeros after the routine give way.
void Insert(Bytes& file, int address, const Bytes& bytes) {
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(Offset(address)), bytes.begin(),
                bytes.end());
    file.resize(file.size() - bytes.size());
}
void Remove(Bytes& file, int address, std::size_t count) {
    file.erase(file.begin() + static_cast<std::ptrdiff_t>(Offset(address)),
               file.begin() + static_cast<std::ptrdiff_t>(Offset(address) + count));
    file.resize(file.size() + count, 0);
}

constexpr std::uint8_t kNop = 0xEA;
constexpr int kSecondCompare = 0x08C8;  // LDA #$21, then STA $D012, in the first handler
constexpr int kLeadInWait = 0x0919;     // LDX #$30, then CPX $D012: the wait for line 48
constexpr int kLeadInNops = 0x0920;     // the 31 NOPs that place the first line slot
constexpr int kSlots = 0x093F;          // the line slots, each ending with STA/STY $D011
constexpr int kPlainSlot = 110;         // raster line 153, picture line 102

// Where line slot n begins.
int SlotAddress(const Bytes& file, int n) {
    const auto code = testing::Disassemble(std::span(file).subspan(Offset(kSlots)), kSlots);
    int slot = 0;
    for (const testing::Instruction& in : code) {
        if (slot == n) return in.address;
        if (in.mode == testing::AddressMode::Abs && in.operand == 0xD011) ++slot;
    }
    return -1;
}

const std::vector<Planted>& PlantedChanges() {
    static const std::vector<Planted> changes = {
        // Slot 7's $D011 write comes 2 cycles early, in cycle 53 of line 50: that line becomes a
        // bad line in cycle 54, its last two g-accesses run in display state and VC, and with
        // it the whole picture, moves on by two cells.
        {"one NOP less in the lead-in delay", [](Bytes& f) { Remove(f, kLeadInNops, 1); },
         "frame 0, picture line 0 (raster 51): 18 columns drew the wrong bitmap byte (column 11 "
         "drew 104, not 88)"},
        // Slot 7's STA $D011 meets sprite 0's BA in line 50 and ends in line 51; every slot
        // after it that the VIC does not stop shifts by 3 cycles, up to the bad line it forces.
        {"one NOP more in the lead-in delay", [](Bytes& f) { Insert(f, kLeadInNops, {kNop}); },
         "frame 0, picture line 0 (raster 51): $D011 <- $3B must land in frame 0 line 51 cycle "
         "22; it landed in frame 0 line 51 cycle 25 (from $09A8)"},
        // The first handler's NOPs run out before the second interrupt, which then comes in
        // the middle of the frame's code and leaves the stack to the end-of-frame RTI.
        {"the second interrupt's compare one line later",
         [](Bytes& f) { f[Offset(kSecondCompare + 1)] = 0x22; },
         "frame 0 line 228 cycle 56: the CPU left the program at $0000"},
        // The lead-in starts a line early and its slots outrun the raster.
        {"the lead-in waiting for line 47", [](Bytes& f) { f[Offset(kLeadInWait + 1)] = 0x2F; },
         "frame 0, picture line 0 (raster 51): $D011 <- $3B must land in frame 0 line 51 cycle "
         "22; it landed in frame 0 line 51 cycle 14 (from $09A7)"},
        // BIT $EA (3 cycles) in a plain slot: its bad line starts 3 cycles late, and columns
        // 11..13 of the picture show no colours.
        {"an instruction inserted in a line slot",
         [](Bytes& f) {
             Insert(f, SlotAddress(f, kPlainSlot) + 4, {0x24, 0xEA});
         },
         "frame 0, picture line 102 (raster 153): $D011 <- $39 must land in frame 0 line 153 "
         "cycle 22; it landed in frame 0 line 153 cycle 25 (from $0E4F)"},
    };
    return changes;
}

TEST(DisplayTiming, PlantedChangesAreCaught) {
    const Bytes original = Template();
    // The changes go where they should.
    ASSERT_TRUE(std::all_of(original.begin() + static_cast<std::ptrdiff_t>(Offset(kLeadInNops)),
                            original.begin() + static_cast<std::ptrdiff_t>(Offset(kSlots)),
                            [](std::uint8_t b) { return b == kNop; }));
    ASSERT_EQ(Bytes(original.begin() + static_cast<std::ptrdiff_t>(Offset(kSecondCompare)),
                    original.begin() + static_cast<std::ptrdiff_t>(Offset(kSecondCompare + 5))),
              (Bytes{0xA9, 0x21, 0x8D, 0x12, 0xD0}));  // LDA #$21, STA $D012
    ASSERT_EQ(Bytes(original.begin() + static_cast<std::ptrdiff_t>(Offset(kLeadInWait)),
                    original.begin() + static_cast<std::ptrdiff_t>(Offset(kLeadInWait + 5))),
              (Bytes{0xA2, 0x30, 0xEC, 0x12, 0xD0}));  // LDX #$30, CPX $D012
    const int slot = SlotAddress(original, kPlainSlot);
    ASSERT_EQ(original[Offset(slot)], 0xA2);      // LDX #x
    ASSERT_EQ(original[Offset(slot + 2)], 0xA0);  // LDY #m
    ASSERT_EQ(original[Offset(slot + 4)], 0xA9);  // LDA #c, where BIT $EA goes

    for (const Planted& change : PlantedChanges()) {
        SCOPED_TRACE(change.name);
        Bytes file = original;
        change.plant(file);
        ASSERT_EQ(file.size(), original.size());
        for (const int start : {0, 1, 2}) {
            const std::vector<std::string> violations =
                CheckDisplayRoutine(RunFrames(file, start), file);
            ASSERT_FALSE(violations.empty()) << "set-up started in cycle " << start + 1;
            EXPECT_EQ(violations.front(), change.reported) << Joined(violations);
        }
    }
}

// The 6502's cycles, with the penalties the routine's timing counts on and those it avoids.
TEST(DisplayTiming, InstructionCycles) {
    constexpr int kZeroSet = 0x22;
    const struct {
        const char* what;
        Bytes code;
        int x;
        int status;
        int cycles;
    } cases[] = {
        {"NOP", {0xEA}, 0, 0x20, 2},
        {"LDA #", {0xA9, 0x00}, 0, 0x20, 2},
        {"BIT zp", {0x24, 0xEA}, 0, 0x20, 3},
        {"STA abs", {0x8D, 0x18, 0xD0}, 0, 0x20, 4},
        {"CMP abs", {0xCD, 0x12, 0xD0}, 0, 0x20, 4},
        {"LDA abs,X within the page", {0xBD, 0x10, 0x20}, 0x20, 0x20, 4},
        {"LDA abs,X crossing a page", {0xBD, 0xF0, 0x20}, 0x20, 0x20, 5},
        {"STA abs,X, always one more", {0x9D, 0x10, 0x20}, 0x20, 0x20, 5},
        {"INC abs", {0xEE, 0x19, 0xD0}, 0, 0x20, 6},
        {"JMP abs", {0x4C, 0x00, 0x10}, 0, 0x20, 3},
        {"BNE not taken", {0xD0, 0x02}, 0, kZeroSet, 2},
        {"BNE taken", {0xD0, 0x02}, 0, 0x20, 3},
        {"BNE taken across a page", {0xD0, 0xF0}, 0, 0x20, 4},
        {"RTI", {0x40}, 0, 0x20, 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(testing::InstructionCycles(c.code, c.x, c.status), c.cycles) << c.what;
    }
}

// The VIC's claims on the bus against the published PAL timing diagrams ('X' where the diagram
// marks a pending bus request, whether or not the CPU wants to read).
TEST(DisplayTiming, BusUseFollowsThePalTimingDiagrams) {
    // A bad line with sprites 3..7 showing and 0..2 starting on the next line: sprites 3..7
    // were started on line 99 and 0..2 start on line 100, a bad line (YSCROLL 4).
    EXPECT_EQ(testing::BusUse(0x1C, 0xFF, {100, 100, 100, 99, 99, 99, 99, 99}, 100),
              "==========xXXX========================================XXX======");
    // A line without sprites before one with sprites 1 and 2.
    EXPECT_EQ(testing::BusUse(0x1B, 0x06, {0, 100, 100, 0, 0, 0, 0, 0}, 100),
              "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxXXX====");
    // Two lines in the border, sprites 1, 3 and 7 starting on the second; the diagram shows
    // the second line as if they ended there, so only its cycles up to 54 compare.
    const std::array<int, 8> y = {0, 30, 0, 30, 0, 0, 0, 30};
    EXPECT_EQ(testing::BusUse(0x1B, 0x8A, y, 30),
              "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxXXX==XX");
    EXPECT_EQ(testing::BusUse(0x1B, 0x8A, y, 31).substr(0, 54),
              "==xxxXXX==xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
}

}  // namespace
}  // namespace zimbor
