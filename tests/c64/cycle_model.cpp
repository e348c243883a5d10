#include "cycle_model.hpp"

#include <algorithm>
#include <cstdio>
#include <map>

#include "c64/bank.hpp"
#include "disassembler.hpp"

namespace zimbor::testing {

namespace {

int FrameOf(long t) {
    return static_cast<int>(t / kCyclesPerFrame);
}
int LineOf(long t) {
    return static_cast<int>(t / kCyclesPerLine % kLinesPerFrame);
}
int CycleOf(long t) {
    return static_cast<int>(t % kCyclesPerLine) + 1;
}

std::string Hex(int value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "$%0*X", digits, value);
    return text;
}

// ---------------------------------------------------------------------------------------------
// The VIC-II.
// ---------------------------------------------------------------------------------------------

// The cycle of sprite s's pointer read: 58, 60, 62 at the end of a line, 1, 3, ..., 9 in the next.
constexpr int PointerCycle(int s) {
    return s < 3 ? 58 + 2 * s : 2 * s - 5;
}

// Cycle c of a line, k cycles on (or back), as a cycle 1..63 of the same or a neighbouring line.
constexpr int Wrap(int c) {
    return c < 1 ? c + kCyclesPerLine : c > kCyclesPerLine ? c - kCyclesPerLine : c;
}

// BA is low for a sprite with DMA from three cycles before its pointer read to its second data
// cycle; the VIC takes the bus in the pointer's cycle and the next.
bool SpriteHoldsBa(int s, int c) {
    for (int k = -3; k <= 1; ++k) {
        if (Wrap(PointerCycle(s) + k) == c) return true;
    }
    return false;
}
bool SpriteUsesBus(int s, int c) {
    return PointerCycle(s) == c || Wrap(PointerCycle(s) + 1) == c;
}

class Vic {
  public:
    // As the KERNAL leaves it: text mode, 25 rows, YSCROLL 3, no sprites, no raster interrupt.
    Vic() {
        registers_[0x11] = 0x1B;
        registers_[0x16] = 0xC8;
        registers_[0x18] = 0x14;
        registers_[0x20] = 0x0E;
        registers_[0x21] = 0x06;
    }

    // Cycle t begins: the VIC's part of it, before the CPU's access.
    void Begin(long t, std::vector<VicLine>& lines) {
        line_ = LineOf(t);
        const int cycle = CycleOf(t);
        const auto index = static_cast<std::size_t>(t / kCyclesPerLine);
        if (lines.size() < index + 2) lines.resize(index + 2);
        VicLine& here = lines[index];

        if (line_ == 0 && cycle == 1) den48_ = false;
        const int compare = registers_[0x12] | (registers_[0x11] & 0x80) << 1;
        if (cycle == (line_ == 0 ? 2 : 1) && line_ == compare) flags_ |= 0x01;
        if (line_ == 48 && (registers_[0x11] & 0x10) != 0) den48_ = true;
        const bool badLine =
            line_ >= 48 && line_ <= 247 && (line_ & 7) == (registers_[0x11] & 7) && den48_;

        for (int s = 0; s < 8; ++s) {
            const auto i = static_cast<std::size_t>(s);
            if (cycle == 16 && dma_[i]) {
                mcbase_[i] += 3;
                if (mcbase_[i] >= 63) dma_[i] = false;
            }
            if ((cycle == 55 || cycle == 56) && !dma_[i] && (registers_[0x15] >> s & 1) != 0 &&
                registers_[static_cast<std::size_t>(1 + 2 * s)] == (line_ & 0xFF)) {
                dma_[i] = true;
                mcbase_[i] = 0;
            }
        }

        bool ba = badLine && cycle >= 12 && cycle <= 54;
        if (ba) {
            if (here.badLineFrom == 0) here.badLineFrom = cycle;
            here.badLineTo = cycle;
        }
        bool aec = false;
        for (int s = 0; s < 8; ++s) {
            const auto i = static_cast<std::size_t>(s);
            if (!dma_[i]) continue;
            ba = ba || SpriteHoldsBa(s, cycle);
            aec = aec || SpriteUsesBus(s, cycle);
            if (cycle == PointerCycle(s)) {
                VicLine& shown = s < 3 ? lines[index + 1] : here;
                shown.pointerD018[i] = registers_[0x18];
                shown.firstLine[i] = mcbase_[i] == 0;
            }
        }
        baLowFor_ = ba ? baLowFor_ + 1 : 0;

        // The display logic: the g-access in the first half of the cycle, the c-access in the
        // second.
        if (line_ == 0 && cycle == 1) vcbase_ = 0;
        if (cycle == 14) {
            vc_ = vcbase_;
            vmli_ = 0;
            if (badLine) rc_ = 0;
        }
        if (badLine) display_ = true;
        if (cycle >= 16 && cycle <= 55 && display_) {
            if (vmli_ < 40) here.bitmapByte[static_cast<std::size_t>(vmli_)] = vc_ * 8 + rc_;
            vc_ = (vc_ + 1) & 0x3FF;
            vmli_ = (vmli_ + 1) & 0x3F;
        }
        if (badLine && cycle >= 15 && cycle <= 54 && vmli_ < 40) {
            const auto column = static_cast<std::size_t>(vmli_);
            here.matrixD018[column] = registers_[0x18];
            here.matrixCell[column] = vc_;
            here.matrixRead[column] = baLowFor_ > 3;
            aec = aec || here.matrixRead[column];
        }
        if (cycle == 58) {
            if (rc_ == 7) {
                display_ = false;
                vcbase_ = vc_;
            }
            if (badLine) display_ = true;
            if (display_) rc_ = (rc_ + 1) & 7;
        }
        ba_ = ba;
        aec_ = aec;
    }

