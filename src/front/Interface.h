#pragma once
// The one menu widget every menu of the game is drawn and driven by, and its
// entries. A menu screen is a plain function (a builder in the namespace
// Interfaces) that fills the singleton: it pushes choices, gives them
// positions, texts and callbacks, and sets the flags and hooks. show clears
// the old menu, runs the builder, builds the nodes and selects the first
// entry; the owner (a phase or the title screen) calls tick once per fixed
// step until it returns false, then reads screen and selection and calls
// clear.
//
// The nodes: menu (a gx::Menu) holds one gx::MenuItem per entry; the item
// holds the choice's node, the node its innerNode and extra labels, the
// innerNode the label. The scene graph owns them; a Choice keeps plain
// pointers. The engine's own click handling plays no part: all choosing is
// done by tick from the game's buttons.
//
// Files: Interface.cpp (showing, building, selecting, ticking, clearing),
// Interface_choice.cpp (the entries' own operations and setting rows),
// Interface_gear.cpp (the gear screen's moves and selection).
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "renderer/GXGeometry.h"
#include "renderer/GXVec2.h"
#include "runtime/gxTypes.h"

class Sprite;
namespace gx {
class Label;
class Menu;
class MenuItem;
class Node;
class Ref;
}  // namespace gx

using Screen = std::function<void()>;

struct Choice {
    int64_t key = 0;
    bool visible = true;
    std::string text;
    float scale = kMenuFontScale;
    // 0: the build suggests one.
    float spacing = 0;
    // Fractions of the parent's content size, from its origin.
    gx::Vec2 position;
    // 0 in either: taken from the label.
    gx::Size size;
    // Black: the menu's text colour.
    gx::Color3B color = gx::Color3B::BLACK;
    gx::Node* node = nullptr;
    gx::Node* innerNode = nullptr;
    gx::Label* label = nullptr;
    Screen nextScreen;
    std::function<void(Choice&, bool)> onChange;
    std::function<void(Choice&)> onUpdate;

    void setVisible(bool shown);
    // The item that holds node; null before the entry is built.
    gx::MenuItem* getMenuItem() const;
    // A second label in node, once per tag: nothing without node or when a
    // label child of that tag exists. Its colour is the main label's toned.
    void addLabel(int tag, const FontDesc& font, const std::string& text, const gx::Vec2& position,
                  const gx::Vec2& anchor, float tone, float scale);
    // Steps a text setting through the options (no wrap); a value not in
    // the list becomes the first. Nothing for no options.
    void cycleStringSetting(const std::string& setting, const std::vector<std::string>& options, bool forward);
    // Steps a 0..1 setting by 0.1.
    void cycleFloatSetting(const std::string& setting, bool forward);
    // "<row> < <value> >", the value shown through its own text key when
    // the language has one.
    void setLabelForSetting(const std::string& setting, const std::string& textKey);
};

class Interface {
public:
    enum Flags : uint64_t {
        kInGame = 1,
        kGrid = 2,
        kWarning = 4,
        kGear = 8,
        kGearLocation = 16,
        kCycleValues = 32,
        kSteadyCursor = 64,
    };
    // Entries per row of a grid.
    static constexpr int kGridColumns = 7;

    static Interface* get();

    // Prepares for building in place: text colour and the in-game flag, and
    // the controllers' menu action set.
    void init();
    // Replaces the current menu by the screen; a null parent takes the
    // cursor's parent, else the play scene's root.
    void show(const Screen& builder, gx::Node* parent);
    // Builds every choice that has no node and no label yet, then the create
    // hook. Nothing for an empty screen without a create hook.
    void create(gx::Node& parent, float duration);
    void select(int index);
    // One fixed step of menu input; false when the menu has finished: the
    // owner then reads screen and selection (-1: backed out).
    bool tick(double dt);
    // Removes the whole menu over the duration (at once for 0) and gives
    // the controllers back their in-game action set.
    void clear(float duration);
    // Valid until the next push.
    Choice& pushChoice();
    bool removeChoice(int index, float duration);
    bool removeExtraItem(int tag, float duration);
    Choice& findChoice(int64_t key);
    gx::Node* findExtraItem(int tag);
    Choice& findClosestChoice(const gx::Vec2& point, int& index);
    // One column at x, centred on 0, spacing apart.
    void align(float x, float spacing);
    static gx::Vec2 getPosition(const gx::Node& parent, float x, float y);
    static void getPosition(const gx::Vec2& size, const gx::Vec2& point, gx::Vec2& fraction);
    bool operator==(void (*builder)()) const { return screen == builder; }
    bool operator!=(void (*builder)()) const { return screen != builder; }
    static void menuItemCallback(gx::Ref* sender);
    // Entries built over the whole run; staggers the font glitches.
    static uint32_t choiceCounter;

    void (*screen)() = nullptr;
    uint64_t flags = 0;
    int32_t selection = 0;
    int32_t visibleRows = 0;
    float rowSpacing = 0;
    double cooldown = 0;
    gx::Color3B textColor = gx::Color3B::BLACK;
    gx::Menu* menu = nullptr;
    Sprite* cursor = nullptr;
    std::vector<Choice> choices;
    std::vector<gx::Node*> extraItems;
    Screen backScreen;
    std::function<Screen()> backHook;
    std::function<void(gx::Node&, float)> createHook;
    std::function<bool(double)> tickHook;
    std::function<void(Choice&)> selectHook;

    // ---- gear mode (Interface_gear.cpp) ------------------------------------------------
    // The entry the first pressed direction (up, down, left, right) leads
    // to among the gear screen's groups (equipped, active, passive items,
    // map markers); the selection itself when it leads nowhere.
    int gearMove(bool up, bool down, bool left, bool right);
    // The gear screen's part of select: the map, the cursor's shape and
    // locator, the dimming of the items and the warp marker.
    void gearSelected(int old);

private:
    Interface() = default;
    bool canChoose(int index) const;
    static Choice blankChoice;
};
