#include "scene/GXSheetList.h"

// Map: the cursor over the text, the brace numbers, one frame, the metadata,
// the document.

#include <cstring>

#include "runtime/GXNS.h"

namespace gx {

namespace {

// ---- the cursor -------------------------------------------------------------------------
// White space as the general reader counts it; a carriage return is not
// (that reader hands such documents to another parser, which changes them).

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f';
}

class Cursor {
public:
    Cursor(const char* text, size_t length) : _p(text), _end(text + length) {}

    bool atEnd()
    {
        skipSpace();
        return _p == _end;
    }

    // The bytes exactly, after white space.
    bool tag(std::string_view bytes)
    {
        skipSpace();
        return literal(bytes);
    }

    // Past the next "end" after the bytes given, with none of the refused
    // bytes before it.
    bool skipPast(std::string_view start, std::string_view end, std::string_view refused)
    {
        if (!tag(start)) {
            return false;
        }
        const std::string_view rest(_p, static_cast<size_t>(_end - _p));
        const size_t at = rest.find(end);
        if (at == std::string_view::npos || rest.substr(0, at).find_first_of(refused) != std::string_view::npos) {
            return false;
        }
        _p += at + end.size();
        return true;
    }

    // <open>text</close>, the text plain (not empty, no markup, no entity).
    bool element(std::string_view open, std::string_view close, std::string_view* text)
    {
        if (!tag(open)) {
            return false;
        }
        const char* start = _p;
        while (_p < _end && *_p != '<') {
            const char c = *_p;
            if (c == '&' || c == '>' || c == '\r' || c == '\0') {
                return false;
            }
            ++_p;
        }
        *text = std::string_view(start, static_cast<size_t>(_p - start));
        return !text->empty() && literal(close);
    }

    // A key element's text, which is not only white space.
    bool key(std::string_view* text)
    {
        if (!element("<key>", "</key>", text)) {
            return false;
        }
        for (char c : *text) {
            if (!isSpace(c)) {
                return true;
            }
        }
        return false;
    }

    // The next bytes, after white space, begin with these (nothing is taken).
    bool peek(std::string_view bytes)
    {
        skipSpace();
        return static_cast<size_t>(_end - _p) >= bytes.size() && std::memcmp(_p, bytes.data(), bytes.size()) == 0;
    }

private:
    void skipSpace()
    {
        while (_p < _end && isSpace(*_p)) {
            ++_p;
        }
    }

    bool literal(std::string_view bytes)
    {
        if (static_cast<size_t>(_end - _p) < bytes.size() || std::memcmp(_p, bytes.data(), bytes.size()) != 0) {
            return false;
        }
        _p += bytes.size();
        return true;
    }

    const char* _p;
    const char* _end;
};

// ---- the brace numbers ------------------------------------------------------------------
// Only "-digits" and "-digits.digits" (minus optional): the general reader
// takes more forms, and reads these the same way.

bool number(std::string_view& text, float* value)
{
    size_t at = 0;
    if (at < text.size() && text[at] == '-') {
        ++at;
    }
    const size_t digitsFrom = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        ++at;
    }
    if (at == digitsFrom) {
        return false;
    }
    if (at < text.size() && text[at] == '.') {
        const size_t decimalsFrom = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
        }
        if (at == decimalsFrom) {
            return false;
        }
    }
    *value = NumberFromText(text.data(), at);
    text.remove_prefix(at);
    return true;
}

