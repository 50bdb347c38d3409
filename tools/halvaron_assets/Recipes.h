#pragma once
// Procedural art: ".gen" files of recipes, for pictures that are easier to
// describe than to draw and for frame families too long to draw by hand.
// A recipe is a generator line ("GENERATOR NAME") and its parameter lines
// ("key value..."), ending at a blank line; ";" starts a comment line.
//
//   gradient NAME   size W H, from C, to C, direction vertical|horizontal
//   ring NAME       size D, colour C, width T (no width: a filled disc)
//   noise NAME      size W H, seed S, cell N (divides W and H), from C, to C
//   ridge NAME      size W H, seed S, cell N (divides W), low A, high B, from C,
//                   to C, rim C (optional): hills whose crest wraps at the width
//   recolour NAME   source PATTERN, swap C1 C2 (repeatable), palettes FROM TO
//   mirror NAME     source PATTERN, axis horizontal|vertical
//   outline NAME    source PATTERN, colour C
//   shadow NAME     source PATTERN, colour C, offset DX DY
//   texture NAME    source PATTERN, fill FRAME  (the mask's greys scale the
//                   repeated texture: 128 keeps it; the mask's alpha stays)
//   tiles NAME#     source NAME, size TW TH  (row by row; repeating tiles)
//   rotate NAME#    source NAME, count N     (turns of 360/N degrees clockwise)
//   scale NAME#     source NAME, count N, from P, to Q  (percent, nearest pixel)
//   cycle NAME#     source NAME, colours C0 C1 ...  (one frame per colour step)
//   glint NAME#     source NAME, count N (3 or more), colour C, width T: a band
//                   of light crossing the picture; first and last frames clean
//
// Any recipe takes "repeat yes|no" (tiles default to yes). A PATTERN with
// "#" applies the recipe to each frame of that family, and NAME's "#" takes
// the number; a run of "#" in a sequence's NAME gives the number's width.
// Sources are frames made before the recipe in the same sheet (the .art
// files first, then the .gen files and their recipes in order). Noise is
// seeded; every generator is deterministic.

#include <map>
#include <string>
#include <vector>

#include "halvaron_assets/ArtSource.h"

namespace assets {

// Runs the recipes of a .gen file's text, appending their frames to frames
// (which also holds the sources they may use).
[[nodiscard]] bool runRecipes(const std::string& text, const std::string& file, PaletteLibrary& palettes,
                              std::vector<ArtFrame>& frames, std::string& error);

}  // namespace assets
