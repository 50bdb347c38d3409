// Asset profiles: the cache, loading from a file or an inline tree, and the
// queries.
#include "look/Profile.h"

#include <algorithm>
#include <map>

#include "look/Kit_display.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "services/Kit_sound.h"
#include "look/Kit_sprites.h"
#include "play/Tick.h"
#include "actions/GXAnimation.h"
#include "platform/GXFileUtils.h"
#include "scene/GXSpriteFrameCache.h"

namespace {

// The cache. Deletes every cached profile when the program's statics go.
class ProfilesMap : public std::map<std::string, Profile*> {
public:
    virtual ~ProfilesMap()
    {
        // The map owns one reference per profile, the one its creation in profileWithName gave.
        // Releasing it, not deleting, lets a profile that something else still retains outlive the
        // map.
        for (auto& entry : *this) {
            if (entry.second != nullptr) {
                entry.second->release();
            }
        }
    }
};

// Profile::changes().
unsigned profileChanges = 0;

ProfilesMap& profiles()
{
    // Built on the first call, so it exists whenever it is asked for, even while other statics are
    // being set up.
    static ProfilesMap cache;
    return cache;
}

// Handed out, cleared, whenever a request fails.
Profile& blankProfile()
{
    static Profile blank;
    // Every failed request gets this same object, so what one caller loads into it is gone at the
    // next failure.
    return blank;
}

const ValTree& blankTree()
{
    // A static, since the queries return references that must outlive the call.
    static const ValTree blank;
    return blank;
}

// The list piece starting at from, up to the next comma, holds a digit.
bool listPieceHasDigit(const std::string& list, size_t from)
{
    // For "2," and from 2 the loop does not run and the answer is false; for "2,5" it meets the 5.
    // A from past the end also gives false.
    for (size_t i = from; i < list.size() && list[i] != ','; ++i) {
        if (list[i] >= '0' && list[i] <= '9') {
            return true;
        }
    }
    return false;
}

void logLoaded(const std::string& sheet, int64_t memoryBefore, double seconds)
{
    // The memory after is read here, so this has to be called as soon as the sheet is in. Both
    // conversions cut: 0.0129 s is logged as 12ms.
    Kit::log("[%d] Loaded spritesheet %s, %ldk before, %ldk after, %dms", Tick::getTick(), sheet.c_str(),
             static_cast<long>(memoryBefore / 1024), static_cast<long>(Kit::getMemoryUsage() / 1024),
             static_cast<int>(seconds * 1000.0));
}

const std::string& noTitle()
{
    static const std::string none;
    return none;
}

}  // namespace

Profile::Profile()
{
    clear();
}

Profile::~Profile()
{
    // Goes through clear so that destroying a loaded profile also raises the change counter.
    clear();
}

// ---- the cache ---------------------------------------------------------------------

Profile* Profile::get(const std::string& name)
{
    // The blank tree has no children, which makes loadProfile read the profile's text file
    // instead.
    return get(name, blankTree());
}

Profile* Profile::get(const std::string& name, const ValTree& tree)
{
    return get(name, tree, false);
}

Profile* Profile::getWithSheetsLater(const std::string& name)
{
    // The postponement applies only when this request does the loading. A profile already cached
    // and filled comes back as it is.
    return get(name, blankTree(), true);
}

Profile* Profile::profileWithName(const std::string& name, const ValTree& tree)
{
    return profileWithName(name, tree, false);
}

Profile* Profile::get(const std::string& name, const ValTree& tree, bool sheetsLater)
{
    Profile* profile = profileWithName(name, tree, sheetsLater);
    if (profile == nullptr) {
        profile = &blankProfile();
        // Cleared on each failure, because an earlier caller may have filled it. It never enters
        // the cache.
        profile->clear();
    }
    return profile;
}

Profile* Profile::profileWithName(const std::string& name, const ValTree& tree, bool sheetsLater)
{
    if (name.empty()) {
        return nullptr;
    }
    auto& cache = profiles();
    // The cache goes before the tree: for a name already loaded, the tree passed in is not looked
    // at.
    auto found = cache.find(name);
    if (found != cache.end() && found->second != nullptr) {
        // An emptied profile (clear) is read again when next asked, into
        // the same object, which components point at. Left empty, every
        // later creature, chest or door of the kind would be refused as a
        // blank, and a room built after the emptying would differ from the
        // same room built before it.
        Profile* cached = found->second;
        if (cached->empty()) {
            // The result is not tested: when nothing can be read the caller still gets the cached
            // object, emptied, and not null.
            cached->loadProfile(name, tree, sheetsLater);
        }
        return cached;
    }
    // Profile names are bare kinds; a full stop would name some other file.
    if (name.find('.') != std::string::npos) {
        return nullptr;
    }
    // The reference from new passes to the cache at the end. On failure it is released and nothing
    // is stored, so the next request for the name tries again.
    auto* profile = new Profile();
    if (!profile->loadProfile(name, tree, sheetsLater)) {
        profile->release();
        return nullptr;
    }
    cache[name] = profile;
    return profile;
}

