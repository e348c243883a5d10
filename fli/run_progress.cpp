#include "fli/run_progress.hpp"

#include <algorithm>

namespace zimbor {

RunProgress::RunProgress(Reporter& caller, int passes)
    : caller_(caller), passes_(std::max(1, passes)) {}

void RunProgress::SetProgress(int position) {
    caller_.SetProgress(position);
    // A pass reports its lines 0..167 in order and then goes back to 0: its last line completes it.
    if (position >= kHeight - 1) {
        passesDone_ = std::min(passes_, passesDone_ + 1);
        linesInPass_ = 0;
    } else {
        linesInPass_ = std::max(0, position);
    }
    Ask();
}

bool RunProgress::Continue(double /*fraction*/) {
    Ask();
    return true;
}

double RunProgress::Fraction() const {
    const double lines = static_cast<double>(passesDone_) * kHeight + linesInPass_;
    return std::min(1.0, lines / (static_cast<double>(passes_) * kHeight));
}

void RunProgress::Ask() {
    if (!caller_.Continue(Fraction())) throw RunCancelled{};
}

}  // namespace zimbor
