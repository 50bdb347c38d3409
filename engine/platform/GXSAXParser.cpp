#include "platform/GXSAXParser.h"

#include <tinyxml2.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/GXFileUtils.h"
#include "runtime/GXConsole.h"
#include "runtime/GXData.h"

namespace gx {

// Turns every node of a parsed document into the event the parser's delegate
// expects. Declarations, comments and document-type lines give no event.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(SAXParser* parser) : _parser(parser) {}

    bool VisitEnter(const tinyxml2::XMLElement& element,
                    const tinyxml2::XMLAttribute* firstAttribute) override
    {
        std::vector<const char*> attributes;
        for (const tinyxml2::XMLAttribute* a = firstAttribute; a != nullptr; a = a->Next()) {
            attributes.push_back(a->Name());
            attributes.push_back(a->Value());
        }
        attributes.push_back(nullptr);
        SAXParser::startElement(_parser, reinterpret_cast<const unsigned char*>(element.Value()),
                                reinterpret_cast<const unsigned char**>(attributes.data()));
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override
    {
        SAXParser::endElement(_parser, reinterpret_cast<const unsigned char*>(element.Value()));
        return true;
    }

    bool Visit(const tinyxml2::XMLText& text) override
    {
        const char* value = text.Value();
        SAXParser::textHandler(_parser, reinterpret_cast<const unsigned char*>(value),
                               static_cast<int>(std::char_traits<char>::length(value)));
        return true;
    }

    bool Visit(const tinyxml2::XMLUnknown&) override { return true; }

private:
    SAXParser* _parser;
};

namespace {

// ---- the quick reader ---------------------------------------------------------------
// The documents the game reads (sheets, fonts, animations: written by our
// tools) use a small part of XML: elements with quoted attributes, text
// without entities, comments, a declaration and a document type line. This
// reader gives their events straight from the bytes, with no tree built and
// freed (tinyxml2's tree was most of a large sheet's load). Anything beyond
// that part, and any error, makes it give up before a single event, and the
// document goes to tinyxml2, which decides as before.

struct QuickEvent {
    enum Kind : uint8_t { kStart, kEnd, kText } kind;
    uint32_t at;       // the name's or the text's first byte
    uint32_t length;
    uint32_t attributes = 0;  // kStart: the first of its attributes in the list
    uint32_t count = 0;       // kStart: how many
};

struct QuickAttribute {
    uint32_t name, nameLength, value, valueLength;
};

// White space as tinyxml2 counts it (the C locale's isspace): vertical
// tabs and form feeds too.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f';
}

bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

class QuickReader {
public:
    QuickReader(const char* data, size_t length) : _text(data, length) {}

    // The events of the whole document, or false (and none) when it is not
    // one this reader knows.
    bool read()
    {
        if (_text.size() >= UINT32_MAX || _text.find('\r') != std::string::npos ||
            _text.find('\0') != std::string::npos) {
            return false;
        }
        std::vector<uint32_t> open;  // the open elements' start events
        size_t p = 0;
        const size_t n = _text.size();
        bool element = false;
        bool declarationsOnly = true;  // declarations may only open the document
        while (p < n) {
            const size_t tag = _text.find('<', p);
            const size_t textEnd = tag == std::string::npos ? n : tag;
            if (!text(p, textEnd, !open.empty())) {
                return false;
            }
            if (tag == std::string::npos) {
                break;
            }
            p = tag + 1;
            if (p >= n) {
                return false;
            }
            const char c = _text[p];
            if (c == '/') {
                if (open.empty()) {
                    return false;
                }
                const QuickEvent& start = _events[open.back()];
                if (_text.compare(p + 1, start.length, _text, start.at, start.length) != 0) {
                    return false;
                }
                p += 1 + start.length;
                while (p < n && isSpace(_text[p])) {
                    ++p;
                }
                if (p >= n || _text[p] != '>') {
                    return false;
                }
                ++p;
                _events.push_back({QuickEvent::kEnd, start.at, start.length});
                open.pop_back();
            } else if (c == '!') {
                if (_text.compare(p, 3, "!--") == 0) {
                    const size_t end = _text.find("-->", p + 3);
                    if (end == std::string::npos) {
                        return false;
                    }
                    p = end + 3;
                    declarationsOnly = false;
                } else if (open.empty() && _text.compare(p, 8, "!DOCTYPE") == 0) {
                    declarationsOnly = false;
                    const size_t end = _text.find('>', p);
                    if (end == std::string::npos ||
                        std::string_view(_text.data() + p, end - p).find('[') != std::string_view::npos) {
                        return false;
                    }
                    p = end + 1;
                } else {
                    return false;  // CDATA and the rest
                }
            } else if (c == '?') {
                const size_t end = _text.find("?>", p + 1);
                if (!declarationsOnly || end == std::string::npos) {
                    return false;
                }
                p = end + 2;
            } else if (!startTag(p, open)) {
                return false;
            } else {
                element = true;
                declarationsOnly = false;
            }
        }
        return element && open.empty();
    }

