#include "cli/run.hpp"

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "c64/conversion_files.hpp"
#include "c64/d64.hpp"
#include "c64/files.hpp"
#include "c64/readback.hpp"
#include "cli/emulator_launch.hpp"
#include "intake/crop.hpp"
#include "intake/framed_load.hpp"
#include "intake/input_file.hpp"
#include "intake/memory_budget.hpp"
#include "intake/picture.hpp"
#include "intake/text.hpp"
#include "io/argument_path.hpp"
#include "io/atomic_save.hpp"
#include "io/emulator.hpp"
#include "io/png_writer.hpp"
#include "io/ppm_writer.hpp"

namespace zimbor::cli {

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

[[noreturn]] void BadInput(const std::string& message) {
    throw RunError(Fault::BadInput, message);
}

// A path as messages show it: control characters escaped.
std::string Describe(const fs::path& path) {
    return IsStandardStream(path) ? "standard input" : EscapeControlCharacters(path.string());
}

// The name the decoders put in their messages (they escape it themselves).
std::string DecoderName(const fs::path& path) {
    return IsStandardStream(path) ? "standard input" : path.string();
}

// As much as a picture file may hold.
constexpr std::size_t kMaxInputBytes = std::size_t{1} << 30;

// A saved program or raw file is far smaller than this.
constexpr std::uint64_t kMaxSavedFileBytes = 1 << 20;

// Appends up to `count` more bytes of the stream; false at its end.
bool ReadMore(std::istream& in, Bytes& bytes, std::size_t count) {
    const std::size_t had = bytes.size();
    bytes.resize(had + count);
    in.read(reinterpret_cast<char*>(bytes.data() + had), static_cast<std::streamsize>(count));
    bytes.resize(had + static_cast<std::size_t>(in.gcount()));
    return static_cast<bool>(in);
}

// What an input file holds.
enum class InputKind { Picture, SavedFile };

// All of standard input, read to its end before anything is decoded. A picture is judged by its
// first bytes as a file is: anything but a JPEG, BMP, PNG or PPM is refused before the rest is
// read, so that an endless stream of zeros costs nothing.
Bytes ReadStandardInput(std::istream& in, InputKind kind) {
    Bytes bytes;
    bool more = true;
    if (kind == InputKind::Picture) {
        more = ReadMore(in, bytes, kPictureHeaderBytes);
        if (in.bad()) BadInput("standard input: cannot read it");
        if (!IsPictureStart(bytes)) BadInput("standard input: " + std::string(kNotAPicture));
    }
    const std::size_t limit = kind == InputKind::Picture ? kMaxInputBytes : kMaxSavedFileBytes;
    constexpr std::size_t kChunk = 1 << 16;
    while (more) {
        more = ReadMore(in, bytes, kChunk);
        if (bytes.size() > limit) {
            BadInput(std::string("standard input: too large (more than ") +
                     (kind == InputKind::Picture ? "1 GiB" : "1 MiB") + ")");
        }
    }
    if (in.bad()) BadInput("standard input: cannot read it");
    return bytes;
}

// The whole of an input file (or of standard input for "-"), or a clear error when it cannot be
// read: only regular files are read, never a pipe or a device that could block or never end.
Bytes ReadInput(const fs::path& path, std::istream& in, InputKind kind = InputKind::Picture) {
    if (IsStandardStream(path)) return ReadStandardInput(in, kind);
    try {
        return kind == InputKind::Picture ? ReadPictureFile(path)
                                          : ReadRegularFile(path, kMaxSavedFileBytes);
    } catch (const PictureError& e) {
        BadInput(e.what());
    }
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : "; ") + t;
    return out;
}

// What was done to the picture before the crop, for messages about its size: "" for nothing,
// else ", turned upright by its Exif tag, with --fill --pal-aspect" and the like.
std::string FramingNote(const IntakeSettings& intake, ExifOrientation orientation) {
    std::string note;
    if (orientation != ExifOrientation::Upright) note += ", turned upright by its Exif tag";
    if (!IsIdentity(intake.framing)) {
        note += ", with";
        for (const std::string& option : FramingOptions(intake.framing)) {
            // The scale as it is is not worth a word beside --pal-aspect.
            if (option != "--resize " + std::to_string(kMaxPercent)) note += " " + option;
        }
    }
    return note;
}

