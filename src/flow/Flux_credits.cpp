// The credits of a won game: the finished game recorded (save file, the
// completed worlds, community statistics, achievements and, when the data
// are trusted, the leaderboards), the score tally's four rows counting up,
// then the roll of the credits over a slideshow of the world's areas. Its
// end returns to the intro screen.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "area/Area.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "base/Kit_text.h"
#include "components/AIComponent.h"
#include "components/GearComponent.h"
#include "components/InputComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "flow/Flux_local.h"
#include "flow/Flux_menus.h"
#include "flow/Flux_phases.h"
#include "fx/Anims.h"
#include "fx/Extensions.h"
#include "fx/Lens.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "services/Steam.h"
#include "systems/InputSystem.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"
#include "world/World.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "platform/GXFileUtils.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "text/GXLabel.h"

using namespace Flux;

namespace {

constexpr ItemType kTallyShopper = 360;
constexpr StatType kStatFastestTime = 5;
constexpr StatType kStatWorldFinishes = 9;
constexpr StatType kStatWorldFinishesUnique = 10;
constexpr AchievementType kAchievementPermadeath = 24;
constexpr AchievementType kAchievementSpeedrun = 25;
constexpr AchievementType kAchievementAnyPercent = 26;
constexpr AchievementType kAchievementHundredPercent = 27;
constexpr AchievementType kAchievementHundredMap = 28;
constexpr AchievementType kAchievementNoShop = 29;
constexpr AchievementType kAchievementSwordless = 30;
constexpr LeaderboardType kBoardAny = 0;
constexpr LeaderboardType kBoardHundred = 1;
constexpr LeaderboardType kBoardScore = 2;
constexpr double kSpeedrunSeconds = 9000;

constexpr float kTallyStart = 3.333f;
constexpr float kTallyFade = 3.333f;
constexpr float kTallyShow = 19.998f;
constexpr float kRowGap = 2.618f;
constexpr float kRowHeight = 30;
constexpr int kTallyRows = 4;
constexpr float kCyclePeriod = 13;
constexpr float kCycleFade = 3.333f;
constexpr float kLabelZ = 10001;

constexpr size_t kLongName = 37;
constexpr size_t kWrapBytes = 38;
constexpr int kWrapWidth = 38;
constexpr int kTailSeparators = 10;

const gx::Color3B kGold(217, 203, 161);

gx::Color3B creditsGrey()
{
    return applyTone(gx::Color3B::WHITE, 0.707f);
}

// Rounds down, so 0.576 gives 57 and 0.999 gives 99; a figure of 100 needs the full share. The
// records test these whole numbers.
int floorPercent(float fraction)
{
    return static_cast<int>(lroundf(floorf(100 * fraction)));
}

// The areas of the current slideshow, by their hash.
std::map<uint64_t, bool>& alreadyDone()
{
    static std::map<uint64_t, bool> shown;
    return shown;
}

// Flips between 0 and 1 so that the counting sound alternates between its two keys.
int& tallyMod()
{
    static int mod = 0;
    return mod;
}

}  // namespace

// ---- the figures and the records ----------------------------------------------------------

int PhaseCredits::tallyScoreOf(float time, float map, float items, bool permadeath)
{
    float share = (time + map + items) / 3;
    if (permadeath) {
        share *= 1.1111112f;
    }
    return static_cast<int>(lroundf(share * 1000000.0f));
}

// Works out what a win earns without sending anything. The first achievement is always the
// any-percent or the hundred-percent one, and recordWin relies on that when it takes the front of
// the list. The checksum decides over boards and fastest time but leaves the achievements alone.
PhaseCredits::Records PhaseCredits::tallyRecords(const Figures& f, bool checksum)
{
    Records r;
    // The boards take whole milliseconds, cut off and not rounded: 8100.5 s becomes 8100500.
    const int milliseconds = static_cast<int>(f.playTime * 1000);
    if (f.itemPct <= 99) {
        r.achievements.push_back(kAchievementAnyPercent);
        if (checksum) {
            r.boards.push_back({kBoardAny, milliseconds});
            r.boards.push_back({kBoardScore, f.score});
        }
    } else {
        r.achievements.push_back(kAchievementHundredPercent);
        if (checksum) {
            r.boards.push_back({kBoardHundred, milliseconds});
            r.boards.push_back({kBoardScore, f.score});
        }
    }
    r.fastestTime = checksum;
    if (f.mapPct >= 100) {
        r.achievements.push_back(kAchievementHundredMap);
    }
    if (f.permadeath) {
        r.achievements.push_back(kAchievementPermadeath);
    }
    if (f.playTime <= kSpeedrunSeconds) {
        r.achievements.push_back(kAchievementSpeedrun);
    }
    if (f.swords <= 0) {
        r.achievements.push_back(kAchievementSwordless);
    }
    if (f.shopper <= 0) {
        r.achievements.push_back(kAchievementNoShop);
    }
    return r;
}

