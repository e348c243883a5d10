// JPEG decoding with libjpeg-turbo through the libjpeg API.
//
// libjpeg reports a fatal error by calling error_exit, which must not return. Ours longjmps
// back to the libjpeg stage that was running. Each stage is a small function that holds no
// C++ object with a destructor between its setjmp and its libjpeg calls, so the jump skips
// nothing; the caller turns a failed stage into a PictureError, and the decoder object's
// destructor releases libjpeg's memory on every path.
//
// Warnings (corrupt entropy data, a premature end of the file) do not stop the decode:
// libjpeg fills what it could not decode (grey where a block has no data) and we keep the
// picture, as any viewer would, but each kind of warning is noted and reported in plain words.
//
// Arithmetic-coded data that ends early needs more than libjpeg gives. Where the Huffman decoder
// stops decoding (and warns) when its data runs out or meets a marker, the arithmetic decoder
// reads zeros from there on, as the standard tells it to, because a coder leaves out the zero
// bytes at the end of its data: it goes on producing blocks, and what it produces for data that
// is missing is garbage, not grey, without a warning when the file still ends with a marker.
// So every arithmetic-coded scan is watched MCU by MCU (libjpeg's entropy decoder is wrapped).
// After the decoder meets a marker, the zeros come from a source of ours, which counts them: a
// coder leaves out a few zero bytes, a dozen for a large area of flat colour, where the decoder
// needs many hundreds when the rest of a picture is missing. The data of a scan (or of one of
// its restart intervals) ends early when the memory source runs dry in it, when a restart
// interval that is not the last ends in a marker other than a restart marker, when the decoder
// meets a code that cannot be after the marker, or when it needs more zeros than a coder leaves
// out: more than kLeftOutZeroBytes, and more a block than the sign bits of a perfectly regular
// picture take (every sign costs a bit of fixed probability, predictable or not). A DC
// refinement scan is not judged: each block costs one such bit, and a refinement that is
// missing reads as zeros anyway. A file in which such a scan is found is decoded again, the
// scan's blocks from the point where its data ended left as they were before it: grey, or less
// detailed in a progressive file, as the Huffman decoder leaves them.
//
// A file whose data ends between two scans decodes without any warning from libjpeg, whatever
// its coding: a progressive file whose coefficients never reach full precision, or a sequential
// file with a component that no scan holds, ends early too.
//
// A region decode asks libjpeg for the columns near the region only (jpeg_crop_scanline) and
// skips the rows above it (jpeg_skip_scanlines). Both work in whole iMCUs, and the upsampling
// and block smoothing at the edge of what is decoded look at neighbouring blocks, so a margin
// of a few iMCUs is decoded around the region and dropped: the pixels kept are exactly those of
// a full decode. The rows below the region are skipped through to the end of the data, which
// costs the entropy decoding only and finds any damage there.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

// clang-format off
#include <jpeglib.h>  // after <cstdio>: it uses FILE and size_t without including them
#include <jerror.h>
#include <jpegint.h>  // the entropy decoder's methods, which the scan watch wraps
// clang-format on

#include "intake/decoders.hpp"