    bool BaLow() const { return ba_; }
    bool AecLow() const { return aec_; }
    bool Irq() const { return (flags_ & registers_[0x1A] & 0x0F) != 0; }

    int Read(int reg) const {
        switch (reg) {
            case 0x11:
                return (registers_[0x11] & 0x7F) | (line_ & 0x100) >> 1;
            case 0x12:
                return line_ & 0xFF;
            case 0x19:
                return flags_ | 0x70 | (Irq() ? 0x80 : 0);
            case 0x1A:
                return registers_[0x1A] | 0xF0;
            case 0x1E:
            case 0x1F:
                return 0;
            default:
                return reg >= 0x2F ? 0xFF : registers_[static_cast<std::size_t>(reg)];
        }
    }
    void Write(int reg, int value) {
        if (reg == 0x19) {
            flags_ &= ~value & 0x0F;
        } else {
            registers_[static_cast<std::size_t>(reg)] = value;
        }
    }

  private:
    std::array<int, 0x40> registers_{};
    int line_ = 0;
    int flags_ = 0;
    bool den48_ = false;
    bool ba_ = false;
    bool aec_ = false;
    int baLowFor_ = 0;
    std::array<bool, 8> dma_{};
    std::array<int, 8> mcbase_{};
    bool display_ = false;
    int vc_ = 0;
    int vcbase_ = 0;
    int rc_ = 7;
    int vmli_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The 6502 on the C64's bus: 64K of RAM with the VIC at $D000-$D3FF.
// ---------------------------------------------------------------------------------------------

constexpr int kC = 0x01;
constexpr int kZ = 0x02;
constexpr int kI = 0x04;
constexpr int kD = 0x08;
constexpr int kB = 0x10;
constexpr int kV = 0x40;
constexpr int kN = 0x80;

enum class Access { Read, Write, Modify, Other };

Access AccessOf(const std::string& m) {
    static const std::map<std::string, Access> kinds = {
        {"ADC", Access::Read},   {"AND", Access::Read},   {"BIT", Access::Read},
        {"CMP", Access::Read},   {"CPX", Access::Read},   {"CPY", Access::Read},
        {"EOR", Access::Read},   {"LDA", Access::Read},   {"LDX", Access::Read},
        {"LDY", Access::Read},   {"ORA", Access::Read},   {"SBC", Access::Read},
        {"STA", Access::Write},  {"STX", Access::Write},  {"STY", Access::Write},
        {"ASL", Access::Modify}, {"LSR", Access::Modify}, {"ROL", Access::Modify},
        {"ROR", Access::Modify}, {"INC", Access::Modify}, {"DEC", Access::Modify},
    };
    const auto found = kinds.find(m);
    return found == kinds.end() ? Access::Other : found->second;
}

class Machine {
  public:
    Machine(long start, int codeStart, int codeEnd)
        : t_(start), codeStart_(codeStart), codeEnd_(codeEnd) {
        vic_.Begin(t_, trace_.lines);
    }

