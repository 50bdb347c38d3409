#pragma once
// Sprite frames by name (Kit_sprites.cpp): frames from the engine's
// sprite-frame cache, numbered frame families, the names of their frames and
// frame animations. A pattern names a family of frames in which every "#"
// stands for the frame number, written in decimal and padded on the left
// with "0" to the family's digit count ("Bird#.png": Bird00.png ...).
//
// Both counts are remembered per pattern on the first question and never
// forgotten, so frames loaded later do not change an answer once given.
// Main thread only.

#include <string>

namespace gx {
class Animation;
class Sprite;
class SpriteFrame;
class Texture2D;
}  // namespace gx

namespace Kit {

// The frame of that name from the engine's frame cache, or null.
gx::SpriteFrame* getSpriteFrame(const std::string& name);
// The frame at an index of the animation; a negative index counts from the
// end (-1: the last). Null for no animation or an index outside it.
gx::SpriteFrame* getSpriteFrame(const gx::Animation* animation, int index);
// Shows the named frame on the sprite; nothing for an unknown name.
void setSpriteFrame(gx::Sprite* sprite, const std::string& name);
// False for an empty name; else whether the frame cache has the frame.
bool hasSpriteframe(const std::string& name);

// Drops a texture from the director's texture cache: the named frame's, the
// sprite's, or the texture itself. Nothing for unknown frames or no texture.
void removeTexture(const std::string& frameName);
void removeTexture(const gx::Sprite* sprite);
void removeTexture(gx::Texture2D* texture);

// The digit count of the pattern's frame numbers: the first of 3, 2, 1 and 0
// under which frame 0 exists; -1 when none does; 0 without "#" or for "".
int countSpriteframeDigits(const std::string& pattern);
// How many frames exist from frame 0 on without a gap (at most 255); a name
// without "#" counts 1 when that frame exists.
int countSpriteframes(const std::string& pattern);
// The name of frame (index modulo the frame count), frame 0 when the family
// has no frames.
void formatImage(std::string& pattern, int index);
std::string formatImage(const std::string& pattern, int index);

// A new autoreleased animation of the pattern's frames, delay seconds each,
// one loop. first and last (when not negative) limit the frame numbers;
// reverse turns the order round and appendFirst shows the (then) first frame
// once more at the end. A single frame lasts at least a second. A name
// without "#" is one frame from the cache, else the whole image of that
// file. No frames give an empty animation.
gx::Animation* anim(const std::string& pattern, float delay, bool appendFirst = false, bool reverse = false,
                    int first = -1, int last = -1);

// The pattern's animation at 0.1 s a frame, made once and shared by every
// caller (an animation is only read while it plays): for effects that start
// hundreds at once. Made again once any frame of the cache has changed; not
// autoreleased, not to be changed by the caller.
gx::Animation* sharedAnim(const std::string& pattern);

}  // namespace Kit