// A corner given on the command line must leave the whole crop inside the framed picture (or at
// 0 when the picture is smaller); a corner the framing chose always does.
void CheckCorner(const char* option, const std::optional<int>& given, int size, int cropSize,
                 const fs::path& path, const std::string& note) {
    const int last = std::max(0, size - cropSize);
    if (given && *given > last) {
        BadInput(std::string(option) + " " + std::to_string(*given) + " is outside 0.." +
                 std::to_string(last) + " for " + Describe(path) + " (" + std::to_string(size) +
                 " pixels " + (cropSize == kWidth ? "wide" : "high") + note + ")");
    }
}

struct Crop {
    CanvasImage pixels{};               // black where the picture does not reach
    std::vector<std::string> warnings;  // damage the decoder found, in plain words
};

// The 144 x 168 crop of a picture file: the picture turned upright and framed (LoadFramedPicture),
// then cut at the corner given, or where the framing puts it. A picture smaller than the crop
// sits in the top-left corner on black. At 100% only the crop's rows and columns are decoded
// where the format allows. With --strict, a damaged picture is refused.
Crop ReadCrop(const fs::path& path, const Options& o, std::istream& in) {
    const Bytes bytes = ReadInput(path, in);
    Crop crop;
    if (LooksLikePpm(bytes)) {
        // A PPM is a 144 x 168 picture, the crop itself at 100%: the corner is checked against
        // its framed size before it is read.
        const Framing& framing = o.intake.framing;
        const FrameSize size = framing.mode == ScaleMode::Fit
                                   ? FrameSize{kWidth, kHeight}
                                   : ScaledSize(kWidth, kHeight, framing);
        const std::string note = FramingNote(o.intake, ExifOrientation::Upright);
        CheckCorner("--x", o.cropX, size.width, kWidth, path, note);
        CheckCorner("--y", o.cropY, size.height, kHeight, path, note);
        SourcePicture picture;
        try {
            const CanvasImage pixels = DecodePpmCrop(bytes, Describe(path));
            picture.pixels.assign(pixels.begin(), pixels.end());
        } catch (const PictureError& e) {
            BadInput(e.what());
        }
        const FramedPicture framed = FramePicture(std::move(picture), framing);
        DrawPicture(crop.pixels, framed.picture, -o.cropX.value_or(framed.cropLeft),
                    -o.cropY.value_or(framed.cropTop));
        return crop;
    }
    const PictureFormat format = RecognisePictureFormat(bytes);
    if (format == PictureFormat::Unrecognised) {
        BadInput(Describe(path) + ": " + std::string(kNotAPicture));
    }
    LoadedPicture loaded;
    try {
        loaded = LoadFramedPicture(bytes, format, DecoderName(path), o.intake,
                                   CropCorner{.left = o.cropX, .top = o.cropY});
    } catch (const PictureError& e) {
        BadInput(e.what());
    }
    const std::string note = FramingNote(o.intake, loaded.orientation);
    CheckCorner("--x", o.cropX, loaded.size.width, kWidth, path, note);
    CheckCorner("--y", o.cropY, loaded.size.height, kHeight, path, note);
    DrawPicture(crop.pixels, loaded.picture, loaded.left - loaded.cropLeft,
                loaded.top - loaded.cropTop);
    crop.warnings = std::move(loaded.picture.warnings);
    if (o.strict && !crop.warnings.empty()) BadInput(Describe(path) + ": " + Joined(crop.warnings));
    return crop;
}

// One line on stderr for a damaged picture that was still converted; none with --quiet, which
// leaves only errors (--strict makes the damage one).
void Warn(std::ostream& err, const Options& o, const fs::path& path,
          const std::vector<std::string>& warnings) {
    if (o.quiet || warnings.empty()) return;
    err << "warning: " << Describe(path) << ": " << Joined(warnings) << "\n";
}

