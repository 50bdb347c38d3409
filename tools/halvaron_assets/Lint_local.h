#pragma once
// Shared by the linter's files (Lint.cpp, Lint_checks.cpp, Lint_styles.cpp,
// Lint_templates.cpp, Lint_sources.cpp):
// the archive's index, the tree-text files with the line of every node, and
// the run that collects findings.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/ValTree.h"
#include "halvaron_assets/Lint.h"

namespace assets {
namespace lint {

// The level styles' file, which more than one check reads.
constexpr char kWorldFile[] = "World.txt";

// A tree-text file read with the game's reader, knowing the line of each
// node it read.
class TextFile {
public:
    // Reads text as the file name (a bare name, or a path for files
    // outside the archive).
    void read(const std::string& name, const std::string& text);

    const std::string& name() const { return _name; }
    bool found() const { return _found; }
    const std::string& text() const { return _text; }
    const ValTree& tree() const { return _tree; }
    // Where reading stopped early; 0 when it read the whole text.
    int stopLine() const { return _stopLine; }
    // The line of a node of this file's tree; 0 for any other node.
    int lineOf(const ValTree& node) const;
    // The text of a line (1 for the first), without its line end.
    std::string lineText(int line) const;

private:
    void noteLines(const ValTree& node, const std::vector<int>& lines, size_t& next);

    std::string _name;
    bool _found = false;
    std::string _text;
    ValTree _tree;
    int _stopLine = 0;
    std::unordered_map<const ValTree*, int> _lines;
};

// Who asks for a name: a file and line, in a group.
struct Asker {
    std::string group;
    std::string file;
    int line = 0;
};

class Run {
public:
    explicit Run(LintResult& result) : _result(result) {}

    // ---- the archive's index (filled by Lint.cpp) ----
    std::set<std::string> names;                 // every bare name
    std::map<std::string, std::string> frames;   // frame name -> its sheet (a ".plist")
    std::set<std::string> events;                // "event:/" paths of the shipped banks
    std::vector<char> styleLetters;              // of the styles of World.txt, in file order
    std::unique_ptr<TextFile> manifest;

    bool has(const std::string& bareName) const { return names.count(bareName) == 1; }
    bool hasFrame(const std::string& name) const { return frames.count(name) == 1; }
    // How many frames of the pattern exist from 0 on, by the sprite
    // toolkit's rules.
    int countFrames(const std::string& pattern) const;
    // The data file of that bare name, read once; found() is false when the
    // archive lacks it.
    const TextFile& data(const std::string& bareName);
    // The English strings.
    const TextFile& strings() { return data("Strings-en.txt"); }
    bool hasText(const std::string& key) { return !strings().tree().getChild(key).getStr().empty(); }

    // A data file that is missing or stops early, reported once per file.
    // True when it is there (even partly).
    bool checkReadable(const std::string& bareName, const Asker& asker);

    // ---- shared checks ----
    // A sound value: an ".ogg" in the archive (".wav" asked as ".ogg") or an
    // event of a shipped bank.
    void checkSound(const std::string& value, const Asker& asker, const std::string& what);
    // A profile the data or the code names: its file exists and reads whole.
    void checkProfile(const std::string& name, const Asker& asker);
    // A template looked up by the area's style letter: for every style
    // letter in use some record answers (the letter's own, the shared "0"
    // one or the plain name), as the game's lookup falls back.
    void checkTemplate(const std::string& name, const Asker& asker, const std::string& what);

    // The findings so far, and marking those found since as owed.
    size_t findingCount() const { return _result.findings.size(); }
    void markOwed(size_t from);

    void report(const Asker& asker, const std::string& message);
    void report(const std::string& group, const std::string& file, int line, const std::string& message);

    // Profiles named anywhere, each with the first asker, so their own
    // checks run once.
    std::map<std::string, Asker> profilesNamed;

private:
    LintResult& _result;
    std::set<std::string> _reported;  // "file:line: message", so each fault shows once
    std::map<std::string, std::unique_ptr<TextFile>> _data;
};

// The checks of Lint_checks.cpp, each on its own kind of data.
void checkManifest(Run& run);
void checkItems(Run& run);
void checkAchievements(Run& run);
void checkStrings(Run& run);
void checkTemplates(Run& run);
void checkStyles(Run& run);
void checkNamedTemplates(Run& run);
void checkFoes(Run& run);
void checkStory(Run& run);
void checkProfiles(Run& run);

// The manifest's kinds of name.
bool isManifestKind(const std::string& kind);

}  // namespace lint
}  // namespace assets