int Profile::forAll(const std::function<void(Profile&)>& fn, const std::vector<std::string>& skip)
{
    int visited = 0;
    // Runs in name order. The function must not erase cache entries, as that could invalidate the
    // loop's iterator. An emptied profile has the title "" and is visited unless skip holds "".
    for (auto& entry : profiles()) {
        Profile* profile = entry.second;
        if (profile == nullptr ||
            std::find(skip.begin(), skip.end(), profile->getTitle()) != skip.end()) {
            continue;
        }
        fn(*profile);
        ++visited;
    }
    return visited;
}

// ---- loading -----------------------------------------------------------------------

bool Profile::loadProfile(const std::string& name, const ValTree& tree, bool sheetsLater)
{
    // Emptied before anything can fail, so a failed load leaves a blank profile and not the
    // previous contents. Reloading a filled profile raises the change counter twice, here and
    // below.
    clear();
    if (name.empty()) {
        return false;
    }
    ValTree fromFile;
    const ValTree* source = &tree;
    if (!tree.hasChildren()) {
        gx::FileUtils* files = gx::FileUtils::getInstance();
        if (files != nullptr) {
            fromFile.parseData(files->getStringFromFile(name + ".txt"));
        }
        if (fromFile.isNull()) {
            return false;
        }
        // The parsed tree is a local of this function, so source is good for all the reads below
        // but must not be kept.
        source = &fromFile;
    }
    _loaded = true;
    // Answers cached while the profile was blank or absent are out of date from here on.
    ++profileChanges;
    _title = name;
    _attributes = source->getChild("attributes");
    _sounds = source->getChild("sounds");
    _behavior = source->getChild("behavior");
    if (sheetsLater) {
        // Only the names are noted, in the order of the list; stepPendingSheet works from the
        // front of it.
        for (const ValTree& sheet : source->getChild("spritesheets")) {
            _pendingSheets.push_back(sheet.getKey());
        }
    } else {
        loadSpritesheets(source->getChild("spritesheets"));
    }
    // Kept because sheetsLoaded may need it long after the source tree is gone.
    _animationTree = source->getChild("animations");
    // Frame counts of a pattern are kept once asked: an animation built
    // before its sheet would stay empty even after it.
    if (_pendingSheets.empty()) {
        // Tests the pending list and not sheetsLater: a postponed profile that lists no sheets
        // would otherwise never get its animations, as no sheet would ever finish and call
        // sheetsLoaded.
        loadAnimations(_animationTree);
    }
    // Sounds are preloaded at once even when the sheets wait.
    loadSounds(_sounds);
    for (const ValTree& bank : source->getChild("banks")) {
        if (!bank.getKey().empty()) {
            _banks.push_back(bank.getKey());
        }
    }
    return true;
}

// A sheet's loading in steps, with what its log line reports.
struct Profile::SheetSteps {
    // Frames are cheap (about 1 ms for 500 in an optimised build); the
    // largest page's 2,640 still take a few frames rather than one.
    static constexpr size_t kFramesPerStep = 500;
    explicit SheetSteps(const std::string& sheet) : loading(sheet, kFramesPerStep) {}
    gx::SpriteFrameCache::Loading loading;
    // Read when the steps are made. Where several sheets load side by side, the growth in a log
    // line therefore includes what the others took meanwhile.
    int64_t memoryBefore = Kit::getMemoryUsage();
    // Time spent inside stepSheet only; waits between steps are not counted.
    double seconds = 0;
    double longest = 0;
    int steps = 0;
};

