#include "colour/oklab.hpp"

#include <cmath>

namespace zimbor {

const std::array<float, 256>& SrgbToLinearTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (std::size_t v = 0; v < t.size(); ++v) {
            const double c = static_cast<double>(v) / 255.0;
            t[v] =
                static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table;
}

OklabPalette::OklabPalette(const PaletteTables& palette) {
    for (std::size_t i = 0; i < kColourCount; ++i) {
        linear[i] = PlaneToLinear(palette.colours[i]);
        lab[i] = LinearToOklab(linear[i]);
    }
}

}  // namespace zimbor