// Adds the seed to the space-separated list, sorts it and drops duplicates: \"b a\" with seed
// \"a\" gives \"a b \" and distinct = 2. Sorting has to come first, since unique only removes
// neighbours that are equal. A seed with a space in it would count as several worlds.
std::string PhaseCredits::completedWorlds(const std::string& setting, const std::string& seed, int& distinct)
{
    std::vector<std::string> seeds;
    split(setting + " " + seed, ' ', seeds, true);
    std::sort(seeds.begin(), seeds.end());
    seeds.erase(std::unique(seeds.begin(), seeds.end()), seeds.end());
    distinct = static_cast<int>(seeds.size());
    std::string out;
    for (const std::string& s : seeds) {
        out += s + " ";
    }
    return out;
}

// The win is written to the save file whatever happens next, and flushed before achievements and
// leaderboards are sent. While a recording plays back, send is false and neither statistics,
// boards nor achievements are touched, so a replay cannot earn them twice.
void PhaseCredits::recordWin(const Figures& f, const std::string& seed)
{
    Game::setSaveGameKeyVal("items.victory", "1");
    Game::setWins(Game::getWins() + 1);
    int distinct = 0;
    Game::setStringSetting("worldsCompleted",
                           completedWorlds(Game::getStringSetting("worldsCompleted", false), seed, distinct));
    const bool send = InputSystem::getPlaybackMode() != kPlaybackPlay;
    const bool trusted = Game::isChecksumSuccess();
    if (send) {
        Kit::communitySetStat(kStatWorldFinishesUnique, distinct);
    }
    Game::flushSaveGame();
    const Records records = tallyRecords(f, trusted);
    if (!trusted) {
        Kit::log("[%d] The data did not match at launch: no leaderboard entry and no fastest time are sent",
                 Tick::getTick());
    }
    if (send) {
        // The achievement for the kind of completion goes out ahead of the boards; the loop below
        // starts at 1 because this one is already done.
        Game::setAchievement(records.achievements.front());
        for (const auto& [board, value] : records.boards) {
            Kit::communitySetLeaderboard(board, value, seed.c_str());
        }
        Kit::communityAddStat(kStatWorldFinishes, 1);
        if (records.fastestTime) {
            Kit::communitySetStat(kStatFastestTime, static_cast<int>(lroundf(static_cast<float>(f.playTime))));
        }
        for (size_t k = 1; k < records.achievements.size(); ++k) {
            Game::setAchievement(records.achievements[k]);
        }
    }
}