void Profile::loadSpritesheets(const ValTree& tree)
{
    // Every list is read first, so that all the pages decode side by side
    // in the background while the first ones are made into textures and
    // frames (one after the other, decoding them was most of a start
    // straight into play).
    std::vector<std::unique_ptr<SheetSteps>> sheets;
    for (const ValTree& sheet : tree) {
        // Held by pointer, so each loading keeps its address while the vector grows. Each sheet
        // gets one step here, its answer dropped, and the loop below steps it again until it
        // reports no more.
        sheets.push_back(std::make_unique<SheetSteps>(sheet.getKey()));
        (void)stepSheet(*sheets.back());
    }
    for (const std::unique_ptr<SheetSteps>& steps : sheets) {
        while (stepSheet(*steps)) {
        }
        logLoaded(steps->loading.getPlist(), steps->memoryBefore, steps->seconds);
    }
}

void Profile::loadSpritesheet(const std::string& sheet)
{
    const int64_t before = Kit::getMemoryUsage();
    const double start = Kit::time();
    gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
    logLoaded(sheet, before, Kit::time() - start);
}

bool Profile::loadPendingSheet(const std::string& sheet)
{
    // An empty name means the first pending sheet. With nothing pending, begin equals end and the
    // answer is false, which is what ends loadPendingSheets.
    auto found = sheet.empty() ? _pendingSheets.begin() : std::find(_pendingSheets.begin(), _pendingSheets.end(), sheet);
    if (found == _pendingSheets.end()) {
        return false;
    }
    if (_sheetSteps != nullptr && _sheetSteps->loading.getPlist() == *found) {
        // stepPendingSheet also answers true for the step that finishes a sheet, so the null test
        // is what stops this loop from starting the next one. The finishing step erases the list
        // entry, so found must not be used afterwards.
        while (stepPendingSheet() && _sheetSteps != nullptr) {
        }
        return true;
    }
    if (_nextSheetSteps != nullptr && _nextSheetSteps->loading.getPlist() == *found) {
        // The sheet begun ahead is finished on its own; the current one keeps its progress and
        // goes on at the next stepPendingSheet.
        while (stepSheet(*_nextSheetSteps)) {
        }
        const std::unique_ptr<SheetSteps> done = std::move(_nextSheetSteps);
        sheetStepped(*done);
        return true;
    }
    // Copied first: erase invalidates found, and the parameter may be empty.
    const std::string name = *found;
    _pendingSheets.erase(found);
    loadSpritesheet(name);
    // After the erase, since sheetsLoaded acts only on an empty list.
    sheetsLoaded();
    return true;
}

bool Profile::stepSheet(SheetSteps& steps)
{
    const double start = Kit::time();
    const bool more = gx::SpriteFrameCache::getInstance()->stepLoading(steps.loading);
    const double took = Kit::time() - start;
    steps.seconds += took;
    steps.longest = std::max(steps.longest, took);
    steps.steps += 1;
    return more;
}

void Profile::sheetStepped(const SheetSteps& steps)
{
    Kit::log("[%d] Loaded spritesheet %s, %ldk before, %ldk after, %dms in %d steps, the longest %dms", Tick::getTick(),
             steps.loading.getPlist().c_str(), static_cast<long>(steps.memoryBefore / 1024),
             static_cast<long>(Kit::getMemoryUsage() / 1024), static_cast<int>(steps.seconds * 1000.0), steps.steps,
             static_cast<int>(steps.longest * 1000.0));
    // Searched by name, as the sheet done is not always the front one: loadPendingSheet can finish
    // the one begun ahead first.
    const auto pending = std::find(_pendingSheets.begin(), _pendingSheets.end(), steps.loading.getPlist());
    if (pending != _pendingSheets.end()) {
        _pendingSheets.erase(pending);
    }
    sheetsLoaded();
}

bool Profile::stepPendingSheet()
{
    // False only when nothing was pending at the call. The step that finishes the last sheet still
    // answers true, and the call after it false.
    if (_pendingSheets.empty()) {
        return false;
    }
    if (_sheetSteps == nullptr) {
        // The sheet begun ahead moves up with the steps it has already had, rather than being
        // started over.
        if (_nextSheetSteps != nullptr && _nextSheetSteps->loading.getPlist() == _pendingSheets.front()) {
            _sheetSteps = std::move(_nextSheetSteps);
        } else {
            _sheetSteps = std::make_unique<SheetSteps>(_pendingSheets.front());
        }
        if (_pendingSheets.size() > 1 && _nextSheetSteps == nullptr) {
            // One step ahead lets the following sheet's page decode in the background while the
            // current sheet is worked through. At most one sheet is ahead at a time.
            _nextSheetSteps = std::make_unique<SheetSteps>(_pendingSheets[1]);
            (void)stepSheet(*_nextSheetSteps);
        }
    }
    if (stepSheet(*_sheetSteps)) {
        return true;
    }
    // Taken out of the member before the finish is reported, so that the next call starts a new
    // sheet and the loop in loadPendingSheet sees null.
    const std::unique_ptr<SheetSteps> done = std::move(_sheetSteps);
    sheetStepped(*done);
    return true;
}

