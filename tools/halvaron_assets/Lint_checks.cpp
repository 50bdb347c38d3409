// The linter's checks: the manifest's names, the item table and the
// achievements, the strings files, the templates, the foe kinds, the story
// script and the profiles, each read with the game's own parser and words.
#include <algorithm>
#include <cctype>
#include <set>

#include "base/Constants.h"
#include "base/Kit_frameNames.h"
#include "base/Kit_parse.h"
#include "base/Kit_text.h"
#include "base/Words.h"
#include "flow/StoryNode.h"
#include "halvaron_assets/Lint_local.h"
#include "systems/StorySystem.h"
#include "text/GXFontFNT.h"
#include "world/World.h"

namespace assets {
namespace lint {

namespace {

const char kItemTable[] = "src/base/Constants.cpp";
const char kWordTables[] = "src/base/Words.cpp";
const char kWorldReader[] = "src/world/World_data.cpp";
const char kStoryReader[] = "src/systems/StorySystem.cpp";
// The bytes a key cap shows of a key's name (src/play/GameScene_prompts.cpp).
constexpr size_t kKeyCapBytes = 6;

std::string quote(const std::string& text)
{
    return "\"" + text + "\"";
}

bool isGroup(const std::string& word)
{
    const auto& groups = lintGroups();
    return std::find(groups.begin(), groups.end(), word) != groups.end();
}

// The first blank-separated word of a value.
std::string firstWord(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return std::string();
    }
    const size_t end = text.find_first_of(" \t", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// "low-high" or one number; low = high = 0 when absent.
bool frameRange(const std::string& text, int& low, int& high)
{
    low = high = 0;
    if (text.empty()) {
        return true;
    }
    const size_t dash = text.find('-');
    low = parseInt(text.substr(0, dash));
    high = dash == std::string::npos ? low : parseInt(text.substr(dash + 1));
    return low >= 0 && high >= low;
}

// The sheets whose frames a kind's sprites may use: its profile's and the
// shared profile's.
std::vector<std::string> sheetsLoadedBy(Run& run, const std::string& profile)
{
    std::vector<std::string> sheets;
    for (const std::string& name : {std::string(kCommon), profile}) {
        if (name.empty() || !run.has(name + ".txt")) {
            continue;
        }
        for (const ValTree& sheet : run.data(name + ".txt").tree().getChild("spritesheets")) {
            sheets.push_back(sheet.getKey());
        }
    }
    return sheets;
}

// One frame or numbered family, already free of "@" and "*": it has frames,
// and they lie in a sheet the kind loads.
void checkFrames(Run& run, const std::string& pattern, const std::vector<std::string>& sheets,
                 const std::string& profile, const Asker& asker, const std::string& what)
{
    std::string first = pattern;
    if (pattern.find('#') != std::string::npos && run.countFrames(pattern) > 0) {
        const int digits = Kit::countFrameDigits(pattern, [&run](const std::string& n) { return run.hasFrame(n); });
        first = Kit::frameName(pattern, 0, digits);
    } else if (pattern.find('#') != std::string::npos || !run.hasFrame(pattern)) {
        // A name the sheets lack may still be a whole image file.
        if (pattern.find('#') != std::string::npos || !run.has(pattern)) {
            run.report(asker, what + " " + quote(pattern) + " has no frame in any sheet");
        }
        return;
    }
    const std::string& sheet = run.frames.at(first);
    if (std::find(sheets.begin(), sheets.end(), sheet) == sheets.end()) {
        run.report(asker, what + " " + quote(pattern) + " is in the sheet " + quote(sheet) + ", which " +
                              (profile.empty() ? quote(kCommon) + " does not load"
                                               : "neither the profile " + quote(profile) + " nor " + quote(kCommon) +
                                                     " loads"));
    }
}

// A sprite name of a template: "@" becomes each style letter it may be
// shown with, "*" a variant (the family of variants must exist), "#" a frame.
void checkImage(Run& run, const std::string& image, const std::vector<char>& letters,
                const std::vector<std::string>& sheets, const std::string& profile, const Asker& asker)
{
    std::vector<std::string> names;
    if (image.find('@') != std::string::npos) {
        for (char letter : letters) {
            std::string name = image;
            std::replace(name.begin(), name.end(), '@', letter);
            names.push_back(name);
        }
    } else {
        names.push_back(image);
    }
    for (std::string name : names) {
        if (name.find('*') != std::string::npos) {
            std::string variants = name;
            std::replace(variants.begin(), variants.end(), '#', '0');
            std::replace(variants.begin(), variants.end(), '*', '#');
            if (run.countFrames(variants) < 1) {
                run.report(asker, "image " + quote(name) + " has no variant frames " + quote(variants));
                continue;
            }
            std::replace(name.begin(), name.end(), '*', '0');
        }
        checkFrames(run, name, sheets, profile, asker, "image");
    }
}

// Every picture a template shows: its "render.image", the names under
// "images" the tile creators build frames from (a format, a wall's base, a
// mountain's top; "tall" is left out: its "*" is a letter of the height,
// not a variant), and the same of each of its children.
void checkTemplateImages(Run& run, const TextFile& file, const ValTree& entity, const std::vector<char>& letters,
                         const std::vector<std::string>& sheets, const std::string& profile)
{
    std::vector<const ValTree*> images;
    const ValTree& image = entity.query("render.image");
    if (!image.getStr().empty()) {
        images.push_back(&image);
    }
    for (const char* key : {"format", "base", "top", "fallback"}) {
        const ValTree& named = entity.getChild("images").getChild(key);
        if (!named.getStr().empty()) {
            images.push_back(&named);
        }
    }
    for (const ValTree* node : images) {
        checkImage(run, node->getStr(), letters, sheets, profile, {"terrain", file.name(), file.lineOf(*node)});
    }
    for (const ValTree& child : entity.getChild("children")) {
        checkTemplateImages(run, file, child, letters, sheets, profile);
    }
}

// The flag and enumeration fields the components read, with their word
// tables.
struct WordField {
    const char* path;
    const Words::Table& (*table)();
    const char* tableName;
    bool flags;  // a list of flag words rather than one enumeration word
};

const WordField kWordFields[] = {
    {"collision.category", &Words::build::filters, "filters", true},
    {"collision.mask", &Words::build::filters, "filters", true},
    {"collision.flags", &Words::build::collisionFlags, "collision flags", true},
    {"move.mask", &Words::build::filters, "filters", true},
    {"move.flags", &Words::build::moveFlags, "move flags", true},
    {"health.flags", &Words::build::healthFlags, "health flags", true},
    {"health.activate", &Words::build::filters, "filters", true},
    {"attack.category", &Words::build::filters, "filters", true},
    {"attack.mask", &Words::build::filters, "filters", true},
    {"attack.flags", &Words::build::attackFlags, "attack flags", true},
    {"light.flags", &Words::build::lightFlags, "light flags", true},
    {"door.flags", &Words::build::doorFlags, "door flags", true},
    {"door.categoryOpened", &Words::build::filters, "filters", true},
    {"input.flags", &Words::build::inputFlags, "input flags", true},
    {"exit.flux", &Words::build::fluxTypes, "transition types", false},
    {"secret.door", &Words::build::doors, "doors", false},
};

// Every word of the template's flag and enumeration fields is a word of its
// table.
void checkWords(Run& run, const TextFile& file, const ValTree& entity, const std::string& group)
{
    for (const WordField& field : kWordFields) {
        const ValTree& node = entity.query(field.path);
        const std::string& text = node.getStr();
        if (text.empty()) {
            continue;
        }
        std::vector<std::string> unknown;
        if (field.flags) {
            Kit::parseFlags(text, field.table(), unknown);
        } else if (field.table().count(text) == 0) {
            unknown.push_back(text);
        }
        for (const std::string& word : unknown) {
            run.report(group, file.name(), file.lineOf(node),
                       std::string(field.path) + ": " + quote(word) + " is no word of the " + field.tableName + " table");
        }
    }
}

// The words of an area rule (foe kinds and story rules share its reader):
// "styles" are style words, "flags" area flag words, each entry of either
// with "~" (or "!" for flags) to exclude it.
void checkRuleWords(Run& run, const TextFile& file, const ValTree& rule, const std::string& group)
{
    std::vector<std::string> unknown;
    const ValTree& styles = rule.getChild("styles");
    Kit::parseFlags(styles.getStr(), *Words::kStyles, unknown);
    for (const std::string& word : unknown) {
        run.report(group, file.name(), file.lineOf(styles), "styles: " + quote(word) + " is no word of the styles table");
    }
    const ValTree& flags = rule.getChild("flags");
    std::vector<std::string> entries;
    split(flags.getStr(), ',', entries, true);
    for (const std::string& entry : entries) {
        const bool excluded = entry[0] == '~' || entry[0] == '!';
        unknown.clear();
        Kit::parseFlags(excluded ? entry.substr(1) : entry, *Words::kFlags, unknown);
        for (const std::string& word : unknown) {
            run.report(group, file.name(), file.lineOf(flags), "flags: " + quote(word) + " is no word of the area flags table");
        }
    }
}

// Template or profile: what a name the data spawn by resolves to.
bool isTemplate(const std::string& name, const std::vector<char>& letters)
{
    for (char letter : letters) {
        if (!World::getAnyEntityData(name, letter).isNull()) {
            return true;
        }
    }
    return letters.empty() && !World::getAnyEntityData(name, '_').isNull();
}

// The letters a template may be shown with: its own when its key begins
// with a style letter in use, else every one.
std::vector<char> lettersOf(const std::string& key, const std::vector<char>& inUse)
{
    if (key.size() > 1 && std::find(inUse.begin(), inUse.end(), key[0]) != inUse.end()) {
        return {key[0]};
    }
    return inUse;
}

size_t countOf(const std::string& text, char c)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), c));
}

