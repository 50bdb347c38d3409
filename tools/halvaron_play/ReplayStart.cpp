#include "halvaron_play/ReplayStart.h"

#include <algorithm>
#include <tuple>

#include "play/Game.h"

namespace playtool {

ReplayStart startReplay(int slot, const std::string& seed, const std::string& recording)
{
    ReplayStart result;
    Game::setSaveGameIndex(slot);
    Game::newGame(seed);
    Game::setSaveGameKeyVal("playback", recording);
    result.started = Game::playRecording(result.start);
    return result;
}

std::string recordingOf(const V3i& area, int startTick, const std::vector<HeldButton>& held)
{
    // (tick, press after release, text): in tick order, and within a tick
    // the buttons let go before those taken up, as a thumb moves.
    std::vector<std::tuple<int, int, std::string>> events;
    for (const HeldButton& h : held) {
        events.emplace_back(h.from, 1, std::to_string(h.from) + ",0," + h.button);
        events.emplace_back(h.from + h.steps, 0, std::to_string(h.from + h.steps) + ",0,~" + h.button);
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    std::string text = std::to_string(startTick) + "," + std::to_string(area.x) + "," + std::to_string(area.y) +
                       "," + std::to_string(area.z) + " ";
    for (const auto& e : events) {
        text += std::get<2>(e) + " ";
    }
    return text;
}

}  // namespace playtool