// Gathers the figures, records the win and sets up the four rows as timed actions, then returns at
// once with the seconds the display needs. begin has to call it before resetting the play time,
// which is read here. Recording comes before any drawing, so a win counts even when there is no
// scene to draw on.
float PhaseCredits::tallyScore(System::Ent& hero, float startDelay, float fadeTime, float showTime)
{
    const bool verbose = World::getVerbosity() >= 0;
    if (verbose) {
        Kit::log("[%d] Tallying percentages and score", Tick::getTick());
    }
    Figures f;
    f.permadeath = Game::isPermadeath();
    // A hero without gear counts as owning nothing: 0 swords, 0 of the shopper item and 0 percent
    // of the items.
    f.swords = hero.gear->full() ? hero.gear->count(kItemSword) : 0;
    f.shopper = hero.gear->full() ? hero.gear->count(kTallyShopper) : 0;
    f.playTime = Game::getPlayTime();
    const auto t = static_cast<float>(Game::getTimePercent());
    f.timePct = floorPercent(t);
    const float m = World::getMapPercent();
    f.mapPct = floorPercent(m);
    const float i = hero.gear->full() ? hero.gear->getPercent() : 0;
    f.itemPct = floorPercent(i);
    f.score = tallyScoreOf(t, m, i, f.permadeath);
    const std::string seed = World::getSeed(SeedType::filtered);
    if (verbose) {
        const std::string time = Kit::formatTime(f.playTime);
        Kit::log("[%d] Seed %s, time %s (%d%%), map %d%%, items %d%%, score %d", Tick::getTick(), seed.c_str(),
                 time.c_str(), f.timePct, f.mapPct, f.itemPct, f.score);
    }

    // What a won game leaves: in the save file always; at the community
    // service never while a recording plays back, and on the boards only
    // when the data checked at launch were the shipped ones.
    recordWin(f, seed);

    // The rows: each title and figure appear in the alien glyphs, count up
    // and turn readable, then fade out again.
    const gx::Size& window = gx::Director::getInstance()->getWinSize();
    gx::Layer* scene = GameScene::getMainScene();
    // Centres the block of rows: four rows of 30 units start 60 above the middle of the window,
    // and as the labels hang from their upper edge the last one ends 60 below it.
    const float y0 = kTallyRows * 0.5f * kRowHeight + 0.5f * window.height;
    const double playTime = f.playTime;
    const int mapPct = f.mapPct;
    const int itemPct = f.itemPct;
    const int score = f.score;
    const char* titles[kTallyRows] = {"menuCreditsTime", "menuCreditsMap", "menuCreditsItems", "menuCreditsScore"};
    // Each function gives a row's text at progress p from 0 to 1. The figures are captured by
    // value because the actions call these functions long after tallyScore has returned. Rounding
    // down keeps the full figure from showing before p reaches 1.
    std::function<std::string(float)> values[kTallyRows] = {
        [playTime](float p) { return std::string(Kit::formatTime(std::floor(p * playTime))); },
        [mapPct](float p) { return std::string(Kit::format("%d%%", static_cast<int>(lroundf(floorf(mapPct * p))))); },
        [itemPct](float p) { return std::string(Kit::format("%d%%", static_cast<int>(lroundf(floorf(itemPct * p))))); },
        [score](float p) {
            return Kit::formatThousands(static_cast<int64_t>(floorf(static_cast<float>(score) * p)), " ");
        }};
    Profile* common = Profile::get(kCommon);
    for (int r = 0; r < kTallyRows && scene != nullptr; ++r) {
        const float y = y0 - kRowHeight * static_cast<float>(r);
        // Rows start 2.618 s apart; with the delay given by begin that is at about 3.3, 6.0, 8.6
        // and 11.2 s.
        const float start = startDelay + kRowGap * static_cast<float>(r);
        gx::Label* title = Kit::labelGlitch(scene, kFontAlien, Game::getLocalizedString(titles[r]),
                                            gx::Vec2(0.25f * window.width, y), gx::Vec2(0, 1), 10001, 0, 0);
        title->setCameraMask(1, true);
        title->setColor(creditsGrey());
        gx::Label* value = Kit::labelGlitch(scene, kFontAlien, "", gx::Vec2(0.75f * window.width, y),
                                            gx::Vec2(1, 1), 10001, 6.85f, 0);
        value->setCameraMask(1, true);
        value->setColor(gx::Color3B::WHITE);
        // The count takes half of showTime, about 10 s, and runs beside the fading sequence added
        // below. It ends well before that sequence removes the label.
        value->runAction(gx::Sequence::create(gx::DelayTime::create(start),
                                              Kit::ease(1, Tally::create(0.5f * showTime, values[r])), nullptr));
        for (gx::Label* label : {title, value}) {
            label->setOpacity(0);
            // The glyphs begin to turn readable a quarter of showTime after the row's start, about
            // halfway through its count.
            Anims::decodeAlienFont(*label, start + 0.25f * showTime, 0.8f);
            label->runAction(gx::Sequence::create(
                gx::DelayTime::create(start),
                gx::CallFunc::create([common] { common->playSound("dialogueShow", false, 0, false); }),
                gx::FadeTo::create(fadeTime, 255), gx::DelayTime::create(showTime),
                gx::Spawn::create(gx::FadeTo::create(fadeTime, 0),
                                  gx::Sequence::create(gx::DelayTime::create(0.558f),
                                                       gx::CallFunc::create([common] {
                                                           common->playSound("dialogueHide", false, 0, false);
                                                       }),
                                                       nullptr),
                                  nullptr),
                gx::RemoveSelf::create(), nullptr));
        }
    }
    const float tick = fadeTime / 32;
    // Enough ticks to last from the first row's start to the end of the last row's count: 3 gaps
    // of 2.618 s plus 9.999 s make 17.853 s, which at about 0.104 s a tick is 171 repeats.
    const int repeats = static_cast<int>(((kTallyRows - 1) * kRowGap + 0.5f * showTime) / tick);
    if (gx::Layer* layer = GameScene::getMainLayer()) {
        layer->schedule(
            [common](float) {
                tallyMod() = (tallyMod() + 1) % 2;
                common->playSound(tallyMod() == 0 ? "seed1" : "seed2", false, 0, false);
            },
            tick, static_cast<unsigned>(repeats), startDelay, "tallySounds");
    }
    // With the values from begin this is about 37.1 s. The last row finishes fading at about 37.9
    // s, so the roll, which starts below the screen, sets off during the end of that fade.
    return kTallyRows * kRowGap + showTime + 2 * fadeTime;
}