size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// The gear screen splits an item's text at its first colon into the name
// and the description: exactly one, followed by a blank.
bool isNameAndDescription(const std::string& value)
{
    const size_t colon = value.find(':');
    return countOf(value, ':') == 1 && colon + 1 < value.size() && value[colon + 1] == ' ';
}

// The speakers of a dialogue text, line by line ("" for a line nobody
// speaks): the story runner breaks lines at three blanks and the speech box
// finds the speaker by the name before the line's colon.
std::vector<std::string> speakersOf(const std::string& text)
{
    std::vector<std::string> speakers;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find("   ", start), text.size());
        const std::string line = text.substr(start, end - start);
        const size_t colon = line.find(':');
        const std::string name = colon == std::string::npos ? std::string() : line.substr(0, colon);
        speakers.push_back(name.find(' ') == std::string::npos ? name : std::string());
        start = end + 3;
    }
    return speakers;
}

}  // namespace

bool isManifestKind(const std::string& kind)
{
    static const std::vector<std::string> kinds = {"frame",   "family",  "file",  "sound",  "event",
                                                   "bank",    "profile", "template", "strings", "story",
                                                   "status",  "root",    "piece"};
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// ---- the manifest -----------------------------------------------------------------

void checkManifest(Run& run)
{
    const TextFile& manifest = *run.manifest;
    if (manifest.stopLine() > 0) {
        run.report("front", manifest.name(), manifest.stopLine(), "reading stops here; the rest is not checked");
    }
    for (const ValTree& kind : manifest.tree()) {
        if (kind.getKey() == "complete") {
            for (const ValTree& group : kind) {
                if (!isGroup(group.getKey())) {
                    run.report("front", manifest.name(), manifest.lineOf(group), "no group " + quote(group.getKey()));
                }
            }
            continue;
        }
        if (!isManifestKind(kind.getKey())) {
            run.report("front", manifest.name(), manifest.lineOf(kind), "no kind of name " + quote(kind.getKey()));
            continue;
        }
        for (const ValTree& entry : kind) {
            const std::string& name = entry.getKey();
            std::vector<std::string> words;
            split(entry.getStr(), ' ', words, true);
            const Asker asker{words.empty() ? std::string() : words[0], manifest.name(), manifest.lineOf(entry)};
            if (!isGroup(asker.group)) {
                run.report("front", asker.file, asker.line, quote(name) + " names no group");
                continue;
            }
            // "owed" last: open content work has still to make the name.
            const bool owed = words.size() > 1 && words.back() == "owed";
            const size_t before = run.findingCount();
            const std::string& k = kind.getKey();
            if (k == "frame") {
                if (!run.hasFrame(name) && !run.has(name)) {
                    run.report(asker, "no frame " + quote(name));
                }
            } else if (k == "family") {
                int low = 0, high = 0;
                if (!frameRange(words.size() > 1 ? words[1] : std::string(), low, high)) {
                    run.report(asker, "family " + quote(name) + ": the range is not \"low-high\"");
                } else if (name.find("%d") != std::string::npos) {
                    for (int n = low; n <= high; ++n) {
                        std::string frame = name;
                        frame.replace(frame.find("%d"), 2, std::to_string(n));
                        if (!run.hasFrame(frame)) {
                            run.report(asker, "family " + quote(name) + ": no frame " + quote(frame));
                        }
                    }
                } else if (name.find('#') == std::string::npos) {
                    run.report(asker, "family " + quote(name) + " has neither \"#\" nor \"%d\"");
                } else {
                    const int count = run.countFrames(name);
                    if (count <= high) {
                        run.report(asker, "family " + quote(name) + " has frames 0 to " + std::to_string(high) +
                                              " asked, " + std::to_string(count) + " from 0 on found");
                    }
                }
            } else if (k == "file") {
                if (!run.has(name)) {
                    run.report(asker, "no file " + quote(name) + " in the archive");
                } else if (name.find(".txt") != std::string::npos) {
                    run.checkReadable(name, asker);
                }
            } else if (k == "sound") {
                run.checkSound(name, asker, "sound");
            } else if (k == "event") {
                if (run.events.count(name) == 0) {
                    run.report(asker, "event " + quote(name) + " is in no shipped bank");
                }
            } else if (k == "bank") {
                if (!run.has(name)) {
                    run.report(asker, "no sound bank " + quote(name));
                }
            } else if (k == "profile") {
                run.checkProfile(name, asker);
                const ValTree& profile = run.data(name + ".txt").tree();
                for (const char* part : {"animations", "sounds"}) {
                    std::vector<std::string> keys;
                    split(entry.getChild(part).getStr(), ',', keys, true);
                    for (const std::string& key : keys) {
                        if (run.has(name + ".txt") && profile.getChild(part).getChild(key).isNull()) {
                            run.report(asker, "profile " + quote(name) + " has no " +
                                                  (part[0] == 'a' ? "animation " : "sound key ") + quote(key));
                        }
                    }
                }
            } else if (k == "template") {
                run.checkTemplate(name, asker, "template " + quote(name));
            } else if (k == "strings") {
                if (!run.hasText(name)) {
                    run.report(asker, "no English text " + quote(name));
                }
            } else if (k == "story") {
                if (run.data("Story.txt").tree().getChild(name).isNull()) {
                    run.report(asker, "no story rule " + quote(name));
                }
            }
            // A status is a name the code reports; the story's conditions are
            // checked against the list.
            if (owed && run.findingCount() == before) {
                run.report(asker, quote(name) + " is marked owed but nothing of it is missing: drop \"owed\"");
            } else if (owed) {
                run.markOwed(before);
            }
        }
    }
}

// ---- the item table and the achievements ------------------------------------------

void checkItems(Run& run)
{
    for (ItemType type = 1; type <= kNumItemTypes; ++type) {
        const std::string& key = Constants::getItemKey(type);
        if (key.empty()) {
            continue;
        }
        const Asker asker{"hero", kItemTable, 0};
        const std::string item = "item " + std::to_string(type) + " " + quote(key);
        const std::string& frame = Constants::getItemSpriteFrameName(type);
        // The icons are drawn with the terrain they lie on, those of the
        // interface ("Hud", and its stand-in for items without one) with the
        // interface; their texts are the hero's.
        const std::string shown = frame.empty() ? std::string("HudItemUnknown.png") : frame;
        if (!run.hasFrame(shown)) {
            run.report({shown.rfind("Hud", 0) == 0 ? "front" : "terrain", kItemTable, 0},
                       item + ": no frame " + quote(shown));
        }
        const std::string text = Constants::getTextKey(type);
        if (!run.hasText(text)) {
            run.report(asker, item + ": no English text " + quote(text));
        } else {
            const std::string& value = run.strings().tree().getChild(text).getStr();
            if (!isNameAndDescription(value)) {
                run.report("hero", run.strings().name(), run.strings().lineOf(run.strings().tree().getChild(text)),
                           quote(text) + " is not \"name: description\" (one colon, then a blank)");
            }
        }
    }
}

void checkAchievements(Run& run)
{
    for (const auto& entry : *Words::kAchievements) {
        const std::string& word = entry.first;
        std::string capital = word;
        capital[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[0])));
        const Asker asker{"front", kWordTables, 0};
        if (!run.hasFrame("Achievement" + capital + ".png")) {
            run.report(asker, "achievement " + quote(word) + ": no frame " + quote("Achievement" + capital + ".png"));
        }
        if (!run.hasText("achievement-" + word)) {
            run.report(asker, "achievement " + quote(word) + ": no English text " + quote("achievement-" + word));
        }
    }
}

