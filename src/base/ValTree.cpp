// Map: node basics, lookups and paths, lists in a value, the reader, the
// writer and the file entry points.
#include "base/ValTree.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#ifdef _WIN32
#include <filesystem>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "base/Kit_files.h"
#include "base/Kit_log.h"

namespace {

const char kCommentStartTag[] = "//";

// The file calls that differ between Windows and POSIX: Windows takes UTF-8
// paths only as UTF-16, and its rename refuses an existing target, which
// POSIX rename replaces.
#ifdef _WIN32
FILE* openForWriting(const std::string& path)
{
    return _wfopen(std::filesystem::u8path(path).c_str(), L"wb");
}

bool flushToDisk(FILE* file)
{
    return _commit(_fileno(file)) == 0;
}

bool replaceFile(const std::string& from, const std::string& to)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::u8path(from), std::filesystem::u8path(to), error);
    errno = error ? error.value() : 0;
    return !error;
}
#else
FILE* openForWriting(const std::string& path)
{
    return std::fopen(path.c_str(), "w");
}

bool flushToDisk(FILE* file)
{
    return fsync(fileno(file)) == 0;
}

bool replaceFile(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}
#endif

int64_t parseInt64(const char* text)
{
    return std::strtoll(text, nullptr, 10);
}

// Whether a number too far from 1 to hold was too small rather than too
// large: its exponent is negative, or it has no digit but 0 before the point.
bool belowTheRange(const char* begin, const char* end)
{
    for (const char* p = begin; p + 1 < end; ++p) {
        if ((*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P') && p[1] == '-') {
            return true;
        }
    }
    for (const char* p = begin; p < end && *p != '.'; ++p) {
        if (*p >= '1' && *p <= '9') {
            return false;
        }
    }
    return true;
}

// Numbers in data files always use the full stop, whatever the user's locale
// and on every platform: read as strtod reads them under the "C" locale
// (leading white space, a sign, a decimal or "0x" hexadecimal number, "inf"
// or "nan"; 0 when no number starts the text), without a locale object.
template <typename T>
T readFloating(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
        ++text;
    }
    const bool negative = *text == '-';
    if (*text == '+' || *text == '-') {
        ++text;
    }
    auto hexDigit = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    std::chars_format format = std::chars_format::general;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        (hexDigit(text[2]) || (text[2] == '.' && hexDigit(text[3])))) {
        text += 2;
        format = std::chars_format::hex;
    }
    T value = 0;
    // A second sign is no number; from_chars would take a '-' after the '+'.
    if (*text != '+' && *text != '-') {
        const char* end = text + std::strlen(text);
        const auto [stop, error] = std::from_chars(text, end, value, format);
        if (error == std::errc::result_out_of_range) {
            value = belowTheRange(text, stop) ? T(0) : std::numeric_limits<T>::infinity();
        } else if (error != std::errc()) {
            value = 0;
        }
    }
    return negative ? -value : value;
}

double readDouble(const char* text)
{
    return readFloating<double>(text);
}

}  // namespace

// ---- node basics --------------------------------------------------------------

ValTree::ValTree() = default;

ValTree::ValTree(const std::string& key, const std::string& value) : _key(key), _value(value)
{
    deriveNumbers();
}

void ValTree::deriveNumbers()
{
    _int = parseInt64(_value.c_str());
    _float = readDouble(_value.c_str());
}

void ValTree::set(const std::string& key, const std::string& value)
{
    _key = key;
    _value = value;
    deriveNumbers();
}

ValTree& ValTree::operator=(const std::string& value)
{
    if (!isNull()) {
        _value = value;
        deriveNumbers();
    }
    return *this;
}

ValTree& ValTree::assignInt(int64_t value)
{
    if (!isNull()) {
        char text[24];
        auto end = std::to_chars(text, text + sizeof text, value).ptr;
        _value.assign(text, end);
        _int = value;
        _float = readDouble(_value.c_str());
    }
    return *this;
}