// Shows a conversion's progress on a terminal: one line, redrawn in place, with the stage's status
// and how far the whole conversion has come (the run's own fraction); it ends at 100% and is
// cleared.
class TerminalProgress final : public Reporter {
  public:
    explicit TerminalProgress(std::ostream& err) : err_(err) {}
    ~TerminalProgress() override { err_ << kClearLine << std::flush; }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void SetStatus(std::string_view text) override {
        status_ = std::string(text.substr(0, text.find_last_not_of(' ') + 1));
        Draw();
    }
    bool Continue(double fraction) override {
        percent_ = std::clamp(static_cast<int>(fraction * 100), 0, 100);
        Draw();
        return true;
    }
    // The conversion is done: the line shows 100% before it is cleared.
    void Finish() {
        percent_ = 100;
        Draw();
    }

  private:
    static constexpr std::string_view kClearLine = "\r\033[K";

    void Draw() {
        if (percent_ == drawnPercent_ && status_ == drawnStatus_) return;
        drawnPercent_ = percent_;
        drawnStatus_ = status_;
        err_ << kClearLine << status_ << " " << percent_ << "%" << std::flush;
    }

    std::ostream& err_;
    std::string status_;
    int percent_ = 0;
    int drawnPercent_ = -1;
    std::string drawnStatus_;
};

struct OutputFile {
    fs::path path;
    Bytes bytes;
};

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// What a file that is neither a regular file nor a folder is, for a message; empty for those
// and for a name that does not exist.
std::string SpecialKind(const fs::path& path) {
    std::error_code ec;
    switch (fs::status(path, ec).type()) {
        case fs::file_type::fifo:
            return "a named pipe";
        case fs::file_type::character:
            return "a character device";
        case fs::file_type::block:
            return "a block device";
        case fs::file_type::socket:
            return "a socket";
        case fs::file_type::unknown:
            return "a special file";
        default:
            return {};
    }
}

// The file an output option names: "-" (standard output) as it is, else with the extension
// appended when missing. A name that is a device, a named pipe or a socket is refused when the
// extension is appended: it would name a new file beside it (-o /dev/null would write
// /dev/null.prg). With the extension the name is the file itself, which the save refuses when it
// is not a regular file. (A folder's name with the extension is a plain file beside it:
// -o shots --dump shots.)
fs::path Target(const fs::path& name, std::string_view extension) {
    if (IsStandardStream(name)) return name;
    const fs::path target = WithExtension(name, extension);
    if (const std::string kind = SpecialKind(name); !kind.empty() && target != name) {
        throw RunError(Fault::WriteFailed, "cannot save \"" + target.string() + "\": " +
                                               name.string() + " is " + kind + ", not a file");
    }
    return target;
}

// Refuses, before anything is written, an output that would replace one of the pictures read.
void RefuseOverwritingInputs(const std::vector<OutputFile>& files,
                             const std::vector<fs::path>& inputs) {
    for (const OutputFile& f : files) {
        std::error_code ec;
        if (IsStandardStream(f.path) || !fs::exists(f.path, ec)) continue;
        for (const fs::path& input : inputs) {
            if (IsStandardStream(input)) continue;
            if (fs::equivalent(f.path, input, ec)) {
                BadInput("writing " + Describe(f.path) + " would replace the picture " +
                         Describe(input));
            }
        }
    }
}

void MakeFolder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        throw RunError(Fault::WriteFailed,
                       Describe(dir) + ": cannot create the folder: " +
                           (ec ? ec.message() : std::string("a file of that name exists")));
    }
}

