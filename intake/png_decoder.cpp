// PNG decoding with libpng, with our own error and warning handlers: nothing is printed, and
// every message ends up in one line of ours, in plain words.
//
// The file is fed to libpng's progressive reader, which hands over each row as soon as its
// data is in. A file cut short thus keeps every row that its data reaches (the pull reader
// would give up on the whole of the last 8 KiB it asked for), and the rest is grey, with a
// warning.
//
// libpng reports a fatal error by calling our error handler, which longjmps back to the
// function that fed it (png_longjmp). As with libjpeg, each such function is small and holds
// no C++ object with a destructor between its setjmp and its libpng calls, and the callbacks
// neither allocate nor throw: the reader stops after the header (png_process_data_pause), the
// picture is allocated outside libpng, and the reader goes on.
//
// Every colour type is turned into 8-bit RGBA by libpng's own transforms (palette and grey
// expanded, tRNS to alpha, 16-bit samples rounded to 8 bits), and the alpha is composited onto
// black. The rows go straight into the picture's pixels, 4 bytes each: one picture in memory,
// no second copy. A region decode keeps only the region's rows; they are kept at full width
// beside the picture when the region is narrower, since an interlaced file fills each row over
// seven passes.
//
// The colour profile, gamma and text chunks are skipped unread: the picture is taken as sRGB,
// and a malformed or huge ancillary chunk costs nothing.
#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "intake/decoders.hpp"