bool punctuation(std::string_view& text, char c)
{
    if (text.empty() || text[0] != c) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

// "{a,b}" at the front of the text, taken from it.
bool pair(std::string_view& text, float* a, float* b)
{
    return punctuation(text, '{') && number(text, a) && punctuation(text, ',') && number(text, b) &&
           punctuation(text, '}');
}

bool pairText(std::string_view text, float* a, float* b)
{
    return pair(text, a, b) && text.empty();
}

bool rectText(std::string_view text, Rect* rect)
{
    float x = 0, y = 0, w = 0, h = 0;
    if (!punctuation(text, '{') || !pair(text, &x, &y) || !punctuation(text, ',') || !pair(text, &w, &h) ||
        !punctuation(text, '}') || !text.empty()) {
        return false;
    }
    *rect = Rect(x, y, w, h);
    return true;
}

// ---- one frame --------------------------------------------------------------------------

bool endsWithNinePatch(std::string_view name)
{
    constexpr std::string_view suffix = ".9.png";
    return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

// From after the frame's key to past its dictionary; each of the four keys
// once, "rotated" may be missing.
bool frameFields(Cursor& in, SheetList::Frame* frame)
{
    if (!in.tag("<dict>")) {
        return false;
    }
    bool rect = false, offset = false, size = false, rotated = false;
    while (!in.tag("</dict>")) {
        std::string_view key;
        std::string_view text;
        if (!in.key(&key)) {
            return false;
        }
        if (key == "rotated" && !rotated) {
            rotated = true;
            if (in.tag("<true/>")) {
                frame->rotated = true;
            } else if (!in.tag("<false/>")) {
                return false;
            }
            continue;
        }
        if (!in.element("<string>", "</string>", &text)) {
            return false;
        }
        bool* seen = nullptr;
        bool read = false;
        if (key == "frame") {
            seen = &rect;
            read = rectText(text, &frame->rect);
        } else if (key == "offset") {
            seen = &offset;
            read = pairText(text, &frame->offset.x, &frame->offset.y);
        } else if (key == "sourceSize") {
            seen = &size;
            read = pairText(text, &frame->sourceSize.width, &frame->sourceSize.height);
        }
        if (seen == nullptr || *seen || !read) {
            return false;
        }
        *seen = true;
    }
    return rect && offset && size;
}

// ---- the metadata -----------------------------------------------------------------------

bool metadata(Cursor& in, SheetList* list)
{
    if (!in.tag("<dict>")) {
        return false;
    }
    bool format = false, size = false, file = false;
    while (!in.tag("</dict>")) {
        std::string_view key;
        std::string_view text;
        if (!in.key(&key)) {
            return false;
        }
        if (key == "format" && !format) {
            format = true;
            if (!in.element("<integer>", "</integer>", &text) || text.size() > 9 ||
                text.find_first_not_of("0123456789") != std::string_view::npos) {
                return false;
            }
            list->format = 0;
            for (char c : text) {
                list->format = list->format * 10 + (c - '0');
            }
        } else if (key == "size" && !size) {
            size = true;
            if (!in.element("<string>", "</string>", &text) ||
                !pairText(text, &list->textureSize.width, &list->textureSize.height)) {
                return false;
            }
        } else if (key == "textureFileName" && !file) {
            file = true;
            if (!in.element("<string>", "</string>", &text)) {
                return false;
            }
            list->textureFileName.assign(text.data(), text.size());
        } else {
            return false;
        }
    }
    return format && (list->format == 1 || list->format == 2);
}

// ---- the document -----------------------------------------------------------------------

bool readList(const char* text, size_t length, SheetList* list)
{
    Cursor in(text, length);
    // The declaration first, as the general reader wants it.
    using namespace std::string_view_literals;
    if (length == 0 || text[0] != '<' || !in.skipPast("<?xml", "?>", "<\r\0"sv) ||
        !in.skipPast("<!DOCTYPE", ">", "<[\r\0"sv) || !in.tag("<plist version=\"1.0\">") || !in.tag("<dict>")) {
        return false;
    }
    bool frames = false, meta = false;
    while (!in.tag("</dict>")) {
        std::string_view key;
        if (!in.key(&key)) {
            return false;
        }
        if (key == "metadata" && !meta) {
            meta = true;
            if (!metadata(in, list)) {
                return false;
            }
            continue;
        }
        if (key != "frames" || frames || !in.tag("<dict>")) {
            return false;
        }
        frames = true;
        while (!in.tag("</dict>")) {
            SheetList::Frame frame;
            // Strictly rising names cannot repeat (the general reader keeps
            // the last of a repeated name, this one would keep the first).
            if (!in.key(&frame.name) || endsWithNinePatch(frame.name) ||
                (!list->frames.empty() && !(list->frames.back().name < frame.name)) || !frameFields(in, &frame)) {
                return false;
            }
            list->frames.push_back(frame);
        }
    }
    return frames && meta && in.tag("</plist>") && in.atEnd();
}

}  // namespace

bool SheetList::read(const char* text, size_t length)
{
    format = 0;
    textureSize = Size();
    textureFileName.clear();
    frames.clear();
    if (text != nullptr && readList(text, length, this)) {
        return true;
    }
    format = 0;
    textureSize = Size();
    textureFileName.clear();
    frames.clear();
    return false;
}

}  // namespace gx
