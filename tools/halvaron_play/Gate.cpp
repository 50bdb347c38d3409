/*
 * Writes what a run saw of a gate as one line, reads that line back, and decides whether the gate
 * behaved. The checks go in the order things happen to a player: opened, frames read, posts on
 * screen, pixels changed, posts seen, hero through. Each later message leans on the numbers the
 * earlier checks have passed, so the order matters.
 */
#include "halvaron_play/Gate.h"

#include <cstdio>
#include <sstream>

namespace playtool {

namespace {

// Divides by 60.0 to keep the fraction: 97 steps give "1.62 s".
std::string secondsAfter(int steps)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", steps / 60.0);
    return text;
}

}  // namespace

std::string gateText(const GateRun& run)
{
    const auto n = [](int v) { return std::to_string(v); };
    return "opened " + n(run.opened) + " read " + n(run.readFrom) + " " + n(run.readTo) + " posts " + n(run.posts) +
           " changed " + n(run.changed) + " seen " + n(run.seenFirst) + " " + n(run.seenLast) + " through " +
           n(run.through);
}

// Reads into a GateRun of its own and copies it at the end, so `run` is untouched when the text is
// refused.
bool parseGateText(const std::string& text, GateRun& run)
{
    std::istringstream in(text);
    std::string w[7];
    GateRun read;
    // The label words are compared only after the numbers were read; the extra read into w[6] must
    // fail, which refuses a line with anything after the last number.
    if (!(in >> w[0] >> read.opened >> w[1] >> read.readFrom >> read.readTo >> w[2] >> read.posts >> w[3] >>
          read.changed >> w[4] >> read.seenFirst >> read.seenLast >> w[5] >> read.through) ||
        (in >> w[6]) || w[0] != "opened" || w[1] != "read" || w[2] != "posts" || w[3] != "changed" ||
        w[4] != "seen" || w[5] != "through") {
        return false;
    }
    run = read;
    return true;
}

std::string checkGate(const GateRun& run, std::string& summary)
{
    const auto n = [](int v) { return std::to_string(v); };
    summary.clear();
    if (run.opened < 0) {
        return "the gate was never opened";
    }
    const std::string opened = "the gate opened at step " + n(run.opened);
    const std::string frames = "steps " + n(run.readFrom) + " and " + n(run.readTo);
    // For a gate opened at step 612 both frames must lie in 618 to 660, the second after the
    // first. Frames never read are -1 and fail here too.
    if (run.readFrom < run.opened + kGateReadFrom || run.readTo > run.opened + kGateReadTo ||
        run.readTo <= run.readFrom) {
        return opened + ", but no two frames were read back between 0.1 s and 0.8 s after it (" +
               (run.readFrom < 0 ? std::string("none") : frames) + ")";
    }
    if (run.posts <= 0) {
        return opened + ", but none of its posts showed on screen at " + frames;
    }
    if (run.changed < run.posts) {
        return opened + ", but " + n(run.posts - run.changed) + " of its " + n(run.posts) +
               " posts on screen looked the same at step " + n(run.readTo) + " as at step " + n(run.readFrom) +
               " (0.1 s to 0.8 s after): nothing rose there";
    }
    // Tested after `changed`, since moving water alone can change the pixels: a post seen this
    // early was there before it could have risen.
    if (run.seenFirst > 0) {
        return opened + ", but " + n(run.seenFirst) + " of its " + n(run.posts) +
               " posts on screen were seen already at step " + n(run.readFrom) + ", " +
               secondsAfter(run.readFrom - run.opened) + " after: they did not come up out of the water";
    }
    if (run.seenLast < run.posts) {
        return opened + ", but " + n(run.posts - run.seenLast) + " of its " + n(run.posts) +
               " posts on screen were not seen at step " + n(run.readTo) + ", " +
               secondsAfter(run.readTo - run.opened) + " after: only the water under them moved";
    }
    if (run.through < 0) {
        return opened + ", but the hero never walked onto its lane";
    }
    // Opened at 612, the posts stand from step 709; a hero on the lane at 713 passes, 101 steps or
    // 1.68 s after.
    if (run.through < run.opened + kGateStands) {
        return opened + ", and the hero walked onto its lane at step " + n(run.through) + ", only " +
               secondsAfter(run.through - run.opened) + " after: before its posts stood (1.62 s)";
    }
    summary = opened + "; its " + n(run.posts) + " posts on screen changed between " + frames +
              ", unseen in the first, all seen in the last; the hero walked onto its lane at step " +
              n(run.through) + ", " + secondsAfter(run.through - run.opened) + " after";
    return "";
}

}  // namespace playtool
