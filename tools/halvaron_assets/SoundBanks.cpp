/*
 * Turns text sources of events and stems into .bank text files, plus one bank that lists the path
 * of every event. buildBanks runs the .txt sources through one BankMaker, which gathers an event
 * in _event: openEvent resets it, addStem adds sound files, and closeEvent writes it out once its
 * stems are complete. The set of paths is shared by all sources, so an event path is unique across
 * banks. Files are written only after every source has parsed, so a bad source leaves the output
 * as it was.
 */
#include "halvaron_assets/SoundBanks.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "halvaron_assets/AssetSet.h"
#include "halvaron_assets/SoundEncoder.h"
#include "halvaron_assets/Synth.h"

namespace fs = std::filesystem;

namespace assets {

namespace {

// Accepts a bare Intensity or Muffle, or a known name with one to three digits after '='. Note1=7
// passes; Note1=, Note1=-3, Note5=1 and Note1=1000 do not.
bool validBinding(const std::string& word)
{
    if (word == "Intensity" || word == "Muffle") {
        return true;
    }
    const size_t equals = word.find('=');
    if (equals == std::string::npos) {
        return false;
    }
    const std::string name = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    const bool knownName = name == "Note1" || name == "Note2" || name == "Note3" || name == "Note4" || name == "DrumNote";
    return knownName && !value.empty() && value.size() <= 3 &&
           value.find_first_not_of("0123456789") == std::string::npos;
}

// Rounds to the nearest millisecond: 1000 frames at 44100 are 22.68, so 23. rate must not be 0,
// which addStem checks first.
int64_t milliseconds(int64_t frames, int rate)
{
    return static_cast<int64_t>(std::llround(static_cast<double>(frames) * 1000.0 / rate));
}

class BankMaker {
public:
    BankMaker(std::string soundsFolder, std::set<std::string>& paths) : _sounds(std::move(soundsFolder)), _paths(paths) {}

    // A failure leaves its message in reader and ends the loop, so an empty error means success.
    // After a failure bank may hold part of the text.
    bool make(const std::string& file, const std::string& text, std::string& bank, BankReport& report,
              std::string& error)
    {
        RecipeReader reader(file);
        bank = "halvaron-bank 2\n";
        std::string pending;
        bool inEvent = false;
        for (const RecipeLine& line : recipeLines(text)) {
            const std::string& key = line.words[0];
            if (key == "event") {
                // The event before is written only now, since its length and loop can depend on
                // the stems listed under it.
                if (inEvent && !closeEvent(reader, bank)) {
                    break;
                }
                if (++report.events > kMostEventsABank) {
                    reader.fail(line.number, "a bank holds at most " + std::to_string(kMostEventsABank) + " events");
                    break;
                }
                if (!openEvent(reader, line)) {
                    break;
                }
                inEvent = true;
            } else if (key == "stem") {
                if (!inEvent) {
                    reader.fail(line.number, "a stem belongs under an 'event' line");
                    break;
                }
                if (!addStem(reader, line)) {
                    break;
                }
                ++report.stems;
            } else {
                reader.fail(line.number, "a bank source has 'event' and 'stem' lines, not '" + key + "'");
                break;
            }
        }
        // The last event has no 'event' line after it to close it.
        if (reader.error().empty() && inEvent) {
            closeEvent(reader, bank);
        }
        error = reader.error();
        return error.empty();
    }

private:
    // What is known of the event being read. -1 marks a value that was not given; 0 cannot,
    // because 'length 0' and a loop from 0 are valid.
    struct Event {
        size_t line = 0;
        std::string path;
        int64_t length = -1;
        bool loop = false;
        int64_t loopStart = -1;
        int64_t loopEnd = -1;
        std::vector<std::string> stems;
        int64_t stemLength = 0;
        int64_t tagStart = -1;
        int64_t tagEnd = -1;
    };