    std::array<std::uint8_t, 0x10000> ram{};
    int a = 0, x = 0, y = 0, s = 0xF6, p = 0x20, pc = 0;

    long Time() const { return t_; }
    Trace& TraceSoFar() { return trace_; }
    bool Stopped() const { return stopped_; }

    // One instruction, or the interrupt sequence and nothing else.
    void Step() {
        samples_.clear();
        if (interruptNext_) {
            Interrupt();
            return;
        }
        if (pc < codeStart_ || pc >= codeEnd_)
            return Stop("the CPU left the program at " + Hex(pc, 4));
        const Instruction in =
            Decode(ram, static_cast<std::size_t>(pc), static_cast<std::uint16_t>(pc));
        if (in.mnemonic == "???") return Stop("no 6502 instruction at " + Hex(pc, 4));
        instructionPc_ = pc;
        const long began = t_;
        stalled_ = 0;
        extra_ = 0;
        Execute(in);
        if (stopped_) return;
        // The cycles the table gives, with what a page crossing or a taken branch adds.
        const long cycles = t_ - began - stalled_;
        if (cycles != in.cycles + extra_) {
            Stop("the model took " + std::to_string(cycles) + " cycles for " + in.text + " at " +
                 Hex(pc, 4) + ", the table " + std::to_string(in.cycles + extra_));
        }
    }

  private:
    void Stop(const std::string& why) {
        trace_.problems.push_back(Describe(t_) + ": " + why);
        stopped_ = true;
    }

    void Tick() {
        ++t_;
        vic_.Begin(t_, trace_.lines);
    }
    // The IRQ line as the CPU samples it at the end of the cycle, masked by I.
    void Sample() { samples_.push_back(vic_.Irq() && (p & kI) == 0); }

    int Read(int address) {
        while (vic_.BaLow()) {
            Tick();
            ++stalled_;
        }
        const int value = address >= 0xD000 && address < 0xD400
                              ? vic_.Read(address & 0x3F)
                              : ram[static_cast<std::size_t>(address & 0xFFFF)];
        Sample();
        Tick();
        return value;
    }
    void Write(int address, int value) {
        if (vic_.AecLow()) Stop("a write while the VIC holds the bus");
        if (address >= 0xD000 && address < 0xD400) {
            trace_.writes.push_back({t_, 0xD000 | (address & 0x3F), value, instructionPc_});
            vic_.Write(address & 0x3F, value);
        } else {
            ram[static_cast<std::size_t>(address & 0xFFFF)] = static_cast<std::uint8_t>(value);
        }
        Sample();
        Tick();
    }
    void Push(int value) {
        Write(0x100 | s, value & 0xFF);
        s = (s - 1) & 0xFF;
    }
    int FetchByte() {
        const int value = Read(pc);
        pc = (pc + 1) & 0xFFFF;
        return value;
    }

    void Interrupt() {
        interruptNext_ = false;
        Read(pc);
        Read(pc);
        Push(pc >> 8);
        Push(pc & 0xFF);
        Push((p | 0x20) & ~kB);
        p |= kI;
        const int low = Read(0xFFFE);
        pc = low | Read(0xFFFF) << 8;
        trace_.interrupts.push_back({t_, pc});
    }

    int Nz(int value) {
        value &= 0xFF;
        p = (p & ~(kN | kZ)) | (value & kN) | (value == 0 ? kZ : 0);
        return value;
    }
    void Compare(int reg, int value) {
        p = (p & ~kC) | (reg >= value ? kC : 0);
        Nz(reg - value);
    }
    void AddWithCarry(int value) {
        if ((p & kD) != 0) Stop("decimal mode is not modelled");
        const int sum = a + value + (p & kC);
        p = (p & ~(kC | kV)) | (sum > 0xFF ? kC : 0) | ((~(a ^ value) & (a ^ sum) & 0x80) ? kV : 0);
        a = Nz(sum);
    }