// ---- the strings and the fonts ----------------------------------------------------

// One text of a translation against its English one: the same fillers and
// breaks, the same speakers line by line, an item still "name: description".
void checkTranslated(Run& run, const TextFile& file, const ValTree& text)
{
    const std::string& key = text.getKey();
    const int line = file.lineOf(text);
    const ValTree& english = run.strings().tree().getChild(key);
    if (english.isNull()) {
        run.report("lang", file.name(), line, quote(key) + " is no key of English: no code asks for it");
        return;
    }
    const std::string& own = english.getStr();
    const std::string& value = text.getStr();
    for (const char* mark : {"#", "$", "|", "<br>", "   ", "\t"}) {
        if (countOf(own, mark) != countOf(value, mark)) {
            const std::string shown = std::string(mark) == "   " ? "three blanks" : (*mark == '\t' ? "tab" : mark);
            run.report("lang", file.name(), line,
                       quote(key) + " has " + std::to_string(countOf(value, mark)) + " " + quote(shown) +
                           " where English has " + std::to_string(countOf(own, mark)));
        }
    }
    // Lines lost or added are reported above; the speakers of the same lines here.
    if (key.rfind("story-", 0) == 0 && countOf(own, "   ") == countOf(value, "   ") &&
        speakersOf(own) != speakersOf(value)) {
        run.report("lang", file.name(), line,
                   quote(key) + " changes the speakers of English: each line keeps its \"Name:\" as it stands");
    }
    if (key.rfind("key", 0) == 0 && value.size() > kKeyCapBytes && own.size() <= kKeyCapBytes) {
        run.report("lang", file.name(), line,
                   quote(key) + " is longer than a key cap's " + std::to_string(kKeyCapBytes) + " bytes");
    }
    if (key.rfind("item-", 0) == 0 && isNameAndDescription(own) && !isNameAndDescription(value)) {
        run.report("lang", file.name(), line, quote(key) + " is not \"name: description\" (one colon, then a blank)");
    }
}