// Writes every output, each complete or not at all, into its folder, which is created when
// missing; "-" goes to `out`, standard output. `written` names the files that are there, also
// when a later one fails.
void WriteAll(const std::vector<OutputFile>& files, std::vector<fs::path>& written,
              std::ostream& out) {
    for (const OutputFile& f : files) {
        if (IsStandardStream(f.path)) {
            errno = 0;
            out.write(reinterpret_cast<const char*>(f.bytes.data()),
                      static_cast<std::streamsize>(f.bytes.size()));
            if (out) out.flush();
            if (!out) {
                const int error = errno;
                throw RunError(
                    Fault::WriteFailed,
                    "cannot write to standard output" +
                        (error != 0 ? ": " + std::string(std::strerror(error)) : std::string()),
                    true);
            }
            continue;
        }
        if (f.path.has_parent_path()) MakeFolder(f.path.parent_path());
        try {
            SaveFileAtomically(f.path, f.bytes);
        } catch (const SaveError& e) {
            throw RunError(Fault::WriteFailed, e.what());
        }
        written.push_back(f.path);
    }
}

// True when an output goes to standard output.
// Writes the files and names each one written, also those written before one that fails.
void WriteAndReport(const std::vector<OutputFile>& files, std::ostream& out,
                    std::ostream& messages) {
    std::vector<fs::path> written;
    const auto report = [&] {
        for (const fs::path& p : written)
            messages << "wrote " << EscapeControlCharacters(p.string()) << "\n";
    };
    try {
        WriteAll(files, written, out);
    } catch (const RunError&) {
        report();
        throw;
    }
    report();
}

bool FileOnStandardOutput(const Options& o) {
    for (const auto& file : {o.program, o.raw, o.png, o.d64}) {
        if (file && IsStandardStream(*file)) return true;
    }
    return false;
}

// Where the run's own lines go: standard output, or standard error when standard output
// carries a file; nowhere with --quiet.
std::ostream& Messages(const Options& o, std::ostream& out, std::ostream& err,
                       std::ostream& nowhere) {
    if (o.quiet) return nowhere;
    return FileOnStandardOutput(o) ? err : out;
}

std::string ColourName(int index) {
    return std::to_string(index) + " (" +
           std::string(C64ColourNames[static_cast<std::size_t>(index & 15)]) + ")";
}

struct Converted {
    std::unique_ptr<ConversionState> state = std::make_unique<ConversionState>();
    ConversionResult result;
};

Converted Convert(const CanvasImage& crop, const Settings& settings, Reporter& reporter) {
    Converted c;
    c.result = Process(crop, settings, *c.state, reporter);
    return c;
}

// E.g. "overlay 8 (Orange), pixel error 12%, score 3.21 (SSIM 0.931)"; with --dither best also
// what it chose: ", dither floyd-steinberg, YUV distance, refined".
std::string Summary(const Converted& c, const Settings& settings) {
    const ConversionResult& r = c.result;
    std::ostringstream out;
    if (settings.previewOnly) {
        out << "reduced to the C64 colours only (preview only)";
    } else {
        out << "overlay " << ColourName(r.overlay) << ", pixel error " << r.pixelErrorPercent
            << "%, score " << std::fixed;
        out.precision(2);
        out << r.score.distance << " (SSIM ";
        out.precision(3);
        out << r.score.ssim << ")";
    }
    if (settings.dither == DitherMode::Best) {
        out << ", dither " << TextOf(r.dither).word << ", "
            << (r.yuvDistance ? "YUV distance" : "RGB distance") << (r.refined ? ", refined" : "");
    }
    return out.str();
}

// One of the conversion's files; a disk and the program on it are named after the picture.
Bytes FileBytes(ConversionFile file, const ConversionState& state,
                std::string_view pictureName = {}) {
    return ConversionFileBytes(file, state.displayerTemplate, state.memory, state.rawBuffer,
                               pictureName);
}

const Plane& PictureToShow(const Converted& c, const Settings& settings) {
    return settings.previewOnly ? c.state->planes.MappedImage : c.state->planes.FinalImage;
}