ValTree& ValTree::operator=(double value)
{
    if (!isNull()) {
        // Six significant digits, as "%g" writes them (1, 0.5, 1.23457e+06).
        char text[32];
        auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
        _value.assign(text, end);
        _float = value;
        _int = parseInt64(_value.c_str());
    }
    return *this;
}

void ValTree::setValInt()
{
    _int = parseInt64(_value.c_str());
}

void ValTree::setValFloat()
{
    _float = readDouble(_value.c_str());
}

void ValTree::clear()
{
    _key.clear();
    _value.clear();
    _int = 0;
    _float = 0;
    _children.clear();
}

void ValTree::addChild(const ValTree& child)
{
    _children.push_back(child);
}

void ValTree::removeChild(const std::string& key)
{
    size_t kept = 0;
    for (size_t i = 0; i < _children.size(); ++i) {
        if (_children[i]._key != key) {
            if (kept != i) {
                _children[kept] = std::move(_children[i]);
            }
            ++kept;
        }
    }
    _children.resize(kept);
}

// ---- lookups and paths --------------------------------------------------------

ValTree& ValTree::null()
{
    static ValTree blank;
    if (!blank.isNull()) {
        blank.clear();
    }
    return blank;
}

const ValTree& ValTree::getChild(const std::string& key) const
{
    for (const ValTree& child : _children) {
        if (child._key == key) {
            return child;
        }
    }
    return null();
}

ValTree& ValTree::getChild(const std::string& key)
{
    return const_cast<ValTree&>(static_cast<const ValTree*>(this)->getChild(key));
}

const ValTree& ValTree::getFirstChild() const
{
    return _children.empty() ? null() : _children.front();
}

ValTree& ValTree::getFirstChild()
{
    return const_cast<ValTree&>(static_cast<const ValTree*>(this)->getFirstChild());
}

const ValTree& ValTree::getIndex(int i) const
{
    return i < 0 || i >= size() ? null() : _children[static_cast<size_t>(i)];
}

ValTree& ValTree::getIndex(int i)
{
    return const_cast<ValTree&>(static_cast<const ValTree*>(this)->getIndex(i));
}

const ValTree& ValTree::query(const std::string& path) const
{
    // Walks segment by segment without copying the path: a missed lookup
    // allocates nothing.
    const ValTree* node = this;
    size_t start = 0;
    for (;;) {
        size_t dot = path.find('.', start);
        size_t length = (dot == std::string::npos ? path.size() : dot) - start;
        if (dot != std::string::npos && length == 0) {
            start = dot + 1;
            continue;
        }
        const ValTree* found = nullptr;
        for (const ValTree& child : node->_children) {
            if (child._key.size() == length && path.compare(start, length, child._key) == 0) {
                found = &child;
                break;
            }
        }
        if (found == nullptr) {
            return null();
        }
        if (dot == std::string::npos) {
            return *found;
        }
        node = found;
        start = dot + 1;
    }
}

ValTree& ValTree::query(const std::string& path)
{
    return const_cast<ValTree&>(static_cast<const ValTree*>(this)->query(path));
}

void ValTree::addChild(const std::string& path, const std::string& value)
{
    size_t dot = path.find('.');
    if (dot == std::string::npos) {
        _children.emplace_back(path, value);
        return;
    }
    std::string head = path.substr(0, dot);
    std::string rest = path.substr(dot + 1);
    if (head.empty()) {
        addChild(rest, value);  // skipped, as query skips it
        return;
    }
    for (ValTree& child : _children) {
        if (child._key == head) {
            child.addChild(rest, value);
            return;
        }
    }
    ValTree level(head, "");
    level.addChild(rest, value);
    _children.push_back(std::move(level));
}

// ---- lists in a value -----------------------------------------------------------

namespace {

// Calls piece(begin, end) for each piece of text between separators.
template <typename Piece>
void splitValue(const std::string& text, char separator, Piece piece)
{
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            piece(start, text.size());
            return;
        }
        piece(start, end);
        start = end + 1;
    }
}

}  // namespace

