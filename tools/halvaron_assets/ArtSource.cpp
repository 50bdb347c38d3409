#include "halvaron_assets/ArtSource.h"

#include <cstdlib>
#include <set>

#include "halvaron_assets/AssetSet.h"

namespace assets {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

bool isBlankLine(const std::string& line)
{
    for (char c : line) {
        if (!isBlank(c)) {
            return false;
        }
    }
    return true;
}

bool isComment(const std::string& line)
{
    const size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line[first] == ';';
}

bool isPaletteName(const std::string& name)
{
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::string at(const std::string& file, size_t line)
{
    return file + ":" + std::to_string(line);
}

// The source line or column that lands at index j of a size-wide result,
// from a from-wide grid: lines repeat (or drop) evenly, mirrored about the
// middle so that both ends keep the grid's own edge lines.
int resampledIndex(int j, int size, int from)
{
    if (2 * j < size) {
        if (size >= from) {
            return static_cast<int>((2LL * j + 1) * from / (2LL * size));  // the source line under j's centre
        }
        // Fewer lines: the ends land on the ends, the rest in between.
        return size == 1 ? from / 2 : static_cast<int>((2LL * j * (from - 1) + size - 1) / (2LL * (size - 1)));
    }
    return from - 1 - resampledIndex(size - 1 - j, size, from);
}

}  // namespace

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> wordsOf(const std::string& line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t\r", at);
        if (at == std::string::npos) {
            return words;
        }
        const size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
}

bool isFrameName(const std::string& name)
{
    const std::string suffix = ".png";
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           name.find_first_of(" \t/\\") == std::string::npos;
}

bool parsePaletteLine(const std::string& line, Palette& palette, std::string& message)
{
    const std::vector<std::string> words = wordsOf(line);
    if (words.size() != 2 || words[0].size() != 1) {
        message = "expected a palette entry \"C #rrggbb\" or \"C #rrggbbaa\"";
        return false;
    }
    const char key = words[0][0];
    if (key < 33 || key > 126 || key == '.' || key == ';') {
        message = std::string("'") + key + "' cannot name a colour (\".\" is transparent, \";\" starts comments)";
        return false;
    }
    Rgba colour;
    if (!parseColour(words[1], colour)) {
        message = "'" + words[1] + "' is not a colour (#rrggbb or #rrggbbaa)";
        return false;
    }
    if (palette.count(key) != 0) {
        message = std::string("'") + key + "' is given twice";
        return false;
    }
    palette[key] = colour;
    return true;
}

bool PaletteLibrary::get(const std::string& name, Palette& palette, std::string& error)
{
    if (!isPaletteName(name)) {
        error = "'" + name + "' is not a palette name (letters, digits, '_' and '-')";
        return false;
    }
    auto found = _loaded.find(name);
    if (found != _loaded.end()) {
        palette = found->second;
        return true;
    }
    const std::string path = _folder + "/" + name + ".pal";
    std::string text;
    if (!readWhole(path, text)) {
        error = "no shared palette '" + name + "' (" + path + ")";
        return false;
    }
    Palette read;
    const std::vector<std::string> lines = splitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (isBlankLine(lines[i]) || isComment(lines[i])) {
            continue;
        }
        std::string message;
        if (!parsePaletteLine(lines[i], read, message)) {
            error = at(path, i + 1) + ": " + message;
            return false;
        }
    }
    _loaded[name] = read;
    palette = std::move(read);
    return true;
}

