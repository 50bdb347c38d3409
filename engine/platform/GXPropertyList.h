#pragma once
// Property lists (XML plist 1.0): sprite sheets, animations and font maps.
// DictMaker builds a ValueMap or ValueVector from the SAX events of one
// document; the writers turn them back into a document that other plist
// readers accept. FileUtils reaches both; use them through it.

#include <stack>
#include <string>

#include "platform/GXSAXParser.h"
#include "runtime/GXValue.h"

namespace gx {

enum class SAXState : int32_t {
    NONE = 0,
    KEY = 1,
    DICT = 2,
    INT = 3,
    REAL = 4,
    STRING = 5,
    ARRAY = 6,
};

class DictMaker : public SAXDelegator {
public:
    enum class SAXResult : int32_t { NONE = 0, DICTIONARY = 1, ARRAY = 2 };

    DictMaker() = default;

    // The file is read through the current file-access object.
    ValueMap dictionaryWithContentsOfFile(const std::string& fileName);
    ValueMap dictionaryWithDataOfFile(const char* filedata, int filesize);
    ValueVector arrayWithContentsOfFile(const std::string& fileName);

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* s, int len) override;

private:
    void parseFile(const std::string& fileName, SAXResult kind);
    // Puts a finished value into the open container; values with no open
    // container of the kind asked for are dropped.
    void store(Value&& value, SAXState containerKind);

    SAXResult _resultType = SAXResult::NONE;
    ValueMap _rootDict;
    ValueVector _rootArray;
    std::string _curKey;
    std::string _curValue;
    SAXState _state = SAXState::NONE;
    ValueMap* _curDict = nullptr;
    ValueVector* _curArray = nullptr;
    std::stack<ValueMap*> _dictStack;
    std::stack<ValueVector*> _arrayStack;
    std::stack<SAXState> _stateStack;
};

// The whole document, declaration and document type included.
std::string propertyListDocument(const ValueMap& dict);
std::string propertyListDocument(const ValueVector& array);

}  // namespace gx
