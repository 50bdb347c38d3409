// halvaron_assets: builds the game's asset archive and what is generated from
// it. One program with one subcommand per product; the build runs it.
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "halvaron_assets/AssetSet.h"
#include "halvaron_assets/ChecksumList.h"
#include "halvaron_assets/FontBaker.h"
#include "halvaron_assets/Lint.h"
#include "halvaron_assets/SheetBuilder.h"
#include "halvaron_assets/SoundCommands.h"

namespace {

// Both usage() and --help print this text, so a new subcommand needs its lines here as well as a
// branch in main. SOUND_COMMANDS_USAGE must expand to a string literal, since the compiler joins
// it with the literals around it.
const char* const kUsage =
    "usage: halvaron_assets archive [--folder] OUTPUT SOURCE...\n"
    "         builds the archive OUTPUT (with --folder: the same files under\n"
    "         OUTPUT/Assets/) from the files in the SOURCE folders\n"
    "       halvaron_assets checksum-list ARCHIVE OUTPUT\n"
    "         writes the start-up checksum's file list and expected value for\n"
    "         ARCHIVE as the C++ source OUTPUT\n"
    "       halvaron_assets sheets [--icon ICON] [--contact STYLE PNG]\n"
    "                              [--contact-sheet SHEET PNG] ART OUTPUT\n"
    "         renders the art sources in ART and packs them into the game's\n"
    "         sprite sheets (NAME.png and NAME.plist) in OUTPUT, printing each\n"
    "         sheet's time; with --icon, writes the program's icon as ICON;\n"
    "         with --contact, every frame of the style's sources\n"
    "         (style-STYLE.art, style-STYLE.gen) on the review page PNG;\n"
    "         with --contact-sheet, every frame of the sheet SHEET on it\n"
    "       halvaron_assets fonts RECIPES STRINGS OUTPUT\n"
    "         bakes the bitmap fonts of RECIPES (fonts.txt), holding every\n"
    "         character of the strings files in STRINGS, into OUTPUT\n"
    "       halvaron_assets contact-sheet OUTPUT SIZE FONT... [-- SAMPLE]\n"
    "         draws a sample line in each outline FONT at SIZE pixels as the\n"
    "         PNG OUTPUT, one row per font, to compare candidates\n"
    SOUND_COMMANDS_USAGE
    "       halvaron_assets lint [--part NAME | --complete] ARCHIVE MANIFEST\n"
    "         checks the built archive against the names MANIFEST lists\n"
    "       halvaron_assets lint-sources MANIFEST FOLDER...\n"
    "         checks that MANIFEST lists every asset name the sources ask for\n";

// Returns the exit status 1, so that a command can end with "return fail(error)". Status 2 is kept
// for a wrong command line.
int fail(const std::string& message)
{
    std::fprintf(stderr, "halvaron_assets: %s\n", message.c_str());
    return 1;
}

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// The steady clock never steps back when the system time is changed, so the result is not
// negative. The cast drops fractions: 2.9 ms gives 2.
long long millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

// Hands the whole build to buildAssets, which fills in the count and size that the summary line
// prints.
int archive(const std::vector<std::string>& args)
{
    const auto start = std::chrono::steady_clock::now();
    // The option counts only as the first argument; further on, the same word would be taken as a
    // path.
    const bool folder = !args.empty() && args[0] == "--folder";
    // Index of OUTPUT. For "--folder out a b" it is 1, so at least 3 arguments are needed, and the
    // sources are the range from index 2: a and b.
    const size_t at = folder ? 1 : 0;
    if (args.size() < at + 2) {
        return usage();
    }
    const std::string& output = args[at];
    size_t files = 0;
    uint64_t size = 0;
    std::string error;
    if (!assets::buildAssets({args.begin() + at + 1, args.end()}, output, folder, files, size, error)) {
        return fail(error);
    }
    // The joined temporary string lives until the whole printf call has ended, so its c_str()
    // stays valid while it is printed.
    std::printf("%s: %zu files, %llu bytes (%lld ms)\n", folder ? (output + "/Assets").c_str() : output.c_str(),
                files, static_cast<unsigned long long>(size), millisecondsSince(start));
    return 0;
}

int checksumList(const std::vector<std::string>& args)
{
    const auto start = std::chrono::steady_clock::now();
    if (args.size() != 2) {
        return usage();
    }
    size_t count = 0;
    uint32_t expected = 0;
    std::string error;
    if (!assets::writeChecksumList(args[0], args[1], count, expected, error)) {
        return fail(error);
    }
    // The value is padded to eight hex digits, so 0x1f prints as 0000001f.
    std::printf("%s: %zu files checked, expected value %08x (%lld ms)\n", args[1].c_str(), count, expected,
                millisecondsSince(start));
    return 0;
}

// Reads the options first, then builds and reports the sheets, and draws the contact page last. A
// failure on that page therefore gives status 1 after the sheets' summary has already been
// printed.
int sheets(const std::vector<std::string>& args)
{
    const auto start = std::chrono::steady_clock::now();
    std::string iconPath, contactName, contactPath;
    assets::ContactOf contactOf = assets::ContactOf::kStyle;
    size_t at = 0;
    // Matches "--" only at the start of a word. The first word without it ends the options, so
    // they must all come before ART.
    while (at < args.size() && args[at].rfind("--", 0) == 0) {
        // The bounds test belongs to the match: an option whose values are missing falls through
        // to the else branch and gets the usage text.
        if (args[at] == "--icon" && at + 1 < args.size()) {
            iconPath = args[at + 1];
            at += 2;
        } else if ((args[at] == "--contact" || args[at] == "--contact-sheet") && at + 2 < args.size()) {
            // Both contact options fill the same three variables, so one run draws one page and
            // the last option given wins.
            contactOf = args[at] == "--contact" ? assets::ContactOf::kStyle : assets::ContactOf::kSheet;
            contactName = args[at + 1];
            contactPath = args[at + 2];
            at += 3;
        } else {
            return usage();
        }
    }
    // Exactly ART and OUTPUT must remain. With "--icon i.png art out", at is 2 and the size 4.
    if (args.size() != at + 2) {
        return usage();
    }
    std::vector<assets::SheetReport> reports;
    std::string error;
    // iconPath is still empty here when --icon was not given.
    if (!assets::buildSheets(args[at], args[at + 1], iconPath, reports, error)) {
        return fail(error);
    }
    size_t frames = 0, rebuilt = 0;
    for (const assets::SheetReport& sheet : reports) {
        // fill is a fraction, so 0.5 prints as 50.0%. The space in place of the plural "s" keeps
        // the columns after it aligned.
        std::printf("  %-18s 1 page %4d x %-4d %5zu frame%s  fill %5.1f%%  %5lld ms%s%s\n", sheet.name.c_str(),
                    sheet.width, sheet.height, sheet.frames, sheet.frames == 1 ? " " : "s", sheet.fill * 100.0,
                    sheet.milliseconds, sheet.placeholder ? "  placeholder" : "", sheet.rebuilt ? "  rebuilt" : "");
        frames += sheet.frames;
        rebuilt += sheet.rebuilt ? 1 : 0;
    }
    std::printf("%s: %zu sheets, %zu frames, %zu rebuilt (%lld ms)\n", args[at + 1].c_str(), reports.size(), frames,
                rebuilt, millisecondsSince(start));
    if (!contactName.empty()) {
        size_t count = 0;
        if (!assets::writeContactSheet(args[at], contactOf, contactName, contactPath, count, error)) {
            return fail(error);
        }
        std::printf("%s: the %zu frames of %s %s\n", contactPath.c_str(), count,
                    contactOf == assets::ContactOf::kStyle ? "style" : "sheet", contactName.c_str());
    }
    return 0;
}

int fonts(const std::vector<std::string>& args)
{
    const auto start = std::chrono::steady_clock::now();
    if (args.size() != 3) {
        return usage();
    }
    std::vector<assets::FontReport> reports;
    std::string error;
    if (!assets::buildFonts(args[0], args[1], args[2], reports, error)) {
        return fail(error);
    }
    size_t glyphs = 0;
    for (const assets::FontReport& font : reports) {
        std::printf("  %-20s 1 page %4d x %-4d %5zu glyphs %5zu kerning pairs\n", font.name.c_str(), font.width,
                    font.height, font.glyphs, font.kernings);
        glyphs += font.glyphs;
    }
    std::printf("%s: %zu fonts, %zu glyphs (%lld ms)\n", args[2].c_str(), reports.size(), glyphs,
                millisecondsSince(start));
    return 0;
}

int contactSheet(const std::vector<std::string>& args)
{
    if (args.size() < 3) {
        return usage();
    }
    // atoi gives 0 for text that does not begin with a number, which the size < 1 test below turns
    // into an error.
    const int size = std::atoi(args[1].c_str());
    std::vector<std::string> fontFiles;
    std::string sample = "Halvaron 0123456789 \"Vow!\" AVAT ÀÉÎÕÜßç ĄČĘŁŠŽő ȘȚșț Жизнь щит ёЁ?";
    for (size_t i = 2; i < args.size(); ++i) {
        // The word after "--" replaces the default sample and ends the loop; anything behind it is
        // not read.
        if (args[i] == "--" && i + 1 < args.size()) {
            sample = args[i + 1];
            break;
        }
        fontFiles.push_back(args[i]);
    }
    assets::Picture sheet;
    std::string png;
    std::string error;
    // The order matters: the size is tested before anything is drawn, and each later step uses the
    // result of the one before. The first failure stops the chain, so error holds that step's
    // message.
    if (size < 1 || !assets::renderContactSheet(fontFiles, size, sample, sheet, error) ||
        !assets::encodePng(sheet, png, error) || !assets::writeIfChanged(args[0], png, error)) {
        // A bad size stops the chain before any call could set error, so it needs its own message.
        return fail(size < 1 ? "SIZE is a number of pixels" : error);
    }
    // Lists the fonts in the order they were passed to the renderer, counting from 1.
    for (size_t i = 0; i < fontFiles.size(); ++i) {
        std::printf("row %zu: %s\n", i + 1, fontFiles[i].c_str());
    }
    return 0;
}

}  // namespace

// Picks the command by its exact name and returns its result as the exit status: 0 for success, 1
// from fail(), 2 from usage().
int main(int argc, char** argv)
{
    // Must come before argv[1] is read. With a command alone, argc is 2 and args is an empty
    // range, which each command checks for itself.
    if (argc < 2) {
        return usage();
    }
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "archive") {
        return archive(args);
    }
    if (command == "checksum-list") {
        return checksumList(args);
    }
    if (command == "sheets") {
        return sheets(args);
    }
    if (command == "fonts") {
        return fonts(args);
    }
    if (command == "contact-sheet") {
        return contactSheet(args);
    }
    // The name is passed along because one function serves both commands.
    if (command == "lint" || command == "lint-sources") {
        return assets::lintCommand(command, args);
    }
    if (command == "sounds" || command == "banks") {
        const int result = assets::runSoundCommand(command, args);
        // A result of 2 stands for a wrong command line: the usage text is local to this file, so
        // it is printed here. Other results pass through unchanged.
        return result == 2 ? usage() : result;
    }
    // Help that was asked for goes to stdout with status 0, unlike usage(), which writes to stderr
    // and returns 2.
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return usage();
}