// A language ships only whole, so a player never meets English among its
// texts: every English key must be there.
void checkWhole(Run& run, const TextFile& file)
{
    std::set<std::string> have;
    for (const ValTree& text : file.tree()) {
        have.insert(text.getKey());
    }
    std::vector<std::string> missing;
    for (const ValTree& text : run.strings().tree()) {
        if (have.count(text.getKey()) == 0) {
            missing.push_back(text.getKey());
        }
    }
    if (!missing.empty()) {
        run.report("lang", file.name(), 0,
                   "lacks " + std::to_string(missing.size()) + " English key(s), the first " + quote(missing[0]) +
                       ": an unfinished translation stays in assets/translations/");
    }
}

namespace {

// A bitmap font reads whole and its page image ships beside it: without the
// page every label in that font is blank. Fonts shared by several sets show
// once.
void checkFontPage(Run& run, const std::string& file, const Asker& asker)
{
    gx::BMFontConfiguration font;
    if (font.parseConfigFile(file) == nullptr) {
        run.report(asker, "font " + quote(file) + " cannot be read");
        return;
    }
    const std::string& page = font.getImageFileName();
    const std::string bare = page.substr(page.rfind('/') + 1);
    if (bare.empty() || !run.has(bare)) {
        run.report(asker, "font " + quote(file) + " names no page image in the archive" +
                              (bare.empty() ? std::string() : " (" + quote(bare) + ")"));
    }
}

}  // namespace

