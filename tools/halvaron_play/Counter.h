#pragma once
// The HUD's diamond counter as a run of the play tool shows it. A pickup of
// diamonds raises the hero's count in one step; the counter then counts up
// to it one diamond at a time (GameScene::countDiamonds), so a drawn frame
// may show a number the hero no longer holds. What the tool keeps of it:
//
// - one CounterFrame per drawn frame of play: the step it was drawn after,
//   the diamonds held and the number the diamond row shows;
// - one DiamondChange per step that changed the diamonds held, with the item
//   the step took (the transition's item) and what that item is worth.
//
// A recording keeps the frames as its "counter" list, one piece per frame:
// "tick:held/shown", the shown number "-" while the row is hidden.

#include <string>
#include <vector>

namespace playtool {

// The most the counter shows.
constexpr int kCounterMax = 9999;

struct CounterFrame {
    int tick = 0;    // the last step run before the frame was drawn
    int held = 0;    // the diamonds the hero holds
    int shown = -1;  // the number the diamond row shows; -1 while it is hidden

    bool operator==(const CounterFrame& other) const
    {
        return tick == other.tick && held == other.held && shown == other.shown;
    }
};

struct DiamondChange {
    int tick = 0;      // the step that changed the count
    int from = 0;
    int to = 0;
    std::string item;  // the item that step took, "" for none
    int worth = 0;     // its worth in diamonds when it is diamonds or a stash, else 0
    int top = kCounterMax;  // the most diamonds the hero can hold (its sacks)
};

std::string counterText(const std::vector<CounterFrame>& frames);
// False for a piece that is not "tick:held/shown".
bool parseCounterText(const std::string& text, std::vector<CounterFrame>& frames);

// Checks a run's counter against its diamonds; "" when it behaved, else the
// first fault, named by its step:
// - diamonds rise only by a pickup of diamonds or a stash, and by exactly
//   what the item is worth, up to the most the hero can hold;
// - from one frame to the next the counter moves towards the diamonds held
//   (never past them, nor away from them), by at most `maxPerFrame`;
// - a change starts the count from the number held before it, unless the
//   counter was still counting towards that number;
// - the row is not hidden while diamonds are held;
// - at the run's last frame the counter shows what is held, or is still
//   counting towards it.
// `summary` gets one line per change: the diamonds before and after, the
// item and its worth, and how the counter went.
std::string checkCounter(const std::vector<CounterFrame>& frames, const std::vector<DiamondChange>& changes,
                         int maxPerFrame, std::string& summary);

}  // namespace playtool
