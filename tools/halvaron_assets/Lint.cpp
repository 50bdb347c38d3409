// The asset linter's run: the archive opened as the game opens it, the index
// of its files, frames and events, the manifest, and the findings.
#include "halvaron_assets/Lint.h"

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>

#include "base/Kit_frameNames.h"
#include "fmod/FmodLowLevel.h"
#include "fmod/FmodStudio.h"
#include "halvaron_assets/AssetSet.h"
#include "halvaron_assets/Lint_local.h"
#include "halvaron_assets/SoundBanks.h"
#include "platform/GXFileUtils.h"
#include "runtime/GXValue.h"
#include "services/FileUtilsZip.h"
#include "world/World.h"

namespace assets {

std::string LintFinding::text() const
{
    std::string out = file;
    if (line > 0) {
        out += ":" + std::to_string(line);
    }
    return out + ": " + group + ": " + message + (owed ? " (owed)" : "");
}

// The order here is the order in which lintArchive hands out its findings, and these names are the
// only ones it accepts as a part.
const std::vector<std::string>& lintGroups()
{
    static const std::vector<std::string> groups = {"front",     "world", "terrain", "hero",
                                                    "creatures", "sound", "story",   "lang"};
    return groups;
}

namespace lint {

// ---- tree-text files -------------------------------------------------------------

void TextFile::read(const std::string& name, const std::string& text)
{
    _name = name;
    _found = true;
    _text = text;
    // The line map is keyed by node address, so it must be emptied together with the tree whose
    // nodes it points to.
    _tree.clear();
    _lines.clear();
    ValTree::ReadReport report;
    _tree.parseData(_text, report);
    _stopLine = report.stopLine;
    size_t next = 0;
    noteLines(_tree, report.lines, next);
}

// Visits a node before its children and shares one counter through the whole recursion: for A with
// child B, followed by C, the three take lines[0], lines[1] and lines[2]. The counter moves on
// even when the list has run out, and nodes past its end get no entry.
void TextFile::noteLines(const ValTree& node, const std::vector<int>& lines, size_t& next)
{
    // The reader notes lines in file order, which is the order of this walk.
    for (const ValTree& child : node) {
        if (next < lines.size()) {
            _lines[&child] = lines[next];
        }
        ++next;
        noteLines(child, lines, next);
    }
}

// Looks the node up by address, so it must belong to this file's own tree; a copy of a node gives
// 0, which findings treat as "no line".
int TextFile::lineOf(const ValTree& node) const
{
    const auto found = _lines.find(&node);
    return found == _lines.end() ? 0 : found->second;
}

std::string TextFile::lineText(int line) const
{
    size_t start = 0;
    for (int at = 1; at < line; ++at) {
        start = _text.find('\n', start);
        if (start == std::string::npos) {
            return std::string();
        }
        ++start;
    }
    const size_t end = _text.find_first_of("\r\n", start);
    return _text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// ---- the run ----------------------------------------------------------------------

int Run::countFrames(const std::string& pattern) const
{
    // Kit's own counting is used with the indexed frames as its lookup, so indexFrames must have
    // run before.
    return Kit::countFrames(pattern, [this](const std::string& name) { return hasFrame(name); });
}

// Reads and parses a file on first request and keeps it for the rest of the run. A file the
// archive lacks is kept too, as an empty TextFile whose found() is false, so callers can walk its
// tree without a special case. Each TextFile lives on the heap, so the reference stays good while
// more files are added.
const TextFile& Run::data(const std::string& bareName)
{
    std::unique_ptr<TextFile>& file = _data[bareName];
    if (file == nullptr) {
        file = std::make_unique<TextFile>();
        if (has(bareName)) {
            file->read(bareName, gx::FileUtils::getInstance()->getStringFromFile(bareName));
        }
    }
    return *file;
}

// False only when the file is absent. A file whose reading stopped early gets a finding but still
// returns true, so the caller goes on with the part that was read.
bool Run::checkReadable(const std::string& bareName, const Asker& asker)
{
    const TextFile& file = data(bareName);
    if (!file.found()) {
        report(asker, "data file \"" + bareName + "\" is not in the archive");
        return false;
    }
    if (file.stopLine() > 0) {
        // The finding points at the data file and the stopping line, not at the asker's place,
        // since that is where the text has to be mended.
        report(asker.group, bareName, file.stopLine(),
               "reading stops here: the indentation fits no open level, so the rest of the file is lost");
    }
    return true;
}

// A value is taken as an event path if it starts with "event:", and otherwise as a file name.
// Events are looked up in the index built from the banks, so with no banks in the archive every
// event value is reported.
void Run::checkSound(const std::string& value, const Asker& asker, const std::string& what)
{
    if (value.empty()) {
        report(asker, what + " has no sound");
        return;
    }
    if (value.rfind("event:", 0) == 0) {
        if (events.count(value) == 0) {
            report(asker, what + " \"" + value + "\" is an event no shipped bank lists");
        }
        return;
    }
    // The sound layer plays every ".wav" it is asked for as the ".ogg" of
    // that name.
    std::string file = value;
    const size_t dot = file.rfind(".wav");
    // Only an ending counts: "door.wav" is looked up as "door.ogg", while "door.wav.bak" keeps its
    // name.
    if (dot != std::string::npos && dot + 4 == file.size()) {
        file.replace(dot, 4, ".ogg");
    }
    if (!has(file)) {
        report(asker, what + " \"" + value + "\" is neither a sound file in the archive (\"" + file +
                          "\") nor an event");
    }
}

void Run::checkProfile(const std::string& name, const Asker& asker)
{
    // Profile names are bare, and ".txt" is added below; a name with a dot in it is turned down
    // before it can be recorded.
    if (name.empty() || name.find('.') != std::string::npos) {
        report(asker, "profile name \"" + name + "\" can name no profile file");
        return;
    }
    // The first asker of a name is the one kept, and the name is recorded even when its file turns
    // out to be missing.
    if (profilesNamed.count(name) == 0) {
        profilesNamed.emplace(name, asker);
    }
    if (!has(name + ".txt")) {
        report(asker, "profile \"" + name + "\" has no file \"" + name + ".txt\"");
    }
}

// Asks the game's own template lookup once for each style letter, so World::init and
// indexStyleLetters must come first. With letters A, B and C and a record missing only for B,
// there is one finding, for B.
void Run::checkTemplate(const std::string& name, const Asker& asker, const std::string& what)
{
    std::vector<char> missing;
    for (char letter : styleLetters) {
        if (World::getAnyEntityData(name, letter).isNull()) {
            missing.push_back(letter);
        }
    }
    // No record at all is one gap, not one per letter.
    if (missing.size() == styleLetters.size() && World::getAnyEntityData(name, '_').isNull()) {
        report(asker, what + ": no template of that name");
        return;
    }
    for (char letter : missing) {
        report(asker, what + " has no record for style letter \"" + std::string(1, letter) + "\" (" + letter + name +
                          ", 0" + name + " or " + name + ")");
    }
}

// Marks the findings from index "from" to the end, so a caller notes the number of findings before
// a check and passes it here afterwards. A repeat of an earlier finding adds nothing to the list
// and so leaves the earlier one's mark as it was.
void Run::markOwed(size_t from)
{
    for (size_t i = from; i < _result.findings.size(); ++i) {
        _result.findings[i].owed = true;
    }
}

void Run::report(const Asker& asker, const std::string& message)
{
    report(asker.group, asker.file, asker.line, message);
}

void Run::report(const std::string& group, const std::string& file, int line, const std::string& message)
{
    LintFinding finding{group, file, line, message};
    // The same message for the same place and group is kept once. The text is taken before
    // markOwed can touch the finding, so the key has no "(owed)" in it and a repeat is still
    // recognised after marking.
    if (_reported.insert(finding.text()).second) {
        _result.findings.push_back(std::move(finding));
    }
}

namespace {

// Every frame of every sheet the archive holds, by the engine's own
// property-list reader.
void indexFrames(Run& run)
{
    for (const std::string& name : run.names) {
        const size_t dot = name.rfind(".plist");
        // The name must end in ".plist" (six characters), not just contain it.
        if (dot == std::string::npos || dot + 6 != name.size()) {
            continue;
        }
        const gx::ValueMap sheet = gx::FileUtils::getInstance()->getValueMapFromFile(name);
        const auto frames = sheet.find("frames");
        if (frames == sheet.end() || frames->second.getType() != gx::Value::Type::MAP) {
            run.report("front", name, 0, "sprite sheet holds no frames");
            continue;
        }
        for (const auto& frame : frames->second.asValueMap()) {
            // emplace keeps the sheet met first when two sheets hold a frame of the same name; the
            // second is not reported here.
            run.frames.emplace(frame.first, name);
        }
    }
}

// The strings bank the game loads at start names every event of the banks
// (its "string" lines), as a path is what the game asks an event by.
void checkStringsBank(Run& run)
{
    // Without events there is nothing the strings bank would have to name, so its absence is no
    // finding.
    if (run.events.empty()) {
        return;
    }
    const std::string strings = "Master.strings.bank";
    if (!run.has(strings)) {
        run.report("sound", strings, 0, "no strings bank: the banks' events have no paths");
        return;
    }
    std::set<std::string> listed;
    std::istringstream in(gx::FileUtils::getInstance()->getStringFromFile(strings));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        std::string path;
        // Takes the first two words of a line and ignores lines that start with anything but
        // "string".
        if (words >> word >> path && word == "string") {
            listed.insert(path);
        }
    }
    for (const std::string& event : run.events) {
        if (listed.count(event) == 0) {
            run.report("sound", strings, 0, "event \"" + event + "\" is not listed");
        }
    }
}

// Every event of the shipped banks, as our sound layer reads them.
void indexEvents(Run& run)
{
    std::vector<std::string> banks;
    for (const std::string& name : run.names) {
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".bank") == 0) {
            banks.push_back(name);
        }
    }
    if (banks.empty()) {
        return;
    }
    FMOD::Studio::System* studio = nullptr;
    FMOD::System* lowLevel = nullptr;
    if (FMOD::Studio::System::create(&studio) != FMOD_OK || studio->getLowLevelSystem(&lowLevel) != FMOD_OK) {
        return;
    }
    // The callbacks must be in place before any bank is loaded, so that the sound system reads
    // banks by name out of the archive rather than from disk.
    lowLevel->setFileSystem(FileUtilsZip::useropen, FileUtilsZip::userclose, FileUtilsZip::userread,
                            FileUtilsZip::userseek, nullptr, nullptr, -1);
    if (studio->initialize(8, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr) == FMOD_OK) {
        for (const std::string& name : banks) {
            FMOD::Studio::Bank* bank = nullptr;
            if (studio->loadBankFile(name.c_str(), FMOD_STUDIO_LOAD_BANK_NORMAL, &bank) != FMOD_OK) {
                // A bank that fails is reported and passed over; the events of the others are
                // still indexed.
                run.report("sound", name, 0, "sound bank does not load");
                continue;
            }
            // The list holds what fits: room for more than a bank may hold.
            int count = 0;
            std::vector<FMOD::Studio::EventDescription*> list(1024);
            bank->getEventList(list.data(), static_cast<int>(list.size()), &count);
            if (static_cast<size_t>(count) > kMostEventsABank) {
                run.report("sound", name, 0,
                           "sound bank holds " + std::to_string(count) + " events; the game reads the first " +
                               std::to_string(kMostEventsABank));
            }
            for (int i = 0; i < count; ++i) {
                char path[256] = {};
                if (list[static_cast<size_t>(i)]->getPath(path, sizeof(path), nullptr) == FMOD_OK) {
                    run.events.insert(path);
                }
            }
        }
    }
    // The event paths were copied into run.events as strings, so they outlive the sound system and
    // can be compared afterwards.
    studio->release();
    checkStringsBank(run);
}

// The style letters of the levels World.txt describes.
void indexStyleLetters(Run& run)
{
    // If World.txt is missing this is an empty tree and no letters are found.
    const TextFile& world = run.data("World.txt");
    for (const ValTree& style : world.tree()) {
        const std::string& letter = style.query("attributes.styleChar").getStr();
        // Only the first character of the attribute counts, and each letter is kept once, in the
        // order of first appearance.
        if (!letter.empty() &&
            std::find(run.styleLetters.begin(), run.styleLetters.end(), letter[0]) == run.styleLetters.end()) {
            run.styleLetters.push_back(letter[0]);
        }
    }
}

// The archive installed as the game's file access for the run.
class ArchiveFiles {
public:
    bool open(const std::string& archive, std::string& error)
    {
        auto files = std::make_unique<FileUtilsZip>(archive, "");
        if (!files->init() || !files->loadFiles()) {
            error = archive + ": cannot read the archive";
            return false;
        }
        // The raw pointer is kept for files() while release() hands ownership to gx::FileUtils.
        // When opening fails, the unique_ptr frees the object, _files stays null and the
        // destructor leaves the game's file access alone.
        _files = files.get();
        gx::FileUtils::setDelegate(files.release());
        return true;
    }
    ~ArchiveFiles()
    {
        if (_files != nullptr) {
            gx::FileUtils::destroyInstance();
        }
    }
    // Valid only after open() has returned true.
    const FileUtilsZip& files() const { return *_files; }

private:
    FileUtilsZip* _files = nullptr;
};

}  // namespace

}  // namespace lint