bool parseArt(const std::string& text, const std::string& file, PaletteLibrary& palettes,
              std::vector<ArtFrame>& frames, std::string& error)
{
    enum class State { Top, Palette, Grid };
    State state = State::Top;
    Palette palette;
    Palette own;                             // the block's own lines
    std::map<char, std::string> fromShared;  // character -> shared palette it came from
    std::map<std::string, size_t> names;     // frame name -> its line, in this file
    ArtFrame frame;
    std::vector<std::string> rows;
    size_t frameLine = 0;
    int resample[2] = {0, 0};  // the size "resample" draws the next frames at; 0 for as written

    auto fail = [&](size_t line, const std::string& message) {
        error = at(file, line) + ": " + message;
        return false;
    };
    auto finishFrame = [&](size_t line) {
        if (rows.empty()) {
            return fail(frameLine, "frame " + frame.name + " has no rows");
        }
        const int width = static_cast<int>(rows[0].size());
        frame.picture = Picture(width, static_cast<int>(rows.size()));
        for (size_t y = 0; y < rows.size(); ++y) {
            for (int x = 0; x < width; ++x) {
                const char c = rows[y][size_t(x)];
                frame.picture.at(x, static_cast<int>(y)) = c == '.' ? Rgba{} : palette[c];
            }
        }
        const int height = resample[1] > 0 ? resample[1] : frame.picture.height;
        if (resample[0] > 0 && (resample[0] != width || height != frame.picture.height)) {
            Picture drawn(resample[0], height);
            for (int y = 0; y < drawn.height; ++y) {
                const int fromY = resampledIndex(y, drawn.height, frame.picture.height);
                for (int x = 0; x < drawn.width; ++x) {
                    drawn.at(x, y) = frame.picture.at(resampledIndex(x, drawn.width, width), fromY);
                }
            }
            frame.picture = std::move(drawn);
        }
        frames.push_back(std::move(frame));
        frame = ArtFrame{};
        rows.clear();
        (void)line;
        return true;
    };
    auto startFrame = [&](const std::vector<std::string>& words, size_t line) {
        if (words.size() < 2 || words.size() > 3 || (words.size() == 3 && words[2] != "repeat")) {
            return fail(line, "expected \"frame NAME.png\" or \"frame NAME.png repeat\"");
        }
        if (!isFrameName(words[1])) {
            return fail(line, "'" + words[1] + "' is not a frame name (a name ending in \".png\", no blanks or slashes)");
        }
        auto known = names.find(words[1]);
        if (known != names.end()) {
            return fail(line, "frame " + words[1] + " is given twice (first at line " + std::to_string(known->second) +
                                  ")");
        }
        names[words[1]] = line;
        frame.name = words[1];
        frame.repeat = words.size() == 3;
        frame.origin = at(file, line);
        frameLine = line;
        state = State::Grid;
        return true;
    };

    const std::vector<std::string> lines = splitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t number = i + 1;
        const std::string& line = lines[i];
        if (state == State::Grid) {
            if (isBlankLine(line)) {
                if (!finishFrame(number)) {
                    return false;
                }
                state = State::Top;
                continue;
            }
            std::string row = line;
            while (!row.empty() && isBlank(row.back())) {
                row.pop_back();
            }
            for (size_t x = 0; x < row.size(); ++x) {
                if (row[x] != '.' && palette.count(row[x]) == 0) {
                    return fail(number, std::string("unknown character '") + row[x] + "' in column " +
                                            std::to_string(x + 1) + " of frame " + frame.name);
                }
            }
            if (!rows.empty() && row.size() != rows[0].size()) {
                return fail(number, "ragged row: " + std::to_string(row.size()) + " characters where the first row of " +
                                        frame.name + " has " + std::to_string(rows[0].size()));
            }
            rows.push_back(std::move(row));
            continue;
        }
        if (isBlankLine(line) || isComment(line)) {
            if (isBlankLine(line)) {
                state = State::Top;
            }
            continue;
        }
        const std::vector<std::string> words = wordsOf(line);
        if (words[0] == "frame") {
            if (!startFrame(words, number)) {
                return false;
            }
            continue;
        }
        if (words[0] == "resample") {
            if (words.size() == 2 && words[1] == "none") {
                resample[0] = resample[1] = 0;
                continue;
            }
            bool sized = words.size() == 2 || words.size() == 3;
            resample[1] = 0;
            for (size_t k = 0; sized && k + 1 < words.size(); ++k) {
                char* end = nullptr;
                const long n = std::strtol(words[k + 1].c_str(), &end, 10);
                sized = *end == '\0' && n >= 1 && n <= 4096;
                resample[k] = sized ? static_cast<int>(n) : 0;
            }
            if (!sized) {
                resample[0] = resample[1] = 0;
                return fail(number, "expected \"resample WIDTH [HEIGHT]\" (1 to 4096 pixels) or \"resample none\"");
            }
            continue;
        }
        if (words[0] == "palette" && words.size() == 1) {
            palette.clear();
            own.clear();
            fromShared.clear();
            state = State::Palette;
            continue;
        }
        if (state != State::Palette) {
            return fail(number, "expected \"palette\" or \"frame NAME.png\"");
        }
        if (words[0] == "use" && words.size() == 2) {
            Palette shared;
            std::string message;
            if (!palettes.get(words[1], shared, message)) {
                return fail(number, message);
            }
            for (const auto& [key, colour] : shared) {
                if (own.count(key) != 0) {
                    continue;  // the block's own line wins
                }
                auto other = fromShared.find(key);
                if (other != fromShared.end()) {
                    return fail(number, std::string("'") + key + "' is in the shared palettes " + other->second +
                                            " and " + words[1]);
                }
                fromShared[key] = words[1];
                palette[key] = colour;
            }
            continue;
        }
        std::string message;
        if (!parsePaletteLine(line, own, message)) {
            return fail(number, message);
        }
        const char key = wordsOf(line)[0][0];
        palette[key] = own[key];
    }
    if (state == State::Grid) {
        return finishFrame(lines.size());
    }
    return true;
}

}  // namespace assets
