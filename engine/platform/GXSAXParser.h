#pragma once
// XML as a stream of events: an element starts (with its attributes), text
// arrives, an element ends. A quick reader gives the events of the plain
// documents our tools write straight from their bytes; any other document
// (entities, CDATA, errors, ...) is parsed by tinyxml2, and a visitor walks
// its tree in document order, one event a node. Both give the same events.
// The property-list reader is the delegate the engine uses. Make a parser on
// the stack for one document.

#include <cstddef>
#include <string>

#include "runtime/GXMacros.h"

namespace gx {

class SAXDelegator {
public:
    virtual ~SAXDelegator() = default;
    // atts: name, value, name, value, ..., then a null entry.
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    // The text is exactly len bytes, entities already replaced.
    virtual void textHandler(void* ctx, const char* s, int len) = 0;
};

class SAXParser {
public:
    SAXParser() = default;
    ~SAXParser() = default;

    // The encoding is not used: documents are read as UTF-8.
    bool init(const char* encoding);
    void setDelegator(SAXDelegator* delegator) { _delegator = delegator; }

    // False, with a log line, when the document cannot be parsed; the
    // delegate then receives no event.
    [[nodiscard]] bool parse(const char* xmlData, size_t dataLength);
    // The same through tinyxml2 alone: what the quick reader must agree with.
    [[nodiscard]] bool parseWithTinyxml2(const char* xmlData, size_t dataLength);
    // Reads the file through the current file-access object; false when it is
    // missing, empty or unreadable (no event is sent).
    [[nodiscard]] bool parse(const std::string& filename);

    // Forward one event to the delegate of the parser passed as ctx.
    static void startElement(void* ctx, const unsigned char* name, const unsigned char** atts);
    static void endElement(void* ctx, const unsigned char* name);
    static void textHandler(void* ctx, const unsigned char* s, int len);

    GX_DISALLOW_COPY_AND_ASSIGN(SAXParser)

private:
    SAXDelegator* _delegator = nullptr;
};

}  // namespace gx
