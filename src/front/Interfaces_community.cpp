// The community screens: the achievement list and its reset question, the
// leaderboards, and the sign-up entry.
//
// The list and the boards show a placeholder first and rebuild themselves
// when the community service answers (on the main thread, in its update).
// An answer is used only while the screen that asked for it is still the
// one shown: the player may have moved on, even to another board.
//
// Sections: network text; achievements; leaderboards; sign-up.
#include "front/Interfaces.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "base/Kit_log.h"
#include "base/Kit_parse.h"
#include "base/Kit_shapes.h"
#include "base/Kit_text.h"
#include "base/Kit_time.h"
#include "front/Interface.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "platform/GXApplication.h"
#include "scene/GXNode.h"
#include "services/Steam.h"
#include "text/GXLabel.h"

namespace {

// Fills the shared menu widget with the community screens. Opening the achievement list or a board
// pushes two placeholder entries and sets a create hook that asks the service. The answer reaches
// achievementsAsync or leaderboardAsync, which compare widget->screen with the screen they serve,
// clear the widget through beginRebuild and push one entry per record shown. Those entries carry
// an update callback that draws icon, small texts and time or score once the entry has a node. A
// screen must set backScreen before it pushes entries, because the back entry copies it. The
// sign-up entry opens an address and goes on to the settings.
constexpr float kCommunityX = -0.4256f;
constexpr float kAchievementX = -0.4381f;
// A fraction of the parent's height, used both for entry positions and for the scroll distance: a
// parent 240 high gives rows 57 apart.
constexpr float kAchievementStep = 0.2375f;
// The fixed screens write the same distance out as plain numbers, for example 0.3958 - 0.25 =
// 0.1458 in pushWaiting, so a change here has to be carried over to them.
constexpr float kBoardStep = 0.1458f;

// The order of display. Each type from 0 to 31 stands here once; achievementsAsync walks this
// table and not the service's list, so a type missing here would not be shown even if the service
// reports it.
const AchievementType kAchievementOrder[] = {1,  12, 2,  3,  19, 16, 4,  18, 21, 5,  13, 6,  22, 7,  14, 8,
                                             23, 9,  15, 10, 31, 11, 26, 17, 30, 24, 20, 25, 27, 28, 29, 0};

// For these two languages the row drawing uses other vertical offsets, since the same label sits
// differently beside the icon.
bool isWideScript()
{
    const std::string language = Game::getStringSetting("language", false);
    return language == "jp" || language == "tw";
}

void doNothing(Choice&, bool) {}

// The placeholder and the back entry every community screen starts with.
void pushWaiting(float x)
{
    Interface* widget = Interface::get();
    Choice& waiting = widget->pushChoice();
    waiting.text = Game::getLocalizedString(Interfaces::getLoadingStringKey());
    waiting.position = gx::Vec2(x, 0.3958f);
    waiting.color = applyTone(widget->textColor, 0.5f);
    // Confirming it keeps the screen rather than ending the menu.
    waiting.onChange = &doNothing;
    Choice& back = widget->pushChoice();
    back.text = Game::getLocalizedString("menuBack");
    back.position = gx::Vec2(x, 0.25f);
    back.nextScreen = widget->backScreen;
}

// The reference is for setting colour, scale or callbacks right away; the callers here finish with
// it before they push the next entry.
Choice& pushEntry(const std::string& text, float x, float y, const Screen& next)
{
    Choice& choice = Interface::get()->pushChoice();
    choice.text = text;
    choice.position = gx::Vec2(x, y);
    choice.nextScreen = next;
    return choice;
}

// Clears the placeholder and prepares the rebuilt screen; the parent the
// menu was built in, or null when the answer comes too late to use.
gx::Node* beginRebuild(void (*screen)(), const Screen& back, gx::Color3B& textColor)
{
    Interface* widget = Interface::get();
    gx::Node* parent = widget->cursor != nullptr ? widget->cursor->getParent() : nullptr;
    if (parent == nullptr) {
        return nullptr;
    }
    // Colour and parent are read before the clear, and screen and backScreen are written after
    // init, so the rebuilt screen does not depend on what those two calls leave in the widget.
    textColor = widget->textColor;
    widget->clear(0.01f);
    widget->init();
    widget->screen = screen;
    widget->backScreen = back;
    return parent;
}

gx::Label* smallLabel(gx::Node& node, const FontDesc& font, const std::string& text, const gx::Vec2& at,
                      const gx::Vec2& anchor, float z, const gx::Color3B& color)
{
    gx::Label* made = Kit::label(&node, font, text, at, anchor, z);
    made->setCameraMask(1);
    Kit::changeSpacing(made, -1);
    made->setColor(color);
    return made;
}

// ---- achievements -----------------------------------------------------------------------

struct AchievementRow {
    std::string description;
    gx::Color3B color;
    uint64_t unlockTime;
    bool hidden;
    std::string icon;
};

// Runs as the entry's update callback and hangs the icon, description and time on the entry's own
// node. The label is moved relative to where it stands, so a second run on the same node would
// shift it again and add a second icon.
void drawAchievementRow(Choice& self, const AchievementRow& row)
{
    if (self.node == nullptr || self.label == nullptr) {
        return;
    }
    const auto px = static_cast<float>(Kit::pixel());
    const bool wide = isWideScript();
    const float z = self.label->getGlobalZOrder();
    std::string wrapped = row.description;
    int words = 0;
    // Wraps at 27 characters by putting newlines into the copy; the split below turns them into
    // lines, and their number decides how far down the unlock time goes.
    Kit::lineBreak(27, wrapped, words, " \n\r");
    std::vector<std::string> lines;
    split(wrapped, '\n', lines, true);

    Sprite* icon = Kit::sprite(nullptr, row.icon, true, gx::Vec2(2, wide ? 19 : 11) * px, gx::Vec2(0, 1), self.node,
                               z, gx::Color3B::WHITE);
    icon->setScale(0.5f * px);
    icon->setCameraMask(1);
    self.label->setPosition(self.label->getPosition() + gx::Vec2(40 * px, wide ? -4 * px : 0));
    Anims::addText(*self.node, kFont, gx::Vec2(40, wide ? 8 : 4) * px, gx::Vec2(0, 1), row.color, lines, 10, z);
    // A time of 0 means there is none to show. Otherwise the text goes below the description, 10
    // pixels further down per line: two lines give 5 - 20 = -15.
    if (row.unlockTime > 0) {
        const std::string when = Interfaces::formatUnlockTime(row.unlockTime, row.hidden);
        smallLabel(*self.node, kFontSmall, when,
                   gx::Vec2(40, 5 - 10 * static_cast<float>(lines.size())) * px, gx::Vec2(0, 1), z, row.color);
    }
}

// A key such as "abc" gives "AchievementAbc.png" when achieved and "AchievementAbc--.png" when
// not. If no such frame is loaded, one of two general pictures stands in, so a new achievement can
// be listed before it has its own art.
std::string achievementIcon(const Kit::Achievement& record)
{
    std::string key = record.key;
    if (!key.empty()) {
        // toupper is defined for unsigned char values and EOF, so a key starting with a negative
        // char has to be cast first.
        key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    }
    const std::string icon = Kit::format("Achievement%s%s.png", key.c_str(), record.achieved ? "" : "--");
    if (Kit::hasSpriteframe(icon)) {
        return icon;
    }
    return record.achieved ? "HudAchievementUnlocked.png" : "HudAchievementLocked.png";
}

// ---- leaderboards -------------------------------------------------------------------------

void (*boardScreen(LeaderboardType type))()
{
    switch (type) {
    case 0:
        return &Interfaces::leaderboardAny;
    case 1:
        return &Interfaces::leaderboard100;
    case 2:
        return &Interfaces::leaderboardScore;
    default:
        return nullptr;
    }
}

void openBoard(LeaderboardType type)
{
    Kit::communityCheckFeatures();
    Interface* widget = Interface::get();
    widget->screen = boardScreen(type);
    widget->backScreen = &Interfaces::settings;
    // The hook waits until the menu is built, because an answer needs a cursor with a parent to
    // rebuild in. The three requests share one callback, so each answer replaces the rows of the
    // one before, and the last to arrive is what stays.
    widget->createHook = [type](gx::Node&, float) {
        Kit::communityGetLeaderboard(type, Kit::kLeaderboardGlobal, 1, 20, &Interfaces::leaderboardAsync);
        Kit::communityGetLeaderboard(type, Kit::kLeaderboardAroundUser, -9, 9, &Interfaces::leaderboardAsync);
        Kit::communityGetLeaderboard(type, Kit::kLeaderboardFriends, 0, 10, &Interfaces::leaderboardAsync);
    };
    pushWaiting(kCommunityX);
}

struct BoardRow {
    int format;
    std::string details;
    int score;
    int rank;
    gx::Color3B color;
    bool highlighted;
};

// The counterpart of drawAchievementRow for a board: medal and rank on the left, details below the
// name, score at the right. A rank of 0 or less gets neither medal nor score.
void drawBoardRow(Choice& self, const BoardRow& row)
{
    if (self.node == nullptr || self.label == nullptr) {
        return;
    }
    const auto px = static_cast<float>(Kit::pixel());
    const bool wide = isWideScript();
    const float z = self.label->getGlobalZOrder();
    const Interfaces::RankMark mark = Interfaces::rankMark(row.rank);
    if (row.rank > 0) {
        Sprite* medal = Kit::sprite(nullptr, "HudAchievementUnlocked.png", true, gx::Vec2(2, wide ? 23 : 11) * px,
                                    gx::Vec2(0, 1), self.node, z, applyTone(gx::Color3B::WHITE, mark.medalTone));
        medal->setCameraMask(1);
        // A rank of up to four digits is written on the medal, one z step above it; a longer one
        // is added to the details line further down instead.
        if (mark.numberOnMedal) {
            const gx::Vec2 at = gx::Vec2(mark.numberX, 5) + (wide ? gx::Vec2(-4, 9) : gx::Vec2::ZERO);
            smallLabel(*self.node, mark.bigNumber ? kFont : kFontSmall, mark.text, at * px, gx::Vec2::ANCHOR_MIDDLE,
                       z + 1, Interfaces::kSaturatedCursorColor);
        }
    }
    self.label->setPosition(self.label->getPosition() + gx::Vec2(28, 0));
    if (row.highlighted) {
        // The entry's own colour changes together with the label's, so that the two agree
        // afterwards.
        self.color = Interfaces::kSaturatedCursorColor;
        self.label->setColor(self.color);
    }
    if (!row.details.empty()) {
        // A copy, because the filter changes the string in place and the row is const.
        std::string details = row.details;
        Game::filterProfanity(details);
        // Rank 12345 does not fit the medal, so details "abc" become "abc # 12345".
        const std::string shown = mark.numberOnMedal ? details : details + " # " + mark.text;
        smallLabel(*self.node, kFontSmall, shown, gx::Vec2(28, wide ? 12 : 8) * px, gx::Vec2(0, 1), z, row.color);
    }
    if (row.rank > 0) {
        gx::Label* score = smallLabel(*self.node, kFont, Interfaces::formatScore(row.format, row.score),
                                      gx::Vec2(300, wide ? 24 : 12) * px, gx::Vec2(1, 0.5f), z,
                                      Interfaces::kSaturatedCursorColor);
        score->setCameraMask(1);
    }
}

// ---- sign-up -----------------------------------------------------------------------------

float signUpHeight()
{
    return kFont.scale != 1 ? 3 * kBoardStep * kFont.scale : 0.1178064f;
}

// Goes on to the settings whether or not the address could be opened; a failure only leaves a line
// in the log.
void openSignUpPage()
{
    const std::string address = Game::getStringSetting("signUpAddress", false);
    gx::Application* application = gx::Application::getInstance();
    if (application == nullptr || !application->openURL(address)) {
        Kit::log("Sign-up: could not open '%s'\n", address.c_str());
    }
    Interfaces::settings();
}

}  // namespace

