#pragma once
// The "sheets" command: renders the art sources under assets/art/ and packs
// them into the sprite sheets the game loads, one page and one property
// list per sheet, plus the program's icon.
//
// assets/art/<Sheet>/ holds a sheet's ".art" and ".gen" sources (in
// subfolders too, read in name order); assets/art/palettes/ the shared
// palettes; assets/art/icon.art the icon. A sheet without sources gets a
// placeholder frame "<Sheet>Placeholder.png" (one white pixel), so the
// placeholders show what art is still to come. Frame names are one name
// space across all sheets, and numbered families must be complete.
//
// A sheet whose sources, shared palettes and tool are unchanged since its
// last build (recorded in a hidden ".<Sheet>.sources" beside it) is not
// rendered again, and files are only rewritten when their bytes change.

#include <string>
#include <vector>

#include "halvaron_assets/ArtSource.h"

namespace assets {

// The sheets the game loads, by name.
const std::vector<std::string>& sheetNames();

struct SheetReport {
    std::string name;
    int width = 0, height = 0;
    size_t frames = 0;
    double fill = 0;
    bool rebuilt = false;
    bool placeholder = false;
    long long milliseconds = 0;  // rendering and packing, or reading the record of an unchanged sheet
};

// The frames of a sheet folder's sources: its .art files, then its .gen
// recipes, each group in path order.
[[nodiscard]] bool readSheetSources(const std::string& folder, PaletteLibrary& palettes,
                                    std::vector<ArtFrame>& frames, std::string& error);

// Builds every sheet of artFolder into outputFolder and, when iconPath is
// not empty, the icon there. Nothing is written when any sheet fails.
[[nodiscard]] bool buildSheets(const std::string& artFolder, const std::string& outputFolder,
                               const std::string& iconPath, std::vector<SheetReport>& reports, std::string& error);

// What a review page shows: the frames of one style's sources, or of one
// sheet's.
enum class ContactOf { kStyle, kSheet };

// The review page of one style or sheet: every frame made by the sources
// named for the style ("style-STYLE.art" or "style-STYLE.gen", in any sheet
// folder), or by every source of the sheet folder, in name order on rows
// over a dark ground, as the PNG pngPath. False when no source makes one.
[[nodiscard]] bool writeContactSheet(const std::string& artFolder, ContactOf of, const std::string& name,
                                     const std::string& pngPath, size_t& frames, std::string& error);

}  // namespace assets
