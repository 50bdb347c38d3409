#include "halvaron_play/Session.h"

#include <GL/glew.h>
#include <X11/Xlib.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_files.h"
#include "base/Kit_log.h"
#include "base/Kit_platform.h"
#include "base/Kit_text.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/ExitComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/ItemComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "halvaron_play/Counter.h"
#include "halvaron_play/Gate.h"
#include "look/Kit_display.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "platform/GXGLView.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "renderer/GXFrameBuffer.h"
#include "renderer/GXRenderer.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerCustom.h"
#include "scene/GXCamera.h"
#include "scene/GXNode.h"
#include "scene/GXScene.h"
#include "text/GXLabel.h"
#include "systems/AISystem.h"
#include "systems/CollisionSystem.h"
#include "systems/DoorSystem.h"
#include "systems/ExitSystem.h"
#include "systems/InputSystem.h"
#include "systems/StorySystem.h"
#include "world/Blocks.h"
#include "world/Dungeon.h"
#include "world/Maze.h"
#include "world/Pathfinder.h"
#include "world/World.h"

namespace playtool {

namespace {

// The slot the title's attract mode plays recordings in.
constexpr int kReplaySlot = 3;
// The settings of the tool's own game folder: the smallest window.
constexpr char kSettings[] = "settings-linux\n\twindowSize  240p\n";

// ---- the hand-moved clock -------------------------------------------------------------

double handNow = 0.5;

double handClock()
{
    return handNow;
}

bool handDirectorClock(struct timeval* now)
{
    now->tv_sec = static_cast<time_t>(handNow);
    now->tv_usec = static_cast<suseconds_t>((handNow - static_cast<double>(now->tv_sec)) * 1e6);
    return true;
}

std::string posText(const V3i& p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
}

bool readFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// ---- the game shell in a folder of its own ---------------------------------------------

class Shell {
public:
    ~Shell()
    {
        close();
        if (!keepFolder && !_root.empty()) {
            std::error_code failed;
            std::filesystem::remove_all(_root, failed);
        }
    }

    // A failed run keeps the game's folder (its log) for a look.
    bool keepFolder = true;

    // Starts the game; false with the reason in the outcome, which also
    // names the game's folder from here on.
    bool open(const std::string& archive, Outcome& outcome)
    {
        const bool started = start(archive, outcome.message);
        outcome.folder = _root;
        return started;
    }

private:
    bool start(const std::string& archive, std::string& error)
    {
        std::error_code failed;
        const std::filesystem::path archivePath = std::filesystem::canonical(archive, failed);
        if (failed) {
            error = "no archive at " + archive;
            return false;
        }
        char folder[] = "/tmp/halvaron-play-XXXXXX";
        if (mkdtemp(folder) == nullptr) {
            error = "no folder for the game";
            return false;
        }
        _root = std::string(folder) + "/";
        std::filesystem::create_symlink(archivePath, _root + "Assets.zp", failed);
        std::ofstream(_root + "Saves.txt") << kSettings;
        if (failed) {
            error = "cannot link the archive into " + _root;
            return false;
        }
        handNow = 0.5;
        Kit::setTimeSource(&handClock);
        // Recordings were made with the even days' east wind; a replay on
        // any day must see the same.
        Game::setWindX(1.0f);
        gx::Director::setClock(&handDirectorClock);
        Kit::setArchiveFilename(_root + "Assets.zp");
        Kit::setGameRoot(_root);
        _game = std::make_unique<Game>();
        if (!_game->applicationDidFinishLaunching()) {
            error = "the game did not start (see " + _root + "Log.txt)";
            return false;
        }
        _launched = true;
        // The first screen waits for a player; the recording replaces it as
        // the attract mode replaces the title.
        gx::Node* parent = Game::parent();
        std::vector<gx::Node*> screens;
        for (gx::Node* child : parent->getChildren()) {
            if (child->getTag() != Tick::kSchedulerTag && dynamic_cast<gx::Camera*>(child) == nullptr) {
                screens.push_back(child);
            }
        }
        for (gx::Node* screen : screens) {
            screen->removeFromParentAndCleanup(true);
        }
        if (!takeFocus()) {
            error = "the game's window does not get the keyboard focus (the game would pause)";
            return false;
        }
        frames(2, 1);
        return true;
    }

public:
    // n frames of `steps` steps each, drawn once each. The clock restarts
    // with the play scene and measures its first frame as no time; the
    // frame after owes half a step more, so that every later frame runs
    // exactly `steps`, never one less for a rounding.
    void frames(int n, int steps)
    {
        gx::Director* director = gx::Director::getInstance();
        for (int i = 0; i < n; ++i) {
            handNow += static_cast<double>(Tick::kStep) * (steps + (_framesRun == 1 ? 0.5 : 0.0));
            ++_framesRun;
            // A frame not drawn still runs the whole loop: only the running
            // scene's visit, the software renderer's work, is left out.
            if (gx::Scene* scene = director->getRunningScene()) {
                scene->setVisible(_drawEvery <= 1 || _framesRun % _drawEvery == 0);
            }
            director->mainLoop();
            if (gx::GLView* view = director->getOpenGLView()) {
                view->pollEvents();
            }
        }
    }

    // The play scene is about to restart the clock.
    void startRun() { _framesRun = 0; }

    // Draws one frame in n from here on (1: every frame).
    void drawEvery(int n) { _drawEvery = n; }

    void close()
    {
        if (_launched) {
            gx::Director* director = gx::Director::getInstance();
            director->end();
            director->mainLoop();
            _launched = false;
        }
        _game.reset();
        Kit::setTimeSource(nullptr);
        gx::Director::setClock(nullptr);
    }

private:
    // No window manager runs under Xvfb: the window takes the focus itself,
    // as a player's click would give it.
    bool takeFocus()
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return false;
        }
        const auto window = static_cast<Window>(Kit::getWindowHandle());
        // A window not yet shown refuses the focus with an X error, which
        // must not end the program: the check below tells.
        XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        XSetErrorHandler(previous);
        XCloseDisplay(display);
        for (int i = 0; i < 50 && !Kit::isActiveWindow(); ++i) {
            usleep(20000);
        }
        return Kit::isActiveWindow();
    }

    std::unique_ptr<Game> _game;
    std::string _root;
    bool _launched = false;
    int _framesRun = 0;
    int _drawEvery = 1;
};

// ---- after each drawn frame ------------------------------------------------------------

// Calls its function after every frame the director draws, while it lives:
// the watches below read the window back then. Declared as a watch's last
// member, it is gone before anything the function reads.
class AfterEachDraw {
public:
    explicit AfterEachDraw(std::function<void()> call)
    {
        _listener = gx::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
            gx::Director::EVENT_AFTER_DRAW, [call = std::move(call)](gx::EventCustom*) { call(); });
    }
    ~AfterEachDraw() { gx::Director::getInstance()->getEventDispatcher()->removeEventListener(_listener); }
    AfterEachDraw(const AfterEachDraw&) = delete;
    AfterEachDraw& operator=(const AfterEachDraw&) = delete;

private:
    gx::EventListenerCustom* _listener = nullptr;
};

// ---- pictures of the first blow ---------------------------------------------------------

// Reads every drawn frame back from the window; the first frame drawn after
// the hero has lost health is written as "hit.ppm" in the folder, with the
// frame drawn just before it ("before.ppm") and the first one drawn 0.3 s
// of the clock after it ("after.ppm"): what a player sees of a blow.
class BlowPictures {
public:
    explicit BlowPictures(std::string folder) : _folder(std::move(folder))
    {
        if (!_folder.empty()) {
            _afterDraw = std::make_unique<AfterEachDraw>([this] { afterDraw(); });
        }
    }
    BlowPictures(const BlowPictures&) = delete;
    BlowPictures& operator=(const BlowPictures&) = delete;

    // What the run must report: a folder given and no blow met, or a
    // picture that could not be written.
    std::string problem() const
    {
        if (_folder.empty()) {
            return "";
        }
        if (!_error.empty()) {
            return _error;
        }
        return _written < 3 ? "the hero took no blow to picture (" + std::to_string(_written) + " pictures)" : "";
    }

private:
    static constexpr double kAfter = 0.3;

    void afterDraw()
    {
        const gx::Size size = gx::Director::getInstance()->getOpenGLView()->getFrameSize();
        const int w = static_cast<int>(size.width);
        const int h = static_cast<int>(size.height);
        std::swap(_last, _now);
        _now.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
        gx::experimental::FrameBuffer::applyDefaultFBO();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, _now.data());
        const HealthComponent& health = Entity::get<HealthComponent>(Game::getMyPlayerEid(0));
        const int hp = health.full() ? health.hp : -1;
        if (_hitAt < 0 && _hp >= 0 && hp >= 0 && hp < _hp && _last.size() == _now.size()) {
            _hitAt = handNow;
            write("before.ppm", _last, w, h);
            write("hit.ppm", _now, w, h);
        } else if (_hitAt >= 0 && !_afterWritten && handNow >= _hitAt + kAfter - 1e-9) {
            _afterWritten = true;
            write("after.ppm", _now, w, h);
        }
        _hp = hp;
    }

    // A binary PPM, top row first (GL reads the bottom row first).
    void write(const char* name, const std::vector<unsigned char>& rgb, int w, int h)
    {
        const std::string path = _folder + "/" + name;
        FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) {
            _error = "cannot write " + path;
            return;
        }
        std::fprintf(out, "P6\n%d %d\n255\n", w, h);
        const auto row = static_cast<size_t>(w) * 3;
        bool ok = true;
        for (int y = h - 1; y >= 0; --y) {
            ok = ok && std::fwrite(rgb.data() + static_cast<size_t>(y) * row, 1, row, out) == row;
        }
        ok = std::fclose(out) == 0 && ok;
        if (!ok) {
            _error = "cannot write " + path;
            return;
        }
        ++_written;
    }

    std::string _folder;
    std::vector<unsigned char> _last;
    std::vector<unsigned char> _now;
    int _hp = -1;
    double _hitAt = -1;
    bool _afterWritten = false;
    int _written = 0;
    std::string _error;
    std::unique_ptr<AfterEachDraw> _afterDraw;  // none without a folder
};