namespace Interfaces {

// ---- network text ---------------------------------------------------------------------------

std::string cleanNetworkText(const std::string& text, size_t maxBytes)
{
    std::u16string wide;
    Kit::widen(text, wide);
    if (wide.empty() && !text.empty()) {
        return std::string();  // not UTF-8: nothing of it is shown
    }
    std::u16string kept;
    for (char16_t c : wide) {
        if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029) {
            continue;
        }
        kept.push_back(c);
    }
    std::string out;
    Kit::narrow(kept, out);
    return Kit::cutAtCharacter(out, maxBytes);
}

// ---- achievements -----------------------------------------------------------------------

std::string formatUnlockTime(uint64_t secondsSinceEpoch, bool hidden)
{
    const auto when = static_cast<time_t>(secondsSinceEpoch);
    struct tm local {};
    char text[64] = "";
    if (Kit::localTime(when, local)) {
        (void)std::strftime(text, sizeof(text), "%Y.%m.%d @ %H:%M", &local);
    }
    return hidden ? std::string("... ") + text + " ..." : std::string(text);
}

void achievements()
{
    Kit::communityCheckFeatures();
    Interface* widget = Interface::get();
    widget->screen = &achievements;
    widget->backScreen = &settings;
    widget->createHook = [](gx::Node&, float) { Kit::communityGetAchievements(&achievementsAsync); };
    pushWaiting(kCommunityX);
}

