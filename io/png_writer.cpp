// libpng reports a fatal error by calling our error handler, which longjmps back to the one
// function that calls libpng to write (png_longjmp). That function holds no C++ object with a
// destructor, the handler is the only frame of ours that the jump passes, and the output
// callback neither throws nor calls back into libpng's error handling: it records a failed
// allocation, which is thrown once libpng is done. The picture's rows are made before libpng
// is called, so no C++ code runs inside it but the two callbacks.
#include "io/png_writer.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <new>
#include <string>

namespace zimbor {

namespace {

constexpr std::size_t kMessageLength = 200;

// What the writer and its callbacks share. Plain data: it lives across longjmps.
struct Session {
    char error[kMessageLength];
    std::vector<std::uint8_t>* out;
    bool outOfMemory;
};

Session& SessionOf(png_structp png) {
    return *static_cast<Session*>(png_get_error_ptr(png));
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    std::snprintf(SessionOf(png).error, kMessageLength, "%s",
                  message != nullptr ? message : "unknown error");
    png_longjmp(png, 1);
}

// A warning about a file we write (a chunk libpng would rather not) changes nothing in it.
void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp png, png_bytep data, std::size_t size) {
    Session& s = *static_cast<Session*>(png_get_io_ptr(png));
    if (s.outOfMemory) return;
    try {
        s.out->insert(s.out->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        s.outOfMemory = true;
    }
}

void OnFlush(png_structp) {}

struct Writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Session session{};

    explicit Writer(std::vector<std::uint8_t>& out) {
        session.out = &out;
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &session, OnError, OnWarning);
        if (png != nullptr) info = png_create_info_struct(png);
    }
    ~Writer() { png_destroy_write_struct(&png, &info); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
};

// The libpng calls. Returns false after a libpng error; the session says which.
bool Write(Writer& w, png_uint_32 width, png_uint_32 height, const std::uint8_t* const* rows) {
    if (setjmp(png_jmpbuf(w.png)) != 0) return false;
    png_set_write_fn(w.png, &w.session, OnWrite, OnFlush);
    png_set_IHDR(w.png, w.info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    for (png_uint_32 y = 0; y < height; ++y) png_write_row(w.png, rows[y]);
    png_write_end(w.png, nullptr);
    return true;
}

// The file of `rows` (each 3 * width bytes of RGB).
std::vector<std::uint8_t> Encode(std::size_t width, const std::vector<const std::uint8_t*>& rows) {
    std::vector<std::uint8_t> out;
    Writer writer(out);
    if (writer.png == nullptr || writer.info == nullptr) throw std::bad_alloc();
    // libpng checks the sizes against its own limits (a million pixels on a side) and says so;
    // a size beyond 32 bits is handed over as one beyond those limits.
    const auto side = [](std::size_t n) {
        return n <= PNG_UINT_31_MAX ? static_cast<png_uint_32>(n) : PNG_UINT_31_MAX;
    };
    if (!Write(writer, side(width), side(rows.size()), rows.data())) {
        throw PngError(std::string("cannot encode the PNG: ") + writer.session.error);
    }
    if (writer.session.outOfMemory) throw std::bad_alloc();
    return out;
}

void CheckSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument("a PNG needs a positive width and height, not " +
                                    std::to_string(width) + " x " + std::to_string(height));
    }
}

}  // namespace

std::vector<std::uint8_t> EncodePng(std::span<const std::int32_t> pixels, int width, int height,
                                    int scale) {
    CheckSize(width, height);
    if (scale <= 0) throw std::invalid_argument("a PNG's scale must be positive");
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const auto s = static_cast<std::size_t>(scale);
    if (pixels.size() != w * h) {
        throw std::invalid_argument("a " + std::to_string(width) + " x " + std::to_string(height) +
                                    " PNG needs as many pixels, not " +
                                    std::to_string(pixels.size()));
    }
    // Refused before the rows are made: libpng would refuse them.
    if (w * s > PNG_USER_WIDTH_MAX || h * s > PNG_USER_HEIGHT_MAX) {
        throw PngError("cannot encode the PNG: " + std::to_string(w * s) + " x " +
                       std::to_string(h * s) + " pixels is more than libpng writes");
    }
    // Each picture row widened once, and handed over `scale` times.
    const std::size_t rowBytes = 3 * w * s;
    std::vector<std::uint8_t> wide(rowBytes * h);
    for (std::size_t y = 0; y < h; ++y) {
        std::uint8_t* to = wide.data() + y * rowBytes;
        for (std::size_t x = 0; x < w; ++x) {
            const auto c = static_cast<std::uint32_t>(pixels[y * w + x]);
            for (std::size_t i = 0; i < s; ++i) {
                *to++ = static_cast<std::uint8_t>(c >> 16);
                *to++ = static_cast<std::uint8_t>(c >> 8);
                *to++ = static_cast<std::uint8_t>(c);
            }
        }
    }
    std::vector<const std::uint8_t*> rows(h * s);
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = wide.data() + y / s * rowBytes;
    return Encode(w * s, rows);
}

std::vector<std::uint8_t> EncodeRgbPng(std::span<const std::uint8_t> rgb, int width, int height,
                                       std::size_t rowBytes) {
    CheckSize(width, height);
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    if (rowBytes < 3 * w || rgb.size() < (h - 1) * rowBytes + 3 * w) {
        throw std::invalid_argument("the RGB rows are too short for a " + std::to_string(width) +
                                    " x " + std::to_string(height) + " PNG");
    }
    std::vector<const std::uint8_t*> rows(h);
    for (std::size_t y = 0; y < h; ++y) rows[y] = rgb.data() + y * rowBytes;
    return Encode(w, rows);
}

}  // namespace zimbor