    // Sends the events read, names and values ended in place.
    void send(SAXParser* parser)
    {
        char* bytes = _text.data();
        for (const QuickEvent& event : _events) {
            if (event.kind == QuickEvent::kStart) {
                bytes[event.at + event.length] = '\0';
            }
        }
        for (const QuickAttribute& a : _attributes) {
            bytes[a.name + a.nameLength] = '\0';
            bytes[a.value + a.valueLength] = '\0';
        }
        std::vector<const char*> list;
        for (const QuickEvent& event : _events) {
            const auto* start = reinterpret_cast<const unsigned char*>(bytes + event.at);
            if (event.kind == QuickEvent::kText) {
                SAXParser::textHandler(parser, start, static_cast<int>(event.length));
            } else if (event.kind == QuickEvent::kEnd) {
                SAXParser::endElement(parser, start);
            } else {
                list.clear();
                for (uint32_t i = event.attributes; i < event.attributes + event.count; ++i) {
                    list.push_back(bytes + _attributes[i].name);
                    list.push_back(bytes + _attributes[i].value);
                }
                list.push_back(nullptr);
                SAXParser::startElement(parser, start, reinterpret_cast<const unsigned char**>(list.data()));
            }
        }
    }

private:
    // Text between two tags: kept inside an element unless all of it is
    // white space (indentation), as tinyxml2 keeps it; outside, only white
    // space is known.
    bool text(size_t from, size_t to, bool inside)
    {
        size_t p = from;
        while (p < to && isSpace(_text[p])) {
            ++p;
        }
        if (p == to) {
            return true;
        }
        const std::string_view body(_text.data() + from, to - from);
        if (!inside || body.find_first_of("&>") != std::string_view::npos) {
            return false;
        }
        _events.push_back({QuickEvent::kText, static_cast<uint32_t>(from), static_cast<uint32_t>(to - from)});
        return true;
    }

