#pragma once
// The names of numbered frame families, apart from where frames live: the
// sprite toolkit (look/Kit_sprites.h) asks these questions of the engine's
// frame cache, the asset linter asks them of the frame names the built
// sheets hold. A pattern names a family in which every "#" stands for the
// frame number, in decimal, padded on the left with "0" to the family's
// digit count ("Bird#.png": Bird00.png, Bird01.png ...).

#include <functional>
#include <string>

namespace Kit {

// Whether a frame of that exact name exists.
using FrameExists = std::function<bool(const std::string&)>;

// The pattern with every "#" replaced by n, padded with zeros to digits
// (no padding below 1).
std::string frameName(const std::string& pattern, int n, int digits);
// The digit count of the family: the first of 3, 2, 1 and 0 under which
// frame 0 exists; -1 when none does; 0 without "#" or for "".
int countFrameDigits(const std::string& pattern, const FrameExists& exists);
// How many frames exist from frame 0 on without a gap (at most 255); a name
// without "#" counts 1 when that frame exists; 0 for "".
int countFrames(const std::string& pattern, const FrameExists& exists);
// The same for a family whose digit count is known already.
int countFrames(const std::string& pattern, int digits, const FrameExists& exists);

}  // namespace Kit