namespace zimbor::intake {

namespace {

// A real progressive file has about ten scans; a crafted one can hold thousands of empty
// scans, each of which costs a pass over the whole coefficient buffer.
constexpr int kMaxScans = 500;

constexpr unsigned kFullScale = 255;

// iMCUs decoded around a region and dropped: enough for the upsampling context and for block
// smoothing, which looks up to two blocks away.
constexpr int kMarginImcus = 3;

struct ErrorManager {
    jpeg_error_mgr pub;  // first member: libjpeg hands it back as cinfo->err
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // Warnings by kind (plain C: nothing here may need a destructor).
    int ends_early;  // the data ran out; libjpeg filled the rest
    int damaged;     // corrupt entropy data, bad scan parameters
    int other;       // anything else, reported with libjpeg's own words
    char first_other[JMSG_LENGTH_MAX];
};

ErrorManager& ErrorsOf(j_common_ptr cinfo) {
    return *reinterpret_cast<ErrorManager*>(cinfo->err);
}

[[noreturn]] void OnError(j_common_ptr cinfo) {
    ErrorManager& errors = ErrorsOf(cinfo);
    (*errors.pub.format_message)(cinfo, errors.message);
    std::longjmp(errors.jump, 1);
}

// Level -1 is a warning, 0 and up are trace messages. Nothing is printed: warnings are
// counted by kind and reported with the picture.
void OnEmit(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    ErrorManager& errors = ErrorsOf(cinfo);
    ++errors.pub.num_warnings;
    switch (errors.pub.msg_code) {
        case JWRN_JPEG_EOF:
            ++errors.ends_early;
            break;
        case JWRN_HIT_MARKER:  // "premature end of data segment": data missing or damaged
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_EXTRANEOUS_DATA:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_BOGUS_PROGRESSION:
            ++errors.damaged;
            break;
        case JWRN_JFIF_MAJOR:  // a newer JFIF revision: the picture itself is fine
            break;
        default:
            if (errors.other++ == 0) (*errors.pub.format_message)(cinfo, errors.first_other);
    }
}

void Watch(j_decompress_ptr cinfo);

void OnProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    const auto dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    Watch(dinfo);
    if (dinfo->input_scan_number > kMaxScans) {
        ErrorManager& errors = ErrorsOf(cinfo);
        std::snprintf(errors.message, sizeof errors.message, "too many scans (more than %d)",
                      kMaxScans);
        std::longjmp(errors.jump, 1);
    }
}

// --- Watching the scans.

// Zero bytes that a coder may leave out at the end of a scan's data.
constexpr long kLeftOutZeroBytes = 16;
// The zeros a block may need after the marker before the data counts as cut: in a sequential or
// DC scan a quarter of a bit (a large area of flat colour takes far less), in an AC scan eight
// bits (a picture whose blocks are all alike still takes a sign bit for each coefficient).
constexpr long kBlocksPerBit = 4;
constexpr long kBitsPerAcBlock = 8;
// Scans found to end early, at most; a file with more is decoded again with these.
constexpr int kMaxCuts = 64;

// MCUs `first` .. `end` - 1 of the scan `scan` (libjpeg's input_scan_number): their data is
// missing.
struct Cut {
    int scan;
    JDIMENSION first;
    JDIMENSION end;
};

// The scan being decoded, and what was found (plain C: nothing here may need a destructor).
struct ScanWatch {
    void (*start_pass)(j_decompress_ptr);
    boolean (*decode_mcu)(j_decompress_ptr, JBLOCKROW*);
    int scan;          // input_scan_number
    JDIMENSION mcu;    // MCUs decoded in it so far
    JDIMENSION total;  // MCUs in it
    long hit;          // the MCU during which the decoder met a marker, in this interval; -1
    // While the zeros after the marker come from kZeros: the marker and the memory source's
    // place after it, given back at the end of the interval, and the zeros given so far.
    bool feeding;
    int marker;
    const JOCTET* next;
    std::size_t left;
    boolean (*fill)(j_decompress_ptr);
    long refills;
    long blocks;       // in the MCUs after the one that met the marker
    unsigned scanned;  // the components that some scan held, a bit each (16 at most)
    // Found in this decode, or given for it: the parts of scans whose data is missing.
    Cut cuts[kMaxCuts];
    int cut_count;
    bool applying;  // the cuts are known: their blocks are left as they are
};

const JOCTET kZeros[1024] = {};

struct Decoder;
Decoder& DecoderOf(j_decompress_ptr cinfo);

struct Decoder {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    jpeg_progress_mgr progress{};
    ScanWatch watch{};