// Rebuilds the list from the service's records. list may be null or count 0; then no record is
// found and just the back and reset entries are pushed.
void achievementsAsync(Kit::Achievement* list, int count)
{
    Interface* widget = Interface::get();
    // Only the first answer to the placeholder, and only while it shows.
    if (widget->screen != &achievements || widget->choices.size() != 2) {
        return;
    }
    gx::Color3B textColor;
    gx::Node* parent = beginRebuild(&achievements, &settings, textColor);
    if (parent == nullptr) {
        return;
    }
    widget->visibleRows = 4;
    widget->rowSpacing = kAchievementStep * parent->getContentSize().height;

    float y = 0.44167f;
    for (AchievementType type : kAchievementOrder) {
        const Kit::Achievement* record = nullptr;
        for (int i = 0; list != nullptr && i < count; ++i) {
            if (list[i].type == type) {
                record = &list[i];
                break;
            }
        }
        // Types the service did not report are left out, and so are hidden ones not yet achieved,
        // so that the list does not give them away. y is not moved, which leaves no gap.
        if (record == nullptr || (record->hidden && !record->achieved)) {
            continue;
        }
        std::vector<std::string> parts;
        // The translated text is "title, tab, description". A part shorter than two bytes counts
        // as missing and is replaced by the service's own name or description.
        split(Game::getLocalizedString(std::string("achievement-") + record->key), '\t', parts, false);
        if (parts.size() < 2) {
            parts.assign(2, std::string());
        }
        if (parts[0].size() < 2) {
            parts[0] = record->name;
        }
        if (parts[1].size() < 2) {
            parts[1] = record->desc;
        }
        Choice& entry = pushEntry(uppercase(parts[0]), kAchievementX, y, Screen());
        entry.color = record->achieved ? kSaturatedCursorColor : textColor;
        // Comes after the achieved colour on purpose: a hidden record that gets this far is
        // achieved, and its own colour has to win.
        if (record->hidden) {
            entry.color = kAlternateCursorColor;
        }
        entry.onChange = &doNothing;
        // The list belongs to the community layer: the row keeps copies.
        const AchievementRow row{parts[1], mix(textColor, entry.color, 0.5), record->unlockTime, record->hidden,
                                 achievementIcon(*record)};
        entry.onUpdate = [row](Choice& self) { drawAchievementRow(self, row); };
        y -= kAchievementStep;
    }
    pushEntry(Game::getLocalizedString("menuBack"), kAchievementX, y, widget->backScreen);
    pushEntry(Game::getLocalizedString("menuReset"), kAchievementX, y - kAchievementStep, &achievementsResetConfirm);
    widget->create(*parent, 0.4f);
    widget->select(0);
}

