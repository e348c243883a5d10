// A save that stops before its rename, for the test that ends a save there with a signal:
//   zimbor_paused_save FILE SIZE
// writes SIZE bytes to FILE and, with the temporary file complete, waits 20 seconds for the
// signal before it renames it.
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "io/atomic_save.hpp"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::vector<std::uint8_t> bytes(std::strtoul(argv[2], nullptr, 10), 0x5A);
    zimbor::SaveFileAtomically(argv[1], bytes, {.beforeRename = [](const std::filesystem::path&) {
                                   std::this_thread::sleep_for(std::chrono::seconds(20));
                               }});
    return 0;
}