void Profile::sheetsLoaded()
{
    // Called after each postponed sheet, but builds only after the last. An animation may draw on
    // any sheet, and a frame count asked too early would be remembered too low.
    if (_pendingSheets.empty()) {
        loadAnimations(_animationTree);
        // Answers cached from the animations without frames are stale.
        ++profileChanges;
    }
}

void Profile::loadPendingSheets()
{
    // Each round takes the first pending sheet off the list, so this ends when the list is empty.
    while (loadPendingSheet()) {
    }
}

void Profile::loadAnimations(const ValTree& tree)
{
    for (const ValTree& entry : tree) {
        loadAnimation(entry.getKey(), entry);
    }
}

void Profile::loadAnimation(const std::string& name, const ValTree& entry)
{
    const std::string format = entry.getChild("format").getStr();
    float delay = static_cast<float>(entry.getChild("delay").getFloat());
    // 0 stands for the default of 0.1 s. Other values are held in range: 0.001 and negative delays
    // become 0.01, and 500 becomes 120.
    delay = delay == 0.0f ? 0.1f : clampf(delay, 0.01f, 120.0f);
    const ValTree& range = entry.getChild("frames");
    const std::vector<int64_t> frames = range.getInts(',');
    // "2,5" gives frames 2 to 5, both included. "3" alone gives first 3 and last -1, and -1 means
    // no limit to Kit::anim.
    const int first = frames.size() > 0 ? static_cast<int>(frames[0]) : -1;
    int last = frames.size() > 1 ? static_cast<int>(frames[1]) : -1;
    // "2," (a line cut after its comma) means from frame 2 on, not up to
    // frame 0, which would leave the animation without a frame.
    if (frames.size() > 1 && !listPieceHasDigit(range.getStr(), range.getStr().find(',') + 1)) {
        last = -1;
    }
    gx::Vector<gx::Animation*> list;
    // The animation arrives autoreleased; the list's reference keeps it alive. One whose frames
    // are missing is stored too, empty, so hasAnimation answers true for it.
    list.pushBack(Kit::anim(format, delay, false, entry.getChild("reverse").getInt() != 0, first, last));
    // A later entry of the same name replaces the earlier one. Each list made here holds exactly
    // one animation, which is what single asks for.
    _animations[name] = std::move(list);
}

void Profile::loadSounds(const ValTree& tree)
{
    for (const ValTree& sound : tree) {
        // A sound with children is a set of variants, each preloaded; one without is itself the
        // sound's name.
        if (sound.hasChildren()) {
            for (const ValTree& variant : sound) {
                loadSound(variant.getStr());
            }
        } else {
            loadSound(sound.getStr());
        }
    }
}

void Profile::loadSound(const std::string& name)
{
    (void)Kit::preloadSound(name);
}

unsigned Profile::changes()
{
    return profileChanges;
}

void Profile::clear()
{
    // Only a loaded profile counts as a change. Without the test, each failed get, which clears
    // the blank profile, would make everyone's cached answers stale.
    if (_loaded) {
        ++profileChanges;
    }
    _loaded = false;
    _title.clear();
    _attributes.clear();
    _sounds.clear();
    _behavior.clear();
    _animations.clear();  // the engine vectors release their animations
    _banks.clear();
    _pendingSheets.clear();
    // Steps under way go with the pending list. stepPendingSheet carries on with whatever is here
    // without comparing names, so after a reload it would step a sheet of the old list.
    _sheetSteps.reset();
    _nextSheetSteps.reset();
    _animationTree.clear();
}

// ---- queries -----------------------------------------------------------------------

const std::string& Profile::getTitle() const
{
    return _loaded ? _title : noTitle();
}

const ValTree& Profile::getAttribute(const std::string& path) const
{
    // The reference points into this profile's own tree, so it must not be kept across a clear or
    // a reload.
    return _loaded ? _attributes.query(path) : blankTree();
}

const ValTree& Profile::getAttributes() const
{
    return _loaded ? _attributes : blankTree();
}

const ValTree& Profile::getBehavior() const
{
    return _loaded ? _behavior : blankTree();
}

