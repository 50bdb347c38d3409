// The speech box of a speaking entity: the line's speaker and wrapping, the
// box's layout and fade, the letter-by-letter reveal with its voice sounds,
// and the press that completes a reveal. The box reads the running
// transition, the camera and the play scene's button prompts, which stand
// above the effects, so it lives with the play scene.
//
// Letters are the text label's letters by UTF-16 unit index, as the engine's
// label counts them; the reveal, the alignment of alien glyphs and the early
// completion all walk the text that way, so that a press never misses a
// letter of a line in a script of several bytes per character.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "fx/Anims.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "base/Kit_text.h"
#include "base/Words.h"
#include "components/DialogueComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "fx/Lens.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "services/Kit_sound.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "runtime/gxUTF8.h"
#include "scene/GXLayer.h"
#include "text/GXLabel.h"

namespace anims_dialogue {

// Horizontal and vertical margin of the text in its box.
constexpr float kMarginX = 7.0f;
constexpr float kMarginY = 4.0f;
// A letter fades in over this, and its voice follows a little after.
constexpr float kLetterFade = 0.0309f;
constexpr float kVoiceDelay = kLetterFade + 0.01f;
// Two voices closer than this are one.
constexpr double kVoiceWindow = 0.07;

struct BoxLook {
    int wrap;
    int opacity;
    float fadeIn;
    float revealStart;
    float glitch;
};

BoxLook lookOf(int type, bool modal)
{
    const int opacity = modal ? 210 : 161;
    switch (type) {
    case Anims::kDialogueFull:
        return {28, 220, 0.6f, 0.3f, 0.0f};
    case Anims::kDialogueTerminal:
        return {18, opacity, 0.1f, 0.05f, 1.618f};
    default:
        return {18, opacity, 0.1f, 0.05f, 0.0f};
    }
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// The first entity with a name; a line without one is theirs.
uint32_t firstNamed()
{
    for (uint32_t eid : Entity::getAll(NameComponent::cid)) {
        if (!Entity::get<NameComponent>(eid).name.empty()) {
            return eid;
        }
    }
    return 0;
}

// A component made from a template has no box until its first line: the
// box is a layer on the play scene's world layer with the pointer under it.
bool makeBox(DialogueComponent& dialogue)
{
    if (!dialogue.active) {
        return false;
    }
    if (dialogue.layer != nullptr && dialogue.pointer != nullptr) {
        return true;
    }
    gx::Layer* world = GameScene::getMainLayer();
    if (world == nullptr) {
        return false;
    }
    gx::LayerColor* layer =
        Kit::layerColor(world, gx::Color4B(dialogue.boxColor.r, dialogue.boxColor.g, dialogue.boxColor.b, 255), 1, 1,
                        gx::Vec2::ZERO, 5000);
    layer->setVisible(false);
    Sprite* pointer = Kit::sprite(nullptr, "DialogueTriangle.png", true, gx::Vec2::ZERO, gx::Vec2(0.5f, 1.0f), layer,
                                  5001, dialogue.boxColor);
    pointer->setVisible(false);
    dialogue.layer = layer;
    dialogue.pointer = pointer;
    return true;
}

// The speaker turns to whoever spoke last, unless seated or kneeling.
void faceListener(System::Ent& speaker)
{
    if (speaker.eid != Game::getMyPlayerEid(0) || speaker.input->empty() ||
        (speaker.input->flags & InputComponent::kPoses) != 0) {
        return;
    }
    const V3f listener = DialogueComponent::getLastActivePosition(speaker.eid);
    if (listener.x == 0 && listener.y == 0) {
        return;
    }
    const gx::Vec2 v(listener.x - speaker.position->pos.x, listener.y - speaker.position->pos.y);
    const CompassDir dir = compassDirectionFromVector(v, speaker.input->flags & 0xff);
    if (dir < 0 || speaker.move->empty()) {
        return;
    }
    speaker.move->lastDir = dir;
    if (!speaker.render->empty() && (speaker.render->flags & RenderComponent::kAnimOverridable) != 0) {
        speaker.render->setAnimation("idle", -1);
    }
    if (!speaker.render->empty() && v.x < 0) {
        speaker.render->setFlipX(true);
    }
}

// The voice of one revealed letter: the speaker's first sound for the words
// before the last, its second for the accented word, its third for the
// first letter of the last word (every letter of it in a terminal box).
void letterVoice(uint32_t eid)
{
    System::Ent ent(eid);
    DialogueComponent& dialogue = ent.dialogue();
    if (dialogue.empty()) {
        return;
    }
    const int c = dialogue.soundCount;
    const int d = dialogue.lastWordStart;
    const std::string* sound = nullptr;
    if (c < d) {
        sound = &dialogue.sounds[c >= dialogue.accentStart && c < dialogue.accentEnd ? 1 : 0];
    } else if (c == d || dialogue.type == Anims::kDialogueTerminal) {
        sound = &dialogue.sounds[2];
    }
    if (sound == nullptr) {
        return;
    }
    dialogue.soundCount = c + 1;
    Kit::setSoundDuplicateDuration(kVoiceWindow);
    (void)Kit::playSound(*sound, false, 1.0f, 0.0f, false);
    Kit::setSoundDuplicateDuration(-1);
}

gx::Sequence* sequence(std::initializer_list<gx::FiniteTimeAction*> steps)
{
    gx::Vector<gx::FiniteTimeAction*> actions;
    for (gx::FiniteTimeAction* step : steps) {
        actions.pushBack(step);
    }
    return gx::Sequence::create(actions);
}

// One slow blink of the prompt once it shows.
gx::Sequence* promptBlink()
{
    return sequence({gx::DelayTime::create(0.55f), gx::FadeTo::create(0, 162), gx::DelayTime::create(0.45f),
                     gx::FadeTo::create(0, 255)});
}

// Stops a node's fade and shows it whole; true when it was still below half.
bool completeFade(gx::Node* node)
{
    if (node == nullptr || node->getNumberOfRunningActions() == 0) {
        return false;
    }
    const uint8_t opacity = node->getOpacity();
    node->stopAllActions();
    node->setVisible(true);
    node->setOpacity(255);
    return opacity < 128;
}

}  // namespace anims_dialogue

using namespace anims_dialogue;

Anims::SpokenLine Anims::splitSpeaker(const std::string& line)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
        return {std::string(), line};
    }
    return {line.substr(0, colon), line.substr(colon + 1)};
}

