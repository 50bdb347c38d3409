/*
 * Turns a tree of art sources into sprite sheets, an icon and contact pages. buildSheets refuses
 * stray entries, then gives a sheet a digest over its sources and over what the sheets share; a
 * matching record lets reuse fill the result, otherwise buildSheet reads, packs and encodes the
 * sheet in memory. Frame names and numbered families are checked across the whole set before the
 * write loop starts, so reused and fresh sheets take part alike. writeContactSheet goes from
 * readSheetSources straight to one PNG and touches no records.
 */
#include "halvaron_assets/SheetBuilder.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "halvaron_assets/AssetSet.h"
#include "halvaron_assets/Recipes.h"
#include "halvaron_assets/SheetPacker.h"

namespace fs = std::filesystem;

namespace assets {

namespace {

// Raised whenever the output for the same sources changes, so that records
// of earlier builds no longer count.
constexpr const char* kBuildRecordVersion = "sheets 1";
constexpr const char* kPalettesFolder = "palettes";
constexpr const char* kIconSource = "icon.art";
constexpr const char* kIconFrame = "icon.png";
constexpr int kIconSize = 64;

// A name that is nothing but the extension does not count: ".art" alone gives false, "a.art" gives
// true.
bool hasExtension(const std::string& name, const std::string& extension)
{
    return name.size() > extension.size() &&
           name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

// 64-bit FNV-1a, for telling whether a sheet's sources changed.
struct Digest {
    uint64_t value = 0xcbf29ce484222325ULL;
    void add(const std::string& bytes)
    {
        for (unsigned char c : bytes) {
            value = (value ^ c) * 0x100000001b3ULL;
        }
        // Without an end mark the pieces "ab", "c" and "a", "bc" would run together into the same
        // bytes and the same digest. The byte 0xff does not occur in UTF-8 text, so such a piece
        // cannot hold the mark itself.
        value = (value ^ 0xff) * 0x100000001b3ULL;  // ends each piece
    }
    std::string hex() const
    {
        // Sixteen hex digits and the closing null; zero padding keeps the length fixed.
        char text[17];
        std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(value));
        return text;
    }
};

// Adds the names and bytes of the files below folder (none when it does not
// exist) to digest.
bool digestFolder(const std::string& folder, Digest& digest, std::string& error)
{
    std::error_code ec;
    std::vector<std::string> files;
    // A missing folder adds nothing and is no error, so a sheet not drawn yet still has a digest
    // and its placeholder can be reused. The digest changes once sources appear there.
    if (!fs::is_directory(folder, ec)) {
        return true;
    }
    if (!listSourceFiles(folder, files, error)) {
        return false;
    }
    for (const std::string& file : files) {
        std::string bytes;
        if (!readWhole(folder + "/" + file, bytes)) {
            error = folder + "/" + file + ": cannot read";
            return false;
        }
        // The path relative to folder goes in beside the bytes, so renaming a source counts as a
        // change even when its text stays the same, while moving the whole art tree does not.
        digest.add(file);
        digest.add(bytes);
    }
    return true;
}

// The running tool, by size and time: a rebuilt tool may pack differently.
std::string toolIdentity()
{
    struct stat info{};
    if (stat("/proc/self/exe", &info) != 0) {
        return "unknown tool";
    }
    return std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec);
}

// One sheet's result, held in memory until the whole set has passed its checks. After reuse, png
// and plist are empty and report.rebuilt stays false, which keeps the write loop from putting
// empty files over the existing ones.
struct Built {
    SheetReport report;
    std::vector<std::string> names;
    std::map<std::string, std::string> origins;  // frame name -> where made
    std::string png, plist, record;
};

// Line one is the digest, line two "width height fill placeholder" such as "512 256 0.731000 0",
// then one frame name per line. reuse reads this layout back, so the two must change together,
// along with kBuildRecordVersion.
std::string recordOf(const std::string& digest, const Built& built)
{
    char line[128];
    std::snprintf(line, sizeof(line), "%d %d %.6f %d\n", built.report.width, built.report.height, built.report.fill,
                  built.report.placeholder ? 1 : 0);
    std::string out = digest + "\n" + line;
    for (const std::string& name : built.names) {
        out += name + "\n";
    }
    return out;
}

// An earlier build of the sheet with the same digest, from its record.
bool reuse(const std::string& recordPath, const std::string& digest, const std::string& output, Built& built)
{
    std::string record;
    // The record counts only while both output files exist: deleting the PNG or the plist is
    // enough to have the sheet built again.
    if (!readWhole(recordPath, record) || !fs::exists(output + ".png") || !fs::exists(output + ".plist")) {
        return false;
    }
    const std::vector<std::string> lines = splitLines(record);
    int placeholder = 0;
    // A failed match may leave some of the report's numbers set; that does no harm, because
    // buildSheet assigns them again.
    if (lines.size() < 2 || lines[0] != digest ||
        std::sscanf(lines[1].c_str(), "%d %d %lf %d", &built.report.width, &built.report.height, &built.report.fill,
                    &placeholder) != 4) {
        return false;
    }
    built.report.placeholder = placeholder != 0;
    built.names.assign(lines.begin() + 2, lines.end());
    built.report.frames = built.names.size();
    for (const std::string& name : built.names) {
        // The record keeps names but not their sources, so a clash with a reused frame can be
        // traced to its sheet at best. report.name must be set before the call, as buildSheets
        // does.
        built.origins[name] = "sheet " + built.report.name;
    }
    return true;
}

// Fills built without writing to disk. Names are appended, which works after a failed reuse
// because reuse returns false before it touches names or origins.
bool buildSheet(const std::string& sheet, const std::string& folder, PaletteLibrary& palettes, Built& built,
                std::string& error)
{
    std::vector<ArtFrame> frames;
    if (fs::is_directory(folder) && !readSheetSources(folder, palettes, frames, error)) {
        return false;
    }
    if (frames.empty()) {
        // Not drawn yet: one white pixel, as "Pixel.png" is, under a name
        // that says which sheet it stands for.
        ArtFrame placeholder{sheet + "Placeholder.png", Picture(1, 1), true, "placeholder of sheet " + sheet};
        placeholder.picture.at(0, 0) = Rgba{255, 255, 255, 255};
        // Being a repeating frame, the pixel gets a ring of one: its cell is 3 x 3, the page 5 x 5
        // with the borders, the frame sits at 2,2 and the fill is 1/25 = 0.04.
        frames.push_back(std::move(placeholder));
        built.report.placeholder = true;
    }
    PackedSheet packed;
    if (!packSheet(sheet, frames, packed, error) || !encodePng(packed.page, built.png, error)) {
        return false;
    }
    built.plist = sheetPlist(packed);
    built.report.width = packed.page.width;
    built.report.height = packed.page.height;
    built.report.fill = packed.fill;
    built.report.frames = frames.size();
    built.report.rebuilt = true;
    for (const ArtFrame& frame : frames) {
        built.names.push_back(frame.name);
        built.origins[frame.name] = frame.origin;
    }
    // Sorted so that the record does not depend on the order in which the sources gave their
    // frames.
    std::sort(built.names.begin(), built.names.end());
    return true;
}

// The icon has no record of its own: it is rendered whenever buildSheets gets an icon path, and
// writeIfChanged then decides whether the file is touched.
bool buildIcon(const std::string& artFolder, PaletteLibrary& palettes, std::string& png, std::string& error)
{
    const std::string source = artFolder + "/" + kIconSource;
    std::string text;
    if (!readWhole(source, text)) {
        error = source + ": cannot read the icon's source";
        return false;
    }
    std::vector<ArtFrame> frames;
    if (!parseArt(text, source, palettes, frames, error)) {
        return false;
    }
    // The count is tested first, which makes frames[0] valid in the tests after it.
    if (frames.size() != 1 || frames[0].name != kIconFrame || frames[0].picture.width != kIconSize ||
        frames[0].picture.height != kIconSize) {
        error = source + ": the icon's source holds one frame " + kIconFrame + " of " + std::to_string(kIconSize) +
                " x " + std::to_string(kIconSize) + " pixels";
        return false;
    }
    return encodePng(frames[0].picture, png, error);
}

}  // namespace

