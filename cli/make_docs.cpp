// zimbor_convert_docs MAN_PAGE COMPLETION: writes zimbor-convert's manual page and its bash
// completion script, both made from the option table, when the build runs it.
#include <fstream>
#include <iostream>
#include <string>

#include "cli/option_docs.hpp"

namespace {

bool Write(const char* path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    file.close();
    if (!file) std::cerr << "zimbor_convert_docs: " << path << ": cannot be written\n";
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zimbor_convert_docs MAN_PAGE COMPLETION\n";
        return 2;
    }
    const bool written =
        Write(argv[1], zimbor::cli::ManPage()) && Write(argv[2], zimbor::cli::BashCompletion());
    return written ? 0 : 1;
}