// ---- the credits' text ------------------------------------------------------------------------

PhaseCredits::CreditsText PhaseCredits::creditsText(std::string opening, std::string closing, std::string engine,
                                                    const std::string& backers)
{
    CreditsText out;
    // Done before the engine text is put into the opening, so that no placeholder character comes
    // in with it.
    replace(engine, '#', " ");
    replace(opening, "#", engine);
    for (std::string* text : {&opening, &closing}) {
        replace(*text, "   ", "\n");
    }
    for (std::string* text : {&opening, &closing}) {
        replace(*text, "<br>", "\n");
    }
    // With a newline at the very end, the number of newlines equals the number of opening lines,
    // and that is what out.opening has to hold.
    if (!opening.empty() && opening.back() != '\n') {
        opening += "\n";
    }
    out.opening = static_cast<int>(std::count(opening.begin(), opening.end(), '\n'));
    std::vector<std::string> openingLines;
    std::vector<std::string> closingLines;
    split(opening, '\n', openingLines, false);
    split(closing, '\n', closingLines, false);
    closingLines.erase(std::remove(closingLines.begin(), closingLines.end(), "|"), closingLines.end());

    std::vector<std::string> parts;
    split(backers, '\n', parts, true);
    std::vector<std::string> names;
    for (std::string& part : parts) {
        // Files with Windows line ends leave a carriage return on each name; without this it would
        // be shown, and the test for n/a would fail.
        if (!part.empty() && part.back() == '\r') {
            part.pop_back();
        }
        if (!part.empty() && part != "n/a" && part != "N/A") {
            names.push_back(part);
        }
    }
    // If the marker name is missing, every name counts as gold; otherwise the gold names run up to
    // and including the first one that contains the marker.
    int gold = static_cast<int>(names.size());
    for (size_t k = 0; k < names.size(); ++k) {
        if (names[k].find(kLastGoldBacker) != std::string::npos) {
            gold = static_cast<int>(k) + 1;
            break;
        }
    }
    // The gold names keep the order of the list; the others are sorted without regard to upper and
    // lower case.
    std::sort(names.begin() + gold, names.end(),
              [](const std::string& a, const std::string& b) { return lowercase(a) < lowercase(b); });
    // The separator goes in only when there are names on both sides of it. It is counted in
    // out.backers, as region expects.
    if (gold >= 1 && gold < static_cast<int>(names.size())) {
        names.insert(names.begin() + gold, "\n");
    }
    // Names of more than 37 bytes move to the end, because they are too wide for two columns; a
    // stable partition keeps the order within both groups. The limit is in bytes, so accented
    // letters in UTF-8 use it up faster.
    std::stable_partition(names.begin(), names.end(), [](const std::string& n) { return n.size() <= kLongName; });
    out.gold = gold;
    out.backers = static_cast<int>(names.size());

    out.lines = openingLines;
    out.lines.push_back("\n");
    out.lines.insert(out.lines.end(), names.begin(), names.end());
    out.lines.insert(out.lines.end(), kTailSeparators, "\n");
    out.lines.insert(out.lines.end(), closingLines.begin(), closingLines.end());
    return out;
}