    bool openEvent(RecipeReader& reader, const RecipeLine& line)
    {
        // Drops the stems and tags of the event before, which must have been written by now.
        _event = Event();
        _event.line = line.number;
        if (line.words.size() < 2 || line.words[1].rfind("event:/", 0) != 0 || line.words[1].size() > 255) {
            return reader.fail(line.number, "'event' takes a path that begins with \"event:/\" (at most 255 characters)");
        }
        _event.path = line.words[1];
        if (!_paths.insert(_event.path).second) {
            return reader.fail(line.number, "the event " + _event.path + " is in a bank already");
        }
        for (size_t i = 2; i < line.words.size(); ++i) {
            long value = 0;
            if (line.words[i] == "length") {
                if (!reader.whole(line, ++i, 0, 86400000, value)) {
                    return false;
                }
                _event.length = value;
            } else if (line.words[i] == "loop") {
                _event.loop = true;
                // 'loop' may stand alone, at the end of the line or before 'length'; otherwise two
                // numbers follow. In 'loop 500 2500 length 3000' i moves by 2 here and by 1 in the
                // for, which puts it on 'length'.
                if (i + 1 < line.words.size() && line.words[i + 1] != "length") {
                    long end = 0;
                    if (!reader.whole(line, i + 1, 0, 86400000, value) || !reader.whole(line, i + 2, 1, 86400000, end)) {
                        return false;
                    }
                    if (end <= value) {
                        return reader.fail(line.number, "a loop ends after it starts");
                    }
                    _event.loopStart = value;
                    _event.loopEnd = end;
                    i += 2;
                }
            } else {
                return reader.fail(line.number, "an event has no setting '" + line.words[i] + "' (length, loop)");
            }
        }
        return true;
    }

    bool addStem(RecipeReader& reader, const RecipeLine& line)
    {
        if (line.words.size() < 2) {
            return reader.fail(line.number, "'stem' takes a sound file");
        }
        const std::string& name = line.words[1];
        if (name.find('/') != std::string::npos || fs::path(name).extension() != ".ogg") {
            return reader.fail(line.number, "a stem is the bare name of an .ogg file, not '" + name + "'");
        }
        std::string bytes;
        if (!readWhole(_sounds + "/" + name, bytes)) {
            return reader.fail(line.number, "the stem " + name + " is not among the sounds (" + _sounds + ")");
        }
        VorbisFacts facts;
        if (!probeVorbisBytes(bytes, facts) || facts.rate <= 0) {
            return reader.fail(line.number, "the stem " + name + " is not an Ogg Vorbis file");
        }
        std::string written = name;
        std::set<std::string> names;
        for (size_t i = 2; i < line.words.size(); ++i) {
            const std::string& binding = line.words[i];
            if (!validBinding(binding)) {
                return reader.fail(line.number, "'" + binding +
                                                    "' is not a stem parameter (Note1..Note4=K, DrumNote=K, "
                                                    "Intensity, Muffle)");
            }
            // Compares the part before '=', so Note1=3 with Note1=5 is refused. Without '=', find
            // gives npos and substr takes the whole word.
            if (!names.insert(binding.substr(0, binding.find('='))).second) {
                return reader.fail(line.number, "the parameter of '" + binding + "' is given twice");
            }
            written += " " + binding;
        }
        // Only the first stem's loop tags count, so this must run before the push_back below. The
        // end is rounded from the summed frames: at 44100, start 1000 and length 1000 give 23 and
        // 45, where adding rounded parts would give 46.
        if (_event.stems.empty() && facts.loopStart >= 0 && facts.loopLength > 0) {
            _event.tagStart = milliseconds(facts.loopStart, facts.rate);
            _event.tagEnd = milliseconds(facts.loopStart + facts.loopLength, facts.rate);
        }
        _event.stemLength = std::max(_event.stemLength, milliseconds(facts.frames, facts.rate));
        _event.stems.push_back(written);
        return true;
    }