// Adding a name here makes its folder legal in the art folder and has buildSheets produce a sheet
// for it, a placeholder until there are sources. Reports come in this order. The vector is static,
// so the returned reference stays valid after the call.
const std::vector<std::string>& sheetNames()
{
    static const std::vector<std::string> names = {
        "32",         "Backgrounds",        "Bosses",     "Brains",          "Buttons",    "Hud",
        "NoShadow",   "Vod",                "SceneEvilAwakening", "SceneIntro", "SceneVoz", "SceneShipIntro",
        "SceneSword", "SceneTitle",         "SceneTowerPreview", "SceneTowerRising", "Shadow"};
    return names;
}

bool readSheetSources(const std::string& folder, PaletteLibrary& palettes, std::vector<ArtFrame>& frames,
                      std::string& error)
{
    std::vector<std::string> files;
    if (!listSourceFiles(folder, files, error)) {
        return false;
    }
    // Recipes wait until the .art files are parsed, because runRecipes is handed the frames
    // gathered so far: "a.gen" gets to see the frames of "b.art" although it sorts before it.
    std::vector<std::string> recipes;
    for (const std::string& file : files) {
        const std::string path = folder + "/" + file;
        if (hasExtension(file, ".gen")) {
            recipes.push_back(path);
            continue;
        }
        if (!hasExtension(file, ".art")) {
            error = path + ": not an art source (\".art\" or \".gen\")";
            return false;
        }
        std::string text;
        if (!readWhole(path, text)) {
            error = path + ": cannot read";
            return false;
        }
        if (!parseArt(text, path, palettes, frames, error)) {
            return false;
        }
    }
    // One name space inside the sheet, as across sheets.
    std::map<std::string, const ArtFrame*> seen;
    for (const ArtFrame& frame : frames) {
        // The map points into frames, so it must not be used once the recipes below may have made
        // the vector grow.
        auto [it, added] = seen.emplace(frame.name, &frame);
        if (!added) {
            error = frame.origin + ": frame " + frame.name + " is given twice (first at " + it->second->origin + ")";
            return false;
        }
    }
    for (const std::string& path : recipes) {
        std::string text;
        if (!readWhole(path, text)) {
            error = path + ": cannot read";
            return false;
        }
        if (!runRecipes(text, path, palettes, frames, error)) {
            return false;
        }
    }
    return true;
}

