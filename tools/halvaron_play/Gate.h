#pragma once
// A gate opened by its switch as a run of the play tool sees it: the
// mooring gate's lane of water ("Gate2" tiles) that a thrown hat on the
// switch turns into a row of posts. A player sees the posts come up out of
// the water soon after the press and can walk the lane once they stand
// (1.618 s after it). What the tool keeps of it:
//
// - the step that opened the gate (the first after which its posts exist);
// - two frames read back from the window, the first drawn from 0.1 s after
//   that step and the last drawn up to 0.8 s after it, and how many of the
//   posts on screen in both show other pixels in the second;
// - in each of the two, how many of those posts are seen: the window over
//   the post differs from the same frame drawn again with the posts hidden.
//   The water under a post moves all the time, so a change between the two
//   frames alone does not tell that a post came up; a post seen in the last
//   frame and not in the first does;
// - the first step after which the hero stands on the lane.
//
// A recording keeps it as its "gate" line:
//   "opened 612 read 618 660 posts 5 changed 5 seen 0 5 through 713".

#include <string>

namespace playtool {

// The read-back window after the opening, and the time the posts take to
// stand, in steps of 1/60 s (0.1 s, 0.8 s and 1.618 s).
constexpr int kGateReadFrom = 6;
constexpr int kGateReadTo = 48;
constexpr int kGateStands = 97;

struct GateRun {
    int opened = -1;    // the step that opened the gate; -1 when none was
    int readFrom = -1;  // the step of the first frame read back; -1 for none
    int readTo = -1;    // the step of the last one
    int posts = 0;      // the posts on screen in both frames
    int changed = 0;    // of them, those whose pixels differ between the two
    int seenFirst = 0;  // of them, those seen over the water in the first frame
    int seenLast = 0;   // and in the last
    int through = -1;   // the first step the hero stood on the lane; -1 never

    bool operator==(const GateRun& other) const
    {
        return opened == other.opened && readFrom == other.readFrom && readTo == other.readTo &&
               posts == other.posts && changed == other.changed && seenFirst == other.seenFirst &&
               seenLast == other.seenLast && through == other.through;
    }
};

std::string gateText(const GateRun& run);
// False for a text that is not gateText's.
bool parseGateText(const std::string& text, GateRun& run);

// "" when the gate behaved for a player, else what did not: it opened, its
// posts changed on screen between the frames read 0.1 s to 0.8 s after,
// none seen in the first and all in the last (they came up out of the
// water), and the hero walked onto the lane, not before the posts stood. `summary` tells
// how it went.
std::string checkGate(const GateRun& run, std::string& summary);

}  // namespace playtool
