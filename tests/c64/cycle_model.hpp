// A cycle model of the PAL C64 for checking the display routine by its behaviour: a 6502 that
// makes every bus cycle of every instruction, read or write, and the parts of a 6569 VIC-II that
// decide when the CPU may use the bus and what the VIC reads while it draws. The routine runs
// from the program file's bytes; the model knows nothing of its source.
//
// The facts it rests on (PAL, 63 cycles a line numbered 1..63, 312 lines; cycle t since the start
// is frame t / 19656, line t / 63 mod 312, cycle t mod 63 + 1):
//
//  6502  - Each cycle is one bus access. A read waits while BA is low (RDY); a write goes ahead,
//          since the VIC takes the bus (AEC) only three cycles after BA falls, and no instruction
//          writes more than three cycles in a row.
//        - Cycles per instruction as the data sheet gives them, with the dummy accesses: indexed
//          reads take one more when the index crosses a page, indexed writes and read-modify-
//          writes always do; a taken branch one more, and another when it lands on another page.
//        - Interrupts: the IRQ line (with the I flag) is sampled at the end of every cycle; an
//          instruction is followed by the 7-cycle interrupt sequence when the sample of its
//          next-to-last cycle asked for it. So CLI, SEI and PLP act one instruction late and RTI
//          at once; a taken branch that stays on its page only looks at its first cycle. The
//          sequence: two dummy reads, PC and P pushed, I set, the vector read from $FFFE.
//  VIC   - The raster counter ($D012 and bit 7 of $D011) shows the new line from cycle 1; the
//          raster interrupt flag is set in cycle 1 when the line equals the compare value (line
//          0: cycle 2). Writing a 1 to a bit of $D019 clears that flag; the IRQ line is low
//          while a flag is set whose bit in $D01A is set.
//        - A CPU write to a register lands in the second half of its cycle: the VIC sees it from
//          the next cycle on.
//        - Bad line condition in a cycle: the line is 48..247, its low three bits equal YSCROLL
//          and DEN was set in some cycle of line 48. While it holds in cycles 12..54 BA is low;
//          in 15..54 the VIC reads the video matrix line, column = cycle - 15, in the second half
//          of the cycle (c-access). Only once BA has been low for three cycles may the VIC take
//          the bus; the c-accesses before that read $FF instead of the matrix (the three columns
//          of the "FLI bug").
//        - Sprites: sprite s's pointer is read in the first half of cycle 58 + 2s (s = 0..2) or
//          2s - 5 of the next line (s = 3..7), its three data bytes in the second halves of that
//          cycle and the next, for the raster line after the pointer's line for s = 0..2, the
//          same line for s = 3..7. BA is low from three cycles before the pointer's cycle to the
//          second data cycle. In cycles 55 and 56 DMA starts for an enabled sprite whose Y equals
//          the line's low eight bits; in cycle 16 each running sprite's MCBASE grows by 3 and its
//          DMA stops at 63: 21 lines (Y expansion is not modelled).
//        - The video matrix and the sprite pointers are read at $D018's video matrix address.
//        - The display logic: VCBASE is cleared in line 0. In cycle 14 VC takes VCBASE and VMLI
//          is cleared, and RC too if the bad line condition holds then. A bad line condition
//          puts the sequencer in display state at once. A g-access in cycles 16..55 (first half)
//          in display state reads the bitmap at VC * 8 + RC and then advances VC and VMLI; a
//          c-access reads the matrix at VC into position VMLI. In cycle 58: if RC is 7 the
//          sequencer goes idle and VCBASE takes VC; then, in display state (always so with a
//          bad line condition), RC advances. The model starts as a frame ends: idle, RC 7.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zimbor::testing {

inline constexpr int kCyclesPerLine = 63;
inline constexpr int kLinesPerFrame = 312;
inline constexpr long kCyclesPerFrame = long{kCyclesPerLine} * kLinesPerFrame;

// A time in cycles since the model started: frame 0, line 0, cycle 1 is 0.
constexpr long TimeOf(int frame, int line, int cycle) {
    return frame * kCyclesPerFrame + long{line} * kCyclesPerLine + cycle - 1;
}
// "frame 0 line 51 cycle 22"
std::string Describe(long time);