// The heading is an entry like the others but is disabled by its update callback, so the answers
// below are what the player can choose. "No" uses the back screen. "Yes" resets and then opens the
// list again, which shows the placeholder and asks the service anew.
void achievementsResetConfirm()
{
    Interface* widget = Interface::get();
    widget->screen = &achievementsResetConfirm;
    widget->backScreen = &achievements;
    std::string question = Game::getLocalizedString("menuAchievementsResetConfirm");
    replace(question, "|", "\n");
    Choice& heading = pushEntry(question, -0.28f, 0.146f, [] {});
    heading.color = applyTone(widget->textColor, 0.707f);
    heading.onUpdate = &disableChoice;
    pushEntry(Game::getLocalizedString("menuNo"), -0.05f, 0.0002f, widget->backScreen);
    pushEntry(Game::getLocalizedString("menuYes"), -0.05f, -0.1456f, [] {
        Kit::communityReset();
        achievements();
    });
}

// ---- leaderboards -------------------------------------------------------------------------

RankMark rankMark(int rank)
{
    RankMark mark;
    mark.text = std::to_string(rank);
    const size_t digits = mark.text.size();
    mark.numberOnMedal = digits <= 4;
    mark.medalTone = mark.numberOnMedal ? 0.25f : 0.5f;
    mark.numberX = digits == 3 || digits == 4 ? 20.0f : 16.0f;
    mark.bigNumber = digits < 3;
    return mark;
}

