#include "colour/vpl.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zimbor {

namespace {

constexpr std::string_view kWhiteSpace = " \t\r\v\f";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";  // that some editors put first

// A field as a message shows it: printable ASCII as it is, other bytes as \xNN, and at most
// 16 bytes of it.
std::string Shown(std::string_view field) {
    constexpr std::size_t kMost = 16;
    std::string out = "\"";
    for (std::size_t i = 0; i < field.size() && i < kMost; ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            static constexpr char kDigits[] = "0123456789ABCDEF";
            out += "\\x";
            out += kDigits[c >> 4];
            out += kDigits[c & 0xF];
        }
    }
    if (field.size() > kMost) out += "...";
    return out + "\"";
}

std::string Hex(std::int32_t plane) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(6, '0');
    for (int i = 5; i >= 0; --i, plane >>= 4)
        out[static_cast<std::size_t>(i)] = kDigits[plane & 0xF];
    return out;
}

std::string Colour(int index, std::int32_t plane) {
    return std::to_string(index) + " (" +
           std::string(C64ColourNames[static_cast<std::size_t>(index)]) + ", " + Hex(plane) + ")";
}

class Parser {
  public:
    explicit Parser(std::string_view name) : name_(name) {}

    [[noreturn]] void Fail(std::size_t line, const std::string& problem) const {
        throw PaletteFileError(std::string(name_) + ": line " + std::to_string(line) + ": " +
                               problem);
    }

    // One of R, G, B: hexadecimal digits (leading zeros allowed), 00..FF.
    int Component(std::size_t line, std::string_view field, const char* which) const {
        int value = 0;
        for (const char c : field) {
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            if (digit < 0)
                Fail(line,
                     std::string(which) + " " + Shown(field) + " is not a hexadecimal number");
            value = value * 16 + digit;
            if (value > 0xFF)
                Fail(line, std::string(which) + " " + Shown(field) + " is out of range 00..FF");
        }
        return value;
    }

    // A line of the file, without its line end.
    void Line(std::size_t line, std::string_view text) {
        if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
            text = text.substr(0, hash);
        }
        std::vector<std::string_view> fields;
        for (std::size_t at = text.find_first_not_of(kWhiteSpace); at != std::string_view::npos;
             at = text.find_first_not_of(kWhiteSpace, at)) {
            const std::size_t end = std::min(text.find_first_of(kWhiteSpace, at), text.size());
            fields.push_back(text.substr(at, end - at));
            at = end;
        }
        if (fields.empty()) return;
        if (fields.size() < 3) {
            Fail(line, "a colour line holds R G B in hexadecimal, this one only " +
                           std::to_string(fields.size()) + " value" +
                           (fields.size() == 1 ? "" : "s"));
        }
        if (fields.size() > 4) {
            Fail(line, "a colour line holds R G B and at most one more field, this one " +
                           std::to_string(fields.size()) + " fields");
        }
        if (count_ == kColourCount) {
            Fail(line, "a 17th colour: a palette file holds exactly 16");
        }
        const int r = Component(line, fields[0], "red");
        const int g = Component(line, fields[1], "green");
        const int b = Component(line, fields[2], "blue");
        lines_[count_] = line;
        palette_.colours[count_] = PackPlaneColour(r, g, b);
        ++count_;
    }

    Palette Finish(std::size_t lastLine) const {
        if (count_ < kColourCount) {
            Fail(lastLine, "the file ends after " + std::to_string(count_) + " colour" +
                               (count_ == 1 ? "" : "s") + "; a palette file holds 16");
        }
        if (const std::optional<PaletteClash> clash = FindPaletteClash(palette_)) {
            const int a = clash->first;
            const int b = clash->second;
            const std::int32_t colourA = palette_[a];
            const std::int32_t colourB = palette_[b];
            const std::string earlier = "colour " + Colour(a, colourA) + " on line " +
                                        std::to_string(lines_[static_cast<std::size_t>(a)]);
            if (clash->kind == PaletteClash::Kind::SameRgb) {
                Fail(lines_[static_cast<std::size_t>(b)],
                     "colour " + Colour(b, colourB) + " is the same as " + earlier);
            }
            const Yuv yuv = RgbToYuv(colourB);
            Fail(lines_[static_cast<std::size_t>(b)],
                 "colour " + Colour(b, colourB) + " has the same Y, U, V (" +
                     std::to_string(yuv.y) + ", " + std::to_string(yuv.u) + ", " +
                     std::to_string(yuv.v) + ") as " + earlier +
                     ": no colour may be at distance 0 from another");
        }
        return palette_;
    }

  private:
    std::string_view name_;
    Palette palette_{};
    std::array<std::size_t, kColourCount> lines_{};
    std::size_t count_ = 0;
};

}  // namespace

Palette ParseVicePalette(std::string_view text, std::string_view name) {
    if (text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
    Parser parser(name);
    std::size_t line = 0;
    while (!text.empty()) {
        ++line;
        const std::size_t end = std::min(text.find('\n'), text.size());
        parser.Line(line, text.substr(0, end));
        text.remove_prefix(end == text.size() ? end : end + 1);
    }
    return parser.Finish(line == 0 ? 1 : line);
}

}  // namespace zimbor
