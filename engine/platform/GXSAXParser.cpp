#include "platform/GXSAXParser.h"

#include <tinyxml2.h>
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

bool parseDocument(SAXParser* parser, const char* xmlData, size_t dataLength, const char* source)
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