// Format 1 is a time in thousandths of a second, so 83500 is formatted as 83.5 seconds. Format 0
// groups the digits, 12345 as "12 345". Other formats give an empty text.
std::string formatScore(int format, int score)
{
    if (format == 1) {
        return Kit::formatTimef(score / 1000.0);
    }
    if (format == 0) {
        return Kit::formatThousands(score, " ");
    }
    return std::string();
}

void leaderboards()
{
    Kit::communityCheckFeatures();
    Interface* widget = Interface::get();
    widget->screen = &leaderboards;
    widget->backScreen = &settings;
    pushEntry(Game::getLocalizedString("menuLeaderboardAnyPercent"), kCommunityX, 0.3958f, &leaderboardAny);
    pushEntry(Game::getLocalizedString("menuLeaderboard100Percent"), kCommunityX, 0.25f, &leaderboard100);
    pushEntry(Game::getLocalizedString("menuLeaderboardScore"), kCommunityX, 0.1042f, &leaderboardScore);
    pushEntry(Game::getLocalizedString("menuBack"), kCommunityX, -0.0416f, widget->backScreen);
}

void leaderboardAny()
{
    openBoard(0);
}

void leaderboard100()
{
    openBoard(1);
}

void leaderboardScore()
{
    openBoard(2);
}

