#include "c64/files.hpp"

#include <algorithm>

namespace zimbor {

ProgramBuffer BuildProgramBuffer(const DisplayerTemplate& displayerTemplate,
                                 const C64Memory& memory) {
    ProgramBuffer buffer{};
    std::copy(displayerTemplate.begin(), displayerTemplate.end(), buffer.begin());
    std::copy_n(memory.begin() + kBankStart, kBankSize,
                buffer.begin() + static_cast<std::ptrdiff_t>(kProgramBankOffset));
    return buffer;
}

namespace {

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
    if (tail.size() > text.size()) return false;
    return std::equal(tail.begin(), tail.end(),
                      text.end() - static_cast<std::ptrdiff_t>(tail.size()),
                      [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
}

}  // namespace

std::filesystem::path WithExtension(const std::filesystem::path& name, std::string_view extension) {
    if (!name.has_filename()) return name;  // a folder: nothing to name, the save refuses it
    if (EndsWithIgnoringCase(name.filename().string(), extension)) return name;
    std::filesystem::path result = name;
    result += extension;
    return result;
}

}  // namespace zimbor