PhaseCredits::Region PhaseCredits::CreditsText::region(int k) const
{
    const int goldEnd = opening + gold + 1;
    const int backersEnd = opening + backers + 1;
    if (k < opening) {
        return Region::kOpening;
    }
    if (k > opening && k < goldEnd) {
        return Region::kGold;
    }
    if (k > goldEnd && k < backersEnd) {
        return Region::kColumns;
    }
    if (k > backersEnd) {
        return Region::kTail;
    }
    return Region::kSeparator;
}

// Lays out the whole roll and returns an estimate of 0.618 s a line, so 500 lines count as 309 s.
// The estimate sets the length of the slideshow; the real end is found in tick from the position
// of the last row.
float PhaseCredits::rollCredits()
{
    const std::string backersPath = gx::FileUtils::getInstance()->fullPathForFilename("Backers.txt");
    // Without the backers file the roll still works, just with no names.
    const std::string backers =
        backersPath.empty() ? std::string() : gx::FileUtils::getInstance()->getStringFromFile(backersPath);
    const int ending = static_cast<int>(drand(3)) + 1;
    const CreditsText text = creditsText(Game::getLocalizedString("creditsBegin"),
                                         Game::getLocalizedString(Kit::format("creditsEnd%d", ending)),
                                         Game::getLocalizedString("creditsEngine"), backers);
    layoutCredits(text);
    return static_cast<float>(text.lines.size()) * 0.618f;
}

// Makes a hidden label for every line now and places them one under the other, starting 60 pixels
// below the lower edge. y never grows from one row to the next, and tick depends on this order to
// keep the visible rows as one run.
void PhaseCredits::layoutCredits(const CreditsText& text)
{
    gx::Layer* scene = GameScene::getMainScene();
    if (scene == nullptr) {
        return;
    }
    const gx::Size& window = gx::Director::getInstance()->getWinSize();
    const auto px = static_cast<float>(Kit::pixel());
    const float lineHeight = 14 * px;
    float y = -60 * px;
    const std::string language = Game::getStringSetting("language", false);
    const bool cjk = language == "jp" || language == "tw";
    const int goldEnd = text.opening + text.gold + 1;
    float previous = 0;
    bool longSeen = false;
    for (size_t k = 0; k < text.lines.size(); ++k) {
        const std::string& line = text.lines[k];
        const Region region = text.region(static_cast<int>(k));
        const bool columns = region == Region::kColumns;
        const bool isLong = line.size() > kLongName;
        // Counts from 0 at the first name after the gold separator, so even numbers go to the left
        // column and odd ones to the right.
        const int column = static_cast<int>(k) - goldEnd - 1;
        std::string shown = line;
        // Wrapping changes only the text shown; length tests go on using the original line. A line
        // of exactly 38 bytes is laid out as long but not broken.
        if (line.size() > kWrapBytes) {
            int words = 0;
            Kit::lineBreak(kWrapWidth, shown, words, " \t-");
        }
        float x = 0.5f * window.width;
        if (columns && !isLong) {
            x = (column % 2 == 0 ? 0.3f : 0.7f) * window.width;
        }
        // Leaves the two columns before the first long name. If the last name stood on the left, y
        // has not moved yet and a full line is needed to clear it; after a complete pair half a
        // line of extra space is enough.
        if (columns && isLong && !longSeen) {
            y -= column % 2 != 0 ? lineHeight : 0.5f * lineHeight;
            longSeen = true;
        }
        FontDesc font = kFont;
        gx::Label* label = Kit::label(scene, font, shown, gx::Vec2(x, y), gx::Vec2(0.5f, 1), kLabelZ);
        label->setVisible(false);
        label->setCameraMask(1, true);
        float scale = 1;
        if (columns) {
            scale = isLong ? 0.5f : 0.618f;
        }
        // For these two languages the font's own scale applies to every line and replaces the
        // scales chosen for columns and long names.
        if (cjk) {
            scale = 0.618f * kFont.scale;
        }
        label->setScale(scale);
        gx::Color3B colour = gx::Color3B::WHITE;
        if (region == Region::kGold || region == Region::kTail) {
            colour = kGold;
        } else if (static_cast<int>(k) >= text.opening) {
            colour = creditsGrey();
        } else if (hasLowercase(line)) {
            colour = creditsGrey();
        }
        label->setColor(colour);
        const float lh = scale * label->getContentSize().height;
        float step = std::max(lh, lineHeight);
        if (columns && !isLong) {
            // A left name does not advance y, so its right neighbour lands on the same height. The
            // right one then advances by the taller of the pair, kept between half a line and a
            // full line.
            step = column % 2 == 0 ? 0 : std::min(lineHeight, std::max({lh, previous, 0.5f * lineHeight}));
        } else if (columns) {
            step = lineHeight;
        }
        previous = lh;
        // The last value, layoutY, stays fixed for good; position and lastPosition are worked out
        // from it as the roll rises.
        rows.push_back({label, gx::Vec2(x, y), gx::Vec2(x, y), label->getColor(), y});
        y -= step;
    }
}

