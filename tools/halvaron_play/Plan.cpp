/*
 * Turns a plan's text into a Plan, or into one message naming the first line that is wrong. The
 * text is cut into lines, comments are removed, and each line's words go to a Reader that fills
 * the plan as it goes. What can only be known at the end, whether a start was named at all, is
 * asked once after the last line. Reading stops at the first fault, so a refused plan is only
 * partly filled and must not be run.
 */
#include "halvaron_play/Plan.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/Words.h"

namespace playtool {

namespace {

// The message in Reader::line spells out 15, and replay() in Session.cpp refuses recordings above
// 15, so the three have to change together.
constexpr int kMaxStepsPerFrame = 15;

bool readInt(const std::string& word, int& out)
{
    if (word.empty()) {
        return false;
    }
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so a value left from an earlier call
    // would refuse a good number.
    errno = 0;
    const long value = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < -1000000 || value > 1000000) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

// Seconds: a plain decimal above 0 and below a day.
bool readSeconds(const std::string& word, double& out)
{
    if (word.empty() || word[0] == '+' || word[0] == '-') {
        return false;
    }
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    // strtod also reads "inf" and "nan"; a nan would slip through both range comparisons, as each
    // is false for it.
    if (*end != '\0' || !std::isfinite(value) || value <= 0 || value >= 86400) {
        return false;
    }
    out = value;
    return true;
}

// "a,b" or "a,b,c": exactly `count` integers.
bool readInts(const std::string& word, int count, int* out)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(word);
    while (std::getline(in, part, ',')) {
        parts.push_back(part);
    }
    // getline gives no empty last part, so "1,2," splits into two parts just like "1,2"; the look
    // at the last character refuses it. An empty word has no parts and fails on the count before
    // back() is reached.
    if (static_cast<int>(parts.size()) != count || word.back() == ',') {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (!readInt(parts[static_cast<size_t>(i)], out[i])) {
            return false;
        }
    }
    return true;
}

bool readButton(const std::string& word, int& out)
{
    const Words::Names& names = Words::kButtons;
    for (const auto& [code, name] : names) {
        if (name == word) {
            out = static_cast<int>(code);
            return true;
        }
    }
    return false;
}

// A world seed as the seed screen takes it: capital letters and digits.
bool isSeed(const std::string& word)
{
    if (word.empty() || word.size() > 16) {
        return false;
    }
    for (const char c : word) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

// Keeps references to the file name, the plan and the error text, so all three must outlive it.
// One Reader serves one plan: it remembers across lines whether `steps` was given.
class Reader {
public:
    Reader(const std::string& file, Plan& plan, std::string& error) : _file(file), _plan(plan), _error(error) {}

    // `words` must not be empty; parsePlan passes over blank lines. A command's step joins the
    // plan only once the whole line was accepted.
    bool line(const std::vector<std::string>& words, int number)
    {
        _number = number;
        const std::string& command = words[0];
        const size_t args = words.size() - 1;
        if (command == "seed" || command == "start") {
            if (args != 1) {
                return fail(command + " takes one word");
            }
            // One test for both commands, so two seeds, two saves or one of each are all refused.
            if (!_plan.seed.empty() || !_plan.startSave.empty()) {
                return fail("the plan already names its start");
            }
            if (command == "seed" && !isSeed(words[1])) {
                return fail("\"" + words[1] + "\" is no world seed (capital letters and digits)");
            }
            (command == "seed" ? _plan.seed : _plan.startSave) = words[1];
            return true;
        }
        if (command == "steps") {
            int steps = 0;
            if (args != 1 || !readInt(words[1], steps) || steps < 1 || steps > kMaxStepsPerFrame) {
                return fail("steps takes a whole number from 1 to 15");
            }
            // A flag is needed because "steps 1" leaves the plan at its default, and the value
            // alone could not show that the command was there.
            if (_stepsSet) {
                return fail("steps is given twice");
            }
            _stepsSet = true;
            _plan.stepsPerFrame = steps;
            return true;
        }
        PlanStep step;
        step.line = number;
        if (command == "press" || command == "release") {
            if (args == 0) {
                return fail(command + " names no button");
            }
            step.kind = command == "press" ? PlanStep::kPress : PlanStep::kRelease;
            for (size_t i = 1; i < words.size(); ++i) {
                int button = 0;
                if (!readButton(words[i], button)) {
                    return fail("\"" + words[i] + "\" is no button");
                }
                step.buttons.push_back(button);
            }
        } else if (command == "wait") {
            step.kind = PlanStep::kWait;
            // The count is tested first, so words[1] exists when it is read.
            if (args != 1 || !readSeconds(words[1], step.seconds)) {
                return fail("wait takes seconds above 0");
            }
        } else if (command == "until") {
            if (!until(words, step)) {
                return false;
            }
        } else if (command == "walk") {
            if (!walk(words, step)) {
                return false;
            }
        } else {
            return fail("unknown command \"" + command + "\"");
        }
        _plan.steps.push_back(step);
        return true;
    }

    bool finish()
    {
        _number = 0;
        if (_plan.seed.empty() && _plan.startSave.empty()) {
            return fail("the plan names neither a seed nor a start save");
        }
        return true;
    }

private:
    bool until(const std::vector<std::string>& words, PlanStep& step)
    {
        // The command word counts too: "until tile 10,4 within 8" is five words, with the place at
        // index 2 and the limit at index 4.
        if (words.size() != 5 || words[3] != "within") {
            return fail("until takes: area X,Y,Z | tile X,Y | mark NAME, then within SECONDS");
        }
        if (!readSeconds(words[4], step.seconds)) {
            return fail("the limit must be seconds above 0");
        }
        if (words[1] == "mark") {
            step.kind = PlanStep::kUntilMark;
            // Any word is taken as a mark here; a misspelt one shows up only when the run reaches
            // its limit.
            step.mark = words[2];
            return true;
        }
        if (words[1] != "area" && words[1] != "tile") {
            return fail("until waits for an area, a tile or a mark, not \"" + words[1] + "\"");
        }
        if (!place(words[1], words[2], step)) {
            return false;
        }
        step.kind = words[1] == "area" ? PlanStep::kUntilArea : PlanStep::kUntilTile;
        return true;
    }

    bool walk(const std::vector<std::string>& words, PlanStep& step)
    {
        // The "to" shifts everything by one against `until`: six words, the place at index 3 and
        // the limit at index 5.
        if (words.size() != 6 || words[1] != "to" || words[4] != "within") {
            return fail("walk takes: to area X,Y,Z | to tile X,Y, then within SECONDS");
        }
        if (!readSeconds(words[5], step.seconds)) {
            return fail("the limit must be seconds above 0");
        }
        if (words[2] != "area" && words[2] != "tile") {
            return fail("walk goes to an area or a tile, not \"" + words[2] + "\"");
        }
        if (!place(words[2], words[3], step)) {
            return false;
        }
        step.kind = words[2] == "area" ? PlanStep::kWalkArea : PlanStep::kWalkTile;
        return true;
    }

    // An area "X,Y,Z" or a tile "X,Y" into the step.
    bool place(const std::string& what, const std::string& where, PlanStep& step)
    {
        if (what == "area") {
            int xyz[3];
            if (!readInts(where, 3, xyz)) {
                return fail("an area is X,Y,Z");
            }
            step.area = V3i(xyz[0], xyz[1], xyz[2]);
            return true;
        }
        int xy[2];
        // readInts comes first, as `xy` has no values until it succeeds. An area's numbers, unlike
        // a tile's, may be negative.
        if (!readInts(where, 2, xy) || xy[0] < 0 || xy[1] < 0) {
            return fail("a tile is X,Y, both 0 or more");
        }
        step.tileX = xy[0];
        step.tileY = xy[1];
        return true;
    }

    // Returns false so that a caller can report and leave in one statement; the text reads like
    // "my.plan:7: wait takes seconds above 0".
    bool fail(const std::string& what)
    {
        _error = _file + ":" + std::to_string(_number) + ": " + what;
        return false;
    }

    const std::string& _file;
    Plan& _plan;
    std::string& _error;
    int _number = 0;
    bool _stepsSet = false;
};

}  // namespace

// Clears `plan` first, so nothing of an earlier one remains. `error` is written only on failure.
bool parsePlan(const std::string& text, const std::string& file, Plan& plan, std::string& error)
{
    plan = Plan();
    plan.file = file;
    Reader reader(file, plan, error);
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count as well, so the number in a message is the one an editor
        // shows.
        ++number;
        // Cut before the words are split, so a "#" inside a word starts a comment too: "press a#b"
        // presses a.
        const size_t comment = line.find('#');
        if (comment != std::string::npos) {
            line.erase(comment);
        }
        std::istringstream words(line);
        std::vector<std::string> parts;
        std::string word;
        while (words >> word) {
            parts.push_back(word);
        }
        if (!parts.empty() && !reader.line(parts, number)) {
            return false;
        }
    }
    return reader.finish();
}

// Opened as binary, yet a file with CR LF line ends still reads the same, because the CR counts as
// space when the words are split. `path` also becomes the file name in the plan and in messages.
bool readPlan(const std::string& path, Plan& plan, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ":0: cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parsePlan(text.str(), path, plan, error);
}

}  // namespace playtool
