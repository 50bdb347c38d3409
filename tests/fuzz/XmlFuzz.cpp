// The XML reader (tinyxml2 walked into start, text and end events).
//
// Oracles: every end event closes the element its start event opened; the
// quick reader of plain documents gives the events and the answer tinyxml2
// gives.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/GXSAXParser.h"

namespace {

class Balance : public gx::SAXDelegator {
public:
    void startElement(void*, const char* name, const char** atts) override
    {
        std::string line = std::string("start ") + name;
        for (const char** a = atts; a != nullptr && *a != nullptr; a += 2) {
            fuzzsupport::require(a[1] != nullptr, "every attribute name has a value");
            line += std::string(" ") + a[0] + "=" + a[1];
        }
        events.push_back(line);
        _open.emplace_back(name);
    }
    void endElement(void*, const char* name) override
    {
        fuzzsupport::require(!_open.empty() && _open.back() == name, "an end closes the open element");
        _open.pop_back();
        events.emplace_back(std::string("end ") + name);
    }
    void textHandler(void*, const char* text, int length) override
    {
        fuzzsupport::require(length >= 0, "a text has a length");
        events.emplace_back("text " + std::string(text, static_cast<size_t>(length)));
    }
    bool closed() const { return _open.empty(); }
    std::vector<std::string> events;  // every event, names and texts in full

private:
    std::vector<std::string> _open;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gx::SAXParser parser;
    if (!parser.init("UTF-8")) {
        return 0;
    }
    Balance balance;
    parser.setDelegator(&balance);
    const bool parsed = parser.parse(reinterpret_cast<const char*>(data), size);
    if (parsed) {
        fuzzsupport::require(balance.closed(), "a parsed document closes every element");
    }
    gx::SAXParser treeParser;
    Balance tree;
    treeParser.setDelegator(&tree);
    const bool treeParsed = treeParser.parseWithTinyxml2(reinterpret_cast<const char*>(data), size);
    fuzzsupport::require(parsed == treeParsed, "the quick reader and tinyxml2 agree on the answer");
    fuzzsupport::require(balance.events == tree.events, "the quick reader and tinyxml2 give the same events");
    return 0;
}