// ---- the diamond counter ----------------------------------------------------------------

// Watches the hero's diamonds before every step of play and the HUD's
// diamond row after every drawn frame (see Counter.h). Reading one label
// and one count a frame costs next to nothing, and only the tool does it.
class DiamondWatch {
public:
    explicit DiamondWatch(int steps)
        // The count's timer fires at most this often in a frame's time; one
        // more for its rounding.
        : _maxPerFrame(static_cast<int>(std::floor(steps * static_cast<double>(Tick::kStep) /
                                                   static_cast<double>(GameScene::kDiamondCountInterval) +
                                                   1e-6)) +
                       1)
    {
    }
    DiamondWatch(const DiamondWatch&) = delete;
    DiamondWatch& operator=(const DiamondWatch&) = delete;

    // Before step `tick`: a change of the diamonds is the last step's, made
    // by the item that step took (a pickup names it to the transitions).
    void step(int tick)
    {
        if (_stopped || !Game::isPlayingGame()) {
            return;
        }
        const int held = heldNow();
        if (!_started) {
            _started = true;
        } else if (held != _held) {
            DiamondChange change;
            change.tick = tick - 1;
            change.from = _held;
            change.to = held;
            const ItemType item = Flux::getItem();
            change.item = Constants::getItemKey(item);
            if (Constants::isDiamonds(item) || Constants::isDiamondStash(item)) {
                change.worth = static_cast<int>(Constants::getItemPrice(item));
            }
            change.top = Entity::get<GearComponent>(Game::getMyPlayerEid(0)).getMax(kItemDiamond);
            _changes.push_back(change);
        }
        _held = held;
    }

    // The run has reached its end: later frames are not kept.
    void stop() { _stopped = true; }

    const std::vector<CounterFrame>& frames() const { return _frames; }

    // "" when the counter followed the diamonds; `summary` tells how.
    std::string check(std::string& summary) const { return checkCounter(_frames, _changes, _maxPerFrame, summary); }

private:
    static int heldNow() { return Entity::get<GearComponent>(Game::getMyPlayerEid(0)).count(kItemDiamond); }

    void afterDraw()
    {
        gx::Label* label = GameScene::getHudCounterLabel(0);
        if (!_started || _stopped || label == nullptr) {
            return;
        }
        CounterFrame frame;
        frame.tick = Tick::getTick();
        frame.held = heldNow();
        frame.shown = label->isVisible() ? parseInt(label->getString()) : -1;
        _frames.push_back(frame);
    }

    const int _maxPerFrame;
    bool _started = false;
    bool _stopped = false;
    int _held = 0;
    std::vector<CounterFrame> _frames;
    std::vector<DiamondChange> _changes;
    AfterEachDraw _afterDraw{[this] { afterDraw(); }};
};

// ---- a gate opened by its switch --------------------------------------------------------

// Where a point of a world node shows in the window, in pixels from its
// bottom left: the world is drawn into the first buffer, each buffer is shown
// by its sprite (into the next buffer, or the window), and the window's own
// camera draws the last sprite, which the camera effects move and scale.
gx::Vec2 windowPixel(const gx::Node* node, const gx::Vec2& local)
{
    gx::Director* director = gx::Director::getInstance();
    const gx::Size win = director->getWinSize();
    gx::Vec2 p = node->convertToWorldSpace(local);
    for (int i = 0; i < 2; ++i) {
        const GameScene::Buffer& buffer = GameScene::getBuffer(i);
        if (buffer.camera == nullptr || buffer.sprite == nullptr) {
            break;
        }
        const gx::Vec2 drawn = buffer.camera->projectGL(gx::Vec3(p.x, p.y, 0));
        const gx::Size shown = buffer.sprite->getContentSize();
        p = buffer.sprite->convertToWorldSpace(
            gx::Vec2(drawn.x / win.width * shown.width, drawn.y / win.height * shown.height));
    }
    const gx::Camera* camera = gx::Camera::getDefaultCamera();
    if (camera != nullptr) {
        p = camera->projectGL(gx::Vec3(p.x, p.y, 0));
    }
    const gx::Size frame = director->getOpenGLView()->getFrameSize();
    return gx::Vec2(p.x * frame.width / win.width, p.y * frame.height / win.height);
}

// Watches the gate of the hero's area that a switch opens (Gate.h): before
// every step, whether its posts have appeared (the post is the gate
// sprite's child tagged 1) and whether the hero stands on its lane; after
// the frames drawn 0.1 s to 0.8 s after the opening, the window's pixels
// over each post, and the same frame drawn again with the posts hidden.
// Until a gate opens, a step looks at the area's names only.
class GateWatch {
public:
    GateWatch() = default;
    GateWatch(const GateWatch&) = delete;
    GateWatch& operator=(const GateWatch&) = delete;

    // Before step `tick`: what the last step did.
    void step(int tick)
    {
        if (_stopped || !Game::isPlayingGame()) {
            return;
        }
        if (_run.opened < 0 && !posts().empty()) {
            _run.opened = tick - 1;
        }
        if (_run.opened >= 0 && _run.through < 0 && heroOnLane()) {
            _run.through = tick - 1;
        }
    }

    // The run has reached its end: the frames read back are compared now
    // if no later frame did.
    void stop()
    {
        compare();
        _stopped = true;
    }

    const GateRun& run() const { return _run; }

private:
    // What the window shows over one post, in a rectangle fixed at the
    // first frame read: the post's box, reaching down as far as it sinks.
    struct Picture {
        uint32_t gate = 0;
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        std::vector<unsigned char> first;
        std::vector<unsigned char> last;
        bool seenFirst = false;
        bool seenLast = false;
    };

    static constexpr int kPostTag = 1;
    static constexpr float kPostSinks = 6;

    // The gates of the area that show a post, with it.
    static std::vector<std::pair<uint32_t, gx::Node*>> posts()
    {
        std::vector<std::pair<uint32_t, gx::Node*>> found;
        for (const unsigned eid : Area::area().entities) {
            const auto* name = static_cast<const NameComponent*>(Entity::getComponent(NameComponent::cid, eid));
            const auto* render = static_cast<const RenderComponent*>(Entity::getComponent(RenderComponent::cid, eid));
            if (name == nullptr || name->name != "Gate2" || render == nullptr || render->sprite == nullptr) {
                continue;
            }
            if (gx::Node* post = render->sprite->getChildByTag(kPostTag)) {
                found.emplace_back(eid, post);
            }
        }
        return found;
    }

    static bool heroOnLane()
    {
        const PositionComponent& position = Entity::get<PositionComponent>(Game::getMyPlayerEid(0));
        int x = -1;
        int y = -1;
        if (position.full()) {
            Area::getTilePos(position.pos, x, y);
        }
        return x >= 0 && Blocks::get(World::getPos(), x, y) == kTileMooring;
    }

    void afterDraw()
    {
        if (_stopped || _compared || _run.opened < 0) {
            return;
        }
        const int tick = Tick::getTick();
        if (tick < _run.opened + kGateReadFrom) {
            return;
        }
        if (tick > _run.opened + kGateReadTo) {
            compare();
            return;
        }
        const gx::Size frame = gx::Director::getInstance()->getOpenGLView()->getFrameSize();
        if (_pictures.empty()) {
            _run.readFrom = tick;
            for (const auto& [gate, post] : posts()) {
                const gx::Rect box = post->getBoundingBox();
                const gx::Node* parent = post->getParent();
                const gx::Vec2 low = windowPixel(parent, gx::Vec2(box.getMinX(), box.getMinY() - kPostSinks));
                const gx::Vec2 high = windowPixel(parent, gx::Vec2(box.getMaxX(), box.getMaxY()));
                Picture picture;
                picture.gate = gate;
                picture.x = static_cast<int>(std::floor(std::min(low.x, high.x)));
                picture.y = static_cast<int>(std::floor(std::min(low.y, high.y)));
                picture.w = static_cast<int>(std::ceil(std::max(low.x, high.x))) - picture.x;
                picture.h = static_cast<int>(std::ceil(std::max(low.y, high.y))) - picture.y;
                // Only a post wholly in the window is read.
                if (picture.x >= 0 && picture.y >= 0 && picture.w > 0 && picture.h > 0 &&
                    picture.x + picture.w <= static_cast<int>(frame.width) &&
                    picture.y + picture.h <= static_cast<int>(frame.height)) {
                    picture.first = read(picture);
                    _pictures.push_back(std::move(picture));
                }
            }
            const std::vector<std::vector<unsigned char>> bare = readBare();
            for (size_t i = 0; i < _pictures.size(); ++i) {
                _pictures[i].seenFirst = bare[i] != _pictures[i].first;
            }
            return;
        }
        _run.readTo = tick;
        for (Picture& picture : _pictures) {
            picture.last = read(picture);
        }
        const std::vector<std::vector<unsigned char>> bare = readBare();
        for (size_t i = 0; i < _pictures.size(); ++i) {
            _pictures[i].seenLast = bare[i] != _pictures[i].last;
        }
    }