// Unlike achievementsAsync it does not test the number of entries, because a board gets several
// answers and each may rebuild it. The back screen changes here from the settings to the board
// list.
void leaderboardAsync(const Kit::Leaderboard& view, int)
{
    void (*screen)() = boardScreen(view.type);
    Interface* widget = Interface::get();
    // A board's answer only while that board shows: never over the board
    // list or another board the player has moved on to.
    if (screen == nullptr || widget->screen != screen) {
        return;
    }
    gx::Color3B textColor;
    gx::Node* parent = beginRebuild(screen, &leaderboards, textColor);
    if (parent == nullptr) {
        return;
    }
    widget->visibleRows = 6;
    // Rounded so that scrolling moves by whole units: 0.1458 * 240 is 34.992 and becomes 35.
    widget->rowSpacing = std::round(kBoardStep * parent->getContentSize().height);
    float y = 0.4256f;
    for (const Kit::LeaderboardEntry& entry : view.rows) {
        Choice& choice = pushEntry(cleanNetworkText(entry.name, sizeof(entry.name) - 1), kCommunityX, y, Screen());
        choice.onChange = &doNothing;
        const BoardRow row{entry.format,
                           cleanNetworkText(entry.detailsText(), sizeof(entry.details)),
                           entry.score,
                           entry.rank,
                           mix(textColor, choice.color, 0.25),
                           entry.isMe || entry.isFriend};
        choice.onUpdate = [row](Choice& self) { drawBoardRow(self, row); };
        y -= kBoardStep;
    }
    pushEntry(Game::getLocalizedString("menuBack"), kCommunityX, y, widget->backScreen);
    widget->create(*parent, 0.4f);
    widget->select(0);
}

// ---- sign-up -----------------------------------------------------------------------------

float GetScaleSSO()
{
    return kFont.scale != 1 ? 3 * kFont.scale : 0.808f;
}

// Turns each '|' into a line end, wraps each part at 30 characters, and ends each part with a
// newline, the last one too: "a|b" becomes "a\nb\n".
std::string SplitString(const std::string& text)
{
    std::vector<std::string> parts;
    split(text, '|', parts, true);
    std::string out;
    for (std::string& part : parts) {
        int words = 0;
        Kit::lineBreak(30, part, words, " \t\n\r|");
        out += part + "\n";
    }
    return out;
}

// The first entry has no text; the create hook hangs the envelope picture on its node, which
// exists only by then. The hook relies on that entry being choices[0], so nothing may be pushed
// before it.
void ssoMagic()
{
    Interface* widget = Interface::get();
    widget->screen = &ssoMagic;
    widget->backScreen = &settings;
    const float h = signUpHeight();
    widget->createHook = [](gx::Node& parent, float) {
        Interface* menu = Interface::get();
        const std::string language = Game::getStringSetting("language", false);
        // The greeting hangs down from this height, and these languages start lower than the
        // default 92.
        float y = 92;
        if (language == "en" || language == "sv" || language == "nl" || language == "it" || language == "ru" ||
            language == "ro") {
            y = 84;
        } else if (language == "jp" || language == "tw") {
            y = 66;
        }
        gx::Label* hello = Kit::labelGlitch(&parent, kFont, SplitString(Game::getLocalizedString("menu-hello")),
                                            gx::Vec2(0, y), gx::Vec2(0.5f, 1), 10000, 0, 6.8650804f);
        hello->setAlignment(hello->getHorizontalAlignment(), gx::TextVAlignment::TOP);
        hello->setScale(kFont.scale != 1 ? 3 * 0.9f * kFont.scale : 0.7272f);
        hello->setCameraMask(1);
        menu->extraItems.push_back(hello);
        if (!menu->choices.empty() && menu->choices[0].node != nullptr) {
            Sprite* envelope = Kit::sprite(nullptr, "MagicEnvelope_Highlight.png", false, gx::Vec2::ZERO,
                                           gx::Vec2(0, 0.5f), menu->choices[0].node, 12, gx::Color3B::WHITE);
            envelope->setCameraMask(1);
            envelope->setScale(0.5f);
        }
    };
    Choice& open = pushEntry("", kCommunityX, -0.23058f, &openSignUpPage);
    open.scale = GetScaleSSO();
    // One entry height plus a gap of 0.05 below the first: at font scale 1 that is -0.23058 -
    // 0.1678064, about -0.398.
    Choice& back = pushEntry(Game::getLocalizedString("menuBack"), kCommunityX, -0.23058f - (h + 0.05f),
                             widget->backScreen);
    back.scale = GetScaleSSO();
}

}  // namespace Interfaces