// ---- the speed of the roll --------------------------------------------------------------------

double PhaseCredits::nextSpeedUp(double speedUp, double step, bool held)
{
    return held ? clampd(speedUp + step, 0, 2) : clampd((speedUp - step) * 0.618, 0, 2);
}

// Runs from 32 units a second at rest to 256 after the button has been held for 2 s; a value of 1
// gives 144.
double PhaseCredits::rollSpeed(double speedUp)
{
    return clampd01(0.5 * speedUp) * 224 + 32;
}

// ---- the phase -----------------------------------------------------------------------------------

void PhaseCredits::begin(System::Ent& ent)
{
    elapsed = 0;
    speedUp = 0;
    tallyDuration = 0;
    rollDone = false;
    coverLayer = nullptr;
    rolled = 0;
    shownFirst = 0;
    shownEnd = 0;
    GameScene::showHud(false);
    Lens::clearTemporaryEffects();
    // All effects are cleared and the camera is reset before the lasting effects are added again,
    // so nothing from the played area carries over.
    Lens::clearForeverEffects();
    Lens::resetCamera();
    Lens::addForeverEffects();
    resetFadeLayer();
    if (fadeLayer != nullptr) {
        fadeLayer->runAction(gx::Sequence::create(gx::FadeTo::create(2.618f, 0), gx::Hide::create(), nullptr));
    }
    MusicSystem::setAttributes(0);
    MusicSystem::setSilenceTimer(0);
    MusicSystem::setMusicFile("event:/Credits");
    MusicSystem::setParameter("Index", 0);
    MusicSystem::play();
    MusicSystem::setSilenceTimer(600);

    // The hero's input stays on although the sprite is hidden, because tick reads the buttons that
    // speed up the roll.
    if (ent.input->full()) {
        ent.input->active = true;
    }
    for (System::Ent& hero : GameScene::_heroes) {
        if (hero.render->full() && hero.render->sprite != nullptr) {
            hero.render->sprite->setVisible(false);
        }
        // The local player is skipped after hiding; other heroes lose their input and AI, so they
        // do not act during the slideshow.
        if (hero.eid == Game::getMyPlayerEid(0)) {
            continue;
        }
        if (hero.input->full()) {
            hero.input->active = false;
        }
        if (hero.ai->full() && hero.ai->active) {
            hero.ai->active = false;
        }
    }
    // The order of the next steps matters: the tally reads the play time before it is reset, and
    // cycleAreas works out its number of areas from fluxDuration.
    tallyDuration = tallyScore(ent, kTallyStart, kTallyFade, kTallyShow);
    const float roll = rollCredits();
    fluxDuration = roll + tallyDuration + kTallyFade;
    Game::resetPlayTime();
    cycleAreas(kCyclePeriod, kCycleFade);
}