// What the VIC did on one raster line.
struct VicLine {
    static constexpr int kNone = -1;
    // The first and last cycle of 12..54 with BA low for a bad line; 0 when it was no bad line.
    int badLineFrom = 0;
    int badLineTo = 0;
    // Per column (VMLI), $D018 and VC as the c-access read the video matrix, and whether it
    // read the matrix at all (false: BA had not yet been low for three cycles, and the VIC
    // read $FF); and the bitmap byte (VC * 8 + RC) the g-access read in display state.
    std::array<int, 40> matrixD018{};
    std::array<int, 40> matrixCell{};
    std::array<bool, 40> matrixRead{};
    std::array<int, 40> bitmapByte{};
    // Per sprite, for the sprite line shown on this raster line: $D018 as its pointer was read
    // (kNone: no DMA), and whether it is the sprite's first line.
    std::array<int, 8> pointerD018{};
    std::array<bool, 8> firstLine{};

    VicLine() {
        matrixD018.fill(kNone);
        matrixCell.fill(kNone);
        bitmapByte.fill(kNone);
        pointerD018.fill(kNone);
    }
};

struct VicWrite {
    long time;
    int address;  // $D000..$D03F, mirrors folded
    int value;
    int pc;  // the instruction that wrote
};

struct InterruptEntry {
    long time;    // the handler's first cycle
    int handler;  // where the vector pointed
};

struct Trace {
    std::vector<VicWrite> writes;
    std::vector<InterruptEntry> interrupts;
    std::vector<VicLine> lines;  // index: time / 63
    // Why the model stopped early, or what no 6502 would do.
    std::vector<std::string> problems;
};

// Loads the program file (its first two bytes the load address) into an empty 64K, with the VIC
// as the KERNAL leaves it, and runs it from `entry` (the SYS address) from time `start` to the
// end of frame `frames - 1`. Running outside the loaded bytes stops it.
Trace RunProgram(std::span<const std::uint8_t> file, int entry, long start, int frames);

// The cycles one instruction takes: `code` at $1000, with X and the status register as given,
// the VIC idle.
int InstructionCycles(std::span<const std::uint8_t> code, int x, int status);

// The VIC alone, registers written at time 0 of frame 0: the bus in each cycle 1..63 of `line`
// as the CPU sees it: 'x' free, 'X' BA low (reads wait), '=' the VIC uses the bus (AEC low).
std::string BusUse(int d011, int spritesOn, std::array<int, 8> spriteY, int line);

// The display routine's intent, checked on every frame the trace holds past the picture: each
// write to the VIC in the window of cycles in which it has its effect, and what the VIC then
// reads. Picture line y (0..167, character rows 0..20 of columns 11..28) is raster line
// L = 51 + y, the display window's first line being 51 (25 rows, YSCROLL 3). The windows:
//
//   $D018 <- screen y mod 8 (bitmap at $6000): in line L, after the last sprite pointer read at
//     the line's start (cycle 7, sprite 6: still the pointers of line y - 1's screen, as the
//     bank's layout has them) and before the c-access of column 11 in cycle 26: cycles 8..25.
//   $D011 <- $38 + (L and 7) (bitmap mode, display on, 25 rows, the line's Y scroll): exactly
//     in cycle 22. Written in cycle W, it makes BA fall in W + 1, and the c-accesses of
//     W + 1 .. W + 3, before the VIC may take the bus, read $FF: columns W - 14 .. W - 12.
//     Those must be the three columns sprite 0 covers (from its X as the routine writes it,
//     $58: columns 8..10). Not before cycle 14 in any case, or RC would start over each line.
//   Sprite s's Y <- 50 + 21r (row r, for the sprite block's lines 0..20 from picture line 21r):
//     after cycle 56 of the previous row's Y line, whose compare started that row, and before
//     cycle 55 of its own Y line, whose compare starts it; row 0 from the frame's start.
//   $D020 <- the background colour in line 40 and $D011 <- $3B before line 48 (DEN there
//     allows the frame's bad lines); $D020 <- black and $D011 <- $7B in line 228.
//
// What the VIC reads, per picture line: BA low for the bad line from cycle 23 through 54;
// columns 11..28 from the line's screen, matrix cell 40 (y / 8) + column and bitmap byte
// 8 (that cell) + y mod 8; $FF only under sprite 0; each shown sprite's pointer from screen
// (y - 1) mod 8 and its block's first line on picture lines 21r. The model's own problems come
// first. Returns one line per violation (at most `limit`, then a count).
std::vector<std::string> CheckDisplayRoutine(const Trace& trace, std::span<const std::uint8_t> file,
                                             std::size_t limit = 20);

}  // namespace zimbor::testing