    // The window over each picture with the frame drawn again, the posts
    // hidden; then drawn once more as it was, for whatever reads it next and
    // for the screen. Drawing moves nothing in the game: no update runs.
    std::vector<std::vector<unsigned char>> readBare() const
    {
        std::vector<gx::Node*> shown;
        for (const auto& [gate, post] : posts()) {
            if (post->isVisible()) {
                post->setVisible(false);
                shown.push_back(post);
            }
        }
        redraw();
        std::vector<std::vector<unsigned char>> bare;
        for (const Picture& picture : _pictures) {
            bare.push_back(read(picture));
        }
        for (gx::Node* post : shown) {
            post->setVisible(true);
        }
        redraw();
        return bare;
    }

    // The frame drawn again as the director draws it, without its update.
    static void redraw()
    {
        gx::Director* director = gx::Director::getInstance();
        gx::Renderer* renderer = director->getRenderer();
        renderer->clear();
        gx::experimental::FrameBuffer::clearAllFBOs();
        if (gx::Scene* scene = director->getRunningScene()) {
            scene->render(renderer);
        }
        renderer->render();
    }

    static std::vector<unsigned char> read(const Picture& picture)
    {
        std::vector<unsigned char> rgb(static_cast<size_t>(picture.w) * static_cast<size_t>(picture.h) * 3, 0);
        gx::experimental::FrameBuffer::applyDefaultFBO();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(picture.x, picture.y, picture.w, picture.h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }

    void compare()
    {
        if (_compared || _run.readTo < 0) {
            return;
        }
        _compared = true;
        for (const Picture& picture : _pictures) {
            ++_run.posts;
            _run.changed += picture.first != picture.last ? 1 : 0;
            _run.seenFirst += picture.seenFirst ? 1 : 0;
            _run.seenLast += picture.seenLast ? 1 : 0;
        }
    }

    GateRun _run;
    std::vector<Picture> _pictures;
    bool _compared = false;
    bool _stopped = false;
    AfterEachDraw _afterDraw{[this] { afterDraw(); }};
};

// ---- the state a run reaches ------------------------------------------------------------

double decimal(float v)
{
    return static_cast<double>(v);
}

EndState currentState()
{
    EndState state;
    state.area = World::getPos();
    const uint32_t hero = Game::getMyPlayerEid(0);
    state.hp = Entity::get<HealthComponent>(hero).hp;
    std::map<std::string, int> items;
    for (const auto& [type, count] : Entity::get<GearComponent>(hero).counts) {
        const std::string& key = Constants::getItemKey(type);
        if (count != 0 && !key.empty()) {
            items[key] = count;
        }
    }
    for (const auto& [key, count] : items) {
        state.items += (state.items.empty() ? "" : " ") + key + "=" + std::to_string(count);
    }
    // The item on each of the six buttons: the gear screen sets them.
    const GearComponent& gear = Entity::get<GearComponent>(hero);
    for (size_t slot = 0; slot < gear.equipped.size(); ++slot) {
        if (gear.equipped[slot] != 0) {
            state.gear += (state.gear.empty() ? "" : " ") +
                          Words::lookup(Words::kButtons, static_cast<unsigned>(kButtonA) + static_cast<unsigned>(slot)) +
                          "=" + Constants::getItemKey(gear.equipped[slot]);
        }
    }
    const PositionComponent& place = Entity::get<PositionComponent>(hero);
    if (!place.empty()) {
        state.hero = Kit::format("%.3f,%.3f,%.3f", decimal(place.pos.x), decimal(place.pos.y), decimal(place.pos.z));
        int x = 0;
        int y = 0;
        Area::getTilePos(place.pos, x, y);
        state.tile = std::to_string(x) + "," + std::to_string(y);
    }
    // The named creatures: what the area remembers of them, then where each
    // one the scene holds stands, in the order the build made them.
    const Area& area = Area::area();
    std::set<std::string> named;
    for (const auto& [record, count] : area.names) {
        state.foes += (state.foes.empty() ? "" : "; ") + record + "=" + std::to_string(count);
        named.insert(record.substr(0, record.find(',')));
    }
    // A creature answers to its profile's title, as the area's records do.
    for (const unsigned eid : area.entities) {
        const ProfileComponent& kind = Entity::get<ProfileComponent>(eid);
        const PositionComponent& at = Entity::get<PositionComponent>(eid);
        if (kind.empty() || kind.profile == nullptr || at.empty()) {
            continue;
        }
        const std::string& title = kind.profile->getTitle();
        if (named.count(title) != 0) {
            state.foes += (state.foes.empty() ? "" : "; ") + title + "@" +
                          Kit::format("%.1f,%.1f", decimal(at.pos.x), decimal(at.pos.y));
        }
    }
    // What the area keeps of things that remember their health (placed
    // with a keeping spot): one hurt, or with a record kept, by tile.
    for (const unsigned eid : area.entities) {
        const auto* health = static_cast<const HealthComponent*>(Entity::getComponent(HealthComponent::cid, eid));
        if (health == nullptr || health->empty() || health->storePos == V3f(0, 0, 0)) {
            continue;
        }
        int x = 0;
        int y = 0;
        Area::getTilePos(health->storePos, x, y);
        const unsigned stored = Blocks::getData(area.pos, x, y);
        if (health->hp < health->maxHp || stored != 0) {
            state.kept += (state.kept.empty() ? "" : "; ") + NameComponent::getAnyName(eid) + "@" +
                          std::to_string(x) + "," + std::to_string(y) + "=" + std::to_string(health->hp) + "/" +
                          (stored == 0 ? std::string("-") : std::to_string(static_cast<int>(stored) - 1));
        }
    }
    std::map<std::string, int> story;
    StorySystem::getAllData(story);
    for (const auto& [name, value] : story) {
        state.story += (state.story.empty() ? "" : " ") + name;
        if (value != 1) {
            state.story += "=" + std::to_string(value);
        }
    }
    return state;
}

bool heroOnTile(int x, int y)
{
    const PositionComponent& position = Entity::get<PositionComponent>(Game::getMyPlayerEid(0));
    if (position.empty()) {
        return false;
    }
    int tx = -1;
    int ty = -1;
    Area::getTilePos(position.pos, tx, ty);
    return tx == x && ty == y;
}

int stepsFor(double seconds)
{
    return std::max(1, static_cast<int>(std::lround(seconds / static_cast<double>(Tick::kStep))));
}

// The check run before every step of play, while one is set.
std::function<bool()> stepCheck;
// How many times it has run: the play scene's end drops it from the clock's
// list, and only this count tells (the title may go on stepping the clock).
int stepChecksRun = 0;

void runStepCheck()
{
    ++stepChecksRun;
    if (stepCheck && stepCheck()) {
        Tick::scheduleBeforeTick(&runStepCheck, Tick::kStep);
    } else {
        stepCheck = nullptr;
    }
}

// The same in a step of a screen that holds the clock's list back (the
// gear screen): the entry waiting in the list runs again once play goes on.
void runHeldStepCheck()
{
    ++stepChecksRun;
    if (stepCheck && !stepCheck()) {
        stepCheck = nullptr;
    }
}

// Calls `check` once before every step of play, from the clock's own list
// of functions run before a step, until it answers false or the guard goes;
// while a screen holds that list back (the gear screen pauses play, and a
// player still moves its cursor and lays items on buttons), from the
// clock's hook for such steps, at the same place in the step.
class EveryStep {
public:
    explicit EveryStep(const std::function<bool()>& check)
    {
        stepCheck = check;
        Tick::scheduleBeforeTick(&runStepCheck, Tick::kStep);
        Tick::setHeldStepHook(&runHeldStepCheck);
    }
    ~EveryStep()
    {
        stepCheck = nullptr;
        Tick::setHeldStepHook(nullptr);
    }
    EveryStep(const EveryStep&) = delete;
    EveryStep& operator=(const EveryStep&) = delete;
};

// A line in the game's log once a second of play: where the hero is, for
// whoever writes a plan.
void logWhere(int tick)
{
    if (tick % 60 != 0) {
        return;
    }
    const PositionComponent& position = Entity::get<PositionComponent>(Game::getMyPlayerEid(0));
    int x = -1;
    int y = -1;
    if (position.full()) {
        Area::getTilePos(position.pos, x, y);
    }
    // What offers an item here (one lying about, a chest), and its tile:
    // a walk's likely goal.
    std::string items;
    for (const unsigned eid : Area::area().entities) {
        const ItemComponent& item = Entity::get<ItemComponent>(eid);
        const PositionComponent& at = Entity::get<PositionComponent>(eid);
        if (eid != Game::getMyPlayerEid(0) && !item.empty() && at.full()) {
            int ix = -1;
            int iy = -1;
            Area::getTilePos(at.pos, ix, iy);
            items += " " + Constants::getItemKey(item.type) + "@" + std::to_string(ix) + "," + std::to_string(iy);
        }
    }
    // The exits, with their tiles and where they lead: a door's area the
    // level's map shows, but stairs, a lift or a hole only this line.
    std::string exits;
    for (const unsigned eid : Area::area().entities) {
        const ExitComponent& exit = Entity::get<ExitComponent>(eid);
        const PositionComponent& at = Entity::get<PositionComponent>(eid);
        if (!exit.empty() && at.full()) {
            int ex = -1;
            int ey = -1;
            Area::getTilePos(at.pos, ex, ey);
            exits += " " + posText(exit.area) + "@" + std::to_string(ex) + "," + std::to_string(ey) +
                     (exit.disabled ? " (shut)" : "");
        }
    }
    // While the room holds its exits shut: what it still waits for.
    std::string shut;
    if (ExitSystem::areExitsLocked()) {
        shut = Kit::format("; exits locked, %d foes live, %d puzzle parts left",
                           AISystem::countLive(CollisionComponent::kFoe), CollisionSystem::countPuzzleIncomplete());
    }
    Kit::log("Play: step %d, area %s, hero on tile %d,%d%s%s%s%s%s", tick, posText(World::getPos()).c_str(), x, y,
             items.empty() ? "" : "; items", items.c_str(), exits.empty() ? "" : "; exits", exits.c_str(),
             shut.c_str());
}

// A line in the game's log at each step a boss or a foe of the area
// changes its mode or its animation (a warning, a blow, standing open),
// with where it and the hero stand: a plan keys its waits to these steps,
// as the game plays the same in every run (a virlocke's thrust as much as
// a boss's slam). Creatures that hurt nothing (flies, butterflies) are
// left out.
class BossLog {
public:
    void step(int tick)
    {
        std::map<unsigned, std::string> now;
        const unsigned heroEid = Game::getMyPlayerEid(0);
        for (const unsigned eid : Area::area().entities) {
            const ProfileComponent& kind = Entity::get<ProfileComponent>(eid);
            const auto* ai = static_cast<const AIComponent*>(Entity::getComponent(AIComponent::cid, eid));
            const PositionComponent& at = Entity::get<PositionComponent>(eid);
            if (kind.empty() || kind.profile == nullptr || ai == nullptr || ai->empty() || at.empty()) {
                continue;
            }
            const bool boss = kind.getInt("boss", 0) > 0;
            if (!boss && (Entity::get<CollisionComponent>(eid).baseCategory & CollisionComponent::kFoe) == 0) {
                continue;
            }
            const std::string state =
                Kit::format("mode %d %s", ai->mode, Entity::get<RenderComponent>(eid).animName.c_str());
            now[eid] = state;
            const auto was = _states.find(eid);
            if (was != _states.end() && was->second == state) {
                continue;
            }
            const V3f& hero = Entity::get<PositionComponent>(heroEid).pos;
            Kit::log("Play: step %d, %s %s %s at %.1f,%.1f, hp %d; hero at %.1f,%.1f, hp %d", tick,
                     boss ? "boss" : "foe", kind.profile->getTitle().c_str(), state.c_str(), decimal(at.pos.x), decimal(at.pos.y),
                     Entity::get<HealthComponent>(eid).hp, decimal(hero.x), decimal(hero.y),
                     Entity::get<HealthComponent>(heroEid).hp);
        }
        _states.swap(now);
    }

private:
    std::map<unsigned, std::string> _states;
};

// Why a run cannot go on past a step: the hero died in it. A dead hero ends
// play and the title's attract game takes its place, whose areas and items
// would otherwise be reported as the run's own. Empty while he lives.
std::string heroDeathAt(int tick)
{
    const uint32_t hero = Game::getMyPlayerEid(0);
    if (hero == 0) {
        return "";
    }
    const HealthComponent& health = Entity::get<HealthComponent>(hero);
    if (!health.full() || health.hp > 0) {
        return "";
    }
    int x = 0;
    int y = 0;
    Area::getTilePos(Entity::get<PositionComponent>(hero).pos, x, y);
    return "the hero died at step " + std::to_string(tick) + " in area " + posText(World::getPos()) + " on tile " +
           std::to_string(x) + "," + std::to_string(y);
}

// Gives up a run whose game stopped stepping (a phase that waits for a
// player, a lost focus): frames without a step in between.
constexpr int kStalledFrames = 600;

// Steps the game until done() holds; false when it stalls or passes the
// frame budget.
bool runUntil(Shell& shell, int steps, int budgetFrames, const std::function<bool()>& done, std::string& why)
{
    int lastTick = Tick::getTick();
    int stalled = 0;
    int lastChecks = stepChecksRun;
    int unchecked = 0;
    for (int frame = 0; frame < budgetFrames; ++frame) {
        if (done()) {
            return true;
        }
        shell.frames(1, steps);
        if (Tick::getTick() != lastTick) {
            lastTick = Tick::getTick();
            stalled = 0;
        } else if (++stalled > kStalledFrames) {
            why = "the game stopped stepping at step " + std::to_string(lastTick);
            return false;
        }
        if (stepChecksRun != lastChecks) {
            lastChecks = stepChecksRun;
            unchecked = 0;
        } else if (++unchecked > kStalledFrames) {
            why = "the play scene ended with the run unfinished (the hero fell, or the game left play; see its log)";
            return false;
        }
    }
    if (done()) {
        return true;
    }
    why = "the run did not end within " + std::to_string(budgetFrames) + " frames";
    return false;
}

// ---- the recording ---------------------------------------------------------------------

// Records a run the way a replay plays it: the game runs in playback mode,
// as in every replay (a story dialogue then speaks as a remark instead of
// stopping play for a key, which in a recorded run would have moved every
// step after it), and the tool writes the records itself: each change of
// area, and each button change it makes, handed to the game as a record of
// this very step so that the game takes it exactly as a replay will.
class Recorder {
public:
    // Before every step of play: the area, when it changed.
    void step(int tick)
    {
        if (Game::isPlayingGame() && World::getPos() != _lastArea) {
            _lastArea = World::getPos();
            _text += std::to_string(tick) + "," + posText(_lastArea) + " ";
        }
    }