void checkStrings(Run& run)
{
    const Asker reader{"lang", "src/play/Game_strings.cpp", 0};
    if (!run.has("Strings-en.txt")) {
        run.report(reader, "no English strings file \"Strings-en.txt\"");
    }
    for (const std::string& name : run.names) {
        if (name.rfind("Strings-", 0) != 0 || name.find(".txt") == std::string::npos) {
            continue;
        }
        if (!run.checkReadable(name, reader)) {
            continue;
        }
        const TextFile& file = run.data(name);
        for (const ValTree& text : file.tree()) {
            const int line = file.lineOf(text);
            const std::string raw = file.lineText(line);
            const size_t key = raw.find(text.getKey());
            if (key != std::string::npos && raw.find("//", key + text.getKey().size()) != std::string::npos) {
                run.report("lang", name, line, quote(text.getKey()) + " holds \"//\": the reader cuts the text there");
            }
            if (&file == &run.strings()) {
                continue;
            }
            checkTranslated(run, file, text);
        }
        if (&file != &run.strings()) {
            checkWhole(run, file);
        }
    }
    for (const auto& key : *Words::kKeyboard) {
        if (!run.hasText(key.second)) {
            run.report("lang", kWordTables, 0, "keyboard word " + quote(key.second) + " has no English text");
        }
    }
    for (const auto& set : *kLanguageFonts) {
        for (const FontDesc& font : *set.second) {
            const std::string file(font.file);
            if (!run.has(file)) {
                run.report("lang", kItemTable, 0, "font set " + quote(set.first) + ": no font " + quote(file));
            } else if (file.size() > 4 && file.compare(file.size() - 4, 4, ".fnt") == 0) {
                checkFontPage(run, file, {"lang", kItemTable, 0});
            }
        }
    }
}