bool Profile::hasSound(const std::string& key) const
{
    if (!_loaded) {
        return false;
    }
    const ValTree& node = _sounds.getChild(key);
    // A sound with variants is judged by its first variant alone.
    return !(node.hasChildren() ? node.getIndex(0) : node).getStr().empty();
}

// ---- animations ----------------------------------------------------------------------------

int Profile::NameOrder::compare(const SkinnedName& joined, std::string_view text)
{
    // Orders the pair as name and skin joined would be, without building the joined string. It has
    // to agree with the map's order of plain strings, or lookups would miss. For "walk" and "Red"
    // against "walkBlue", the head "walk" is equal and "Red" is compared with "Blue". Against
    // "wal", the three shared letters are equal and the longer name sorts after.
    const std::string_view head = text.substr(0, joined.name.size());
    const int byName = joined.name.substr(0, head.size()).compare(head);
    if (byName != 0) {
        return byName;
    }
    if (joined.name.size() > text.size()) {
        return 1;  // the text is a proper prefix of the name alone
    }
    return joined.skin.compare(text.substr(joined.name.size()));
}

gx::Animation* Profile::single(const AnimationMap& animations, AnimationMap::const_iterator found)
{
    // Null for an unknown name and also for a list of none or several, where no one animation is
    // meant.
    return found != animations.end() && found->second.size() == 1 ? found->second.at(0) : nullptr;
}

bool Profile::hasAnimation(const std::string& name) const
{
    return _loaded && _animations.find(name) != _animations.end();
}

bool Profile::hasAnimation(const std::string& name, const std::string& skin) const
{
    if (skin.empty()) {
        return hasAnimation(name);
    }
    // No falling back to the plain name here: with only "walk" stored, "walk" with skin "Red" is
    // false, although getAnimation would return the plain one.
    return _loaded && _animations.find(SkinnedName{name, skin}) != _animations.end();
}

bool Profile::hasAnimation(const std::string& name, int index) const
{
    if (!_loaded) {
        return false;
    }
    const auto found = _animations.find(name);
    return found != _animations.end() && index < found->second.size();
}

gx::Animation* Profile::getAnimation(const std::string& name) const
{
    if (!_loaded || name.empty()) {
        return nullptr;
    }
    return single(_animations, _animations.find(name));
}

gx::Animation* Profile::getAnimation(const std::string& name, const std::string& skin) const
{
    // The skinned entry first, then the plain one.
    if (_loaded && !skin.empty()) {
        gx::Animation* skinned = single(_animations, _animations.find(SkinnedName{name, skin}));
        if (skinned != nullptr) {
            return skinned;
        }
    }
    // Also reached when the skinned entry exists but does not hold exactly one animation.
    return getAnimation(name);
}

gx::Animation* Profile::getAnimation(const std::string& name, int index) const
{
    if (!_loaded || name.empty()) {
        return nullptr;
    }
    const auto found = _animations.find(name);
    // An empty list has to stop here, since the clamping below would turn the index into -1.
    if (found == _animations.end() || found->second.empty()) {
        return nullptr;
    }
    const int count = static_cast<int>(found->second.size());
    // An index past the end takes the last animation: 3 in a list of one becomes 0.
    if (index >= count) {
        Kit::log("Animation '%s.%d' clamped to index %d for profile '%s'", name.c_str(), index, count - 1,
                 _title.c_str());
        index = count - 1;
    }
    return found->second.at(index);
}

gx::SpriteFrame* Profile::getSpriteFrame(const std::string& name, int index) const
{
    // An unknown name needs no test, as Kit::getSpriteFrame answers null for a null animation.
    // Index -1 gives the last frame.
    return Kit::getSpriteFrame(getAnimation(name), index);
}

gx::SpriteFrame* Profile::getSpriteFrame(const std::string& name, const std::string& skin, int index) const
{
    return Kit::getSpriteFrame(getAnimation(name, skin), index);
}

float Profile::getAnimDuration(const std::string& name) const
{
    const gx::Animation* animation = getAnimation(name);
    // 0 for an unknown name. A one-frame animation lasts at least a second however short its
    // delay, because Kit::anim raises it.
    return animation != nullptr ? animation->getDuration() : 0.0f;
}

float Profile::getAnimDuration(const std::string& name, const std::string& skin) const
{
    // Falls back to the plain animation's length when the skin has none of its own.
    const gx::Animation* animation = getAnimation(name, skin);
    return animation != nullptr ? animation->getDuration() : 0.0f;
}
