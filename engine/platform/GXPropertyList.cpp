/*
 * Reads XML property lists into ValueMap or ValueVector trees and writes such trees back out as
 * XML. When reading, a local SAXParser calls startElement, textHandler and endElement on the
 * DictMaker, which hangs each finished value on the container now open. Three stacks follow the
 * nesting, while _curDict, _curArray and _curKey say where the next value goes. Writing recurses
 * over the tree through elementFor, builds a tinyxml2 document and prints it to a string.
 */
#include "platform/GXPropertyList.h"

#include <cstdlib>
#include <cstring>
#include <tinyxml2.h>

#include "runtime/gxUtils.h"

namespace gx {

namespace {

bool named(const char* name, const char* wanted)
{
    return std::strcmp(name, wanted) == 0;
}

SAXState topOr(const std::stack<SAXState>& states, SAXState otherwise)
{
    return states.empty() ? otherwise : states.top();
}

}  // namespace

// ---- reading ---------------------------------------------------------------------

void DictMaker::parseFile(const std::string& fileName, SAXResult kind)
{
    // Set before parsing, because startElement consults it to decide whether a dict or an array
    // becomes the root. The parser reports to this object during parse(), so the root is filled by
    // the time that returns.
    _resultType = kind;
    SAXParser parser;
    parser.setDelegator(this);
    // A file that cannot be read or parsed leaves the result empty.
    (void)parser.parse(fileName);
}

ValueMap DictMaker::dictionaryWithContentsOfFile(const std::string& fileName)
{
    parseFile(fileName, SAXResult::DICTIONARY);
    return std::move(_rootDict);
}

ValueVector DictMaker::arrayWithContentsOfFile(const std::string& fileName)
{
    parseFile(fileName, SAXResult::ARRAY);
    return std::move(_rootArray);
}

ValueMap DictMaker::dictionaryWithDataOfFile(const char* filedata, int filesize)
{
    _resultType = SAXResult::DICTIONARY;
    SAXParser parser;
    parser.setDelegator(this);
    // A null buffer or a size of zero or less yields an empty map; a negative size would otherwise
    // become a huge size_t.
    if (filedata != nullptr && filesize > 0) {
        (void)parser.parse(filedata, static_cast<size_t>(filesize));
    }
    return std::move(_rootDict);
}

void DictMaker::startElement(void*, const char* name, const char**)
{
    if (named(name, "dict")) {
        // While the root is still empty a nested dict passes this test too. The branches below
        // then point _curDict at its real place, so only an outermost dict keeps the root.
        if (_resultType == SAXResult::DICTIONARY && _rootDict.empty()) {
            _curDict = &_rootDict;
        }
        _state = SAXState::DICT;
        const SAXState previous = topOr(_stateStack, SAXState::NONE);
        if (previous == SAXState::ARRAY) {
            if (_curArray != nullptr) {
                _curArray->push_back(Value(ValueMap()));
                // This pointer holds while the new dict is open, since the outer array takes no
                // further member until the matching end tag.
                _curDict = &_curArray->back().asValueMap();
            } else {
                _curDict = nullptr;
            }
        } else if (previous == SAXState::DICT) {
            ValueMap* parent = _dictStack.top();
            if (parent != nullptr) {
                Value& slot = (*parent)[_curKey];
                slot = Value(ValueMap());
                _curDict = &slot.asValueMap();
            } else {
                _curDict = nullptr;
            }
        }
        _stateStack.push(SAXState::DICT);
        // Pushed even when null, so that each end tag pops its own entry and everything inside a
        // dropped container is dropped with it.
        _dictStack.push(_curDict);
    } else if (named(name, "key")) {
        // An empty <key></key> brings no text at all, so the key starts empty
        // rather than keeping the previous one.
        _curKey.clear();
        // endElement has no case for key: it only resets the state, and _curKey keeps the name
        // until the value after it is stored.
        _state = SAXState::KEY;
    } else if (named(name, "integer")) {
        _state = SAXState::INT;
    } else if (named(name, "real")) {
        _state = SAXState::REAL;
    } else if (named(name, "string")) {
        _state = SAXState::STRING;
    } else if (named(name, "array")) {
        _state = SAXState::ARRAY;
        const bool isRoot = _resultType == SAXResult::ARRAY && _rootArray.empty();
        if (isRoot) {
            _curArray = &_rootArray;
        }
        const SAXState previous = topOr(_stateStack, SAXState::NONE);
        if (previous == SAXState::NONE && !isRoot) {
            // An array outside the root has no place in the result. The
            // array read last may since have been replaced under its key, so
            // it must not receive these members.
            _curArray = nullptr;
        } else if (previous == SAXState::DICT) {
            if (_curDict != nullptr) {
                Value& slot = (*_curDict)[_curKey];
                slot = Value(ValueVector());
                _curArray = &slot.asValueVector();
            } else {
                _curArray = nullptr;
            }
        } else if (previous == SAXState::ARRAY) {
            ValueVector* parent = _arrayStack.top();
            if (parent != nullptr) {
                parent->push_back(Value(ValueVector()));
                _curArray = &parent->back().asValueVector();
            } else {
                _curArray = nullptr;
            }
        }
        _stateStack.push(SAXState::ARRAY);
        _arrayStack.push(_curArray);
    } else {
        _state = SAXState::NONE;
    }
}

void DictMaker::store(Value&& value, SAXState containerKind)
{
    if (containerKind == SAXState::ARRAY) {
        if (_curArray != nullptr) {
            _curArray->push_back(std::move(value));
        }
    } else if (_curDict != nullptr) {
        (*_curDict)[_curKey] = std::move(value);
    }
}

void DictMaker::endElement(void*, const char* name)
{
    // Scalars are not pushed on _stateStack, so its top is the container around the value that is
    // ending. With none open, the value is treated as a dict entry.
    const SAXState containerKind = topOr(_stateStack, SAXState::DICT);
    if (named(name, "dict")) {
        if (!_stateStack.empty()) {
            _stateStack.pop();
        }
        if (!_dictStack.empty()) {
            _dictStack.pop();
        }
        // Goes back to the nearest open dict, even when an array lies between. With a dict in an
        // array in a dict, closing the inner dict makes _curDict the outer one, yet the next
        // scalar still joins the array because _stateStack has ARRAY on top.
        if (!_dictStack.empty()) {
            _curDict = _dictStack.top();
        }
    } else if (named(name, "array")) {
        if (!_stateStack.empty()) {
            _stateStack.pop();
        }
        if (!_arrayStack.empty()) {
            _arrayStack.pop();
        }
        if (!_arrayStack.empty()) {
            _curArray = _arrayStack.top();
        }
    } else if (named(name, "true") || named(name, "false")) {
        store(Value(named(name, "true")), containerKind);
    } else if (named(name, "string") || named(name, "integer") || named(name, "real")) {
        if (named(name, "string")) {
            store(Value(_curValue), containerKind);
        } else if (named(name, "integer")) {
            // Read as a long and kept to its low 32 bits.
            long number = std::strtol(_curValue.c_str(), nullptr, 10);
            // Where long has 64 bits, 4294967295 becomes -1 and 4294967296 becomes 0. Text that
            // does not begin with a number gives 0.
            store(Value(static_cast<int>(static_cast<uint32_t>(number))), containerKind);
        } else {
            store(Value(utils::atof(_curValue.c_str())), containerKind);
        }
        // textHandler only appends, so without this the next value would start with the old text,
        // and an empty string element would not store an empty string.
        _curValue.clear();
    }
    _state = SAXState::NONE;
}

void DictMaker::textHandler(void*, const char* s, int len)
{
    if (_state == SAXState::NONE || len < 0) {
        return;
    }
    switch (_state) {
    case SAXState::KEY:
        // A key may arrive in pieces (text around a comment).
        _curKey.append(s, static_cast<size_t>(len));
        break;
    case SAXState::INT:
    case SAXState::REAL:
    case SAXState::STRING:
        _curValue.append(s, static_cast<size_t>(len));
        break;
    default:
        break;
    }
}

// ---- writing -----------------------------------------------------------------------

namespace {

tinyxml2::XMLElement* elementFor(tinyxml2::XMLDocument& doc, const Value& value);

tinyxml2::XMLElement* arrayElement(tinyxml2::XMLDocument& doc, const ValueVector& array)
{
    tinyxml2::XMLElement* element = doc.NewElement("array");
    for (const Value& member : array) {
        // Members with no plist form are left out and later ones move up: an array of three whose
        // second member has none is written with two.
        if (tinyxml2::XMLElement* child = elementFor(doc, member)) {
            element->InsertEndChild(child);
        }
    }
    return element;
}

tinyxml2::XMLElement* dictElement(tinyxml2::XMLDocument& doc, const ValueMap& dict)
{
    tinyxml2::XMLElement* element = doc.NewElement("dict");
    for (const auto& entry : dict) {
        tinyxml2::XMLElement* child = elementFor(doc, entry.second);
        // A key with no value after it would make the document unreadable
        // for other plist readers, so values with no plist form go with
        // their key.
        if (child == nullptr) {
            continue;
        }
        tinyxml2::XMLElement* key = doc.NewElement("key");
        key->SetText(entry.first.c_str());
        element->InsertEndChild(key);
        element->InsertEndChild(child);
    }
    return element;
}

tinyxml2::XMLElement* textElement(tinyxml2::XMLDocument& doc, const char* name,
                                  const std::string& text)
{
    tinyxml2::XMLElement* element = doc.NewElement(name);
    element->SetText(text.c_str());
    return element;
}

// Returns null for types with no plist form, which both callers check. A boolean is an empty
// element named after its value, the form endElement reads back.
tinyxml2::XMLElement* elementFor(tinyxml2::XMLDocument& doc, const Value& value)
{
    switch (value.getType()) {
    case Value::Type::INTEGER: return textElement(doc, "integer", value.asString());
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE: return textElement(doc, "real", value.asString());
    case Value::Type::BOOLEAN: return doc.NewElement(value.asBool() ? "true" : "false");
    case Value::Type::STRING: return textElement(doc, "string", value.asString());
    case Value::Type::VECTOR: return arrayElement(doc, value.asValueVector());
    case Value::Type::MAP: return dictElement(doc, value.asValueMap());
    default: return nullptr;
    }
}

// Insertion order is output order: declaration, document type, then plist around root. The root
// must have been created by this same doc.
std::string printDocument(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* root)
{
    doc.InsertEndChild(doc.NewDeclaration());
    doc.InsertEndChild(doc.NewUnknown("DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\""));
    tinyxml2::XMLElement* plist = doc.NewElement("plist");
    plist->SetAttribute("version", "1.0");
    doc.InsertEndChild(plist);
    plist->InsertEndChild(root);
    tinyxml2::XMLPrinter printer(nullptr, false);
    doc.Print(&printer);
    // CStrSize() counts the closing null byte, so a three-character text reports 4 and is returned
    // with length 3.
    return std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
}

}  // namespace

std::string propertyListDocument(const ValueMap& dict)
{
    // The first argument turns entity handling on, so ampersands and angle brackets in keys and
    // strings are escaped when printed. The returned string is a copy and outlives the document
    // and its nodes.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    return printDocument(doc, dictElement(doc, dict));
}

std::string propertyListDocument(const ValueVector& array)
{
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    return printDocument(doc, arrayElement(doc, array));
}

}  // namespace gx