// The crop that the conversion started from, and its planes.
std::vector<OutputFile> DumpFiles(const fs::path& dir, const CanvasImage& crop, const Converted& c,
                                  const Settings& settings) {
    std::vector<std::int32_t> cropColours(crop.size());
    std::transform(crop.begin(), crop.end(), cropColours.begin(), CanvasToPlane);
    const ColourPlanes& planes = c.state->planes;
    std::vector<OutputFile> files{
        {dir / "crop.ppm", EncodePpm(cropColours, kWidth, kHeight)},
        {dir / "mapped.ppm", EncodePpm(planes.MappedImage, kWidth, kHeight)}};
    if (!settings.previewOnly) {
        files.push_back({dir / "final.ppm", EncodePpm(planes.FinalImage, kWidth, kHeight)});
        files.push_back({dir / "hires.ppm", EncodePpm(planes.HiresLayer, kWidth, kHeight)});
        files.push_back({dir / "sprite.ppm", EncodePpm(planes.SpriteLayer, kWidth, kHeight)});
        std::ostringstream info;
        const ConversionResult& r = c.result;
        info << "overlay " << r.overlay << "\n"
             << "background " << r.background << "\n"
             << "layer_error " << r.layerError << "\n"
             << "pixel_error " << r.pixelErrorPercent << "\n"
             << std::fixed;
        info.precision(4);
        info << "score_distance " << r.score.distance << "\n"
             << "score_ssim " << r.score.ssim << "\n"
             << "dither " << TextOf(r.dither).word << "\n"
             << "yuv_distance " << (r.yuvDistance ? 1 : 0) << "\n"
             << "refined " << (r.refined ? 1 : 0) << "\n";
        files.push_back({dir / "info.txt", ToBytes(info.str())});
    }
    return files;
}