namespace zimbor::intake {

namespace {

constexpr std::size_t kMessageLength = 200;

// The interlace passes (Adam7): where each starts in the 8 x 8 block.
constexpr std::array<png_uint_32, 7> kPassColumn = {0, 4, 0, 2, 0, 1, 0};
constexpr std::array<png_uint_32, 7> kPassRow = {0, 0, 4, 0, 2, 0, 1};

// What the reader and its callbacks share. Plain C: it lives across longjmps.
struct Session {
    // What libpng said.
    char error[kMessageLength];
    int warnings;
    char first_warning[kMessageLength];
    bool data_damaged;  // the compressed picture data failed (a warning in the progressive reader)
    // The limits, checked as soon as the header is in.
    std::int64_t max_side;
    std::int64_t max_pixels;
    // The header, once read.
    bool have_header;
    bool too_large;
    bool bad_layout;
    png_uint_32 width;
    png_uint_32 height;
    int passes;
    std::size_t row_bytes;
    std::size_t unread;  // bytes left when the reader stopped after the header
    // Where the kept rows go: rows first .. first + count - 1, full width, in `kept`.
    png_bytep kept;
    png_uint_32 first;
    png_uint_32 count;
    // How far the rows came.
    int last_pass;  // the last pass with any pixels
    bool any_row;
    png_uint_32 last_row;  // the last row handed over (of a file that is not interlaced)
    bool complete;
};

Session& SessionOf(png_structp png) {
    return *static_cast<Session*>(png_get_error_ptr(png));
}

void CopyMessage(char (&to)[kMessageLength], png_const_charp text) {
    std::snprintf(to, sizeof to, "%s", text != nullptr ? text : "");
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    CopyMessage(SessionOf(png).error, message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp png, png_const_charp message) {
    Session& s = SessionOf(png);
    // The progressive reader gives up on damaged compressed data with a warning (which it
    // words as a checksum mismatch, whatever zlib found) and skips to the next chunk.
    if (message != nullptr && (std::strstr(message, "ADLER32") != nullptr ||
                               std::strstr(message, "compressed data") != nullptr)) {
        s.data_damaged = true;
        return;
    }
    if (s.warnings++ == 0) CopyMessage(s.first_warning, message);
}

// The header is in: check the size, set the transforms to 8-bit RGBA, and stop, so that the
// picture is allocated outside libpng.
void OnHeader(png_structp png, png_infop info) {
    Session& s = SessionOf(png);
    s.width = png_get_image_width(png, info);
    s.height = png_get_image_height(png, info);
    if (s.width > s.max_side || s.height > s.max_side ||
        std::int64_t{s.width} * std::int64_t{s.height} > s.max_pixels) {
        s.too_large = true;
        png_error(png, "too large");
    }
    const png_byte colour = png_get_color_type(png, info);
    const png_byte depth = png_get_bit_depth(png, info);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_scale_16(png);  // rounded, as v * 255 / 65535
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // only where there is no alpha
    s.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    s.row_bytes = png_get_rowbytes(png, info);
    if (s.row_bytes != std::size_t{s.width} * 4) {
        s.bad_layout = true;
        png_error(png, "unexpected layout");
    }
    s.have_header = true;
    s.unread = png_process_data_pause(png, 0);
}

// A row of a pass, in picture rows: combined into the kept row (NULL when the pass has nothing
// new for it).
void OnRow(png_structp png, png_bytep row, png_uint_32 number, int pass) {
    Session& s = SessionOf(png);
    if (number >= s.first && number - s.first < s.count) {
        png_progressive_combine_row(png, s.kept + (number - s.first) * s.row_bytes, row);
    }
    s.any_row = true;
    s.last_row = number;
    if (pass == s.last_pass && number + 1 == s.height) s.complete = true;
}

// Ancillary chunks that play no part here; libpng skips them without decoding them.
constexpr std::array<png_byte, 17 * 5> kSkippedChunks = {
    'b', 'K', 'G', 'D', 0,   'c', 'H', 'R', 'M', 0,   'e', 'X', 'I', 'f', 0,   'g', 'A',
    'M', 'A', 0,   'h', 'I', 'S', 'T', 0,   'i', 'C', 'C', 'P', 0,   'i', 'T', 'X', 't',
    0,   'o', 'F', 'F', 's', 0,   'p', 'C', 'A', 'L', 0,   'p', 'H', 'Y', 's', 0,   's',
    'B', 'I', 'T', 0,   's', 'C', 'A', 'L', 0,   's', 'P', 'L', 'T', 0,   's', 'R', 'G',
    'B', 0,   't', 'E', 'X', 't', 0,   't', 'I', 'M', 'E', 0,   'z', 'T', 'X', 't', 0};

struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Session session{};

    explicit Reader(const PictureLimits& limits) {
        session.max_side = limits.max_side;
        session.max_pixels = limits.max_pixels;
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &session, OnError, OnWarning);
        if (png != nullptr) info = png_create_info_struct(png);
    }
    ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
};

// --- The libpng stages. Each returns false after a libpng error; the session says why.

bool Start(Reader& r) {
    if (setjmp(png_jmpbuf(r.png)) != 0) return false;
    // No end callback: the end chunk follows damaged data too, so only the last row tells
    // that the picture is complete.
    png_set_progressive_read_fn(r.png, &r.session, OnHeader, OnRow, nullptr);
    // Our own size check (in OnHeader) gives the message; libpng's lower default limit (a
    // million on a side) must not get there first.
    png_set_user_limits(r.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks.data(),
                                static_cast<int>(kSkippedChunks.size() / 5));
    return true;
}

bool Feed(Reader& r, const std::uint8_t* data, std::size_t size) {
    if (setjmp(png_jmpbuf(r.png)) != 0) return false;
    // libpng only reads the buffer, whatever its signature says.
    png_process_data(r.png, r.info, const_cast<png_bytep>(data), size);
    return true;
}

// --- Messages.

bool Contains(const char* text, const char* part) {
    return std::strstr(text, part) != nullptr;
}

// A message split into the chunk it names first ("IDAT: ...", perhaps more than once) and the
// rest.
std::pair<std::string, std::string> SplitChunk(const char* message) {
    std::string chunk;
    std::string rest = message;
    while (rest.size() > 6 && rest.compare(4, 2, ": ") == 0) {
        chunk = rest.substr(0, 4);
        rest.erase(0, 6);
    }
    return {chunk, rest};
}

// libpng's words without the chunk name, checksum errors said plainly.
std::string Detail(const char* message) {
    if (Contains(message, "CRC error")) return "a checksum does not match";
    return LowerFirst(SplitChunk(message).second);
}

// libpng's words for a problem, made plain.
std::string Plain(const char* message) {
    const auto [chunk, rest] = SplitChunk(message);
    if (Contains(message, "CRC error")) {
        return (chunk.empty() ? std::string("a chunk") : "the " + chunk + " chunk") +
               " is damaged (its checksum does not match)";
    }
    static constexpr const char* kInflateProblems[] = {
        "invalid distance",      "invalid block type",
        "invalid stored block",  "invalid code",
        "invalid bit length",    "invalid literal",
        "invalid distances",     "incorrect header check",
        "incorrect data check",  "unknown compression method",
        "Extra compressed data", "Too much image data",
        "Not enough image data", "Decompression error",
        "damaged LZ stream",     "checksum mismatch"};
    for (const char* problem : kInflateProblems) {
        if (Contains(message, problem)) {
            return "the compressed picture data is damaged (" + LowerFirst(rest) + ")";
        }
    }
    if (chunk.empty()) return LowerFirst(rest);
    return "the " + chunk + " chunk: " + LowerFirst(rest);
}

// The one line for a file that cannot be decoded.
PictureError ReadError(const Session& s, const std::string& name) {
    // png_check_IHDR gives each fault as a warning, then fails with "Invalid IHDR data".
    if (Contains(s.error, "Invalid IHDR data") && s.warnings > 0) {
        std::string fault = s.first_warning;
        const std::string suffix = " in IHDR";
        if (fault.ends_with(suffix)) fault.resize(fault.size() - suffix.size());
        return MakeError(name, "the PNG header is damaged: " + LowerFirst(fault));
    }
    if (s.error[0] == '\0') return MakeError(name, "cannot read the PNG file");
    return MakeError(name, "cannot read the PNG file: " + Plain(s.error));
}

// The last interlace pass that holds any pixel of a width x height picture.
int LastPass(png_uint_32 width, png_uint_32 height, int passes) {
    int last = 0;
    for (int p = 0; p < passes; ++p) {
        const auto i = static_cast<std::size_t>(p);
        if (width > kPassColumn[i] && height > kPassRow[i]) last = p;
    }
    return last;
}

}  // namespace