    void ReadOp(const std::string& m, int v) {
        if (m == "LDA") a = Nz(v);
        if (m == "LDX") x = Nz(v);
        if (m == "LDY") y = Nz(v);
        if (m == "AND") a = Nz(a & v);
        if (m == "ORA") a = Nz(a | v);
        if (m == "EOR") a = Nz(a ^ v);
        if (m == "ADC") AddWithCarry(v);
        if (m == "SBC") AddWithCarry(v ^ 0xFF);
        if (m == "CMP") Compare(a, v);
        if (m == "CPX") Compare(x, v);
        if (m == "CPY") Compare(y, v);
        if (m == "BIT") p = (p & ~(kN | kV | kZ)) | (v & (kN | kV)) | ((a & v) == 0 ? kZ : 0);
    }
    int ModifyOp(const std::string& m, int v) {
        const int carry = p & kC;
        if (m == "ASL" || m == "ROL") {
            p = (p & ~kC) | (v >> 7);
            return Nz(v << 1 | (m == "ROL" ? carry : 0));
        }
        if (m == "LSR" || m == "ROR") {
            p = (p & ~kC) | (v & 1);
            return Nz(v >> 1 | (m == "ROR" ? carry << 7 : 0));
        }
        return Nz(m == "INC" ? v + 1 : v - 1);
    }
    int Register(const std::string& m) const { return m == "STA" ? a : m == "STX" ? x : y; }

    // The data access at an effective address.
    void Operate(const std::string& m, Access kind, int address) {
        if (kind == Access::Read) ReadOp(m, Read(address));
        if (kind == Access::Write) Write(address, Register(m));
        if (kind == Access::Modify) {
            const int v = Read(address);
            Write(address, v);
            Write(address, ModifyOp(m, v));
        }
    }

    bool BranchTaken(const std::string& m) const {
        if (m == "BPL") return (p & kN) == 0;
        if (m == "BMI") return (p & kN) != 0;
        if (m == "BVC") return (p & kV) == 0;
        if (m == "BVS") return (p & kV) != 0;
        if (m == "BCC") return (p & kC) == 0;
        if (m == "BCS") return (p & kC) != 0;
        if (m == "BNE") return (p & kZ) == 0;
        return (p & kZ) != 0;  // BEQ
    }

    void Implied(const std::string& m) {
        if (m == "TAX") x = Nz(a);
        if (m == "TAY") y = Nz(a);
        if (m == "TXA") a = Nz(x);
        if (m == "TYA") a = Nz(y);
        if (m == "TSX") x = Nz(s);
        if (m == "TXS") s = x;
        if (m == "INX") x = Nz(x + 1);
        if (m == "INY") y = Nz(y + 1);
        if (m == "DEX") x = Nz(x - 1);
        if (m == "DEY") y = Nz(y - 1);
        if (m == "CLC") p &= ~kC;
        if (m == "SEC") p |= kC;
        if (m == "CLI") p &= ~kI;
        if (m == "SEI") p |= kI;
        if (m == "CLD") p &= ~kD;
        if (m == "SED") p |= kD;
        if (m == "CLV") p &= ~kV;
    }