    Decoder() {
        cinfo.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit = OnError;
        errors.pub.emit_message = OnEmit;
        progress.progress_monitor = OnProgress;
        cinfo.client_data = this;
        watch.hit = -1;
    }
    // Safe on a structure that jpeg_CreateDecompress never finished: it checks cinfo.mem.
    ~Decoder() { jpeg_destroy_decompress(&cinfo); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
};

Decoder& DecoderOf(j_decompress_ptr cinfo) {
    return *static_cast<Decoder*>(cinfo->client_data);
}

bool IsRestartMarker(int marker) {
    return marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7;
}

// The end of the restart interval that MCU `mcu` lies in (the scan's end without restarts).
JDIMENSION IntervalEnd(j_decompress_ptr cinfo, const ScanWatch& w, JDIMENSION mcu) {
    const unsigned interval = cinfo->restart_interval;
    if (interval == 0) return w.total;
    return std::min<JDIMENSION>(w.total, (mcu / interval + 1) * interval);
}

void AddCut(Decoder& d, JDIMENSION first, JDIMENSION end) {
    ScanWatch& w = d.watch;
    for (int i = 0; i < w.cut_count; ++i) {
        const Cut& c = w.cuts[i];
        if (c.scan == w.scan && c.first <= first && c.end >= end) return;  // known already
    }
    if (w.cut_count < kMaxCuts) w.cuts[w.cut_count++] = Cut{w.scan, first, end};
}

bool InCut(const ScanWatch& w) {
    for (int i = 0; i < w.cut_count; ++i) {
        const Cut& c = w.cuts[i];
        if (c.scan == w.scan && w.mcu >= c.first && w.mcu < c.end) return true;
    }
    return false;
}

boolean FillZeros(j_decompress_ptr cinfo) {
    ++DecoderOf(cinfo).watch.refills;
    cinfo->src->next_input_byte = kZeros;
    cinfo->src->bytes_in_buffer = sizeof kZeros;
    return TRUE;
}

// From the MCU after the one that met the marker, the decoder reads its zeros from kZeros.
void FeedZeros(j_decompress_ptr cinfo, ScanWatch& w) {
    w.feeding = true;
    w.marker = cinfo->unread_marker;
    w.next = cinfo->src->next_input_byte;
    w.left = cinfo->src->bytes_in_buffer;
    w.fill = cinfo->src->fill_input_buffer;
    w.refills = 0;
    w.blocks = 0;
    cinfo->unread_marker = 0;
    cinfo->src->next_input_byte = kZeros;
    cinfo->src->bytes_in_buffer = sizeof kZeros;
    cinfo->src->fill_input_buffer = FillZeros;
}

// At the end of the interval: the marker and the memory source as they were; whether the
// decoder needed more zeros than a coder leaves out.
bool StopFeeding(j_decompress_ptr cinfo, ScanWatch& w) {
    const long zeros = (w.refills + 1) * static_cast<long>(sizeof kZeros) -
                       static_cast<long>(cinfo->src->bytes_in_buffer);
    cinfo->unread_marker = w.marker;
    cinfo->src->next_input_byte = w.next;
    cinfo->src->bytes_in_buffer = w.left;
    cinfo->src->fill_input_buffer = w.fill;
    w.feeding = false;
    if (zeros <= kLeftOutZeroBytes) return false;
    // (A DC refinement scan is never fed.)
    if (!cinfo->progressive_mode || cinfo->Ss == 0) return zeros * 8 * kBlocksPerBit > w.blocks;
    return zeros * 8 > w.blocks * kBitsPerAcBlock;
}

// libjpeg's decode_mcu for an arithmetic-coded scan, watched: see the top of the file.
boolean WatchedDecode(j_decompress_ptr cinfo, JBLOCKROW* MCU_data) {
    Decoder& d = DecoderOf(cinfo);
    ScanWatch& w = d.watch;
    const unsigned interval = cinfo->restart_interval;
    if (interval != 0 && w.mcu % interval == 0) w.hit = -1;  // a restart: the decoder starts afresh
    // Blocks decoded for nothing: skipped rows, and in a known cut all of them, so that the
    // decoder keeps its place while the picture's blocks stay as they were.
    JBLOCK scratch[D_MAX_BLOCKS_IN_MCU];
    JBLOCKROW scratch_rows[D_MAX_BLOCKS_IN_MCU];
    JBLOCKROW* blocks = MCU_data;
    if (blocks == nullptr || (w.applying && InCut(w))) {
        std::memset(scratch, 0, sizeof scratch);
        for (int b = 0; b < D_MAX_BLOCKS_IN_MCU; ++b) scratch_rows[b] = &scratch[b];
        blocks = scratch_rows;
    }
    const int ran_dry = d.errors.ends_early;
    const int damaged = d.errors.damaged;

    const boolean done = w.decode_mcu(cinfo, blocks);

    const bool last = w.mcu + 1 == w.total || (interval != 0 && (w.mcu + 1) % interval == 0);
    if (!w.applying) {
        if (w.feeding) w.blocks += cinfo->blocks_in_MCU;
        if (w.hit < 0 && cinfo->unread_marker != 0) {
            w.hit = static_cast<long>(w.mcu);
            // A restart interval that is not the scan's last ends in the next restart marker;
            // any other marker means that the rest of the scan is missing.
            if (interval != 0 && IntervalEnd(cinfo, w, w.mcu) < w.total &&
                !IsRestartMarker(cinfo->unread_marker)) {
                AddCut(d, w.mcu, w.total);
            }
            const bool dc_refinement = cinfo->progressive_mode && cinfo->Ss == 0 && cinfo->Ah != 0;
            if (!last && !dc_refinement) FeedZeros(cinfo, w);
        }
        // Zeros where data should be may also make a code that cannot be: the decoder stops
        // decoding the interval and warns of damage.
        if (w.hit >= 0 && d.errors.damaged > damaged) {
            AddCut(d, static_cast<JDIMENSION>(w.hit), IntervalEnd(cinfo, w, w.mcu));
        }
        // The memory source ran dry: nothing of the scan follows.
        if (d.errors.ends_early > ran_dry) AddCut(d, w.mcu, w.total);
        if (last && w.feeding && StopFeeding(cinfo, w)) {
            AddCut(d, static_cast<JDIMENSION>(w.hit), w.mcu + 1);
        }
    }
    ++w.mcu;
    return done;
}

// A new scan begins: its components are noted, and an arithmetic-coded one is watched.
void BeginScan(j_decompress_ptr cinfo) {
    ScanWatch& w = DecoderOf(cinfo).watch;
    w.scan = cinfo->input_scan_number;
    w.mcu = 0;
    w.total = cinfo->MCUs_per_row * cinfo->MCU_rows_in_scan;
    w.hit = -1;
    for (int c = 0; c < cinfo->comps_in_scan; ++c) {
        const int index = cinfo->cur_comp_info[c]->component_index;
        if (index >= 0 && index < 16) w.scanned |= 1u << index;
    }
    if (cinfo->arith_code && cinfo->entropy->decode_mcu != WatchedDecode) {
        w.decode_mcu = cinfo->entropy->decode_mcu;
        cinfo->entropy->decode_mcu = WatchedDecode;
    }
}

void WatchedStartPass(j_decompress_ptr cinfo) {
    DecoderOf(cinfo).watch.start_pass(cinfo);
    BeginScan(cinfo);
}

// Puts the watch in place once libjpeg has made its entropy decoder and started the first scan,
// before any of its data is decoded: from the progress monitor, which a file of several scans
// calls before it reads them all in jpeg_start_decompress, and after jpeg_start_decompress.
void Watch(j_decompress_ptr cinfo) {
    if (cinfo->entropy == nullptr || cinfo->entropy->start_pass == WatchedStartPass) return;
    DecoderOf(cinfo).watch.start_pass = cinfo->entropy->start_pass;
    cinfo->entropy->start_pass = WatchedStartPass;
    BeginScan(cinfo);
}

// The data ended between two scans: a progressive file whose coefficients never reached full
// precision (libjpeg's coef_bits, the precision each has reached, -1 for none), or a component
// that no scan held.
bool ScansMissing(const Decoder& d) {
    const j_decompress_ptr cinfo = const_cast<j_decompress_ptr>(&d.cinfo);
    if (cinfo->progressive_mode && cinfo->coef_bits != nullptr) {
        for (int c = 0; c < cinfo->num_components; ++c) {
            for (int k = 0; k < DCTSIZE2; ++k) {
                if (cinfo->coef_bits[c][k] != 0) return true;
            }
        }
        return false;
    }
    for (int c = 0; c < cinfo->num_components && c < 16; ++c) {
        if ((d.watch.scanned & (1u << cinfo->comp_info[c].component_index)) == 0) return true;
    }
    return false;
}

// Where the kept pixels go: rows first_row .. first_row + part.height - 1 of libjpeg's output,
// columns `column` .. column + part.width - 1 of each output row.
struct RowTarget {
    std::uint32_t* out;
    JDIMENSION first_row;
    JDIMENSION rows;
    JDIMENSION column;
    JDIMENSION columns;
};

// --- The libjpeg stages. Each returns false after a libjpeg error; errors.message says why.

bool ReadHeader(Decoder& d, const std::uint8_t* data, std::size_t size) {
    if (setjmp(d.errors.jump) != 0) return false;
    jpeg_CreateDecompress(&d.cinfo, JPEG_LIB_VERSION, sizeof d.cinfo);
    d.cinfo.progress = &d.progress;
    jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.cinfo, TRUE);
    return true;
}

bool StartDecompress(Decoder& d) {
    if (setjmp(d.errors.jump) != 0) return false;
    jpeg_start_decompress(&d.cinfo);
    Watch(&d.cinfo);
    return true;
}

bool CropColumns(Decoder& d, JDIMENSION* offset, JDIMENSION* width) {
    if (setjmp(d.errors.jump) != 0) return false;
    jpeg_crop_scanline(&d.cinfo, offset, width);
    return true;
}

// Skips up to output row `end`. Its locals change while libjpeg runs, so it lives outside the
// function that calls setjmp.
void SkipTo(Decoder& d, JDIMENSION end) {
    while (d.cinfo.output_scanline < end) {
        if (jpeg_skip_scanlines(&d.cinfo, end - d.cinfo.output_scanline) == 0) break;
    }
}

bool SkipRows(Decoder& d, JDIMENSION end) {
    if (setjmp(d.errors.jump) != 0) return false;
    SkipTo(d, end);
    return true;
}

// One output row as canvas colours (0x00BBGGRR).
void ConvertRow(const JSAMPLE* in, bool cmyk, JDIMENSION count, std::uint32_t* out) {
    for (JDIMENSION x = 0; x < count; ++x) {
        unsigned r = in[0];
        unsigned g = in[1];
        unsigned b = in[2];
        if (cmyk) {
            // Adobe's inverted CMYK, as libjpeg delivers it: 255 means no ink, so each of C,
            // M, Y times K (scaled back to 0..255) is R, G, B.
            const unsigned k = in[3];
            r = (r * k + kFullScale / 2) / kFullScale;
            g = (g * k + kFullScale / 2) / kFullScale;
            b = (b * k + kFullScale / 2) / kFullScale;
            in += 4;
        } else {
            in += 3;
        }
        *out++ = r | (g << 8) | (b << 16);
    }
}

// Reads output rows up to the end of the target and keeps the target's pixels. Its locals
// change while libjpeg runs, so it lives outside the function that calls setjmp.
bool ConvertRows(Decoder& d, JSAMPLE* row, const RowTarget& target) {
    const bool cmyk = d.cinfo.out_color_space == JCS_CMYK;
    const JDIMENSION components = cmyk ? 4 : 3;
    const JDIMENSION end = target.first_row + target.rows;
    while (d.cinfo.output_scanline < end) {
        const JDIMENSION y = d.cinfo.output_scanline;
        JSAMPROW rows[1] = {row};
        // A memory source never suspends, so no rows means the decoder has nothing more.
        if (jpeg_read_scanlines(&d.cinfo, rows, 1) != 1) return false;
        if (y < target.first_row) continue;  // a margin row above the region
        ConvertRow(row + target.column * components, cmyk, target.columns,
                   target.out + static_cast<std::size_t>(y - target.first_row) * target.columns);
    }
    return true;
}

bool ReadRows(Decoder& d, JSAMPLE* row, const RowTarget& target) {
    if (setjmp(d.errors.jump) != 0) return false;
    return ConvertRows(d, row, target);
}

PictureError LibraryError(const Decoder& d, const std::string& name) {
    if (d.errors.message[0] == '\0') return MakeError(name, "the JPEG decoder stopped early");
    return MakeError(name, d.errors.message);
}

std::vector<std::string> Warnings(const Decoder& d) {
    std::vector<std::string> warnings;
    const ErrorManager& e = d.errors;
    if (e.ends_early > 0 || d.watch.cut_count > 0 || ScansMissing(d)) {
        // A progressive file is refined scan by scan: what is missing is detail, or the whole
        // of a late-coming colour.
        warnings.emplace_back(d.cinfo.progressive_mode
                                  ? "the picture data ends early; the missing detail is blurred "
                                    "or grey"
                                  : std::string(kEndsEarlyGrey));
    } else if (e.damaged > 0) {
        // (After the end of the data, the decoder also meets the end marker inside a scan: that
        // is the same damage, not another.)
        warnings.emplace_back("the picture data is damaged; parts of the picture may look wrong");
    }
    if (e.other > 0) warnings.push_back("the JPEG decoder warns: " + LowerFirst(e.first_other));
    return warnings;
}

}  // namespace

