#include "io/emulator.hpp"

#include <cstdlib>
#include <system_error>

namespace zimbor {

namespace {

#ifdef _WIN32
constexpr char kSearchPathSeparator = ';';
#else
constexpr char kSearchPathSeparator = ':';
#endif

constexpr std::string_view kFilePlaceholder = "{}";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Characters that a backslash inside double quotes keeps literally; before any other it stays.
bool EscapableInDoubleQuotes(char c) {
    return c == '$' || c == '`' || c == '"' || c == '\\' || c == '\n';
}

bool IsExecutableFile(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::is_regular_file(status)) return false;
    using std::filesystem::perms;
    return (status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) !=
           perms::none;
}

// Replaces every "{}" in the word by the file; says whether there was one.
bool SubstituteFile(std::string& word, const std::string& file) {
    bool replaced = false;
    for (std::size_t at = word.find(kFilePlaceholder); at != std::string::npos;
         at = word.find(kFilePlaceholder, at + file.size())) {
        word.replace(at, kFilePlaceholder.size(), file);
        replaced = true;
    }
    return replaced;
}

}  // namespace

EmulatorEnvironment EmulatorEnvironment::FromProcess() {
    EmulatorEnvironment environment;
    if (const char* command = std::getenv(std::string(kEmulatorVariable).c_str())) {
        environment.command = command;
    }
    if (const char* path = std::getenv("PATH")) environment.searchPath = path;
    return environment;
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;  // a word has begun, even if it is still empty ("")
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (IsBlank(c)) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else if (c == '\\') {
            if (i + 1 == line.size()) throw EmulatorError("the command line ends with a backslash");
            ++i;
            if (line[i] == '\n') continue;  // a line continuation: nothing
            word += line[i];
            inWord = true;
        } else if (c == '\'') {
            const std::size_t close = line.find('\'', i + 1);
            if (close == std::string_view::npos) {
                throw EmulatorError("the command line has an unterminated ' quote");
            }
            word.append(line.substr(i + 1, close - i - 1));
            i = close;
            inWord = true;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i == line.size()) {
                    throw EmulatorError("the command line has an unterminated \" quote");
                }
                if (line[i] == '"') break;
                if (line[i] == '\\' && i + 1 < line.size() &&
                    EscapableInDoubleQuotes(line[i + 1])) {
                    ++i;
                    if (line[i] != '\n') word += line[i];
                } else {
                    word += line[i];
                }
            }
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

std::filesystem::path FindOnPath(std::string_view program, std::string_view searchPath) {
    if (searchPath.empty()) return {};
    std::size_t begin = 0;
    while (begin <= searchPath.size()) {
        std::size_t end = searchPath.find(kSearchPathSeparator, begin);
        if (end == std::string_view::npos) end = searchPath.size();
        const std::string_view folder = searchPath.substr(begin, end - begin);
        const std::filesystem::path candidate =
            std::filesystem::path(folder.empty() ? "." : folder) / program;
        if (IsExecutableFile(candidate)) return candidate;
        begin = end + 1;
    }
    return {};
}

std::vector<std::string> EmulatorCommand(const std::filesystem::path& programFile,
                                         const EmulatorEnvironment& environment) {
    const std::string file = programFile.string();
    if (environment.command) {
        std::vector<std::string> words;
        try {
            words = SplitCommandLine(*environment.command);
        } catch (const EmulatorError& e) {
            throw EmulatorError(std::string(kEmulatorVariable) + " cannot be read: " + e.what());
        }
        if (!words.empty()) {
            bool placed = false;
            for (std::string& word : words) placed = SubstituteFile(word, file) || placed;
            if (!placed) words.push_back(file);
            return words;
        }
    }
    const std::filesystem::path vice = FindOnPath(kViceEmulator, environment.searchPath);
    if (vice.empty()) throw EmulatorError(std::string(kNoEmulatorMessage));
    return {vice.string(), "-autostartprgmode", "1", "-autostart", file};
}

}  // namespace zimbor
