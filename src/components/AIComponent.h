#pragma once
// The per-creature state of the creature behaviour: the hard-coded mood
// that drives it, or else the behaviour tree it runs, and the timers,
// direction, movement vector, target and path the tree keeps between steps.
//
// A behaviour tree is the "behavior" subtree of the creature's profile, one
// node per tree-text line: the key is a behaviour word and the rest of the
// line its operands, split at blanks. It is parsed once per profile, cached
// for the run and shared by every creature of the profile. A node whose key
// is not a behaviour word is left out with its subtree (logged, unless the
// key starts with ";", a comment); a tree nested deeper than kMaxDepth
// levels is refused whole, with a log line, so the interpreter never
// recurses further than that.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "entity/Entity.h"
#include "base/KitTypes.h"

class ValTree;

// 0 runs the behaviour tree; the others pick a hard-coded mood.
using MoodType = int;
enum : MoodType {
    kMoodTree = 0,
    kMoodAlert = 1,
    kMoodOffscreen = 2,
    kMoodVoz = 3,          // the companion
    kMoodExplode = 4,      // bombs
    kMoodBoomerang = 5,
    kMoodBoomerangIn = 6,
    kMoodCrow = 7,
    kMoodBirds = 8,
    kMoodScan = 9,         // the companion's scan beam
};

class AIComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 9;

    // The deepest a behaviour tree may nest (the root is level 1).
    static constexpr int kMaxDepth = 32;

    // Timer values with a meaning of their own.
    static constexpr double kTimerNotStarted = -888;
    static constexpr double kTimerRanOut = -999;

    // AI flags (Words::kAIFlags).
    enum : uint32_t {
        kVectorMovement = 0x1,
        kDormant = 0x2,
        kSpawned = 0x4,
        kRunWhilePaused = 0x8,
        kNoRemoveOnDeath = 0x10,
        kNoDebug = 0x20,
        kNoSleep = 0x40,
    };

    // An operand or the key of a tree node.
    struct Val {
        enum Type : int { kNone = 0, kWord = 1, kNumber = 2, kText = 3 };

        // A number (optional sign, digits, at most one point), else a
        // behaviour word, else text; an empty token leaves the Val as it was.
        void parse(const std::string& token);
        void clear();
        // A word as its first spelling in word order and its id in
        // parentheses ("s (0)"); a number in the stream's default format;
        // text as it is.
        std::string unparse() const;

        bool operator==(Type other) const { return type == other; }
        bool operator!=(Type other) const { return type != other; }
        bool operator==(int other) const { return id == other; }
        bool operator!=(int other) const { return id != other; }
        bool operator==(float other) const { return number == other; }
        bool operator!=(float other) const { return number != other; }
        bool operator==(const std::string& other) const { return text == other; }
        bool operator!=(const std::string& other) const { return text != other; }

        Type type = kNone;
        int id = -1;        // the word's value
        float number = 0;
        std::string text;
    };

    // A tree node, owning its children by value.
    struct Behavior {
        // Parses a node and its subtree; a null node changes nothing. False,
        // with the node emptied (but marked parsed), when the tree nests
        // deeper than kMaxDepth.
        bool parse(const ValTree& node);
        bool isValid() const { return key.type != Val::kNone; }
        // One log line per node: two blanks per depth, the key, ": ", then
        // every operand (the padding ones too) followed by a blank.
        static void log(const Behavior& node, int depth);

        bool parsed = false;
        Val key;
        int count = 0;               // operands the data gave
        std::vector<Val> args;       // at least 4: missing ones are blank Vals
        std::vector<Behavior> children;

    private:
        bool parseAt(const ValTree& node, int depth);
    };

    AIComponent();  // blank: no tree, no mood, inactive
    // A creature of profile `name` with the profile's "behavior" node and its
    // template's "ai" settings ("frequency", "flags"). Active when the node is
    // not null.
    AIComponent(const std::string& name, const ValTree& behavior, const ValTree& settings);
    explicit AIComponent(MoodType mood);

    bool empty() const override;
    bool operator==(const AIComponent& other) const;

    // A new mood restarts the timer (not started); the same mood changes
    // nothing.
    void setMood(MoodType newMood);
    // The label becomes text, followed, when the old label contains text, by
    // a repeat count: the number after text there plus 1, or 2 when nothing
    // follows it ("attack", "attack2", "attack3").
    void setLabel(const std::string& text);

    // Forgets every cached tree; components made before must not be used.
    static void purge();

    bool active = false;
    const Behavior* behavior;            // the shared root; never null, never owned
    double timer = kTimerNotStarted;
    double delay = 0;                    // the tree does not run while above 0
    double elapsed = 0;                  // since creation
    int dir = -1;                        // CompassDir it wants to walk
    double intelligence = 1.0;           // 0..1
    double frequency = 0;                // spacing of spawns and launches in one step
    V3f vector;                          // movement with kVectorMovement
    uint32_t target = 0;
    uint32_t targetFilter = 0;           // Words::kFilters
    uint32_t flags = 0;
    int mode = 0;                        // kModeHuman: a person plays this one
    // The mode of a companion a person plays: its behaviour leaves it alone.
    static constexpr int kModeHuman = 99;
    int spawnCount = 0;
    std::string label;                   // debug label
    MoodType mood = kMoodTree;
    std::vector<std::pair<int, int>> path;  // tiles still to walk, next first
    V3i pathArea;                        // the area the path was found in
};