    void Execute(const Instruction& in) {
        const std::string& m = in.mnemonic;
        const Access kind = AccessOf(m);
        FetchByte();  // the opcode
        bool taken = false;
        bool crossed = false;
        switch (in.mode) {
            case AddressMode::Imp:
            case AddressMode::Acc:
                if (m == "BRK") {
                    FetchByte();
                    Push(pc >> 8);
                    Push(pc & 0xFF);
                    Push(p | 0x30);
                    p |= kI;
                    pc = Read(0xFFFE);
                    pc |= Read(0xFFFF) << 8;
                } else if (m == "RTI" || m == "RTS") {
                    Read(pc);
                    Read(0x100 | s);
                    s = (s + 1) & 0xFF;
                    if (m == "RTI") {
                        p = Read(0x100 | s) | 0x20;
                        s = (s + 1) & 0xFF;
                    }
                    pc = Read(0x100 | s);
                    s = (s + 1) & 0xFF;
                    pc |= Read(0x100 | s) << 8;
                    if (m == "RTS") {
                        Read(pc);
                        pc = (pc + 1) & 0xFFFF;
                    }
                } else if (m == "PHA" || m == "PHP") {
                    Read(pc);
                    Push(m == "PHA" ? a : p | 0x30);
                } else if (m == "PLA" || m == "PLP") {
                    Read(pc);
                    Read(0x100 | s);
                    s = (s + 1) & 0xFF;
                    const int v = Read(0x100 | s);
                    if (m == "PLA") a = Nz(v);
                    if (m == "PLP") p = v | 0x20;
                } else {
                    Read(pc);
                    if (in.mode == AddressMode::Acc) {
                        a = ModifyOp(m, a);
                    } else {
                        Implied(m);
                    }
                }
                break;
            case AddressMode::Imm:
                ReadOp(m, FetchByte());
                break;
            case AddressMode::Zp:
                Operate(m, kind, FetchByte());
                break;
            case AddressMode::ZpX:
            case AddressMode::ZpY: {
                const int base = FetchByte();
                Read(base);
                Operate(m, kind, (base + (in.mode == AddressMode::ZpX ? x : y)) & 0xFF);
                break;
            }
            case AddressMode::Abs: {
                if (m == "JSR") {
                    const int low = FetchByte();
                    Read(0x100 | s);
                    Push(pc >> 8);
                    Push(pc & 0xFF);
                    pc = low | Read(pc) << 8;
                    break;
                }
                const int low = FetchByte();
                const int address = low | FetchByte() << 8;
                if (m == "JMP") {
                    pc = address;
                } else {
                    Operate(m, kind, address);
                }
                break;
            }
            case AddressMode::AbsX:
            case AddressMode::AbsY: {
                const int low = FetchByte();
                const int base = low | FetchByte() << 8;
                const int address = (base + (in.mode == AddressMode::AbsX ? x : y)) & 0xFFFF;
                crossed = (address ^ base) >> 8 != 0;
                if (crossed || kind != Access::Read) Read((base & 0xFF00) | (address & 0xFF));
                if (crossed && kind == Access::Read) ++extra_;
                Operate(m, kind, address);
                break;
            }
            case AddressMode::Ind: {
                const int low = FetchByte();
                const int pointer = low | FetchByte() << 8;
                const int target = Read(pointer);
                pc = target | Read((pointer & 0xFF00) | ((pointer + 1) & 0xFF)) << 8;
                break;
            }
            case AddressMode::IzX: {
                const int base = FetchByte();
                Read(base);
                const int at = (base + x) & 0xFF;
                const int low = Read(at);
                Operate(m, kind, low | Read((at + 1) & 0xFF) << 8);
                break;
            }
            case AddressMode::IzY: {
                const int at = FetchByte();
                const int low = Read(at);
                const int base = low | Read((at + 1) & 0xFF) << 8;
                const int address = (base + y) & 0xFFFF;
                crossed = (address ^ base) >> 8 != 0;
                if (crossed || kind != Access::Read) Read((base & 0xFF00) | (address & 0xFF));
                if (crossed && kind == Access::Read) ++extra_;
                Operate(m, kind, address);
                break;
            }
            case AddressMode::Rel: {
                const int offset = FetchByte();
                taken = BranchTaken(m);
                if (taken) {
                    Read(pc);
                    ++extra_;
                    const int target = (pc + static_cast<std::int8_t>(offset)) & 0xFFFF;
                    crossed = (target ^ pc) >> 8 != 0;
                    if (crossed) {
                        Read((pc & 0xFF00) | (target & 0xFF));
                        ++extra_;
                    }
                    pc = target;
                }
                break;
            }
        }
        // Whether the interrupt sequence comes next: the sample of the next-to-last cycle; a
        // taken branch polls after its first cycle, one that crosses a page after its third too.
        const std::size_t n = samples_.size();
        if (in.mode == AddressMode::Rel && taken) {
            interruptNext_ = samples_[0] || (crossed && samples_[2]);
        } else {
            interruptNext_ = n >= 2 && samples_[n - 2];
        }
    }