// ---- templates, foes and the story --------------------------------------------------

void checkTemplates(Run& run)
{
    if (!run.checkReadable("Entities.txt", {"world", kWorldReader, 0})) {
        return;
    }
    const TextFile& file = run.data("Entities.txt");
    for (const ValTree& entity : file.tree()) {
        const Asker asker{"world", file.name(), file.lineOf(entity)};
        // The template is the world data's; the creature behind its profile
        // and the pictures it shows are the creatures' and the terrain art's.
        const std::string& profile = entity.getChild("profile").getStr();
        if (!profile.empty()) {
            run.checkProfile(profile, {"creatures", file.name(), file.lineOf(entity.getChild("profile"))});
        }
        // A template's pictures are art of the terrain group; the rest of the
        // template is the world data's.
        checkTemplateImages(run, file, entity, lettersOf(entity.getKey(), run.styleLetters),
                            sheetsLoadedBy(run, profile), profile);
        checkWords(run, file, entity, asker.group);
    }
}

void checkFoes(Run& run)
{
    if (!run.checkReadable("Foes.txt", {"world", kWorldReader, 0})) {
        return;
    }
    const TextFile& file = run.data("Foes.txt");
    for (const ValTree& kind : file.tree()) {
        checkRuleWords(run, file, kind, "world");
        for (const ValTree& rule : kind) {
            const std::string& key = rule.getKey();
            if (!key.empty() && std::isupper(static_cast<unsigned char>(key[0])) != 0 &&
                       !isTemplate(key, run.styleLetters)) {
                run.checkProfile(key, {"creatures", file.name(), file.lineOf(rule)});
            }
        }
    }
}