bool buildSheets(const std::string& artFolder, const std::string& outputFolder, const std::string& iconPath,
                 std::vector<SheetReport>& reports, std::string& error)
{
    reports.clear();
    std::error_code ec;
    if (!fs::is_directory(artFolder, ec)) {
        error = artFolder + ": not a folder";
        return false;
    }
    const std::vector<std::string>& sheets = sheetNames();
    const std::set<std::string> known(sheets.begin(), sheets.end());
    // A stray entry is an error rather than skipped: a misspelt sheet folder would otherwise go
    // unnoticed while the real sheet came out as a placeholder. Hidden files, "~" backups and
    // ".md" notes may stay. A sheet's name passes for a folder only, so a plain file called "Hud"
    // is refused.
    for (const auto& entry : fs::directory_iterator(artFolder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.' || name.back() == '~' || name == kPalettesFolder || name == kIconSource || hasExtension(name, ".md") ||
            (entry.is_directory() && known.count(name) != 0)) {
            continue;
        }
        std::string list;
        for (const std::string& sheet : sheets) {
            list += (list.empty() ? "" : ", ") + sheet;
        }
        error = entry.path().string() + ": not a sheet folder (the sheets are " + list + ")";
        return false;
    }

    // What every sheet's build depends on besides its own sources.
    Digest common;
    common.add(kBuildRecordVersion);
    common.add(toolIdentity());
    const std::string paletteFolder = artFolder + "/" + kPalettesFolder;
    if (!digestFolder(paletteFolder, common, error)) {
        return false;
    }

    PaletteLibrary palettes(paletteFolder);
    std::vector<Built> built(sheets.size());
    std::vector<std::string> digests(sheets.size());
    for (size_t i = 0; i < sheets.size(); ++i) {
        const std::string folder = artFolder + "/" + sheets[i];
        // Starting from a copy of common means that a changed palette, a rebuilt tool or a raised
        // version renews the whole set, while a changed source renews just its own sheet.
        Digest digest = common;
        digest.add(sheets[i]);
        if (!digestFolder(folder, digest, error)) {
            return false;
        }
        digests[i] = digest.hex();
        built[i].report.name = sheets[i];
        const std::string output = outputFolder + "/" + sheets[i];
        const auto start = std::chrono::steady_clock::now();
        // A missing or stale record is normal and leads on to buildSheet; the run ends only when
        // that fails too. When reuse succeeds, the second call is skipped and nothing is rendered.
        if (!reuse(outputFolder + "/." + sheets[i] + ".sources", digests[i], output, built[i]) &&
            !buildSheet(sheets[i], folder, palettes, built[i], error)) {
            return false;
        }
        built[i].report.milliseconds =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }

    // Origins of reused sheets are in here as well, so a frame newly drawn in one sheet is still
    // caught when an unchanged sheet already has its name.
    std::map<std::string, std::string> all;  // frame name -> where made
    for (const Built& sheet : built) {
        for (const auto& [name, origin] : sheet.origins) {
            auto [it, added] = all.emplace(name, origin);
            if (!added) {
                error = "frame " + name + " is made twice: " + it->second + " and " + origin +
                        " (frame names are shared by all sheets)";
                return false;
            }
        }
    }
    // Checked over the joined names, since the members of one family may lie in different sheets.
    if (!checkFamilies(all, error)) {
        return false;
    }
    // Rendered before the write loop, so that a broken icon source stops the run while the output
    // folder is still untouched.
    std::string icon;
    if (!iconPath.empty() && !buildIcon(artFolder, palettes, icon, error)) {
        return false;
    }

    for (size_t i = 0; i < sheets.size(); ++i) {
        if (built[i].report.rebuilt) {
            const std::string output = outputFolder + "/" + sheets[i];
            // The record goes last: a build cut short leaves no record that
            // would let its half-written sheet pass as up to date.
            if (!writeIfChanged(output + ".png", built[i].png, error) ||
                !writeIfChanged(output + ".plist", built[i].plist, error) ||
                !writeIfChanged(outputFolder + "/." + sheets[i] + ".sources", recordOf(digests[i], built[i]), error)) {
                return false;
            }
        }
        reports.push_back(built[i].report);
    }
    return iconPath.empty() || writeIfChanged(iconPath, icon, error);
}