int Anims::wrapDialogue(std::string& text, int type)
{
    std::vector<std::string> parts;
    split(text, ' ', parts, true);
    std::string collapsed;
    collapsed.reserve(text.size());
    for (const std::string& part : parts) {
        if (!collapsed.empty()) {
            collapsed += ' ';
        }
        collapsed += part;
    }
    text = std::move(collapsed);
    int words = 0;
    Kit::lineBreak(type == kDialogueFull ? 28 : 18, text, words, " \t\n\r|");
    return words;
}

float Anims::dialogue(const std::string& line, bool modal)
{
    SpokenLine spoken = splitSpeaker(line);
    const uint32_t eid = spoken.speaker.empty() ? firstNamed() : NameComponent::find(spoken.speaker, 0, 0);
    if (eid == 0) {
        return 0;
    }
    System::Ent speaker(eid);
    DialogueComponent& box = speaker.dialogue();
    if (!makeBox(box) || box.empty()) {
        return 0;
    }
    const bool english = Game::getStringSetting("language", false) == "en";
    std::string text = spoken.text;
    const int words = wrapDialogue(text, box.type);
    if (text.empty()) {
        return 0;
    }
    const bool full = box.type == kDialogueFull;
    const bool prompt = modal && !full;
    if (prompt) {
        // The prompt takes the last line.
        text += '\n';
    }
    DialogueComponent::activeEids.push_back(eid);
    if (!GameScene::isHero(eid)) {
        // By the speaker's own name: a line without one still counts.
        Game::trackNPCs(speaker.name().name);
    }
    faceListener(speaker);

    const BoxLook look = lookOf(box.type, modal);
    const int z = static_cast<int>(box.layer->getGlobalZOrder()) + 1;
    const uint16_t mask =
        !box.font.ideographic && !Lens::isBlockingDialogue() ? GameScene::getLastCameraFlag() : uint16_t{1};
    const gx::Size& frame = Kit::getFramebufferSize();
    gx::Vec2 textPos(kMarginX, kMarginY + 3);
    gx::Vec2 anchor(0, 0);
    float marginY = kMarginY;
    if (full) {
        textPos.x = frame.width / 2;
        anchor = gx::Vec2(0.5f, 0.5f);
        marginY = 5 * kMarginY;
    }
    box.clearLayer();
    // A line cut short by this one must not fade this one out: its fade and
    // its pending fade-out and hiding go with it.
    box.layer->unschedule("fadeoutBox");
    box.layer->unschedule("hideBox");
    box.layer->stopAllActions();
    box.pointer->stopAllActions();

    if (!speaker.profile->empty() && speaker.profile->profile->hasAnimation("talk") &&
        Flux::getType() != kFluxSegue && !speaker.render->empty() &&
        (speaker.render->flags & RenderComponent::kAnimOverridable) != 0) {
        speaker.render->setAnimation("talk", words, "idle", -1);
    }

    gx::Label* label = Kit::labelGlitch(box.layer, box.font, text,
                                        textPos + gx::Vec2(box.font.offsetX, box.font.offsetY), anchor, z,
                                        look.glitch, 0);
    label->setCameraMask(mask, true);
    label->setColor(box.textColor);
    label->setHorizontalAlignment(gx::TextHAlignment::CENTER);
    label->updateContent();
    box.textLabel = label;
    gx::Label* alien = nullptr;
    if (box.type == kDialogueTerminal || box.type == kDialogueAlien) {
        alien = Kit::labelGlitch(box.layer, kFontAlien, text, textPos, gx::Vec2(0, 0), z, look.glitch, 0);
        alien->setCameraMask(mask, true);
        alien->setColor(box.textColor);
        alien->setHorizontalAlignment(gx::TextHAlignment::CENTER);
        alien->updateContent();
        box.alienLabel = alien;
    }

    float width = label->getContentSize().width * box.font.scale;
    if (box.type == kDialogueAlien) {
        width = std::max(width, alien->getContentSize().width * kFontAlien.scale);
    }
    // The text starts kMarginX in; the same less two on the right (the
    // glyphs' baked shadow takes one of them) keeps its last letter inside.
    width += 2 * kMarginX - 2;
    const float height = label->getContentSize().height * box.font.scale + 2 * marginY;
    if (full) {
        width = frame.width;
    }
    box.layer->setCameraMask(mask, false);
    box.layer->setContentSize(gx::Size(width, height));
    box.layer->setPosition(gx::Vec2::ZERO);
    box.pointer->setCameraMask(mask, false);
    box.pointer->setPosition(gx::Vec2(width / 2, 0));
    box.pointer->setVisible(!full);
    if (full) {
        label->setPositionY(static_cast<float>(std::lround(3.0f * static_cast<float>(Kit::pixel()) + height / 2)));
        box.layer->setPositionY(static_cast<float>(std::lround(frame.height / 2 - height / 2)));
    }

    // The voices are read in with the line: the first play of a sound loads
    // it, which would otherwise fall in a frame of the reveal.
    for (const std::string& voice : box.sounds) {
        (void)Kit::preloadSound(voice);
    }
    float t = labelAnim(eid, kRevealStep, words, false, look.revealStart, english);
    if (alien != nullptr) {
        (void)labelAnim(eid, kRevealStep, words, true, look.revealStart, english);
        if (english) {
            // The alien glyphs sit where the letters they stand for sit.
            const float s = box.font.scale / kFontAlien.scale;
            std::u16string units;
            Kit::widen(text, units);
            for (size_t i = 0; i < units.size(); ++i) {
                if (isBlank(units[i])) {
                    continue;
                }
                gx::Sprite* letter = label->getLetter(static_cast<int>(i));
                gx::Sprite* glyph = alien->getLetter(static_cast<int>(i));
                if (letter != nullptr && glyph != nullptr) {
                    glyph->setPosition((letter->getPositionX() - box.font.offsetX) * s,
                                       (letter->getPositionY() - box.font.offsetY) * s);
                }
            }
        }
    }

    const gx::Color3B start = mix(gx::Color3B::WHITE, box.boxColor, 0.909);
    for (gx::Node* node : {box.layer, box.pointer}) {
        if (node == box.pointer && full) {
            continue;
        }
        node->setVisible(true);
        node->setOpacity(0);
        node->runAction(gx::EaseSineIn::create(gx::FadeTo::create(look.fadeIn, static_cast<uint8_t>(look.opacity))));
        node->setColor(start);
        node->runAction(Kit::ease(4, gx::TintTo::create(0.35f, box.boxColor)));
    }

    if (prompt) {
        const InputType type = Input::getInputType();
        const std::string key = GameScene::getInputTypeString(type, kButtonA, 0, true);
        const std::string image = GameScene::getInputTypeImage(type, kButtonA, key);
        const gx::Vec2 at(std::round(box.pointer->getPositionX() - 5), std::round(marginY));
        Sprite* icon = Kit::sprite(nullptr, image, true, at, gx::Vec2(0, 0), box.layer,
                                   box.layer->getGlobalZOrder() + 1, gx::Color3B::WHITE);
        box.prompt = icon;
        icon->setVisible(false);
        icon->setCameraMask(mask, true);
        icon->runAction(sequence({gx::DelayTime::create(std::max(0.3f, t - 0.3f)), gx::Show::create(),
                                  gx::FadeTo::create(0.0618f, 255), gx::Repeat::create(promptBlink(), 21)}));
        GameScene::addInputTypeLabel(type, *icon, key);
        icon->setCameraMask(mask, true);
        icon->setOpacity(0);
    }

    if (!modal) {
        t += 1.0f;
        // Both steps run on the box itself, so the box they touch is there;
        // a box whose speaker has gone (no component holds it any more)
        // fades all the same and then leaves the scene.
        gx::Node* layer = box.layer;
        layer->scheduleOnce(
            [layer](float) {
                Anims::fade(layer, 0.5f, -1, 0, true);
                Kit::forAllChildren(layer, true, [](gx::Node& node) { Anims::fade(&node, 0.5f, -1, 0, true); });
            },
            t - 0.5f - 0.1f, "fadeoutBox");
        layer->scheduleOnce(
            [eid, layer](float) {
                if (layer->getOpacity() == 0) {
                    layer->setVisible(false);
                }
                if (System::Ent::getDialogue(eid).layer != layer) {
                    layer->runAction(gx::RemoveSelf::create());
                }
            },
            t - 0.05f, "hideBox");
        // The beams would draw the eye away from a passing remark: they rest
        // while it shows.
        Anims::pauseLightBeams(t);
    }
    return t;
}