    Vic vic_;
    Trace trace_;
    long t_;
    int codeStart_;
    int codeEnd_;
    bool stopped_ = false;
    bool interruptNext_ = false;
    int instructionPc_ = 0;
    long stalled_ = 0;
    int extra_ = 0;
    std::vector<bool> samples_;
};

// ---------------------------------------------------------------------------------------------
// The routine's intent.
// ---------------------------------------------------------------------------------------------

// Picture line 0 is raster line 51, the first line of the display window with 25 rows and
// YSCROLL 3; the picture has 168 lines (21 character rows) and its sprite rows are 21 lines.
constexpr int kFirstPictureLine = 51;
constexpr int kPictureLines = 8 * kPictureCharacterRows;
constexpr int kSpriteRowLines = 21;
constexpr int kSpriteRows = kPictureLines / kSpriteRowLines;

// $D018 for screen k with the bitmap at $6000 (bank $4000): the video matrix in bits 4..7, bit 3
// the bitmap's half of the bank. Bits 0..2 do nothing in bitmap mode.
constexpr int D018For(int screen) {
    return screen << 4 | 0x08;
}
constexpr int kD018Mask = 0xF8;

class Checker {
  public:
    Checker(const Trace& trace, std::size_t limit) : trace_(trace), limit_(limit) {
        for (const VicWrite& w : trace.writes) byRegister_[w.address].push_back(&w);
    }

    std::vector<std::string> Result() {
        std::vector<std::string> out(
            found_.begin(),
            found_.begin() + static_cast<std::ptrdiff_t>(std::min(found_.size(), limit_)));
        if (found_.size() > limit_) {
            out.push_back("... and " + std::to_string(found_.size() - limit_) + " more");
        }
        return out;
    }

    void Add(const std::string& text) { found_.push_back(text); }

    // A write of `value` (under `mask`) to `reg` must land in [from, to].
    bool Lands(const std::string& what, int reg, int value, int mask, long from, long to) {
        const VicWrite* nearest = nullptr;
        long distance = 0;
        for (const VicWrite* w : Writes(reg)) {
            if ((w->value & mask) != value) continue;
            if (w->time >= from && w->time <= to) return true;
            const long d = w->time < from ? from - w->time : w->time - to;
            if (nearest == nullptr || d < distance) {
                nearest = w;
                distance = d;
            }
        }
        std::string text = what + ": " + Hex(reg, 4) + " <- " + Hex(value, 2) + " must land ";
        if (from == to) {
            text += "in " + Describe(from);
        } else if (from / kCyclesPerLine == to / kCyclesPerLine) {
            text += "in " + Describe(from) + ".." + std::to_string(CycleOf(to));
        } else {
            text += "between " + Describe(from) + " and " + Describe(to);
        }
        text += nearest == nullptr ? "; there is none"
                                   : "; it landed in " + Describe(nearest->time) + " (from " +
                                         Hex(nearest->pc, 4) + ")";
        Add(text);
        return false;
    }

    // The last value written to reg before `time` (-1 when none).
    int ValueBefore(int reg, long time) {
        int value = -1;
        for (const VicWrite* w : Writes(reg)) {
            if (w->time < time) value = w->value;
        }
        return value;
    }

    const VicLine& Line(int frame, int line) const {
        return trace_.lines[static_cast<std::size_t>(frame * kLinesPerFrame + line)];
    }

  private:
    const std::vector<const VicWrite*>& Writes(int reg) { return byRegister_[reg]; }

