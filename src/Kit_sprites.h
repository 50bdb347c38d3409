#pragma once
// Sprite frames by name (Kit_sprites.cpp): numbered frame families and the
// names of their frames. A pattern names a family of frames in which every
// "#" stands for the frame number, written in decimal and padded on the left
// with "0" to the family's digit count ("Bird#.png": Bird00.png ...).
//
// Which frames exist is the sprite-frame cache's answer. Until the engine's
// cache is part of the game, the frames known are the ones the installed
// lookup reports (setSpriteframeLookup); with none installed no frame exists.
//
// Both counts are remembered per pattern on the first question and kept
// while the same lookup is installed, so frames added later do not change an
// answer once given.
// Main thread only.

#include <string>

namespace Kit {

// False for an empty name; else whether the frame exists.
bool hasSpriteframe(const std::string& name);
// Where hasSpriteframe looks; null: no frame exists.
void setSpriteframeLookup(bool (*lookup)(const std::string& name));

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

}  // namespace Kit
