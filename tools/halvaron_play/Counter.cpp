/*
 * Judges whether the drawn diamond counter followed the diamonds the hero held, and turns a run's
 * frames into text and back. The checker takes the changes first, since a rise nothing explains
 * makes the rest pointless, then compares each frame with the one before it, and last looks at
 * where the counter stood when the run ended. The first fault found ends the check and becomes its
 * answer. Both lists must be in step order, because neighbours in the frame list are taken as
 * neighbours in time.
 */
#include "halvaron_play/Counter.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace playtool {

namespace {

// A hidden row shows no diamonds.
int shownValue(const CounterFrame& frame)
{
    return frame.shown < 0 ? 0 : frame.shown;
}

// What the counter can be expected to reach for a held count: 12000 held is judged as 9999, so a
// full counter is not blamed for stopping there.
int heldTarget(int held)
{
    return std::clamp(held, 0, kCounterMax);
}

std::string atStep(int tick)
{
    return "at step " + std::to_string(tick) + " ";
}

std::string num(int v)
{
    return std::to_string(v);
}

// Takes the text only when strtol used it to the end, so "12x" is refused. `out` keeps its old
// value on failure.
bool readCount(const std::string& text, int& out)
{
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // A billion either way fits an int, so the cast below loses nothing; a text too long for a
    // long comes back from strtol as its limit and falls outside too.
    if (*end != '\0' || v < -1000000000L || v > 1000000000L) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

// The changes the steps from `after` (not included) to `upTo` made.
std::string changesBetween(const std::vector<DiamondChange>& changes, int after, int upTo)
{
    std::string text;
    for (const DiamondChange& c : changes) {
        // Open at `after` and closed at `upTo`: with frames drawn after steps 10 and 25, a change
        // at 25 belongs to this pair and not to the next one as well.
        if (c.tick > after && c.tick <= upTo) {
            text += (text.empty() ? "" : ", ") + std::string("diamonds ") + num(c.from) + " -> " + num(c.to) +
                    " at step " + num(c.tick);
            if (!c.item.empty()) {
                text += " by " + c.item + " (worth " + num(c.worth) + ")";
            }
        }
    }
    return text;
}

// How the counter went from frame `first` - 1 while the diamonds held stayed
// what they became at `first`.
std::string countLine(const std::vector<CounterFrame>& frames, size_t first)
{
    // Needs `first` to be at least 1; checkCounter skips frame 0 before it gets here.
    const int from = shownValue(frames[first - 1]);
    const int goal = heldTarget(frames[first].held);
    int most = 0;
    size_t k = first;
    // 0 can stand for "not reached yet" because the search starts at `first`, which is 1 or more.
    size_t settled = 0;
    // The first pass always holds, as the frame is compared with itself, so frames[k - 1] below is
    // a frame of this stretch.
    for (; k < frames.size() && frames[k].held == frames[first].held; ++k) {
        most = std::max(most, std::abs(shownValue(frames[k]) - shownValue(frames[k - 1])));
        if (settled == 0 && shownValue(frames[k]) == goal) {
            settled = k;
        }
    }
    const CounterFrame& last = frames[k - 1];
    if (settled == 0) {
        return "the counter counted " + num(from) + " -> " + num(shownValue(last)) + " by step " + num(last.tick) +
               ", at most " + num(most) + " a frame";
    }
    // Counts the frame of the change itself: held going 5 -> 8 at index 4 and shown as 6, 7, 8
    // settles at index 6, which is 6 - 4 + 1 = 3 frames.
    const int frameCount = static_cast<int>(settled - first + 1);
    return "the counter counted " + num(from) + " -> " + num(goal) + " over " + num(frameCount) +
           " frames, at most " + num(most) + " a frame, and showed " + num(goal) + " to step " + num(last.tick);
}

}  // namespace

std::string counterText(const std::vector<CounterFrame>& frames)
{
    std::string text;
    for (const CounterFrame& f : frames) {
        text += (text.empty() ? "" : " ") + num(f.tick) + ":" + num(f.held) + "/" + (f.shown < 0 ? "-" : num(f.shown));
    }
    return text;
}

// Starts from an empty list, and after a bad piece the frames read before it stay there. An empty
// text is a valid list of no frames.
bool parseCounterText(const std::string& text, std::vector<CounterFrame>& frames)
{
    frames.clear();
    std::istringstream in(text);
    std::string piece;
    while (in >> piece) {
        const size_t colon = piece.find(':');
        const size_t slash = piece.find('/');
        if (colon == std::string::npos || slash == std::string::npos || slash < colon) {
            return false;
        }
        CounterFrame f;
        const std::string shown = piece.substr(slash + 1);
        // "-" leaves `shown` at its default of -1. A written "-1" is refused, so a hidden row has
        // one spelling only.
        if (!readCount(piece.substr(0, colon), f.tick) ||
            !readCount(piece.substr(colon + 1, slash - colon - 1), f.held) ||
            (shown != "-" && (!readCount(shown, f.shown) || f.shown < 0))) {
            return false;
        }
        frames.push_back(f);
    }
    return true;
}

// `summary` grows while the frames are walked, so after a fault it may already hold the changes
// that came before it.
std::string checkCounter(const std::vector<CounterFrame>& frames, const std::vector<DiamondChange>& changes,
                         int maxPerFrame, std::string& summary)
{
    summary.clear();
    for (const DiamondChange& c : changes) {
        if (c.to <= c.from) {
            continue;  // spent in a shop
        }
        const std::string rose = atStep(c.tick) + "the diamonds rose from " + num(c.from) + " to " + num(c.to);
        if (c.worth <= 0) {
            return rose + " and no diamonds were taken" + (c.item.empty() ? "" : " (the step took " + c.item + ")");
        }
        // A pickup is cut off at the top: from 95 with a worth of 20 and a top of 99 the count
        // must become 99. For a hero already above the top the expected count is `from` itself, so
        // a rise from there is reported.
        if (c.to != std::min(c.from + c.worth, std::max(c.top, c.from))) {
            return rose + ", but the " + c.item + " taken is worth " + num(c.worth);
        }
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        const CounterFrame& f = frames[i];
        if (i == 0) {
            continue;
        }
        const CounterFrame& p = frames[i - 1];
        // A row hidden at none shows the first diamond of a count.
        if (f.shown < 0 && p.shown >= 0 && f.held > 0) {
            return atStep(f.tick) + "the diamond row went hidden while " + num(f.held) + " are held";
        }
        const int before = shownValue(p);
        const int now = shownValue(f);
        // Towards what was held as the frame began or as it ended: a
        // change inside the frame turns the count.
        const int lowest = std::min({before, heldTarget(p.held), heldTarget(f.held)});
        const int highest = std::max({before, heldTarget(p.held), heldTarget(f.held)});
        // With 5 shown and the diamonds going 5 -> 8, the frame may show 5 to 8; a 4 or a 9 is
        // reported.
        if (now < lowest || now > highest) {
            return atStep(f.tick) + "the counter went from " + num(before) + " to " + num(now) + ", away from the " +
                   num(heldTarget(f.held)) + " held";
        }
        if (std::abs(now - before) > maxPerFrame) {
            return atStep(f.tick) + "the counter jumped from " + num(before) + " to " + num(now) +
                   " in one frame (it counts at most " + num(maxPerFrame) + " a frame)";
        }
        if (f.held != p.held) {
            // The counter moved into the frame before the change, so it was still under way. The
            // second frame has no such history: there the counter must already stand at what was
            // held.
            const bool counting = i >= 2 && shownValue(frames[i - 2]) != before;
            // With 10 held, frames showing 6 then 7 pass as a count cut short, while 7 then 7 is a
            // counter that had stopped.
            if (before != heldTarget(p.held) && !counting) {
                return atStep(p.tick) + "the counter stood at " + num(before) + ", not at the " +
                       num(heldTarget(p.held)) + " held";
            }
            const std::string taken = changesBetween(changes, p.tick, f.tick);
            // Without a recorded change between the two frames, the line falls back on the held
            // numbers of the frames themselves.
            const std::string change =
                taken.empty() ? "diamonds " + num(p.held) + " -> " + num(f.held) + " by step " + num(f.tick) : taken;
            summary += (summary.empty() ? "" : "; ") + change + "; " + countLine(frames, i);
        }
    }
    // Must come before frames.back(), which needs at least one frame.
    if (frames.empty()) {
        return "";
    }
    // A run may end during a count; a counter that stands still short of
    // what is held has stopped.
    const CounterFrame& end = frames.back();
    const bool moving = frames.size() > 1 && shownValue(frames[frames.size() - 2]) != shownValue(end);
    // With 50 held, a run ending on 41 then 42 passes, and one ending on 42 then 42 does not.
    if (shownValue(end) != heldTarget(end.held) && !moving) {
        return atStep(end.tick) + "(the last frame) the counter shows " + num(shownValue(end)) + ", not the " +
               num(heldTarget(end.held)) + " held";
    }
    return "";
}

}  // namespace playtool