    bool closeEvent(RecipeReader& reader, std::string& bank)
    {
        Event& e = _event;
        // A given length wins over the longest stem, even when it is 0 or shorter.
        int64_t length = e.length >= 0 ? e.length : e.stemLength;
        if (e.stems.empty() && e.length < 0) {
            return reader.fail(e.line, "an event without stems needs 'length MS'");
        }
        bank += e.path + " " + std::to_string(length);
        if (e.loop) {
            // The numbers on the event line come first, then the first stem's tags, then the whole
            // event. loopStart decides for both ends, as openEvent sets them together.
            int64_t start = e.loopStart >= 0 ? e.loopStart : e.tagStart >= 0 ? e.tagStart : 0;
            int64_t end = e.loopStart >= 0 ? e.loopEnd : e.tagStart >= 0 ? e.tagEnd : length;
            // The end may equal the length, so a loop over the whole event passes. An event of 0
            // ms cannot loop, since its end is not after its start.
            if (end > length || end <= start) {
                return reader.fail(e.line, "the loop " + std::to_string(start) + ".." + std::to_string(end) +
                                               " ms does not lie within the event's " + std::to_string(length) + " ms");
            }
            bank += " loop " + std::to_string(start) + " " + std::to_string(end);
        }
        bank += "\n";
        for (const std::string& stem : e.stems) {
            bank += "stem " + stem + "\n";
        }
        return true;
    }

    std::string _sounds;
    // Belongs to the caller and must outlive the maker; buildBanks reads the collected paths from
    // it afterwards.
    std::set<std::string>& _paths;
    Event _event;
};

}  // namespace

bool buildBanks(const std::string& banksFolder, const std::string& soundsFolder, const std::string& output,
                std::vector<BankReport>& reports, std::string& error)
{
    std::vector<std::string> files;
    if (!listSourceFiles(banksFolder, files, error)) {
        return false;
    }
    std::set<std::string> paths;
    std::map<std::string, std::string> banks;
    BankMaker maker(soundsFolder, paths);
    for (const std::string& relative : files) {
        if (fs::path(relative).extension() != ".txt") {
            continue;
        }
        const std::string path = banksFolder + "/" + relative;
        const std::string name = fs::path(relative).stem().string() + ".bank";
        // The name leaves out the subfolder, so a/Music.txt and b/Music.txt would both make
        // Music.bank and the second is refused.
        if (name == "Master.strings.bank" || banks.count(name) != 0) {
            error = path + ": the bank " + name + " is made " +
                    (banks.count(name) != 0 ? "twice" : "by the tool from all the others");
            return false;
        }
        std::string text;
        if (!readWhole(path, text)) {
            error = path + ": cannot read it";
            return false;
        }
        BankReport report;
        report.name = name;
        // banks[name] creates the entry that make fills; the entry also marks the name as taken
        // for the check above.
        if (!maker.make(path, text, banks[name], report, error)) {
            return false;
        }
        reports.push_back(report);
    }
    std::string strings = "halvaron-bank 2\n# every event path of every bank\n";
    // The set is sorted, so the list does not depend on the order of the sources, and unchanged
    // events give the same text.
    for (const std::string& path : paths) {
        strings += "string " + path + "\n";
    }
    banks["Master.strings.bank"] = strings;
    reports.push_back({"Master.strings.bank", 0, 0});

    for (const auto& [name, text] : banks) {
        if (!writeIfChanged(output + "/" + name, text, error)) {
            return false;
        }
    }
    std::error_code ec;
    // Removes .bank files that this run did not make, such as the one left by a renamed source;
    // files with other extensions stay. banks must be complete by now, the strings bank included,
    // or current files would go too.
    for (const auto& entry : fs::directory_iterator(output, ec)) {
        if (entry.path().extension() == ".bank" && banks.count(entry.path().filename().string()) == 0) {
            fs::remove(entry.path(), ec);
        }
    }
    return true;
}

}  // namespace assets