    // A button of player 0 goes down or up in the step after `tick`, the
    // one about to run (its input counts the tick on first).
    void button(int tick, int button, bool down)
    {
        const std::string record = std::to_string(tick + 1) + ",0," + (down ? "" : "~") +
                                   Words::lookup(Words::kButtons, static_cast<unsigned>(button)) + " ";
        _text += record;
        _pending += record;
    }

    // Hands this step's button records to the game, before it takes input.
    void flush()
    {
        if (!_pending.empty()) {
            V3i none;
            InputSystem::setPlaybackData(_pending, none);
            _pending.clear();
        }
    }

    const std::string& text() const { return _text; }

private:
    std::string _text;
    std::string _pending;
    V3i _lastArea = V3i::INVALID;
};

// ---- steering the hero --------------------------------------------------------------------

// The area's tiles as the hero may walk them at one moment: each tile asked
// once whether the hero's box fits there (Area::pathfindCanEnter), then
// searched as often as wanted. Asking the area itself costs a collision
// query for every step the search tries, four a tile and twice over for a
// flood and a path: about a millisecond a route in a dungeon room of a
// thousand entities, and a route was searched in every step of a walk.
class TileGrid : public Pathfinder {
public:
    // Takes the hero's area as it stands now.
    void take(Area& area, uint32_t hero)
    {
        _width = area.width;
        _height = area.height;
        _open.assign(static_cast<size_t>(std::max(0, _width * _height)), 0);
        area.pathfindEid = hero;
        for (int y = 0; y < _height; ++y) {
            for (int x = 0; x < _width; ++x) {
                _open[index(x, y)] = area.pathfindCanEnter(x, y) ? 1 : 0;
            }
        }
        area.pathfindEid = 0;
    }

    int pathfindWidth() const override { return _width; }
    int pathfindHeight() const override { return _height; }
    bool pathfindIsOpen(int x, int y, Dir dir) const override
    {
        addDir(dir, x, y);
        return x >= 0 && x < _width && y >= 0 && y < _height && _open[index(x, y)] != 0;
    }
    int pathfindCost(int, int, Dir) const override { return 1; }

    // Where a search from `cell` starts: the cell itself when the hero's
    // box fits there, else the nearest cell where it does (the first in
    // row order on a tie); `cell` when none does. Snapped instead to the
    // nearest tile whose kind is open, a hero standing on a raised tile
    // whose kind is not (yet its box fits there) was routed from the tile
    // beside it, steered back and forth between the two and never left.
    Cell nearestOpen(const Cell& cell) const
    {
        if (cell.first >= 0 && cell.first < _width && cell.second >= 0 && cell.second < _height &&
            _open[index(cell.first, cell.second)] != 0) {
            return cell;
        }
        Cell best = cell;
        long bestDistance = LONG_MAX;
        for (int y = 0; y < _height; ++y) {
            for (int x = 0; x < _width; ++x) {
                const long dx = x - cell.first;
                const long dy = y - cell.second;
                if (_open[index(x, y)] != 0 && dx * dx + dy * dy < bestDistance) {
                    bestDistance = dx * dx + dy * dy;
                    best = Cell(x, y);
                }
            }
        }
        return best;
    }