    // From the name after '<' to past the tag's '>'.
    bool startTag(size_t& p, std::vector<uint32_t>& open)
    {
        const size_t n = _text.size();
        if (!isNameStart(_text[p])) {
            return false;
        }
        const size_t name = p;
        while (p < n && isNameChar(_text[p])) {
            ++p;
        }
        QuickEvent start{QuickEvent::kStart, static_cast<uint32_t>(name), static_cast<uint32_t>(p - name),
                         static_cast<uint32_t>(_attributes.size())};
        for (;;) {
            const size_t before = p;
            while (p < n && isSpace(_text[p])) {
                ++p;
            }
            if (p >= n) {
                return false;
            }
            if (_text[p] == '>' || _text.compare(p, 2, "/>") == 0) {
                break;
            }
            if (p == before || !isNameStart(_text[p])) {
                return false;  // attributes are set apart by white space
            }
            QuickAttribute a{static_cast<uint32_t>(p), 0, 0, 0};
            while (p < n && isNameChar(_text[p])) {
                ++p;
            }
            a.nameLength = static_cast<uint32_t>(p - a.name);
            while (p < n && isSpace(_text[p])) {
                ++p;
            }
            if (p >= n || _text[p] != '=') {
                return false;
            }
            ++p;
            while (p < n && isSpace(_text[p])) {
                ++p;
            }
            if (p >= n || (_text[p] != '"' && _text[p] != '\'')) {
                return false;
            }
            const size_t end = _text.find(_text[p], p + 1);
            if (end == std::string::npos) {
                return false;
            }
            a.value = static_cast<uint32_t>(p + 1);
            a.valueLength = static_cast<uint32_t>(end - p - 1);
            const std::string_view value(_text.data() + a.value, a.valueLength);
            if (value.find_first_of("&<") != std::string_view::npos) {
                return false;
            }
            for (uint32_t i = start.attributes; i < _attributes.size(); ++i) {
                if (_attributes[i].nameLength == a.nameLength &&
                    _text.compare(_attributes[i].name, a.nameLength, _text, a.name, a.nameLength) == 0) {
                    return false;  // tinyxml2 refuses a repeated name
                }
            }
            _attributes.push_back(a);
            p = end + 1;
        }
        start.count = static_cast<uint32_t>(_attributes.size()) - start.attributes;
        _events.push_back(start);
        if (_text[p] == '/') {
            _events.push_back({QuickEvent::kEnd, start.at, start.length});
            p += 2;
        } else {
            open.push_back(static_cast<uint32_t>(_events.size() - 1));
            p += 1;
        }
        return true;
    }

    std::string _text;  // a copy: names and values are ended in it
    std::vector<QuickEvent> _events;
    std::vector<QuickAttribute> _attributes;
};

bool parseWithTree(SAXParser* parser, const char* xmlData, size_t dataLength, const char* source);

bool parseDocument(SAXParser* parser, const char* xmlData, size_t dataLength, const char* source)
{
    if (xmlData != nullptr) {
        QuickReader quick(xmlData, dataLength);
        if (quick.read()) {
            quick.send(parser);
            return true;
        }
    }
    return parseWithTree(parser, xmlData, dataLength, source);
}

bool parseWithTree(SAXParser* parser, const char* xmlData, size_t dataLength, const char* source)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(xmlData, dataLength) != tinyxml2::XML_SUCCESS) {
        // tinyxml2 keeps nothing of a document it could not parse; saying so
        // beats handing the delegate an empty result as if it were the content.
        log("SAXParser: %s: line %d: %s", source, document.ErrorLineNum(), document.ErrorStr());
        return false;
    }
    XmlSaxHander handler(parser);
    return document.Accept(&handler);
}

}  // namespace

bool SAXParser::init(const char*)
{
    return true;
}

bool SAXParser::parse(const char* xmlData, size_t dataLength)
{
    return parseDocument(this, xmlData, dataLength, "XML data");
}

bool SAXParser::parseWithTinyxml2(const char* xmlData, size_t dataLength)
{
    return parseWithTree(this, xmlData, dataLength, "XML data");
}

bool SAXParser::parse(const std::string& filename)
{
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) {
        return false;
    }
    Data data = files->getDataFromFile(filename);
    if (data.isNull()) {
        return false;
    }
    return parseDocument(this, reinterpret_cast<const char*>(data.getBytes()),
                         static_cast<size_t>(data.getSize()), filename.c_str());
}

void SAXParser::startElement(void* ctx, const unsigned char* name, const unsigned char** atts)
{
    if (SAXDelegator* delegator = static_cast<SAXParser*>(ctx)->_delegator) {
        delegator->startElement(ctx, reinterpret_cast<const char*>(name),
                                reinterpret_cast<const char**>(atts));
    }
}

void SAXParser::endElement(void* ctx, const unsigned char* name)
{
    if (SAXDelegator* delegator = static_cast<SAXParser*>(ctx)->_delegator) {
        delegator->endElement(ctx, reinterpret_cast<const char*>(name));
    }
}

void SAXParser::textHandler(void* ctx, const unsigned char* s, int len)
{
    if (SAXDelegator* delegator = static_cast<SAXParser*>(ctx)->_delegator) {
        delegator->textHandler(ctx, reinterpret_cast<const char*>(s), len);
    }
}

}  // namespace gx