bool writeContactSheet(const std::string& artFolder, ContactOf of, const std::string& name,
                       const std::string& pngPath, size_t& count, std::string& error)
{
    const std::string stem = "style-" + name;
    PaletteLibrary palettes(artFolder + "/" + kPalettesFolder);
    std::vector<ArtFrame> chosen;
    for (const std::string& sheet : sheetNames()) {
        if (of == ContactOf::kSheet && sheet != name) {
            continue;
        }
        const std::string folder = artFolder + "/" + sheet;
        std::vector<ArtFrame> frames;
        if (!fs::is_directory(folder) || !readSheetSources(folder, palettes, frames, error)) {
            // A missing folder leaves error as it was, a failed read sets it, and that is how the
            // two are told apart. The caller must therefore pass error in empty, or the first
            // undrawn sheet would end the search.
            if (!error.empty()) {
                return false;
            }
            continue;
        }
        for (ArtFrame& frame : frames) {
            // Cuts the part after the last colon, then folder and extension:
            // "art/Hud/style-dark.art:12" becomes "style-dark", which is compared with the stem
            // whole.
            const std::string file = fs::path(frame.origin.substr(0, frame.origin.rfind(':'))).stem().string();
            if (of == ContactOf::kSheet || file == stem) {
                chosen.push_back(std::move(frame));
            }
        }
    }
    // Set before the test, so the caller finds 0 here when no frame was chosen.
    count = chosen.size();
    if (chosen.empty()) {
        error = of == ContactOf::kSheet ? "no frame is made by the sheet " + name
                                        : "no frame is made by a source named " + stem + ".art or " + stem + ".gen";
        return false;
    }
    std::sort(chosen.begin(), chosen.end(), [](const ArtFrame& a, const ArtFrame& b) { return a.name < b.name; });
    // Rows of at most 512 pixels with a 2-pixel gap; tall frames set a row's height.
    constexpr int kRow = 512, kGap = 2;
    std::vector<std::pair<int, int>> at;
    int x = kGap, y = kGap, rowHeight = 0, width = 0;
    for (const ArtFrame& frame : chosen) {
        // Three frames 200 wide start at 2, 204 and 406; the third would end at 608 with its gap,
        // so it moves to a new row at x = 2. The test x > kGap lets a frame wider than a row stand
        // alone instead of wrapping forever onto empty rows, and the page widens for it.
        if (x > kGap && x + frame.picture.width + kGap > kRow) {
            x = kGap;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        at.push_back({x, y});
        x += frame.picture.width + kGap;
        // x already includes the gap after the frame, so the right margin needs no extra term; the
        // bottom one is added when the page is made.
        width = std::max(width, x);
        rowHeight = std::max(rowHeight, frame.picture.height);
    }
    Picture page(width, y + rowHeight + kGap);
    // The ground has to be laid before the frames, which are drawn over it.
    for (Rgba& pixel : page.pixels) {
        pixel = Rgba{32, 32, 40, 255};
    }
    for (size_t i = 0; i < chosen.size(); ++i) {
        page.drawOver(chosen[i].picture, at[i].first, at[i].second);
    }
    std::string png;
    return encodePng(page, png, error) && writeIfChanged(pngPath, png, error);
}

}  // namespace assets