// Holds back SIGINT, SIGTERM and SIGHUP from now until it goes, when the streams are flushed and
// a signal that came meanwhile ends the process as usual. The emulator started meanwhile gets
// them itself (a terminal's Ctrl+C reaches its whole process group). It holds them for the
// calling thread: the run's only one by then, as the conversion's helpers have ended.
class SignalsHeld {
  public:
    SignalsHeld(std::ostream& out, std::ostream& err) : out_(out), err_(err) {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() {
        out_.flush();
        err_.flush();
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    std::ostream& out_;
    std::ostream& err_;
    sigset_t previous_{};
};

// A new private folder in the system's temporary folder, removed with all it holds when it goes.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::error_code ec;
        const fs::path base = fs::temp_directory_path(ec);
        if (ec) {
            const char* variable = std::getenv("TMPDIR");
            throw RunError(Fault::WriteFailed,
                           std::string("cannot create a temporary folder for the program file") +
                               (variable != nullptr ? std::string(" in ") + variable + " (TMPDIR)"
                                                    : std::string()) +
                               ": " + ec.message());
        }
        std::string name = (base / "zimbor-run-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            throw RunError(Fault::WriteFailed,
                           name + ": cannot create a temporary folder: " +
                               std::error_code(errno, std::generic_category()).message());
        }
        path_ = name;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// The emulator that --run starts, found before any work is done: none is bad input.
EmulatorEnvironment FindEmulator() {
    EmulatorEnvironment environment = EmulatorEnvironment::FromProcess();
    try {
        EmulatorCommand("program.prg", environment);
    } catch (const EmulatorError& e) {
        BadInput(e.what());
    }
    return environment;
}

// Starts the program file in the emulator and waits for it to end. `saved` is the file -o
// wrote, if any; otherwise the program goes into a temporary folder, named after the picture,
// and the folder is removed afterwards, also when a signal comes while the emulator runs.
void RunInEmulator(const EmulatorEnvironment& environment, const std::optional<fs::path>& saved,
                   const Bytes& program, const std::string& name, std::ostream& messages,
                   std::ostream& out, std::ostream& err, bool fileOnStandardOutput) {
    const SignalsHeld held(out, err);
    std::optional<TemporaryFolder> temporary;
    fs::path file;
    if (saved) {
        file = *saved;
    } else {
        temporary.emplace();
        file = temporary->path() / (name + std::string(kProgramExtension));
        try {
            SaveFileAtomically(file, program);
        } catch (const SaveError& e) {
            throw RunError(Fault::WriteFailed, e.what());
        }
    }
    std::vector<std::string> argv;
    try {
        argv = EmulatorCommand(AsArgument(file), environment);
    } catch (const EmulatorError& e) {
        BadInput(e.what());
    }
    messages << "starting";
    for (const std::string& word : argv) messages << " " << EscapeControlCharacters(word);
    messages << "\n" << std::flush;
    try {
        LaunchAndWait(argv, fileOnStandardOutput);
    } catch (const EmulatorError& e) {
        throw RunError(Fault::EmulatorFailed, e.what());
    }
}

void RunSingle(const Options& o, std::istream& in, std::ostream& out, std::ostream& err,
               bool progressOnTerminal) {
    const fs::path& picture = o.pictures.front();
    std::optional<EmulatorEnvironment> emulator;
    if (o.run) emulator = FindEmulator();
    const Crop crop = ReadCrop(picture, o, in);
    Warn(err, o, picture, crop.warnings);

    NullReporter silent;
    std::optional<TerminalProgress> progress;
    if (progressOnTerminal && !o.quiet) progress.emplace(err);
    const Converted c =
        Convert(crop.pixels, o.settings, progress ? static_cast<Reporter&>(*progress) : silent);
    if (progress) progress->Finish();
    progress.reset();

    std::vector<OutputFile> files;
    if (o.program) {
        files.push_back(
            {Target(*o.program, kProgramExtension), FileBytes(ConversionFile::Program, *c.state)});
    }
    if (o.raw) {
        files.push_back({Target(*o.raw, kRawExtension), FileBytes(ConversionFile::Raw, *c.state)});
    }
    if (o.png) {
        files.push_back({Target(*o.png, ".png"),
                         EncodePng(PictureToShow(c, o.settings), kWidth, kHeight, o.scale)});
    }
    if (o.d64) {
        // The file on the disk is named after the picture; one read from standard input has
        // no name, and takes the disk image's.
        const fs::path disk = Target(*o.d64, kDiskImageExtension);
        const fs::path named = IsStandardStream(picture) ? disk : picture;
        files.push_back(
            {disk, FileBytes(ConversionFile::DiskImage, *c.state,
                             IsStandardStream(named) ? std::string() : named.stem().string())});
    }
    if (o.dump) {
        for (OutputFile& f : DumpFiles(*o.dump, crop.pixels, c, o.settings))
            files.push_back(std::move(f));
    }
    RefuseOverwritingInputs(files, o.pictures);
    std::ostream nowhere(nullptr);
    std::ostream& messages = Messages(o, out, err, nowhere);
    messages << Summary(c, o.settings) << "\n";
    if (o.dump) MakeFolder(*o.dump);
    WriteAndReport(files, out, messages);

    if (emulator) {
        std::optional<fs::path> saved;
        if (o.program && !IsStandardStream(*o.program))
            saved = Target(*o.program, kProgramExtension);
        const std::string name =
            IsStandardStream(picture) ? std::string("picture") : picture.stem().string();
        RunInEmulator(*emulator, saved, FileBytes(ConversionFile::Program, *c.state), name,
                      messages, out, err, FileOnStandardOutput(o));
    }
}

struct BatchResult {
    std::optional<Fault> fault;  // none when the picture converted
    std::string message;         // the summary, or the error
    std::vector<std::string> warnings;
    std::vector<fs::path> written;
};

// With several pictures at once, each conversion keeps to its own thread. The decode waits
// until its estimate from the header fits the memory budget beside the others'.
BatchResult ConvertOne(const Options& o, const fs::path& picture, MemoryBudget& budget) {
    BatchResult r;
    try {
        MemoryBudget::Lease lease;
        try {
            lease = budget.Acquire(EstimateLoadBytes(picture, o.intake));
        } catch (const PictureError& e) {
            BadInput(e.what());
        }
        std::istringstream noInput;  // a batch reads no standard input
        const Crop crop = ReadCrop(picture, o, noInput);
        lease.Release();
        r.warnings = crop.warnings;
        NullReporter quiet;
        const Converted c = Convert(crop.pixels, o.settings, quiet);
        const fs::path base = *o.outDir / picture.stem();
        // Each file is named after the picture, with its kind's extension.
        const auto file = [&](ConversionFile kind) {
            return OutputFile{fs::path(base.string() + std::string(ExtensionOf(kind))),
                              FileBytes(kind, *c.state, picture.stem().string())};
        };
        std::vector<OutputFile> files{file(ConversionFile::Program)};
        if (o.batchRaw) files.push_back(file(ConversionFile::Raw));
        if (o.batchPng) {
            files.push_back({fs::path(base.string() + ".png"),
                             EncodePng(PictureToShow(c, o.settings), kWidth, kHeight, o.scale)});
        }
        if (o.batchD64) files.push_back(file(ConversionFile::DiskImage));
        RefuseOverwritingInputs(files, o.pictures);
        r.message = Summary(c, o.settings);
        std::ostream noOutput(nullptr);  // nor writes to standard output
        WriteAll(files, r.written, noOutput);
    } catch (const RunError& e) {
        r.fault = e.fault();
        r.message = e.what();
        if (!r.written.empty()) {
            r.message += " (already written:";
            for (const fs::path& p : r.written)
                r.message += " " + EscapeControlCharacters(p.string());
            r.message += ")";
        }
    } catch (const std::exception& e) {
        r.fault = Fault::Internal;
        r.message = Describe(picture) + ": " + e.what();
    }
    return r;
}

// The pictures given more than once: true for each repeat of a picture given before it, the same
// file under the same file name (pic.jpg and ./pic.jpg, say), which would write the same files.
// A repeat is converted once, with the first; it is no clash.
std::vector<bool> Repeats(const Options& o) {
    std::vector<bool> repeat(o.pictures.size());
    for (std::size_t i = 0; i < o.pictures.size(); ++i) {
        for (std::size_t j = 0; j < i && !repeat[i]; ++j) {
            const fs::path& a = o.pictures[i];
            const fs::path& b = o.pictures[j];
            std::error_code ec;
            repeat[i] = a.filename() == b.filename() &&
                        (a.lexically_normal() == b.lexically_normal() || fs::equivalent(a, b, ec));
        }
    }
    return repeat;
}

// Pictures of the same name would write the same files: none of them is converted, each is
// reported with the others of its name. An empty message for a picture whose name is its own.
// Repeats of a picture are left out: a picture does not clash with itself.
std::vector<std::string> NameClashes(const Options& o, const std::vector<bool>& repeat) {
    std::map<fs::path, std::vector<std::size_t>> byStem;
    for (std::size_t i = 0; i < o.pictures.size(); ++i) {
        if (!repeat[i]) byStem[o.pictures[i].stem()].push_back(i);
    }
    std::vector<std::string> clashes(o.pictures.size());
    for (const auto& [stem, indices] : byStem) {
        if (indices.size() < 2) continue;
        for (std::size_t i : indices) {
            std::vector<std::string> names;
            for (std::size_t j : indices) {
                if (j != i) names.push_back(Describe(o.pictures[j]));
            }
            std::string others = names.front();
            for (std::size_t k = 1; k < names.size(); ++k)
                others += (k + 1 == names.size() ? " and " : ", ") + names[k];
            clashes[i] = Describe(o.pictures[i]) + ": not converted: " + others + " would write " +
                         Describe(*o.outDir / stem) + ".prg too";
        }
    }
    return clashes;
}

std::vector<Fault> RunBatch(const Options& o, std::ostream& out, std::ostream& err) {
    MakeFolder(*o.outDir);
    const std::vector<bool> repeat = Repeats(o);
    const std::vector<std::string> clashes = NameClashes(o, repeat);

    const std::size_t count = o.pictures.size();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t workers =
        std::min<std::size_t>(count, o.jobs > 0 ? static_cast<std::size_t>(o.jobs) : cores);
    constexpr std::uint64_t kMebibyte = std::uint64_t{1} << 20;
    MemoryBudget budget(o.memoryMb ? static_cast<std::uint64_t>(*o.memoryMb) * kMebibyte
                                   : DefaultMemoryBudget());
    std::vector<BatchResult> results(count);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            if (repeat[i]) continue;
            if (clashes[i].empty()) {
                results[i] = ConvertOne(o, o.pictures[i], budget);
            } else {
                results[i] = {
                    .fault = Fault::BadInput, .message = clashes[i], .warnings = {}, .written = {}};
            }
        }
    };
    std::vector<std::jthread> pool;
    for (std::size_t t = 1; t < workers; ++t) pool.emplace_back(work);
    work();
    pool.clear();

    std::ostream nowhere(nullptr);
    std::ostream& messages = Messages(o, out, err, nowhere);
    std::vector<Fault> faults;
    for (std::size_t i = 0; i < count; ++i) {
        if (repeat[i]) continue;
        const BatchResult& r = results[i];
        Warn(err, o, o.pictures[i], r.warnings);
        if (!r.fault) {
            messages << Describe(o.pictures[i]) << ": " << r.message;
            for (const fs::path& p : r.written)
                messages << (p == r.written.front() ? " -> " : ", ")
                         << EscapeControlCharacters(p.string());
            messages << "\n";
        } else {
            err << kProgramName << ": " << EscapeControlCharacters(r.message) << "\n";
            faults.push_back(*r.fault);
        }
    }
    return faults;
}