// Returns false only when the run cannot take place: an unknown part, an unreadable manifest or an
// unreadable archive. Findings do not make it fail, so the caller has to look at the result. An
// empty part means all groups.
bool lintArchive(const std::string& archive, const std::string& manifest, const std::string& part,
                 LintResult& result, std::string& error)
{
    // Cleared first, so a failed run leaves no findings of an earlier one behind.
    result = LintResult();
    const auto& groups = lintGroups();
    if (!part.empty() && std::find(groups.begin(), groups.end(), part) == groups.end()) {
        error = "no group \"" + part + "\"";
        return false;
    }
    std::string manifestText;
    if (!readWhole(manifest, manifestText)) {
        error = manifest + ": cannot read the manifest";
        return false;
    }
    // Declared before the run so that it is destroyed after it: the archive stays installed as
    // long as the run exists.
    lint::ArchiveFiles files;
    if (!files.open(archive, error)) {
        return false;
    }
    // The checks write into this full list whatever part was asked for; the choice of group is
    // made at the end.
    LintResult all;
    lint::Run run(all);
    run.manifest = std::make_unique<lint::TextFile>();
    run.manifest->read(manifest, manifestText);
    for (const ValTree& group : run.manifest->tree().getChild("complete")) {
        result.complete.push_back(group.getKey());
    }
    for (const auto& entry : files.files().getFiles()) {
        const size_t slash = entry.first.rfind('/');
        // The game asks for files by bare name, so folders are dropped: "maps/cave/World.txt" is
        // indexed as "World.txt".
        run.names.insert(slash == std::string::npos ? entry.first : entry.first.substr(slash + 1));
    }
    // The indexes need the names gathered above, and the checks below need the indexes: checkSound
    // reads the events and checkTemplate the style letters.
    lint::indexFrames(run);
    lint::indexEvents(run);
    lint::indexStyleLetters(run);
    // The game's own lookups of templates read the world data from the archive.
    World::init();

    lint::checkManifest(run);
    lint::checkItems(run);
    lint::checkAchievements(run);
    lint::checkStrings(run);
    lint::checkTemplates(run);
    lint::checkStyles(run);
    lint::checkNamedTemplates(run);
    lint::checkFoes(run);
    lint::checkStory(run);
    lint::checkProfiles(run);

    // Going through the groups on the outside sorts the findings by group and keeps the order of
    // reporting within each. A finding whose group is not in lintGroups() would be dropped here.
    for (const std::string& group : groups) {
        if (!part.empty() && group != part) {
            continue;
        }
        for (const LintFinding& finding : all.findings) {
            if (finding.group == group) {
                result.findings.push_back(finding);
            }
        }
    }
    return true;
}

}  // namespace assets