float Anims::labelAnim(unsigned eid, float step, int words, bool alien, float start, bool english)
{
    System::Ent ent(eid);
    DialogueComponent& box = ent.dialogue();
    if (box.empty()) {
        return 0;
    }
    auto* label = static_cast<gx::Label*>(alien ? box.alienLabel : box.textLabel);
    if (label == nullptr) {
        return 0;
    }
    box.soundCount = 0;
    box.accentStart = 0;
    box.accentEnd = 0;
    box.lastWordStart = 0;
    std::u16string units;
    if (!gx::StringUtils::UTF8ToUTF16(label->getString(), units)) {
        return 0;
    }
    std::vector<std::string> wordList;
    split(label->getString(), " \n\r", wordList, true);
    // A line may start with a line feed (a first word too long for a line).
    wordList.erase(std::remove(wordList.begin(), wordList.end(), std::string()), wordList.end());
    for (std::string& word : wordList) {
        word = lowercase(word);
    }
    const long accented = drand(static_cast<unsigned long>(words / 4)) + 1;

    const int type = box.type;
    const uint16_t mask = GameScene::getLastCameraFlag();
    float t = start;
    float f = 1.0f;
    float wordDelay = 0;
    long w = 0;
    int n = 0;
    for (size_t j = 0; j < units.size(); ++j) {
        const char16_t c = units[j];
        bool visible = true;
        float delay = wordDelay;
        if (type == kDialogueAlien) {
            visible = alien;
        } else if (type == kDialogueTerminal) {
            std::string word = static_cast<size_t>(w) < wordList.size() ? wordList[static_cast<size_t>(w)] : "";
            bool common = false;
            if (english) {
                word.erase(std::remove_if(word.begin(), word.end(), [](char ch) { return ch == '.' || ch == '-'; }),
                           word.end());
                common = word == "the" || word == "you" || word == "is" || word == "of";
            }
            visible = alien == common;
            delay = t;
        } else if (type != kDialogueWords && type != kDialogueFull) {
            delay = t;
        }

        const bool blank = isBlank(c);
        if (blank) {
            if (w == accented) {
                box.accentStart = n;
            } else if (w == accented + 1) {
                box.accentEnd = n;
            }
            if (c == u' ') {
                box.lastWordStart = n;
            }
            ++w;
            f = clampf(f + 0.2f * drandf01(), 0.75f, 1.0f);
            wordDelay = t;
            const size_t next = units.find(u' ', j + 1);
            if (next != std::u16string::npos && next - j > 8) {
                // A long word comes more slowly.
                f = 1.25f;
            }
        }

        float increment = 0;
        if (type == kDialogueWords || type == kDialogueAlien) {
            increment = step * f * 0.18f;
        } else if (type == kDialogueFull) {
            increment = step * f * 0.3f;
        } else if (type == kDialogueTerminal) {
            increment = step * 0.2f;
        }
        if (c == u',') {
            increment += step;
        } else if (c == u'-' || c == u'.') {
            increment += (j <= 2 ? 1.2f : 2.0f) * step;
        } else if (c == u'?' || c == u'!') {
            increment += 3 * step;
        }
        t += increment;

        if (blank) {
            continue;
        }
        gx::Sprite* letter = label->getLetter(static_cast<int>(j));
        if (letter == nullptr) {
            continue;
        }
        ++n;
        letter->setVisible(visible);
        letter->setOpacity(0);
        letter->setCameraMask(mask, true);
        letter->setColor(box.textColor);
        letter->updateDisplayedOpacity(label->getDisplayedOpacity());
        if (visible && delay >= 0) {
            letter->runAction(gx::Sequence::createWithTwoActions(
                gx::DelayTime::create(delay), gx::EaseSineIn::create(gx::FadeTo::create(kLetterFade, 255))));
            letter->runAction(gx::Sequence::createWithTwoActions(
                gx::DelayTime::create(delay + kVoiceDelay), gx::CallFunc::create([eid] { letterVoice(eid); })));
        }
    }
    return t;
}

bool Anims::finishDialogue(unsigned eid)
{
    System::Ent ent(eid);
    const DialogueComponent& box = ent.dialogue();
    if (box.empty() || box.textLabel == nullptr) {
        return false;
    }
    auto* label = static_cast<gx::Label*>(box.textLabel);
    auto* alien = static_cast<gx::Label*>(box.alienLabel);
    std::u16string units;
    if (!gx::StringUtils::UTF8ToUTF16(label->getString(), units)) {
        units.clear();
    }
    bool completed = false;
    for (size_t i = 0; i < units.size(); ++i) {
        if (isBlank(units[i])) {
            continue;
        }
        completed |= completeFade(label->getLetter(static_cast<int>(i)));
        if (alien != nullptr) {
            completed |= completeFade(alien->getLetter(static_cast<int>(i)));
        }
    }
    if (box.prompt != nullptr) {
        completed |= completeFade(box.prompt);
        box.prompt->runAction(gx::RepeatForever::create(promptBlink()));
    }
    return completed;
}