// Reads a saved program or raw file back and writes the picture it shows.
void RunRender(const Options& o, std::istream& in, std::ostream& out, std::ostream& err) {
    const fs::path& path = *o.render;
    const Bytes bytes = ReadInput(path, in, InputKind::SavedFile);
    const bool raw = bytes.size() == kBankSize;
    if (raw && !o.overlay) {
        BadInput(Describe(path) + ": a raw file holds no overlay colour: give it with --overlay N");
    }
    if (!raw && o.overlay) {
        BadInput("--overlay is for raw files; " + Describe(path) +
                 " is read as a program file, which holds its own overlay colour");
    }
    ShownPicture shown;
    try {
        shown = raw ? ReadRawFile(bytes, *o.overlay, o.settings.palette)
                    : ReadProgramFile(bytes, o.settings.palette);
    } catch (const SavedFileError& e) {
        BadInput(Describe(path) + ": " + e.what());
    }

    std::vector<std::int32_t> pixels(shown.pixels.begin(), shown.pixels.end());
    int width = kWidth;
    int height = kHeight;
    if (o.screen) {
        pixels = ShowScreen(shown).pixels;
        width = kScreenWidth;
        height = kScreenHeight;
    }
    std::vector<OutputFile> files;
    if (o.png) files.push_back({Target(*o.png, ".png"), EncodePng(pixels, width, height, o.scale)});
    if (o.dump) files.push_back({*o.dump / "final.ppm", EncodePpm(pixels, width, height)});
    RefuseOverwritingInputs(files, {path});
    std::ostream nowhere(nullptr);
    std::ostream& messages = Messages(o, out, err, nowhere);
    messages << (raw ? "raw file" : "program file") << ": overlay "
             << ColourName(shown.overlayColour) << ", background "
             << ColourName(shown.backgroundColour) << "\n";
    if (o.dump) MakeFolder(*o.dump);
    WriteAndReport(files, out, messages);
}

}  // namespace

std::vector<Fault> Run(const Options& o, std::istream& in, std::ostream& out, std::ostream& err,
                       bool progressOnTerminal) {
    if (o.help) {
        out << UsageText();
    } else if (o.version) {
        out << kProgramName << " " << kVersion << "\n";
    } else if (o.render) {
        RunRender(o, in, out, err);
    } else if (o.outDir) {
        return RunBatch(o, out, err);
    } else {
        RunSingle(o, in, out, err, progressOnTerminal);
    }
    return {};
}

std::vector<Fault> Run(const Options& o, std::ostream& out, std::ostream& err,
                       bool progressOnTerminal) {
    return Run(o, std::cin, out, err, progressOnTerminal);
}

}  // namespace zimbor::cli