namespace {

// One decode. With `watch.applying` its cuts are applied; afterwards `watch` holds what this
// decode found.
PicturePart DecodeOnce(std::span<const std::uint8_t> bytes, const std::string& name,
                       const DecodeRequest& request, ScanWatch& watch) {
    Decoder d;
    if (watch.applying) {
        d.watch.applying = true;
        d.watch.cut_count = watch.cut_count;
        std::copy(watch.cuts, watch.cuts + watch.cut_count, d.watch.cuts);
    }
    if (!ReadHeader(d, bytes.data(), bytes.size())) {
        // Beyond libjpeg's own limit (65500 on a side) the header is refused inside
        // jpeg_read_header; report it like any other picture that is too large.
        if (d.errors.pub.msg_code == static_cast<int>(JERR_IMAGE_TOO_BIG)) {
            CheckPictureSize(d.cinfo.image_width, d.cinfo.image_height, request.limits, name);
        }
        throw LibraryError(d, name);
    }
    // Before start_decompress, which allocates the sample and coefficient buffers.
    CheckPictureSize(d.cinfo.image_width, d.cinfo.image_height, request.limits, name);

    // Full size (or 1/2, 1/4, 1/8 when asked: libjpeg's scaled inverse DCT, each side rounded
    // up), accurate integer DCT, fancy upsampling and block smoothing, 24-bit RGB out. Grey files
    // come out as RGB with equal channels; CMYK and YCCK files as CMYK, which ConvertRow turns
    // into RGB.
    d.cinfo.scale_num = 1;
    d.cinfo.scale_denom = static_cast<unsigned>(request.scaleDenominator);
    d.cinfo.dct_method = JDCT_ISLOW;
    d.cinfo.do_fancy_upsampling = TRUE;
    d.cinfo.do_block_smoothing = TRUE;
    d.cinfo.quantize_colors = FALSE;
    const J_COLOR_SPACE stored = d.cinfo.jpeg_color_space;
    d.cinfo.out_color_space = stored == JCS_CMYK || stored == JCS_YCCK ? JCS_CMYK : JCS_RGB;

    if (!StartDecompress(d)) throw LibraryError(d, name);

    const JDIMENSION width = d.cinfo.output_width;
    const JDIMENSION height = d.cinfo.output_height;
    CheckPictureSize(width, height, request.limits, name);
    const int components = d.cinfo.out_color_space == JCS_CMYK ? 4 : 3;
    if (d.cinfo.output_components != components) {
        throw MakeError(name, "unexpected JPEG sample layout");
    }
    PicturePart part = StartPart(request, static_cast<int>(width), static_cast<int>(height));
    const SourcePicture& kept = part.picture;
    const auto left = static_cast<JDIMENSION>(part.left);
    const auto top = static_cast<JDIMENSION>(part.top);
    const auto kept_width = static_cast<JDIMENSION>(kept.width);
    const auto kept_height = static_cast<JDIMENSION>(kept.height);

    JDIMENSION first_column = 0;
    JDIMENSION first_row = 0;
    if (kept_width > 0 && kept_height > 0) {
        const auto imcu_width =
            static_cast<JDIMENSION>(d.cinfo.max_h_samp_factor * d.cinfo.min_DCT_scaled_size);
        const auto imcu_height =
            static_cast<JDIMENSION>(d.cinfo.max_v_samp_factor * d.cinfo.min_DCT_scaled_size);
        if (kept_width < width) {
            const JDIMENSION margin = kMarginImcus * imcu_width;
            JDIMENSION offset = left > margin ? left - margin : 0;
            JDIMENSION span = std::min(width, left + kept_width + margin) - offset;
            // libjpeg widens the span to whole iMCUs and says where it starts.
            if (!CropColumns(d, &offset, &span)) throw LibraryError(d, name);
            first_column = offset;
        }
        const JDIMENSION margin = kMarginImcus * imcu_height;
        first_row = top > margin ? top - margin : 0;
        if (first_row > 0 && !SkipRows(d, first_row)) throw LibraryError(d, name);
    }

    // Keep what the region needs (the whole picture for a full decode).
    std::vector<JSAMPLE> row(static_cast<std::size_t>(d.cinfo.output_width) *
                             static_cast<std::size_t>(components));
    const RowTarget target{part.picture.pixels.data(), top, kept_height, left - first_column,
                           kept_width};
    if (kept_width > 0 && kept_height > 0 && !ReadRows(d, row.data(), target)) {
        throw LibraryError(d, name);
    }

    // Through to the end of the data, for its warnings: skipping decodes the entropy data
    // without the transforms. A skip to the very end would not read the data at all, so the
    // last row is read.
    const JDIMENSION rest = height - d.cinfo.output_scanline;
    if (rest > 0) {
        if (rest > 1 && !SkipRows(d, height - 1)) throw LibraryError(d, name);
        const RowTarget dropped{nullptr, height, 0, 0, 0};
        if (!ReadRows(d, row.data(), dropped)) throw LibraryError(d, name);
    }
    // No jpeg_finish_decompress: every row is in, and an error in what follows the last
    // scan must not cost the picture. The destructor releases the decoder.
    part.picture.warnings = Warnings(d);
    watch = d.watch;
    return part;
}

}  // namespace

PicturePart DecodeJpeg(std::span<const std::uint8_t> bytes, const std::string& name,
                       const DecodeRequest& request) {
    ScanWatch watch{};
    PicturePart part = DecodeOnce(bytes, name, request, watch);
    if (watch.cut_count == 0) return part;
    // Arithmetic-coded data that ends early: again, with what the decoder made of the missing
    // data left out.
    watch.applying = true;
    return DecodeOnce(bytes, name, request, watch);
}

}  // namespace zimbor::intake
