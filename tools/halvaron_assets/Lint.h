#pragma once
// The asset linter: checks a built archive against what the code and the data
// ask of it, and reports every gap with the file and line that asks.
//
// What the code asks for by literal name lives in one manifest,
// assets/required.txt (tree text): a top-level record per kind of name
// ("frame", "family", "sound", "event", "bank", "profile", "template",
// "strings", "story", "status", "data"), each child a name followed by its
// group and, for a family, its frame range. Its "complete" record lists the
// groups whose content is done: CI lints those, so the build stays green
// while the other groups are still being authored, and a group joins once it
// passes.
//
// The data ask for the rest: the item table and the achievements, every
// template, foe kind, profile, story rule and strings file, read with the
// game's own parsers and word tables.
//
// Map: the run, the archive's index and the manifest in Lint.cpp; the checks
// of the data in Lint_checks.cpp, of the level styles in Lint_styles.cpp and
// of the templates tile kinds and styles name in Lint_templates.cpp; the scan
// of the game's sources in Lint_sources.cpp; the commands in Lint_command.cpp.

#include <string>
#include <vector>

namespace assets {

struct LintFinding {
    std::string group;  // one of lintGroups()
    std::string file;   // the file that asks: a data file, the manifest or a source
    int line = 0;       // 0 when the asker is a table rather than a line
    std::string message;
    // Asked by a manifest entry marked "owed": a gap open content work has
    // still to fill, shown in the report but not failing --complete.
    bool owed = false;

    // "file:line: group: message" (no line when it is 0), "(owed)" after an
    // owed one.
    std::string text() const;
};

// The groups, in report order: front, world, terrain, hero, creatures, sound,
// story, lang.
const std::vector<std::string>& lintGroups();

struct LintResult {
    std::vector<LintFinding> findings;  // in the order of the groups, then as found
    std::vector<std::string> complete;  // the groups the manifest lists as complete
};

// Lints the archive against the manifest; with part not empty, only that
// group's checks run. False (and error) when the archive or the manifest
// cannot be read or part names no group; gaps are findings, not errors.
bool lintArchive(const std::string& archive, const std::string& manifest, const std::string& part,
                 LintResult& result, std::string& error);

// Scans the game's sources (every .cpp and .h below the folders) for the
// names the manifest must list: string literals ending in ".png", ".wav",
// ".ogg", ".plist", ".fnt", ".txt" or ".bank" or beginning "event:/", and
// the literal first arguments of Game::getLocalizedString and Profile::get,
// and the template names looked up by literal (Area::autoEntity,
// World::getEntityData and World::getAnyEntityData, either choice of a "?:"
// included). One finding per literal the manifest lacks.
bool scanSources(const std::vector<std::string>& folders, const std::string& manifest,
                 std::vector<LintFinding>& findings, std::string& error);

// The commands "lint" and "lint-sources" of the asset tool, with the
// arguments after the command's name; the exit status.
//   lint [--part NAME | --complete] ARCHIVE MANIFEST
//     without --part or --complete: the open-work report, every finding and
//     the gaps counted per group (exit 0); with --part: that group's
//     findings; with --complete: the findings of the groups the manifest
//     lists as complete, owed ones left out (both exit 1 when there are any)
//   lint-sources MANIFEST FOLDER...
//     the scan of the sources (exit 1 when a literal is not listed)
int lintCommand(const std::string& command, const std::vector<std::string>& args);

}  // namespace assets