void checkStory(Run& run)
{
    if (!run.checkReadable("Story.txt", {"story", kStoryReader, 0})) {
        return;
    }
    const TextFile& file = run.data("Story.txt");
    std::vector<std::string> statuses;
    for (const ValTree& status : run.manifest->tree().getChild("status")) {
        statuses.push_back(status.getKey());
    }
    for (const ValTree& rule : file.tree()) {
        StoryNode node;
        node.parse(rule);
        checkRuleWords(run, file, rule, "story");
        const ValTree& actions = rule.getChild("actions");
        const int rest = file.lineOf(rule);
        for (const std::vector<std::string>* list : {&node.isStatuses, &node.isNotStatuses}) {
            for (const std::string& status : *list) {
                // "flux-" and a transition word: the runner's own report of
                // the running transition.
                const bool flux = status.rfind("flux-", 0) == 0 && Words::kFluxTypes->count(status.substr(5)) == 1;
                if (!flux && std::find(statuses.begin(), statuses.end(), status) == statuses.end()) {
                    run.report("story", file.name(), file.lineOf(rule.getChild("is")),
                               "status " + quote(status) + " is no status the code reports (not in the manifest)");
                }
            }
        }
        for (size_t i = 0; i < node.actions.size(); ++i) {
            const auto& action = node.actions[i];
            // The reader keeps the script's order, so the n-th action is the
            // n-th line under "actions" when none was left out.
            const int line = node.actions.size() == static_cast<size_t>(actions.size())
                                 ? file.lineOf(actions.getIndex(static_cast<int>(i)))
                                 : rest;
            const Asker asker{"story", file.name(), line};
            if (!StorySystem::knowsAction(action.first)) {
                run.report(asker, "action " + quote(action.first) + " is no action the story runner knows");
            }
            if (action.first == "dialogue" || action.first == "comment") {
                std::vector<std::string> keys;
                for (std::string text = action.second; !text.empty();) {
                    const size_t cut = text.find_first_of(",+");
                    keys.push_back(text.substr(0, cut));
                    text = cut == std::string::npos ? std::string() : text.substr(cut + 1);
                }
                for (const std::string& key : keys) {
                    if (!run.hasText("story-" + key)) {
                        run.report(asker, action.first + " " + quote(key) + " has no English text " +
                                              quote("story-" + key));
                    }
                }
            } else if (action.first == "sound") {
                run.checkSound(firstWord(action.second), {"sound", file.name(), line}, "story sound");
            } else if (action.first == "spawn" || action.first == "spawnAny") {
                const std::string name = firstWord(action.second);
                if (!isTemplate(name, run.styleLetters)) {
                    run.checkProfile(name, asker);
                }
            }
        }
    }
}

// ---- profiles -------------------------------------------------------------------------

