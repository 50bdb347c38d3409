#pragma once
// Labels in the game's bitmap fonts (Kit_labels.cpp): a font description
// applied to a label, the label factory, and letters spread or tightened on
// a laid-out label. Letters count in UTF-16 units, as the engine's label
// counts them.
// Main thread only.

#include <string>

#include "base/Constants.h"
#include "renderer/GXVec2.h"

namespace gx {
class Label;
class Node;
}  // namespace gx

namespace Kit {

// The font's file, scale and filtering (smooth with antiAlias, else nearest
// pixel). A font file that does not exist leaves the label as it was; a
// file's existence is learnt once per run.
void setFont(gx::Label* label, const FontDesc& font);
// A new label in the font, aligned by its anchor point (right or top from
// 0.667, centre from 0.333), added to the parent at z with the toolkit's
// camera mask. The shared blank label when memory runs out.
gx::Label* label(gx::Node* parent, const FontDesc& font, const std::string& text, const gx::Vec2& position,
                 const gx::Vec2& anchor, float z);
// Kit::label at z, with a vertical squash every scaleGlitch seconds and a
// flash of the alien font every fontGlitch seconds (each only when above 0).
gx::Label* labelGlitch(gx::Node* parent, const FontDesc& font, const std::string& text, const gx::Vec2& position,
                       const gx::Vec2& anchor, int z, float scaleGlitch, float fontGlitch);
// Every gap between letters grows by spacing (negative: tightens); a blank
// counts as two gaps, and the letter at the anchored end (the last one for a
// label anchored at x 0.75 or more) and the first after a line feed stay.
void changeSpacing(gx::Label* label, float spacing);
// -1.5 for a label at least two thirds of the window wide, -1 from a third,
// else 0.
float suggestSpacing(gx::Label* label);

}  // namespace Kit
