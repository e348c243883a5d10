// The progress of a whole run as one fraction, and the caller's "go on?" carried into the stages.
//
// Every stage reports each of its 168 lines through SetProgress(0..167); a run knows how many such
// passes it makes (the tone, a dither, the mapping, the 16 overlay trials and the final pass). A
// RunProgress stands between the stages and the caller's reporter: it passes every call on
// unchanged, in the same order, and after each line it asks the caller's Continue() with the share
// of the run's lines done so far. When the answer is no, the line ends the run by throwing
// RunCancelled, which the run catches at its top.
#pragma once

#include "colour/report.hpp"

namespace zimbor {

// Thrown out of the stages when the caller answered that the run should not go on.
struct RunCancelled {};

class RunProgress final : public Reporter {
  public:
    // `passes`: the 168-line passes the whole run makes, at least 1.
    RunProgress(Reporter& caller, int passes);

    void SetStatus(std::string_view text) override { caller_.SetStatus(text); }
    void RepaintStatus() override { caller_.RepaintStatus(); }
    void SetProgress(int position) override;
    void ShowPlane(Preview which, const Plane& plane) override { caller_.ShowPlane(which, plane); }
    void ClearPreviews() override { caller_.ClearPreviews(); }
    void SetPixelErrorText(std::string_view text) override { caller_.SetPixelErrorText(text); }
    // A run nested in this one asks with its own share; this run answers for its own.
    bool Continue(double fraction) override;

    // The share of the run done so far, 0 to 1.
    double Fraction() const;

  private:
    // Asks the caller with the share done; throws RunCancelled when it says stop.
    void Ask();

    Reporter& caller_;
    int passes_;
    int passesDone_ = 0;
    int linesInPass_ = 0;  // lines of the pass under way
};

}  // namespace zimbor
