// Writing a file so that it is either the old file or the whole new one, never half of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>

namespace zimbor {

// A file that could not be written; the message names the file and the reason.
class SaveError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Points where a test steps into a save; a save of the program's own passes none.
struct SaveHooks {
    // Called with the temporary file, complete and synced, before it is renamed over the target.
    // Whatever it throws ends the save as a failure would: the temporary file is removed.
    std::function<void(const std::filesystem::path& temporary)> beforeRename;
};

// Writes the bytes to a temporary file in the target's folder (".zimbor-XXXXXXXX.tmp"), syncs
// it to disk and renames it over the target only when it is complete, then syncs the folder so
// that the new name survives a power cut: the target is either the old file or the whole new
// one. Throws SaveError; no temporary file is left behind, also when SIGINT, SIGTERM or SIGHUP
// ends the program during the save (a handler removes it, then the signal ends the program as
// usual; signals that the program ignores or handles itself are left alone).
void SaveFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                        const SaveHooks& hooks = {});

}  // namespace zimbor