PicturePart DecodePng(std::span<const std::uint8_t> bytes, const std::string& name,
                      const DecodeRequest& request) {
    Reader r(request.limits);
    Session& s = r.session;
    if (r.png == nullptr || r.info == nullptr || !Start(r)) {
        throw MakeError(name, "not enough memory");
    }
    // Up to the header, where the reader stops.
    if (!Feed(r, bytes.data(), bytes.size())) {
        if (s.too_large) CheckPictureSize(s.width, s.height, request.limits, name);
        if (s.bad_layout) throw MakeError(name, "unexpected PNG sample layout");
        throw ReadError(s, name);
    }
    if (!s.have_header) {
        throw MakeError(name,
                        "cannot read the PNG file: the file ends early, before the "
                        "picture data");
    }
    CheckPictureSize(s.width, s.height, request.limits, name);

    PicturePart part = StartPart(request, static_cast<int>(s.width), static_cast<int>(s.height));
    SourcePicture& kept = part.picture;
    const bool interlaced = s.passes > 1;
    const std::size_t row_bytes = s.row_bytes;
    // Full rows of the kept part: in place in the picture's pixels when it is as wide as the
    // picture (a pixel is 4 bytes either way), else beside it.
    const bool in_place = kept.width == static_cast<int>(s.width);
    std::vector<png_byte> band;
    if (!in_place && kept.height > 0 && kept.width > 0) {
        band.resize(static_cast<std::size_t>(kept.height) * row_bytes);
    }
    s.kept = in_place ? reinterpret_cast<png_bytep>(kept.pixels.data()) : band.data();
    s.first = static_cast<png_uint_32>(part.top);
    s.count = s.kept != nullptr ? static_cast<png_uint_32>(kept.height) : 0;
    s.last_pass = LastPass(s.width, s.height, s.passes);
    // What no pass reaches stays grey.
    constexpr std::array<png_byte, 4> kGrey = {0x80, 0x80, 0x80, 0xFF};
    const auto fill_grey = [&](png_uint_32 from_row) {
        for (png_uint_32 y = std::max(from_row, s.first); y - s.first < s.count; ++y) {
            png_bytep row = s.kept + (y - s.first) * row_bytes;
            for (std::size_t i = 0; i < row_bytes; i += 4)
                std::copy(kGrey.begin(), kGrey.end(), row + i);
        }
    };
    if (interlaced) fill_grey(0);

    // The rows, from where the reader stopped.
    const std::size_t from = bytes.size() - std::min(s.unread, bytes.size());
    const bool read = Feed(r, bytes.data() + from, bytes.size() - from);
    const char* const rest = interlaced ? "coarse or grey" : "grey";
    if (!read || !s.complete) {
        // Keep what was read: rows not reached are grey (an interlaced picture's pixels were
        // grey from the start; each pass is shown as it comes, each pixel over the block it
        // stands for, so what is missing may be fine detail only).
        if (!interlaced) fill_grey(s.any_row ? s.last_row + 1 : 0);
        if (!read) {
            kept.warnings.push_back("the picture data is damaged (" + Detail(s.error) +
                                    "); the rest is " + rest);
        } else if (s.data_damaged) {
            kept.warnings.push_back(std::string("the picture data is damaged; the rest is ") +
                                    rest);
        } else {
            kept.warnings.push_back(interlaced ? "the picture data ends early; the missing "
                                                 "detail is coarse or grey"
                                               : std::string(kEndsEarlyGrey));
        }
    } else if (s.data_damaged) {
        kept.warnings.emplace_back(
            "the picture data does not match its checksum; parts of the picture may look wrong");
    }
    if (s.warnings > 0) {
        kept.warnings.push_back("the PNG file is damaged: " + Plain(s.first_warning));
    }

    // RGBA bytes to canvas colours, alpha composited onto the matte (black unless asked
    // otherwise); in place, pixel by pixel.
    const std::uint32_t matte_red = request.matte & 0xFF;
    const std::uint32_t matte_green = (request.matte >> 8) & 0xFF;
    const std::uint32_t matte_blue = (request.matte >> 16) & 0xFF;
    for (int y = 0; y < kept.height; ++y) {
        const png_byte* in = s.kept + static_cast<std::size_t>(y) * row_bytes +
                             static_cast<std::size_t>(part.left) * 4;
        std::uint32_t* out =
            kept.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(kept.width);
        for (int x = 0; x < kept.width; ++x, in += 4) {
            const std::uint32_t a = in[3];
            if (a != 0xFF) part.transparent = true;
            *out++ = OntoMatte(in[0], matte_red, a) | OntoMatte(in[1], matte_green, a) << 8 |
                     OntoMatte(in[2], matte_blue, a) << 16;
        }
    }
    return part;
}

}  // namespace zimbor::intake