void PhaseCredits::cycleAreas(float period, float fadeTime)
{
    // Rounded up so that the slideshow lasts at least as long as the estimate: 349.5 s at 13 s a
    // cycle gives 27 cycles.
    const int cycles = static_cast<int>(std::ceil(fluxDuration / period));
    alreadyDone().clear();
    gx::Layer* layer = GameScene::getMainLayer();
    if (layer == nullptr || cycles <= 0) {
        return;
    }
    coverLayer = Kit::layerColor(layer, gx::Color4B::BLACK, 10000);
    coverLayer->setAnchorPoint(gx::Vec2::ZERO);
    const gx::Size size = coverLayer->getContentSize();
    // Shifted by half its size and scaled by 2 from its lower left corner, the cover reaches half
    // a screen beyond every edge.
    coverLayer->setPosition(-0.5f * size.width, -0.5f * size.height);
    coverLayer->setScale(2);
    coverLayer->setOpacity(255);
    gx::Vector<gx::FiniteTimeAction*> steps;
    // Each cycle changes the area while the cover is opaque, fades the cover to 48 of 255, holds
    // it for 13 - 2 * 3.333 = 6.334 s and closes it again while the entities fade. The change has
    // to stay at the head of the cycle, or it would be seen.
    for (int c = 0; c < cycles; ++c) {
        steps.pushBack(gx::CallFunc::create([cycles] { cycleStep(cycles); }));
        steps.pushBack(gx::FadeTo::create(fadeTime, 48));
        steps.pushBack(gx::DelayTime::create(std::max(0.0f, period - 2 * fadeTime)));
        steps.pushBack(gx::Spawn::create(
            gx::CallFunc::create([fadeTime] { Anims::fadeEntities(Area::area(), fadeTime); }),
            gx::FadeTo::create(fadeTime, 255), nullptr));
    }
    steps.pushBack(gx::RemoveSelf::create());
    coverLayer->runAction(gx::Sequence::create(steps));
}

void PhaseCredits::cycleStep(int cycles)
{
    // Uses the pick with argument 0 until more areas have been shown than half the cycles, then
    // the pick without one: with 27 cycles the switch comes once 14 areas are done. An invalid or
    // repeated pick ends the call, and the present area serves for another cycle.
    const V3i pos = cycles / 2 < static_cast<int>(alreadyDone().size()) ? World::getRandomPos() : World::getRandomPos(0);
    if (!pos.isValid() || alreadyDone().count(pos.hash()) != 0) {
        return;
    }
    alreadyDone()[pos.hash()] = true;
    oldAreaPos = World::getPos();
    newAreaPos = pos;
    // The old area's entities go before the world position changes; the new area is made after the
    // update, so entities are not replaced while systems may still be going through them.
    Area::area(oldAreaPos).deleteEntities();
    World::setPos(newAreaPos);
    Tick::scheduleAfterUpdate([] {
        World::createArea();
        RenderSystem::setAttributes(newAreaPos);
        // Moves the light nine tenths of the way to full, so an area at 0.5 is shown at 0.95 and
        // stays visible through the dark cover.
        RenderSystem::setLightness(mixf(Area::area().lightness, 1, 0.9f));
        GameScene::unpingHud();
        for (uint32_t eid : Entity::getAll(AIComponent::cid)) {
            System::Ent e(eid);
            if (e.ai->full() && e.ai->active) {
                // Lets the creatures of the new area go on moving while the credits have play
                // paused.
                e.ai->flags |= AIComponent::kRunWhilePaused;
            }
        }
    });
}