    // The grid as text, north row first: "." open, "#" closed, "@" the
    // hero's tile, "*" the tile it was steered to.
    std::string picture(const Cell& here, const Cell& target) const
    {
        std::string text;
        for (int y = _height - 1; y >= 0; --y) {
            for (int x = 0; x < _width; ++x) {
                const Cell cell(x, y);
                text += cell == here ? '@' : cell == target ? '*' : _open[index(x, y)] != 0 ? '.' : '#';
            }
            text += "  " + std::to_string(y) + "\n";
        }
        return text;
    }

private:
    size_t index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x); }

    int _width = 0;
    int _height = 0;
    std::vector<unsigned char> _open;
};

// The rooms of a dungeon level as the hero can walk them now. The level's own
// grid counts every locked door open; here one is open only once it was
// opened, or when the hero could open it on reaching it, as the doors do: an
// unspent key of the level opens any keyed door, and the boss door opens to
// its switch once held.
class RoomsNow : public Pathfinder {
public:
    RoomsNow(const Dungeon& dungeon, int z, const GearComponent& gear) : _dungeon(dungeon), _z(z), _gear(gear) {}

    int pathfindWidth() const override { return _dungeon.pathfindWidth(); }
    int pathfindHeight() const override { return _dungeon.pathfindHeight(); }
    int pathfindCost(int, int, Dir) const override { return 1; }
    bool pathfindIsOpen(int x, int y, Dir dir) const override
    {
        return _dungeon.pathfindIsOpen(x, y, dir) && !isShut(door(x, y, dir));
    }

    // The door of room (x, y) on side dir as the game keeps it now (a door
    // opened by a key turns unlocked in the room's area).
    const DungeonDoor& door(int x, int y, Dir dir) const
    {
        const CompassDir side = static_cast<CompassDir>(2 * static_cast<int>(dir));
        const Area& area = Area::area(V3i(x, y, _z));
        if (area.width >= 1 && area.getDoor(side).isValid()) {
            return area.getDoor(side);
        }
        for (const DungeonDoor& door : _dungeon.getRoom(V3i(x, y, _z)).doors) {
            if (door.dir == side) {
                return door;
            }
        }
        return DungeonDoor::BLANK();
    }

    // Whether the hero cannot pass a locked door with what he holds.
    bool isShut(const DungeonDoor& door) const
    {
        if (door.type != kDoorLocked) {
            return false;
        }
        const int level = DoorSystem::keyLevel(_z);
        const ItemType key = Constants::getItemTypeForDungeonKey(level, door.condition);
        if (Constants::isSwitch(key)) {
            return _gear.count(key) < 1;
        }
        return DoorSystem::findKey(_gear, level) == 0;
    }

private:
    const Dungeon& _dungeon;
    int _z;
    const GearComponent& _gear;
};

// Holds the arrow buttons of player 0 so that the hero walks towards a goal:
// a tile of its area, or another area of its level. The way is found on the
// level's maze (sub-squares) and on the area's tiles, routed by the hero's
// own collisions, without touching anything the game keeps: the recording
// gets plain button changes only, and a replay needs no steering.
class Steering {
public:
    explicit Steering(Recorder& recorder) : _recorder(recorder) {}

    // One step of the way to tile (x, y) of the hero's area; false when that
    // tile cannot be reached from where the hero stands.
    bool towardsTile(int x, int y, std::string& why)
    {
        unsigned wanted = 0;
        if (!route(Cell(x, y), -1, wanted)) {
            why = "no way to tile " + std::to_string(x) + "," + std::to_string(y) + " of area " +
                  posText(World::getPos());
            return false;
        }
        return hold(wanted, why);
    }

    // One step of the way to the area `goal` of the hero's level.
    bool towardsArea(const V3i& goal, std::string& why)
    {
        const V3i at = World::getPos();
        if (goal.z != at.z) {
            why = "area " + posText(goal) + " lies on another level than " + posText(at);
            return false;
        }
        Dir side = kDirSouth;
        int half = 0;
        std::string shut;
        if (!nextSide(at, goal, side, half, shut)) {
            why = "the map has no way from area " + posText(at) + " to " + posText(goal) + shut;
            return false;
        }
        unsigned wanted = 0;
        if (!route(edgeGoal(side, half), side, wanted)) {
            why = "no way to the " + std::string(kSideNames[side]) + " side of area " + posText(at);
            return false;
        }
        return hold(wanted, why);
    }

    // Lets go of every arrow the steering holds.
    bool stop(std::string& why) { return hold(0, why); }

    // The tiles as the last route saw them, for a plan's writer.
    std::string picture() const { return _grid.picture(_here, _target); }

private:
    static constexpr const char* kSideNames[] = {"south", "west", "north", "east"};
    static constexpr int kArrows[] = {kButtonDown, kButtonLeft, kButtonUp, kButtonRight};  // by Dir
    // How far (world units) the hero may stand beside the line of its way
    // before it is steered back to the middle of the tiles.
    static constexpr float kSlack = 2.5f;

    static unsigned bit(Dir d) { return 1u << static_cast<unsigned>(d); }

    static void heroTile(int& x, int& y)
    {
        Area::getTilePos(Entity::get<PositionComponent>(Game::getMyPlayerEid(0)).pos, x, y);
    }

    // Why the rooms have no way now where the level's map has one: the first
    // locked door along the map's way that the hero cannot open.
    static std::string shutDoorOnWay(const Dungeon& dungeon, const RoomsNow& now, const Cell& from, const Cell& to)
    {
        CellList rooms;
        dungeon.getPath(from, to, rooms, Maze::kPathSteps);
        if (!rooms.empty() && rooms.front() != from) {
            std::reverse(rooms.begin(), rooms.end());
        }
        for (size_t i = 1; i < rooms.size(); ++i) {
            const Dir side = Pathfinder::getDir(rooms[i - 1], rooms[i]);
            const DungeonDoor& door = now.door(rooms[i - 1].first, rooms[i - 1].second, side);
            if (now.isShut(door)) {
                const int z = World::getPos().z;
                return Kit::format(": the locked %s door of area %s (key level %d) stays shut, the hero holds no key "
                                   "that opens it",
                                   kSideNames[side], posText(V3i(rooms[i - 1].first, rooms[i - 1].second, z)).c_str(),
                                   door.condition);
            }
        }
        return "";
    }

    // The side of area `at` the level's way to `goal` leaves by, and the
    // half of that side (0 west or south, 1 east or north, -1 its middle)
    // it passes: on a dungeon level from room to room through their doors
    // (in the middle of a side), elsewhere along the maze's sub-squares.
    bool nextSide(const V3i& at, const V3i& goal, Dir& side, int& half, std::string& why) const
    {
        if (!World::hasMaze(at.z)) {
            const Dungeon& dungeon = World::getDungeon(at.z);
            if (dungeon.pathfindWidth() <= 0) {
                return false;
            }
            CellList rooms;
            const Cell from(at.x, at.y);
            const RoomsNow now(dungeon, at.z, Entity::get<GearComponent>(Game::getMyPlayerEid(0)));
            now.getPath(from, Cell(goal.x, goal.y), rooms, Maze::kPathSteps);
            if (rooms.size() < 2) {
                why = shutDoorOnWay(dungeon, now, from, Cell(goal.x, goal.y));
                return false;
            }
            if (rooms.front() != from) {
                std::reverse(rooms.begin(), rooms.end());
            }
            side = Pathfinder::getDir(rooms[0], rooms[1]);
            half = -1;
            return true;
        }
        const Maze& maze = World::getMaze(at.z);
        const Area& area = Area::area();
        int tx = 0;
        int ty = 0;
        heroTile(tx, ty);
        const Cell own(2 * at.x + (2 * tx >= area.width ? 1 : 0), 2 * at.y + (2 * ty >= area.height ? 1 : 0));
        // The shortest way from a sub-square of this area to any of the
        // goal's.
        const auto wayFrom = [&](const Cell& start) {
            CellList best;
            for (int q = 0; q < 4; ++q) {
                const Cell end(2 * goal.x + (q & 1), 2 * goal.y + (q >> 1));
                CellList path;
                maze.getPath(start, end, path, Maze::kPathSteps);
                if (!path.empty() && (best.empty() || path.size() < best.size())) {
                    best = path;
                }
            }
            if (!best.empty() && best.front() != start) {
                std::reverse(best.begin(), best.end());
            }
            return best;
        };
        // The half of the area the hero's tile lies in names its sub-square,
        // but an area's ground does not keep to the maze's halves: a hero
        // walking along the row the maze's way takes through 10,3,0 on
        // FALCON stood in the north half of the area by its tile, where the
        // maze's sub-square is closed, and the walk found no way on. The
        // hero can walk to the area's other sub-squares, so the shortest
        // way from any of them serves then.
        CellList best = wayFrom(own);
        const bool fromOwn = !best.empty();
        for (int q = 0; q < 4 && !fromOwn; ++q) {
            const Cell start(2 * at.x + (q & 1), 2 * at.y + (q >> 1));
            const CellList path = start == own ? CellList() : wayFrom(start);
            if (!path.empty() && (best.empty() || path.size() < best.size())) {
                best = path;
            }
        }
        if (best.empty()) {
            return false;
        }
        for (size_t i = 1; i < best.size(); ++i) {
            if ((best[i].first >> 1) != at.x || (best[i].second >> 1) != at.y) {
                side = Pathfinder::getDir(best[i - 1], best[i]);
                const bool across = side == kDirNorth || side == kDirSouth;
                half = (across ? best[i - 1].first : best[i - 1].second) & 1;
                return true;
            }
        }
        return false;
    }