    const Trace& trace_;
    std::size_t limit_;
    std::map<int, std::vector<const VicWrite*>> byRegister_;
    std::vector<std::string> found_;
};

std::string ScreenName(int d018) {
    return d018 == VicLine::kNone ? "nothing" : "screen " + std::to_string(d018 >> 4);
}

void CheckFrame(Checker& check, int f, int background) {
    const auto at = [f](int line, int cycle) { return TimeOf(f, line, cycle); };
    const long pictureStart = at(kFirstPictureLine, 1);

    // Sprite 0 covers the three columns where the c-accesses that follow the $D011 write read
    // $FF; its X (and bit 0 of $D010) as the routine left them before the picture.
    const int x0 = std::max(check.ValueBefore(0xD000, pictureStart), 0) |
                   (std::max(check.ValueBefore(0xD010, pictureStart), 0) & 1) << 8;
    const int firstHidden = (x0 - 24) / 8;  // X 24 is column 0
    const int enabled = std::max(check.ValueBefore(0xD015, pictureStart), 0);
    // The last sprite pointer read at the start of a line: sprite 6's, in cycle 7.
    int lastPointer = 0;
    for (int s = 3; s < 8; ++s) {
        if ((enabled >> s & 1) != 0) lastPointer = PointerCycle(s);
    }
    // BA falls in the cycle after the write and the three c-accesses from then on read $FF:
    // columns W - 14 .. W - 12 for a write in cycle W.
    const int d011Cycle = firstHidden + 14;

    for (int y = 0; y < kPictureLines; ++y) {
        const int line = kFirstPictureLine + y;
        const std::string where = "frame " + std::to_string(f) + ", picture line " +
                                  std::to_string(y) + " (raster " + std::to_string(line) + ")";
        check.Lands(where, 0xD018, D018For(y % 8), kD018Mask, at(line, lastPointer + 1),
                    at(line, 15 + kPictureFirstColumn - 1));
        // Bitmap mode, display on, 25 rows, and the Y scroll of this line.
        const int d011 = 0x38 | (line & 7);
        check.Lands(where, 0xD011, d011, 0xFF, at(line, d011Cycle), at(line, d011Cycle));

        // What the VIC then reads.
        const VicLine& v = check.Line(f, line);
        if (v.badLineFrom != d011Cycle + 1 || v.badLineTo != 54) {
            check.Add(where + ": the bad line held BA low in cycles " +
                      std::to_string(v.badLineFrom) + ".." + std::to_string(v.badLineTo) +
                      ", not " + std::to_string(d011Cycle + 1) + "..54");
        }
        // Per column: what the c-access and the g-access read. One line of report per kind of
        // fault, naming the first column.
        std::map<std::string, std::pair<int, std::string>> faults;  // kind -> (count, first)
        const auto fault = [&faults](const std::string& kind, const std::string& first) {
            auto& [count, text] = faults[kind];
            if (count++ == 0) text = first;
        };
        for (int column = 0; column < 40; ++column) {
            const auto c = static_cast<std::size_t>(column);
            const std::string name = "column " + std::to_string(column);
            const bool read = v.matrixRead[c];
            if (!read && v.matrixD018[c] != VicLine::kNone &&
                (column < firstHidden || column > firstHidden + 2)) {
                fault("read $FF outside sprite 0", name);
            }
            if (column < kPictureFirstColumn || column > kPictureLastColumn) continue;
            if (!read || (v.matrixD018[c] & kD018Mask) != D018For(y % 8)) {
                fault("did not read screen " + std::to_string(y % 8),
                      name + " read " + (read ? ScreenName(v.matrixD018[c]) : "$FF"));
            }
            // Character row y / 8 of the matrix, and of the bitmap its line y % 8.
            const int cell = y / 8 * 40 + column;
            if (v.matrixCell[c] != cell) {
                fault("read the wrong matrix cell", name + " read " +
                                                        std::to_string(v.matrixCell[c]) + ", not " +
                                                        std::to_string(cell));
            }
            if (v.bitmapByte[c] != cell * 8 + y % 8) {
                fault("drew the wrong bitmap byte", name + " drew " +
                                                        std::to_string(v.bitmapByte[c]) + ", not " +
                                                        std::to_string(cell * 8 + y % 8));
            }
        }
        for (const auto& [kind, found] : faults) {
            check.Add(where + ": " + std::to_string(found.first) + " column" +
                      (found.first == 1 ? " " : "s ") + kind + " (" + found.second + ")");
        }
        for (int s = 0; s < 8; ++s) {
            if ((enabled >> s & 1) == 0) continue;
            const auto i = static_cast<std::size_t>(s);
            const int wanted = (y + 7) % 8;  // the pointers of the previous line's screen
            if ((v.pointerD018[i] & kD018Mask) != D018For(wanted)) {
                check.Add(where + ": sprite " + std::to_string(s) + " took its pointer from " +
                          ScreenName(v.pointerD018[i]) + ", not screen " + std::to_string(wanted));
            }
            if (v.firstLine[i] != (y % kSpriteRowLines == 0)) {
                check.Add(where + ": sprite " + std::to_string(s) +
                          (v.firstLine[i] ? " starts a row" : " does not start its row"));
            }
        }
    }

    // Each sprite row's Y: after DMA started for the row before (cycle 56 of its Y line), before
    // the compare in cycle 55 of the new row's Y line.
    for (int s = 0; s < 8; ++s) {
        if ((enabled >> s & 1) == 0) continue;
        for (int r = 0; r < kSpriteRows; ++r) {
            const int rowY = kFirstPictureLine - 1 + kSpriteRowLines * r;
            const long from = r == 0 ? at(0, 1) : at(rowY - kSpriteRowLines, 56);
            check.Lands("frame " + std::to_string(f) + ", sprite " + std::to_string(s) + " row " +
                            std::to_string(r),
                        0xD001 + 2 * s, rowY, 0xFF, from, at(rowY, 54));
        }
    }

    // Above and below the picture: the border takes the background colour in line 40, and the
    // display is on, in bitmap mode, before line 48 (where DEN allows bad lines for the frame);
    // from line 228 border and picture are black.
    const std::string frame = "frame " + std::to_string(f);
    check.Lands(frame + ", top", 0xD020, background, 0x0F, at(40, 1), at(40, 63));
    check.Lands(frame + ", top", 0xD011, 0x3B, 0xFF, at(0, 1), at(47, 63));
    check.Lands(frame + ", bottom", 0xD020, 0, 0x0F, at(228, 1), at(228, 63));
    check.Lands(frame + ", bottom", 0xD011, 0x7B, 0xFF, at(228, 1), at(228, 63));
}

}  // namespace

std::string Describe(long time) {
    return "frame " + std::to_string(FrameOf(time)) + " line " + std::to_string(LineOf(time)) +
           " cycle " + std::to_string(CycleOf(time));
}

Trace RunProgram(std::span<const std::uint8_t> file, int entry, long start, int frames) {
    const int load = file[0] | file[1] << 8;
    Machine machine(start, load, load + static_cast<int>(file.size()) - 2);
    std::copy(file.begin() + 2, file.end(), machine.ram.begin() + load);
    machine.pc = entry;
    const long end = frames * kCyclesPerFrame;
    while (machine.Time() < end && !machine.Stopped()) machine.Step();
    return machine.TraceSoFar();
}

int InstructionCycles(std::span<const std::uint8_t> code, int x, int status) {
    Machine machine(0, 0x1000, 0x1000 + static_cast<int>(code.size()));
    std::copy(code.begin(), code.end(), machine.ram.begin() + 0x1000);
    machine.pc = 0x1000;
    machine.x = x;
    machine.p = status;
    machine.Step();
    return machine.Stopped() ? -1 : static_cast<int>(machine.Time());
}

std::string BusUse(int d011, int spritesOn, std::array<int, 8> spriteY, int line) {
    Vic vic;
    vic.Write(0x11, d011);
    vic.Write(0x15, spritesOn);
    for (int s = 0; s < 8; ++s) vic.Write(1 + 2 * s, spriteY[static_cast<std::size_t>(s)]);
    std::vector<VicLine> lines;
    std::string use;
    for (long t = 0; t <= TimeOf(0, line, kCyclesPerLine); ++t) {
        vic.Begin(t, lines);
        if (LineOf(t) == line) use += vic.AecLow() ? '=' : vic.BaLow() ? 'X' : 'x';
    }
    return use;
}

std::vector<std::string> CheckDisplayRoutine(const Trace& trace, std::span<const std::uint8_t> file,
                                             std::size_t limit) {
    Checker check(trace, limit);
    for (const std::string& problem : trace.problems) check.Add(problem);
    const int background = file[kBackgroundColourByte];
    // Every frame the trace holds past the picture's last line.
    constexpr std::size_t kPictureEnd = kFirstPictureLine + kPictureLines + 1;
    const std::size_t held = trace.lines.size();
    if (held <= kPictureEnd) check.Add("the trace does not hold a picture");
    for (int f = 0; static_cast<std::size_t>(f) * kLinesPerFrame + kPictureEnd < held; ++f) {
        CheckFrame(check, f, background);
    }
    return check.Result();
}

}  // namespace zimbor::testing