namespace {

// One profile's own checks: its sheets, animations, behaviour, sounds, banks
// and attributes. The profiles its behaviour launches or spawns are named
// for their own turn.
void checkProfileFile(Run& run, const std::string& name, const std::map<std::string, std::string>& groups)
{
    const std::string fileName = name + ".txt";
    if (!run.has(fileName)) {
        return;  // reported by whoever named it
    }
    const auto groupFound = groups.find(name);
    const std::string group = groupFound != groups.end() && isGroup(groupFound->second) ? groupFound->second
                              : name == kCommon                                          ? "front"
                                                                                         : "creatures";
    run.checkReadable(fileName, {group, fileName, 0});
    const TextFile& file = run.data(fileName);
    const ValTree& profile = file.tree();
    for (const ValTree& sheet : profile.getChild("spritesheets")) {
        if (!run.has(sheet.getKey())) {
            run.report(group, fileName, file.lineOf(sheet), "no sprite sheet " + quote(sheet.getKey()));
        }
    }
    const std::vector<std::string> sheets = sheetsLoadedBy(run, name);
    const ValTree& animations = profile.getChild("animations");
    for (const ValTree& animation : animations) {
        const Asker asker{group, fileName, file.lineOf(animation)};
        const std::string& format = animation.getChild("format").getStr();
        if (format.empty()) {
            run.report(asker, "animation " + quote(animation.getKey()) + " has no \"format\"");
            continue;
        }
        checkFrames(run, format, sheets, name, asker, "animation " + quote(animation.getKey()) + ": frames");
        const std::vector<int64_t> range = animation.getChild("frames").getInts(',');
        if (range.size() > 1 && format.find('#') != std::string::npos && run.countFrames(format) > 0 &&
            range[1] >= run.countFrames(format)) {
            run.report(asker, "animation " + quote(animation.getKey()) + " asks for frame " +
                                  std::to_string(range[1]) + " of " + quote(format) + ", which has " +
                                  std::to_string(run.countFrames(format)));
        }
    }
    // What the behaviour tree animates must be an animation of the kind; what
    // it spawns a profile, what it launches a template or a profile.
    std::vector<const ValTree*> open = {&profile.getChild("behavior")};
    while (!open.empty()) {
        const ValTree* node = open.back();
        open.pop_back();
        for (const ValTree& child : *node) {
            open.push_back(&child);
            const std::string key = firstWord(child.getStr());
            if (child.getKey() == "animate" && !key.empty() && animations.getChild(key).isNull()) {
                run.report(group, fileName, file.lineOf(child),
                           "behavior animates " + quote(key) + ", which is no animation of the profile");
            }
            const bool spawns = child.getKey() == "spawn";
            const bool launches = child.getKey() == "launch" && !isTemplate(key, run.styleLetters);
            if ((spawns || launches) && !key.empty() && std::isalpha(static_cast<unsigned char>(key[0])) != 0) {
                run.checkProfile(key, {group, fileName, file.lineOf(child)});
            }
        }
    }
    for (const ValTree& sound : profile.getChild("sounds")) {
        const Asker asker{"sound", fileName, file.lineOf(sound)};
        if (sound.hasChildren()) {
            for (const ValTree& variant : sound) {
                run.checkSound(variant.getStr(), {"sound", fileName, file.lineOf(variant)},
                               "sound " + quote(sound.getKey()));
            }
        } else {
            run.checkSound(sound.getStr(), asker, "sound " + quote(sound.getKey()));
        }
    }
    for (const ValTree& bank : profile.getChild("banks")) {
        if (!run.has(bank.getKey())) {
            run.report("sound", fileName, file.lineOf(bank), "no sound bank " + quote(bank.getKey()));
        }
    }
    const ValTree& attributes = profile.getChild("attributes");
    const ValTree& image = attributes.query("render.image");
    if (!image.getStr().empty()) {
        checkImage(run, image.getStr(), run.styleLetters, sheets, name, {group, fileName, file.lineOf(image)});
    }
    checkWords(run, file, attributes, group);
}

}  // namespace

void checkProfiles(Run& run)
{
    run.checkProfile(kCommon, {"front", "src/play/Game.cpp", 0});
    // The manifest decides a profile's group; the rest are creatures.
    std::map<std::string, std::string> groups;
    for (const ValTree& entry : run.manifest->tree().getChild("profile")) {
        groups[entry.getKey()] = firstWord(entry.getStr());
    }
    // A profile named only by another one's behaviour joins the list while
    // that one is checked, so go round until no new name comes.
    std::set<std::string> checked;
    for (bool more = true; more;) {
        more = false;
        const std::map<std::string, Asker> named = run.profilesNamed;
        for (const auto& entry : named) {
            if (checked.insert(entry.first).second) {
                more = true;
                checkProfileFile(run, entry.first, groups);
            }
        }
    }
}

}  // namespace lint
}  // namespace assets