    // The goal for leaving by a side: a tile just outside the area beyond the
    // middle of that half (or of the side), which route() turns into the
    // nearest tile the hero can reach.
    static Cell edgeGoal(Dir side, int half)
    {
        const Area& area = Area::area();
        const int along = side == kDirNorth || side == kDirSouth ? area.width : area.height;
        const int middle = half < 0 ? (along - 1) / 2 : half == 0 ? along / 4 : (3 * along) / 4;
        switch (side) {
            case kDirSouth:
                return Cell(middle, -1);
            case kDirNorth:
                return Cell(middle, area.height);
            case kDirWest:
                return Cell(-1, middle);
            case kDirEast:
                return Cell(area.width, middle);
        }
        return Cell(0, 0);
    }

    // The arrows for one step towards `goal`. With a side to leave by, the
    // goal lies just outside the area: the walk ends at the reachable tile
    // nearest it (an open edge, or the tile before a closed door), and from
    // there the arrow of the side is held.
    bool route(const Cell& goal, int side, unsigned& wanted)
    {
        Area& area = Area::area();
        const uint32_t hero = Game::getMyPlayerEid(0);
        Cell stand;
        heroTile(stand.first, stand.second);
        // Foes and pushed blocks move: the tiles are asked again once a
        // drawn frame's worth of steps, and at once in a new area.
        const int tick = Tick::getTick();
        bool fresh = false;
        if (World::getPos() != _gridArea || tick < _gridTick || tick - _gridTick >= kGridSteps) {
            _grid.take(area, hero);
            _gridArea = World::getPos();
            _gridTick = tick;
            fresh = true;
        }
        // The hero crosses a tile in many steps: the way is searched again
        // only when its tile, the goal or the tiles' answers change.
        if (fresh || stand != _stand || goal != _goal || side != _side) {
            if (stand != _stand) {
                _acrossBlocked = false;
                _stillSteps = 0;
            }
            _stand = stand;
            _goal = goal;
            _side = side;
            _found = search(goal, side, stand);
        }
        if (!_found) {
            return false;
        }
        const V3f& pos = Entity::get<PositionComponent>(hero).pos;
        if (_target == _here) {
            if (side >= 0) {
                wanted = alongOrAcross(static_cast<Dir>(side), centre(_here, static_cast<Dir>(side), pos));
            }
            return true;
        }
        const Dir way = Pathfinder::getDir(_here, _next);
        const unsigned across = centre(_next, way, pos);
        // Off the middle beside a wall (a bank's corner below a wider row),
        // the arrow back to it may not move the hero at all until it has
        // stepped on along its way: held for good, the hero stood there
        // while a foe beat it down. Once it stays put, the way's own arrow
        // takes over until the hero's tile changes.
        if (across != 0 && _held == across && pos == _lastPos) {
            _acrossBlocked = _acrossBlocked || ++_stillSteps >= kStillSteps;
        } else {
            _stillSteps = 0;
        }
        _lastPos = pos;
        wanted = _acrossBlocked ? bit(way) : alongOrAcross(way, across);
        return true;
    }

    // Finds, from the open tile nearest `stand`, the tile to walk to (the
    // goal, or with a side the reachable tile nearest the goal) and the next
    // tile of the way there; false when there is none.
    bool search(const Cell& goal, int side, const Cell& stand)
    {
        const Area& area = Area::area();
        const Cell here = _grid.nearestOpen(stand);
        const int cells = area.width * area.height;
        CellCosts costs;
        _grid.getCosts(here, costs, cells);
        Cell target(-1, -1);
        int bestScore = INT_MAX;
        for (const auto& [cell, cost] : costs) {
            if (side < 0 && cell != goal) {
                continue;
            }
            // Nearest the side first, then nearest the goal along it, then the
            // shorter walk; ties by place. (Nearest the goal by plain
            // distance, a tile three rows in from the side beat one on its
            // edge three tiles along it: the hero stood there against the
            // wall beside the way out, holding the side's arrow.)
            const bool across = side == kDirNorth || side == kDirSouth;
            const int toSide = std::abs(across ? cell.second - goal.second : cell.first - goal.first);
            const int along = std::abs(across ? cell.first - goal.first : cell.second - goal.second);
            const int score = (toSide * 256 + along) * 4096 + cost;
            if (score < bestScore || (score == bestScore && cell < target)) {
                bestScore = score;
                target = cell;
            }
        }
        _here = here;
        _target = target;
        _next = here;
        if (target.first < 0) {
            return false;
        }
        if (target == here) {
            return true;
        }
        CellList path;
        _grid.getPath(here, target, path, cells);
        if (path.size() < 2) {
            return false;
        }
        if (path.front() != here) {
            std::reverse(path.begin(), path.end());
        }
        _next = path[1];
        // A hero on the edge of its tile towards another first step as
        // short takes that one. (The search settles ties its own way: on
        // 3,2,3 of FALCON a hero walking east along a door's row was sent
        // from the tile west of the door first south below the door's
        // frame, and from the door's own tile straight down; the tiles meet
        // at the hero's middle, and the press that came a step late swung it
        // across their edge and back every step.)
        if (path.size() > 2) {
            CellCosts fromTarget;
            _grid.getCosts(target, fromTarget, cells);
            const auto steps = [&](const Cell& cell) {
                const auto found = fromTarget.find(cell);
                return found == fromTarget.end() ? INT_MAX : found->second;
            };
            const V3f& pos = Entity::get<PositionComponent>(Game::getMyPlayerEid(0)).pos;
            const V3f& size = Entity::get<CollisionComponent>(Game::getMyPlayerEid(0)).size;
            const V3f own = Area::pathfindPlace(here.first, here.second, size);
            for (const Dir d : kDirs) {
                Cell beside = here;
                addDir(d, beside.first, beside.second);
                if (beside == _next || steps(beside) != steps(_next)) {
                    continue;
                }
                const V3f other = Area::pathfindPlace(beside.first, beside.second, size);
                const bool across = d == kDirWest || d == kDirEast;
                const float edge = across ? 0.5f * (own.x + other.x) : 0.5f * (own.y + other.y);
                if (std::fabs((across ? pos.x : pos.y) - edge) < kSlack) {
                    _next = beside;
                    break;
                }
            }
        }
        return true;
    }

    // The arrow of the way, or only the one that brings the hero back to
    // the middle while it stands off it: held together, a hero whose box
    // grazed a wall's corner pushed into it and did not move either way.
    static unsigned alongOrAcross(Dir way, unsigned across) { return across != 0 ? across : bit(way); }

    // The arrow that brings the hero back across the way it walks to where
    // the route took its box to stand on `cell`, or none while it is near
    // enough. (Aimed at the rounded tile's own middle instead, a hero
    // walking along a row of water stood within the slack yet with its box
    // over the water's band, and pushed against it for good.)
    static unsigned centre(const Cell& cell, Dir way, const V3f& pos)
    {
        const V3f& size = Entity::get<CollisionComponent>(Game::getMyPlayerEid(0)).size;
        const V3f place = Area::pathfindPlace(cell.first, cell.second, size);
        if (way == kDirNorth || way == kDirSouth) {
            return pos.x < place.x - kSlack ? bit(kDirEast) : pos.x > place.x + kSlack ? bit(kDirWest) : 0;
        }
        return pos.y < place.y - kSlack ? bit(kDirNorth) : pos.y > place.y + kSlack ? bit(kDirSouth) : 0;
    }

    // Presses and releases arrows until those of `wanted` are the ones down.
    bool hold(unsigned wanted, std::string&)
    {
        // A blow that knocks the hero back clears its buttons: an arrow held
        // since then is up for the game until it goes down again, and the
        // hero stood where the blow left it for the rest of the walk. Such an
        // arrow is let go of here and pressed anew in the next step (a press
        // in the same step would wait behind the release for good).
        const InputComponent& input = Entity::get<InputComponent>(Game::getMyPlayerEid(0));
        if (input.active) {
            for (const Dir d : kDirs) {
                if ((_held & bit(d)) != 0 && input.states[kArrows[d]] == InputComponent::kUp) {
                    _recorder.button(Tick::getTick(), kArrows[d], false);
                    _held &= ~bit(d);
                    wanted &= ~bit(d);
                }
            }
        }
        for (const Dir d : kDirs) {
            const bool down = (wanted & bit(d)) != 0;
            if (down != ((_held & bit(d)) != 0)) {
                _recorder.button(Tick::getTick(), kArrows[d], down);
            }
        }
        _held = wanted;
        return true;
    }

