#pragma once
// XML as a stream of events: an element starts (with its attributes), text
// arrives, an element ends. tinyxml2 parses the document; a visitor walks it
// in document order and hands each node to the delegate as one event. The
// property-list reader is the delegate the engine uses. Make a parser on the
// stack for one document.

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

    // False, with a log line, when tinyxml2 cannot parse the document; the
    // delegate then receives no event.
    [[nodiscard]] bool parse(const char* xmlData, size_t dataLength);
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
