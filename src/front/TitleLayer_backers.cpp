// The backers the title screen thanks: the list from "Backers.txt", the
// shuffled order and the strip's step.
#include "front/TitleLayer.h"

#include <algorithm>

#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "base/Kit_text.h"
#include "play/Game.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "scene/GXLayer.h"
#include "text/GXLabel.h"

namespace {

// Longer names are cut, at a character boundary.
constexpr size_t kMaxNameBytes = 32;
// Names longer than this (UTF-16 units) take the text made for long names.
constexpr size_t kShortNameUnits = 16;
// Passed to Kit::lineBreak as the width of a line. Names may keep up to 32 bytes, so one of more
// than 20 units can still need a second line.
constexpr int kWrapUnits = 20;

}  // namespace

// With the marker "*", the text "Ann\nn/a\nBob*\nCy" gives Ann, Bob* and Cy and a goldCount of 2,
// so the gold names are those at indices 0 and 1.
std::vector<std::string> TitleLayer::parseBackers(const std::string& text, const std::string& marker, int& goldCount)
{
    goldCount = 0;
    std::vector<std::string> parts;
    split(text, '\n', parts, true);
    std::vector<std::string> names;
    for (std::string& part : parts) {
        // Splitting at the line feed leaves the carriage return of a CRLF file. It has to go
        // before the tests below, or a blank line would count as a name and "n/a" would not match.
        if (!part.empty() && part.back() == '\r') {
            part.pop_back();
        }
        if (part.empty() || part == "n/a" || part == "N/A") {
            continue;
        }
        names.push_back(part);
        // The whole name is searched, before the cut below, so a marker beyond byte 32 still ends
        // the gold tier. Later markers change nothing once goldCount is set.
        if (goldCount == 0 && !marker.empty() && part.find(marker) != std::string::npos) {
            goldCount = static_cast<int>(names.size());
        }
        names.back() = Kit::cutAtCharacter(part, kMaxNameBytes);
    }
    return names;
}

std::string TitleLayer::thanksText(const std::string& name)
{
    std::u16string wide;
    Kit::widen(name, wide);
    std::string wrapped = name;
    int words = 0;
    Kit::lineBreak(kWrapUnits, wrapped, words, " \t\n\r|");
    // The length is taken from the name before wrapping, so added breaks cannot change the choice:
    // 16 units take menuThanksBacker, 17 take menuThanks.
    const std::string key = wide.size() > kShortNameUnits ? "menuThanks" : "menuThanksBacker";
    std::string text = Game::getLocalizedString(key);
    if (text.find('#') == std::string::npos) {
        return text + " " + wrapped;
    }
    // The search goes on behind the inserted name. Starting again at the same place would find a
    // '#' inside the name itself and replace it without end.
    for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + wrapped.size())) {
        text.replace(at, 1, wrapped);
    }
    return text;
}

std::vector<unsigned> TitleLayer::shuffleBackers(unsigned n)
{
    std::vector<unsigned> order(n);
    for (unsigned i = 0; i < n; ++i) {
        order[i] = i;
    }
    for (unsigned j = 0; j < n; ++j) {
        std::swap(order[j], order[drandu(n)]);
    }
    std::reverse(order.begin(), order.end());
    return order;
}

void TitleLayer::thanksStep()
{
    // What is left of the current shuffle, taken from the back; it
    // outlives a title screen, so a return to the menu goes on with it.
    static std::vector<unsigned> indices;
    const auto n = static_cast<unsigned>(backers.size());
    // The list may have become shorter since the shuffle was made. One index out of range discards
    // the whole remainder, and an empty list returns before back() is called on an empty vector.
    if (indices.empty() || std::any_of(indices.begin(), indices.end(), [n](unsigned i) { return i >= n; })) {
        indices = shuffleBackers(n);
        if (n == 0) {
            return;
        }
    }
    backerIndex = static_cast<int>(indices.back());
    indices.pop_back();
    if (backerIndex >= 0 && backerIndex < static_cast<int>(backers.size())) {
        thanksLabel->setString(thanksText(backers[static_cast<size_t>(backerIndex)]));
    }
    // Gold names come first in the list, so the index alone decides; a count of 0 never shows the
    // strip.
    const bool gold = backerIndex < goldBackerCount;
    thanksStrip->setVisible(gold);
    if (gold) {
        // The three parts take 5, 85 and 10 percent of the period, about 0.20, 3.43 and 0.40 s, so
        // the strip has faded out again when the period ends.
        thanksStrip->setOpacity(0);
        thanksStrip->runAction(gx::Sequence::create(
            gx::EaseExponentialIn::create(gx::FadeTo::create(0.05f * TitleLayer::kThanksPeriod, 96)),
            gx::DelayTime::create(0.85f * TitleLayer::kThanksPeriod),
            gx::EaseExponentialOut::create(gx::FadeTo::create(0.1f * TitleLayer::kThanksPeriod, 0)), nullptr));
        thanksLabel->setColor(gx::Color3B(255, 239, 189));
    } else {
        thanksLabel->setColor(gx::Color3B(45, 42, 76));
    }
}