    // Steps between two looks at the area's tiles.
    static constexpr int kGridSteps = 15;
    // Steps the arrow back to the middle may leave the hero where it stands
    // before the way's arrow is held instead (a press reaches the hero a
    // step late).
    static constexpr int kStillSteps = 4;

    Recorder& _recorder;
    unsigned _held = 0;
    TileGrid _grid;
    // The last search: asked from the hero's tile `_stand` for `_goal` and
    // `_side`, it found the way from `_here` to `_target` by `_next`.
    Cell _stand{-1, -1};
    Cell _goal{-1, -1};
    int _side = -2;
    bool _found = false;
    Cell _here;
    Cell _target;
    Cell _next;
    V3i _gridArea = V3i::INVALID;
    int _gridTick = 0;
    // The hero's place at the last step, the steps the arrow back to the
    // middle has left it there, and whether that arrow gave way to the
    // way's own on this tile.
    V3f _lastPos;
    int _stillSteps = 0;
    bool _acrossBlocked = false;
};

// The area records of a recording text, in order.
std::vector<std::pair<int, V3i>> areaRecords(const std::string& text)
{
    std::vector<std::pair<int, V3i>> areas;
    std::istringstream in(text);
    std::string piece;
    while (in >> piece) {
        std::vector<std::string> parts;
        std::istringstream fields(piece);
        std::string field;
        while (std::getline(fields, field, ',')) {
            if (!field.empty()) {
                parts.push_back(field);
            }
        }
        if (parts.size() == 4) {
            areas.emplace_back(std::atoi(parts[0].c_str()),
                               V3i(std::atoi(parts[1].c_str()), std::atoi(parts[2].c_str()), std::atoi(parts[3].c_str())));
        }
    }
    return areas;
}

// The first frame at which a replay's diamond counter differs from the recorded one.
std::string counterDivergence(const std::vector<CounterFrame>& recorded, const std::vector<CounterFrame>& met)
{
    size_t i = 0;
    while (i < recorded.size() && i < met.size() && recorded[i] == met[i]) {
        ++i;
    }
    const auto piece = [](const std::vector<CounterFrame>& frames, size_t at) {
        return at < frames.size() ? counterText({frames[at]}) : std::string("no frame");
    };
    return "the diamond counter diverged at drawn frame " + std::to_string(i + 1) + ": recorded " +
           piece(recorded, i) + ", met " + piece(met, i) + " (tick:held/shown)";
}

std::string slotText()
{
    ValTree body = Game::getSaveGameKey("");
    body.set("", "");
    std::string text;
    body.write(text);
    return text;
}

}  // namespace

std::string EndState::describe() const
{
    return "area " + posText(area) + ", hp " + std::to_string(hp) + ", items [" + items + "], story [" + story +
           "]" + (hero.empty() ? "" : ", hero " + hero) + (foes.empty() ? "" : ", foes [" + foes + "]") +
           (kept.empty() ? "" : ", kept [" + kept + "]") +
           (gear.empty() ? "" : ", buttons [" + gear + "]") + (tile.empty() ? "" : ", the hero on tile " + tile);
}

// ---- recording ---------------------------------------------------------------------------

Outcome record(const Plan& plan, const std::string& planPath, const std::string& out, const std::string& archive,
               const std::string& endSave)
{
    Outcome outcome;
    std::string startText;
    if (!plan.startSave.empty()) {
        const std::string path = (std::filesystem::path(planPath).parent_path() / plan.startSave).string();
        if (!readFile(path, startText)) {
            outcome.message = planPath + ": the start save " + path + " cannot be read";
            return outcome;
        }
    }
    Shell shell;
    if (!shell.open(archive, outcome)) {
        return outcome;
    }
    Game::setSaveGameIndex(kReplaySlot);
    Game::eraseSaveGame();
    if (plan.startSave.empty()) {
        Game::newGame(plan.seed);
    } else {
        Game::loadSaveText(startText);
    }
    // A replay starts where the recording's first area record says, with
    // the slot's "p" set to it: so does the recording.
    if (Game::getSaveGameKeyVal("p").empty()) {
        if (World::createWorld("") <= 0) {
            outcome.message = "no world for the start save: " + World::getError();
            return outcome;
        }
        Game::setSaveGameStartPos(World::getPos());
    }
    const std::string start = slotText();

    // Started as a replay starts: at the start area, in playback mode.
    Game::setSaveGameKeyVal("playback", "0," + posText(V3i(Game::getSaveGameKeyVal("p"), ',')) + " ");
    shell.startRun();
    V3i startArea;
    if (!Game::playRecording(startArea)) {
        outcome.message = "the play scene was not made: " + World::getError();
        return outcome;
    }
    Game::eraseSaveGame();

    // The plan's commands, one step of play at a time.
    size_t next = 0;
    int waitUntil = -1;  // the step a wait or a limit ends at
    bool ended = false;
    int endTick = 0;
    EndState end;
    std::string endText;
    std::string failure;
    Recorder recorder;
    Steering steering(recorder);
    DiamondWatch diamonds(plan.stepsPerFrame);
    GateWatch gate;
    BossLog bosses;
    const EveryStep planSteps([&]() {
        const int tick = Tick::getTick();
        logWhere(tick);
        bosses.step(tick);
        recorder.step(tick);
        diamonds.step(tick);
        gate.step(tick);
        failure = heroDeathAt(tick);
        if (!failure.empty()) {
            if (next < plan.steps.size()) {
                failure = planPath + ":" + std::to_string(plan.steps[next].line) + ": " + failure;
            }
            return false;
        }
        // What this step pressed reaches the game as it takes input.
        struct Flush {
            Recorder& recorder;
            ~Flush() { recorder.flush(); }
        } flush{recorder};
        if (next == plan.steps.size()) {
            // The last buttons reached the hero (and the recording) in this step.
            ended = true;
            endTick = tick;
            end = currentState();
            diamonds.stop();
            gate.stop();
            if (!endSave.empty()) {
                // The game saved where the run ends, over the start's own
                // keys (the world seed among them): the next plan's start.
                Game::loadSaveText(start);
                Game::saveGame(World::getPos(), -1);
                endText = slotText();
            }
            return false;
        }
        while (next < plan.steps.size()) {
            const PlanStep& step = plan.steps[next];
            bool met = false;
            switch (step.kind) {
                case PlanStep::kPress:
                case PlanStep::kRelease:
                    for (int button : step.buttons) {
                        recorder.button(tick, button, step.kind == PlanStep::kPress);
                    }
                    met = true;
                    break;
                case PlanStep::kWait:
                    if (waitUntil < 0) {
                        waitUntil = tick + stepsFor(step.seconds);
                    }
                    met = tick >= waitUntil;
                    break;
                case PlanStep::kUntilArea:
                    met = World::getPos() == step.area;
                    break;
                case PlanStep::kUntilTile:
                    met = heroOnTile(step.tileX, step.tileY);
                    break;
                case PlanStep::kUntilMark:
                    met = StorySystem::has(step.mark);
                    break;
                case PlanStep::kWalkArea:
                case PlanStep::kWalkTile: {
                    met = step.kind == PlanStep::kWalkArea ? World::getPos() == step.area
                                                           : heroOnTile(step.tileX, step.tileY);
                    // While a slide, a door or the stairs run, the game takes
                    // no input and the hero's place already belongs to the
                    // area entered while World::getPos still names the one
                    // left: steered from that mix, the walk found no way on
                    // (or a wrong one). It holds the arrows it has until the
                    // transition is done.
                    if (!met && Flux::isFluxing()) {
                        break;
                    }
                    std::string why;
                    const bool steered = met ? steering.stop(why)
                                         : step.kind == PlanStep::kWalkArea
                                             ? steering.towardsArea(step.area, why)
                                             : steering.towardsTile(step.tileX, step.tileY, why);
                    if (!steered) {
                        failure = planPath + ":" + std::to_string(step.line) + ": " + why + " (step " +
                                  std::to_string(tick) + ")";
                        Kit::log("Play: the walk of line %d finds no way on these tiles of area %s:\n%s", step.line,
                                 posText(World::getPos()).c_str(), steering.picture().c_str());
                        return false;
                    }
                    break;
                }
            }
            if (!met && step.kind != PlanStep::kWait) {
                if (waitUntil < 0) {
                    waitUntil = tick + stepsFor(step.seconds);
                } else if (tick >= waitUntil) {
                    failure = planPath + ":" + std::to_string(step.line) + ": not met within " +
                              Kit::format("%g", step.seconds) + " s (step " + std::to_string(tick) + ", " +
                              currentState().describe() + ")";
                    if (step.kind == PlanStep::kWalkArea || step.kind == PlanStep::kWalkTile) {
                        Kit::log("Play: the walk of line %d ends on these tiles of area %s:\n%s", step.line,
                                 posText(World::getPos()).c_str(), steering.picture().c_str());
                    }
                    return false;
                }
            }
            if (!met) {
                return true;
            }
            waitUntil = -1;
            ++next;
        }
        return true;
    });
    const int budget = INT_MAX / 2;
    if (!runUntil(shell, plan.stepsPerFrame, budget, [&] { return ended || !failure.empty(); }, outcome.message)) {
        return outcome;
    }
    if (!failure.empty()) {
        outcome.message = failure;
        return outcome;
    }
    // A counter that misbehaves now is not kept as what replays must meet.
    std::string counted;
    const std::string counterFault = diamonds.check(counted);
    if (!counterFault.empty()) {
        outcome.message = "the diamond counter: " + counterFault;
        return outcome;
    }
    // So is a gate that opened and did not behave; a run that opened none
    // keeps no gate line.
    std::string gateSummary;
    const bool gateOpened = gate.run().opened >= 0;
    const std::string gateFault = gateOpened ? checkGate(gate.run(), gateSummary) : "";
    if (!gateFault.empty()) {
        outcome.message = "the gate: " + gateFault;
        return outcome;
    }

    ValTree file;
    file.parseData(start);
    file.addChild("playback", recorder.text());
    file.addChild("replay.plan", planPath);
    file.addChild("replay.steps", std::to_string(plan.stepsPerFrame));
    file.addChild("replay.endTick", std::to_string(endTick));
    file.addChild("replay.area", posText(end.area));
    file.addChild("replay.hp", std::to_string(end.hp));
    file.addChild("replay.items", end.items);
    file.addChild("replay.story", end.story);
    file.addChild("replay.hero", end.hero);
    file.addChild("replay.foes", end.foes);
    file.addChild("replay.kept", end.kept);
    file.addChild("replay.gear", end.gear);
    file.addChild("replay.counter", counterText(diamonds.frames()));
    if (gateOpened) {
        file.addChild("replay.gate", gateText(gate.run()));
    }
    InputSystem::setPlaybackMode(kPlaybackNone);
    std::string text;
    file.write(text);
    std::ofstream written(out, std::ios::binary | std::ios::trunc);
    written << text;
    if (!written.flush()) {
        outcome.message = "cannot write " + out;
        return outcome;
    }
    if (!endSave.empty()) {
        std::ofstream saved(endSave, std::ios::binary | std::ios::trunc);
        saved << endText;
        if (!saved.flush()) {
            outcome.message = "cannot write " + endSave;
            return outcome;
        }
    }
    outcome.ok = true;
    shell.keepFolder = false;
    outcome.folder.clear();
    outcome.message = "recorded " + out + ": " + std::to_string(endTick) + " steps (" +
                      Kit::format("%.1f", endTick * static_cast<double>(Tick::kStep)) + " s), " + end.describe() +
                      (counted.empty() ? "" : "; " + counted) + (gateSummary.empty() ? "" : "; " + gateSummary);
    return outcome;
}

