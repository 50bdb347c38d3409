// The XML reader (tinyxml2 walked into start, text and end events).
//
// Oracle: every end event closes the element its start event opened.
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
        for (const char** a = atts; a != nullptr && *a != nullptr; a += 2) {
            fuzzsupport::require(a[1] != nullptr, "every attribute name has a value");
        }
        _open.emplace_back(name);
    }
    void endElement(void*, const char* name) override
    {
        fuzzsupport::require(!_open.empty() && _open.back() == name, "an end closes the open element");
        _open.pop_back();
    }
    void textHandler(void*, const char* text, int length) override
    {
        fuzzsupport::require(length >= 0, "a text has a length");
        size_t sum = 0;
        for (int i = 0; i < length; ++i) {
            sum += static_cast<unsigned char>(text[i]);
        }
        (void)sum;
    }
    bool closed() const { return _open.empty(); }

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
    if (parser.parse(reinterpret_cast<const char*>(data), size)) {
        fuzzsupport::require(balance.closed(), "a parsed document closes every element");
    }
    return 0;
}