namespace {

// The list of numbers in a value: the node's own number when the value has
// no separator, else each piece read from its first byte (the reader stops
// at the separator), an empty piece giving 0.
template <typename Number, typename Read>
std::vector<Number> numbersOf(const ValTree& node, char separator, Number single, Read read)
{
    std::vector<Number> result;
    if (node.isNull()) {
        return result;
    }
    const std::string& value = node.getStr();
    if (value.find(separator) == std::string::npos) {
        result.push_back(single);
        return result;
    }
    splitValue(value, separator, [&](size_t begin, size_t) { result.push_back(read(value.c_str() + begin)); });
    return result;
}

}  // namespace

std::vector<int64_t> ValTree::getInts(char separator) const
{
    return numbersOf<int64_t>(*this, separator, _int,
                              [](const char* piece) { return parseInt64(piece); });
}

std::vector<double> ValTree::getFloats(char separator) const
{
    return numbersOf<double>(*this, separator, _float, [](const char* piece) {
        return static_cast<double>(readFloating<float>(piece));
    });
}

std::vector<std::string> ValTree::getStrs(char separator) const
{
    std::vector<std::string> result;
    if (_value.empty()) {
        return result;
    }
    splitValue(_value, separator, [&](size_t begin, size_t end) {
        if (end > begin) {
            result.push_back(_value.substr(begin, end - begin));
        }
    });
    return result;
}

// ---- reader ---------------------------------------------------------------------
//
// One pass over the lines. The open levels form a chain from the root to the
// node read last; a line deeper than that node opens its children, a line at
// the indentation of one of the open levels closes the deeper ones and adds a
// sibling there, and a line that fits no open level ends the reading.

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool notBlank(char c)
{
    return !isBlank(c);
}

bool notLineEnd(char c)
{
    return !isLineEnd(c);
}

// The first position in [from, to) whose byte fails the test, or to.
template <typename Test>
size_t skip(const std::string& text, size_t from, size_t to, Test test)
{
    while (from < to && test(text[from])) {
        ++from;
    }
    return from;
}

// The first "//" in [from, to), or to.
size_t findCommentOrNewline(const std::string& text, size_t from, size_t to)
{
    static const size_t tagLength = std::strlen(kCommentStartTag);
    const char* begin = text.data() + from;
    const char* end = text.data() + to;
    for (const char* p = begin; p + tagLength <= end;) {
        p = static_cast<const char*>(std::memchr(p, kCommentStartTag[0], static_cast<size_t>(end - p)));
        if (p == nullptr || p + tagLength > end) {
            break;
        }
        if (std::memcmp(p, kCommentStartTag, tagLength) == 0) {
            return static_cast<size_t>(p - text.data());
        }
        ++p;
    }
    return to;
}

struct OpenLevel {
    ValTree* node;
    int indent;
};

// How many lines end in [from, to): a CR LF pair ends one.
int countLineEnds(const std::string& text, size_t from, size_t to)
{
    int ends = 0;
    for (size_t i = from; i < to; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++ends;
        }
    }
    return ends;
}

// 1 + the number of line ends before pos.
int lineNumberAt(const std::string& text, size_t pos)
{
    return 1 + countLineEnds(text, 0, pos);
}

}  // namespace

bool ValTree::parseData(const std::string& text)
{
    bool whole = true;
    return parseData(text, whole);
}

bool ValTree::parseData(const std::string& text, bool& whole)
{
    return parseText(text, whole, nullptr);
}

bool ValTree::parseData(const std::string& text, ReadReport& report)
{
    report = ReadReport();
    return parseText(text, report.whole, &report);
}

