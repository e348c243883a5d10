// Many saves at once, for the test that ends them with a signal at random moments:
//   zimbor_save_storm FOLDER THREADS
// Each thread saves FOLDER/<thread>.bin over and over (4 KiB each time) until a signal ends the
// program. A line on standard output says that the first save is done, so that the signal
// handlers are in place.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "io/atomic_save.hpp"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::filesystem::path folder = argv[1];
    const int threads = std::atoi(argv[2]);
    const std::vector<std::uint8_t> bytes(4096, 0x5A);
    zimbor::SaveFileAtomically(folder / "first.bin", bytes);
    std::puts("saving");
    std::fflush(stdout);
    std::vector<std::jthread> savers;
    for (int t = 0; t < threads; ++t) {
        savers.emplace_back([&, t] {
            const std::filesystem::path file = folder / (std::to_string(t) + ".bin");
            for (;;) {
                try {
                    zimbor::SaveFileAtomically(file, bytes);
                } catch (const zimbor::SaveError&) {
                    // The program is ending: no more saves start once a signal has come.
                }
            }
        });
    }
    return 0;
}