void PhaseCredits::tick(double step)
{
    // Once the roll is over, fluxTimer must be left alone so that it can run down from 10 and end
    // the phase.
    if (rollDone) {
        return;
    }
    elapsed += step;
    // Held high on every step, so the estimated duration cannot end the phase; the roll's length
    // depends on how long the player speeds it up.
    fluxTimer = 999;
    if (elapsed <= tallyDuration) {
        return;
    }
    // True just on the step in which elapsed passes the tally's end, so the line is logged once.
    if (elapsed - step <= tallyDuration) {
        Kit::log("[%d] Credits: the roll begins, %d rows", Tick::getTick(), static_cast<int>(rows.size()));
    }
    System::Ent* hero = GameScene::hero(0);
    const bool held = hero != nullptr && hero->input->full() &&
                      (hero->input->isButtonDown(kButtonDown, true) || hero->input->isButtonDown(kButtonA, true));
    speedUp = nextSpeedUp(speedUp, step, held);
    rolled += static_cast<float>(rollSpeed(speedUp) * step);
    // The rows stand top to bottom and rise together, so those inside the
    // band are one run of them: rows join it at its bottom edge and leave it
    // at the top. Only the run is placed; the others wait hidden.
    const float h = Kit::getFramebufferSize().height;
    while (shownEnd < rows.size() && rows[shownEnd].layoutY + rolled >= -0.3f * h) {
        CreditRow& row = rows[shownEnd++];
        row.position.y = row.layoutY + rolled;
        // A row joins with both positions equal; otherwise animate would draw it sweeping up from
        // its place in the layout.
        row.lastPosition = row.position;
    }
    while (shownFirst < shownEnd && rows[shownFirst].layoutY + rolled >= 1.3f * h) {
        rows[shownFirst++].label->setVisible(false);
    }
    for (size_t k = shownFirst; k < shownEnd; ++k) {
        CreditRow& row = rows[k];
        row.lastPosition = row.position;
        row.position.y = row.layoutY + rolled;
        row.label->setVisible(true);
    }
    // The roll ends when the last row has risen to 40 percent of the screen height, so the closing
    // lines are left standing in view. The test for an empty list protects the call to back.
    if (rows.empty() || rows.back().layoutY + rolled < 0.4f * h) {
        return;
    }
    rollDone = true;
    Kit::log("[%d] Credits: the roll has ended", Tick::getTick());
    // From here the clock ends the phase: 10 s, matched by the fades of the music and of the black
    // layer below.
    fluxTimer = 10;
    MusicSystem::setSilenceTimer(0);
    MusicSystem::fade(10);
    resetFadeLayer();
    if (fadeLayer != nullptr) {
        fadeLayer->setOpacity(0);
        fadeLayer->runAction(Kit::ease(4, gx::FadeTo::create(10, 255)));
    }
    // One blink lasts 0.618 s, so 16 of them fill 9.9 of the last 10 seconds.
    const int blinks = static_cast<int>(lroundf(10 / 0.618f));
    for (size_t k = shownFirst; k < shownEnd; ++k) {
        CreditRow& row = rows[k];
        const gx::Color3B now = row.label->getColor();
        row.label->runAction(gx::Repeat::create(
            gx::Sequence::create(gx::DelayTime::create(0.309f), gx::TintTo::create(0, now),
                                 gx::DelayTime::create(0.309f), gx::TintTo::create(0, applyTone(now, 1.2f)), nullptr),
            static_cast<unsigned>(blinks)));
    }
}

void PhaseCredits::animate(double alpha)
{
    if (elapsed <= tallyDuration) {
        return;
    }
    const float h = Kit::getFramebufferSize().height;
    for (size_t k = shownFirst; k < shownEnd; ++k) {
        CreditRow& row = rows[k];
        // Blends the last two steps by alpha, so the roll looks smooth when frames and steps do
        // not coincide.
        row.label->setPositionY(mixf(row.lastPosition.y, row.position.y, static_cast<float>(alpha)));
        const float d = clampf01(std::fabs(row.label->getPositionY() - 0.5f * h) / (0.5f * h));
        // Rows darken with distance from the middle, down to three quarters of their tone at the
        // edges. A row with a running action is left out, since this would overwrite the colours
        // of the final blinking.
        if (row.label->getNumberOfRunningActions() == 0) {
            row.label->setColor(applyTone(row.color, 1 - 0.25f * d));
        }
    }
}

void PhaseCredits::end(System::Ent&)
{
    // The rows hold plain pointers to their labels, so labels and list are removed together. begin
    // does not empty the list itself, so leftover rows would end up in the next roll.
    for (CreditRow& row : rows) {
        row.label->removeFromParentAndCleanup(true);
    }
    rows.clear();
    shownFirst = 0;
    shownEnd = 0;
    rolled = 0;
    // Only the pointer is dropped; the cover removes itself as the last step of its own sequence.
    coverLayer = nullptr;
    returnToIntro();
}