bool ValTree::parseText(const std::string& text, bool& whole, ReadReport* report)
{
    whole = true;
    if (text.empty()) {
        return false;
    }
    const size_t size = text.size();
    std::vector<OpenLevel> open;
    open.push_back({this, -1});
    size_t pos = 0;
    int line = 1;  // counted only for a report
    while (pos < size) {
        const size_t start = pos;
        const size_t lineEnd = skip(text, start, size, notLineEnd);
        const size_t nextLine = skip(text, lineEnd, size, isLineEnd);
        const int thisLine = line;
        if (report != nullptr) {
            line += countLineEnds(text, lineEnd, nextLine);
        }
        if (nextLine > kMaxTextSize) {
            std::printf("*** WARNING: ValTree parse truncated due to exceeding maximum file size\n");
            Kit::log("ValTree: reading stopped at line %d, beyond %zu bytes", lineNumberAt(text, start),
                     kMaxTextSize);
            whole = false;
            if (report != nullptr) {
                report->stopLine = thisLine;
            }
            return true;
        }
        const size_t firstText = skip(text, start, lineEnd, isBlank);
        const size_t commentStart = findCommentOrNewline(text, firstText, lineEnd);
        pos = nextLine;
        if (firstText >= commentStart) {
            continue;  // empty, blanks only, or a comment: no bearing on nesting
        }

        const int indent = static_cast<int>(firstText - start);
        if (indent <= open.back().indent) {
            while (open.back().indent > indent) {
                open.pop_back();
            }
            if (open.back().indent != indent) {
                Kit::log("ValTree: reading stopped at line %d: its indentation (%d) fits no open level",
                         lineNumberAt(text, start), indent);
                whole = false;
                if (report != nullptr) {
                    report->stopLine = thisLine;
                }
                return true;
            }
            open.pop_back();  // a sibling of the node at this level
        }

        const size_t keyEnd = skip(text, firstText, lineEnd, notBlank);
        const size_t valueStart = skip(text, keyEnd, lineEnd, isBlank);
        size_t valueEnd = valueStart < lineEnd ? findCommentOrNewline(text, valueStart, lineEnd) : valueStart;

        std::vector<ValTree>& siblings = open.back().node->_children;
        siblings.emplace_back();
        ValTree& node = siblings.back();
        node._key.assign(text, firstText, keyEnd - firstText);
        if (valueEnd > valueStart) {
            node._value.assign(text, valueStart, valueEnd - valueStart);
            node.deriveNumbers();
        }
        open.push_back({&node, indent});
        if (report != nullptr) {
            report->lines.push_back(thisLine);
        }
    }
    return true;
}

bool ValTree::parse(const std::string& path)
{
    std::string text;
    if (!Kit::read(path, text, 0) || text.empty()) {
        return false;
    }
    return parseData(text);
}

// ---- writer and files -------------------------------------------------------------

namespace {

// Line ends inside a key or a value would start new lines of the file.
void appendOnOneLine(std::string& out, const std::string& text)
{
    size_t from = out.size();
    out += text;
    for (size_t i = from; i < out.size(); ++i) {
        if (isLineEnd(out[i])) {
            out[i] = ' ';
        }
    }
}

}  // namespace

void ValTree::appendText(std::string& out, int depth) const
{
    if (!_key.empty() || !_value.empty()) {
        out.append(static_cast<size_t>(depth > 0 ? depth : 0), '\t');
        appendOnOneLine(out, _key);
        out += "  ";
        appendOnOneLine(out, _value);
        out += '\n';
    }
    for (const ValTree& child : _children) {
        child.appendText(out, depth + 1);
    }
}

void ValTree::write(std::string& out) const
{
    out.clear();
    appendText(out, -1);
}

bool ValTree::save(const std::string& path) const
{
    std::string text;
    write(text);
    std::string temporary = path + ".tmp";
    FILE* file = openForWriting(temporary);
    if (file == nullptr) {
        Kit::log("ValTree: cannot save %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    written = std::fflush(file) == 0 && written;
    written = flushToDisk(file) && written;
    int error = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && !replaceFile(temporary, path)) {
        written = false;
        error = errno;
    }
    if (!written) {
        std::remove(temporary.c_str());
        Kit::log("ValTree: cannot save %s: %s", path.c_str(), std::strerror(error));
    }
    return written;
}

void ValTree::log() const
{
    std::string text;
    write(text);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