// ---- replaying ---------------------------------------------------------------------------

Outcome replay(const std::string& file, const std::string& archive, const std::string& pictures, int stepsPerFrame,
               int drawEvery)
{
    Outcome outcome;
    std::string text;
    if (!readFile(file, text)) {
        outcome.message = file + " cannot be read";
        return outcome;
    }
    ValTree tree;
    tree.parseData(text);
    const ValTree& expect = tree.getChild("replay");
    const std::string playback = tree.getChild("playback").getStr();
    const int recordedSteps = static_cast<int>(expect.getChild("steps").getInt());
    const int endTick = static_cast<int>(expect.getChild("endTick").getInt());
    const std::vector<std::pair<int, V3i>> areas = areaRecords(playback);
    if (expect.isNull() || recordedSteps < 1 || recordedSteps > 15 || endTick < 1 || areas.empty()) {
        outcome.message = file + " is no recording of the play tool (replay.steps, replay.endTick, playback)";
        return outcome;
    }
    if (stepsPerFrame < 0 || stepsPerFrame > 15) {
        outcome.message = "steps a frame go from 1 to 15, not " + std::to_string(stepsPerFrame);
        return outcome;
    }
    if (drawEvery < 1) {
        outcome.message = "a replay draws one frame in 1 or more, not " + std::to_string(drawEvery);
        return outcome;
    }
    const int steps = stepsPerFrame != 0 ? stepsPerFrame : recordedSteps;
    // Frames of another length: only what the steps decide is compared.
    const bool ownFrames = steps == recordedSteps;
    EndState wanted;
    wanted.area = V3i(expect.getChild("area").getStr(), ',');
    wanted.hp = static_cast<int>(expect.getChild("hp").getInt());
    wanted.items = expect.getChild("items").getStr();
    wanted.story = expect.getChild("story").getStr();
    const bool placesRecorded = !expect.getChild("hero").isNull();
    wanted.hero = expect.getChild("hero").getStr();
    wanted.foes = expect.getChild("foes").getStr();
    const bool keptRecorded = !expect.getChild("kept").isNull();
    wanted.kept = expect.getChild("kept").getStr();
    const bool gearRecorded = !expect.getChild("gear").isNull();
    wanted.gear = expect.getChild("gear").getStr();
    // Recordings made before the counter was kept replay without it.
    const bool counterRecorded = !expect.getChild("counter").isNull();
    std::vector<CounterFrame> recordedCounter;
    if (!parseCounterText(expect.getChild("counter").getStr(), recordedCounter)) {
        outcome.message = file + ": replay.counter is no list of \"tick:held/shown\" pieces";
        return outcome;
    }
    // A recording that opened a gate keeps what it met of it.
    const bool gateRecorded = !expect.getChild("gate").isNull();
    GateRun recordedGate;
    if (gateRecorded && !parseGateText(expect.getChild("gate").getStr(), recordedGate)) {
        outcome.message = file + ": replay.gate is no \"" + gateText(GateRun()) + "\" line";
        return outcome;
    }

    Shell shell;
    if (!shell.open(archive, outcome)) {
        return outcome;
    }
    Game::setSaveGameIndex(kReplaySlot);
    Game::loadSaveText(text);
    shell.startRun();
    V3i start;
    if (!Game::playRecording(start)) {
        outcome.message = "the recording's world could not be made: " + World::getError();
        return outcome;
    }
    Game::eraseSaveGame();

    // What reads the window back (the blow's pictures, the gate's posts)
    // needs every frame drawn.
    shell.drawEvery(pictures.empty() && !gateRecorded ? drawEvery : 1);
    const BlowPictures blow(pictures);
    DiamondWatch diamonds(steps);
    GateWatch gate;
    size_t area = 0;  // the area record in force
    bool ended = false;
    std::string failure;
    EndState met;
    const EveryStep checks([&]() {
        const int tick = Tick::getTick();
        logWhere(tick);
        diamonds.step(tick);
        gate.step(tick);
        failure = heroDeathAt(tick);
        if (!failure.empty()) {
            return false;
        }
        if (!Game::isPlayingGame()) {
            return true;  // nothing is recorded then either
        }
        while (area + 1 < areas.size() && areas[area + 1].first <= tick) {
            ++area;
        }
        if (areas[area].first <= tick && World::getPos() != areas[area].second) {
            failure = "diverged at step " + std::to_string(tick) + ": area expected " + posText(areas[area].second) +
                      ", met " + posText(World::getPos());
            return false;
        }
        if (tick >= endTick) {
            ended = true;
            met = currentState();
            diamonds.stop();
            gate.stop();
            if (!placesRecorded) {
                met.hero.clear();
                met.foes.clear();
            }
            if (!keptRecorded) {
                met.kept.clear();
            }
            if (!gearRecorded) {
                met.gear.clear();
            }
            return false;
        }
        return true;
    });
    const int budget = endTick / steps + kStalledFrames;
    if (!runUntil(shell, steps, budget, [&] { return ended || !failure.empty(); }, outcome.message)) {
        return outcome;
    }
    if (!failure.empty()) {
        outcome.message = failure;
        return outcome;
    }
    std::string counted;
    const std::string counterFault = diamonds.check(counted);
    if (!counterFault.empty()) {
        outcome.message = "the diamond counter: " + counterFault;
        return outcome;
    }
    // A gate that misbehaved tells why a run ended elsewhere: checked first.
    std::string gateSummary;
    if (gateRecorded) {
        const std::string gateFault = checkGate(gate.run(), gateSummary);
        if (!gateFault.empty()) {
            outcome.message = "the gate: " + gateFault;
            return outcome;
        }
        const GateRun& metGate = gate.run();
        if (ownFrames ? !(metGate == recordedGate)
                      : metGate.opened != recordedGate.opened || metGate.through != recordedGate.through) {
            outcome.message = "the gate: recorded \"" + gateText(recordedGate) + "\", met \"" + gateText(gate.run()) +
                              "\"";
            return outcome;
        }
    }
    if (!(met == wanted)) {
        outcome.message = "ended at step " + std::to_string(endTick) + " with " + met.describe() + "; recorded " +
                          wanted.describe();
        return outcome;
    }
    if (ownFrames && counterRecorded && diamonds.frames() != recordedCounter) {
        outcome.message = counterDivergence(recordedCounter, diamonds.frames());
        return outcome;
    }
    if (!blow.problem().empty()) {
        outcome.message = blow.problem();
        return outcome;
    }
    outcome.ok = true;
    shell.keepFolder = false;
    outcome.folder.clear();
    outcome.message = "replayed " + file + (ownFrames ? "" : " at " + std::to_string(steps) + " steps a frame") +
                      " to step " + std::to_string(endTick) + ": " + met.describe() +
                      (counted.empty() ? "" : "; " + counted) + (gateSummary.empty() ? "" : "; " + gateSummary);
    return outcome;
}

}  // namespace playtool
