#include "runtime/GXUserDefault.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <tinyxml2.h>

#include "platform/GXFileUtils.h"
#include "runtime/GXConsole.h"
#include "runtime/gxBase64.h"
#include "runtime/gxUtils.h"

namespace gx {

UserDefault* UserDefault::_userDefault = nullptr;
std::string UserDefault::_filePath;
bool UserDefault::_isFilePathInitialized = false;

namespace {

const char kRootName[] = "userDefaultRoot";
const char kFileName[] = "UserDefault.xml";

// The rule our XML reader applies to element names, without the colon: a
// reader that knows namespaces (most do) takes "a:b" for a prefix that the
// file never declares and refuses the whole file.
bool isElementName(const char* key)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(key);
    if (*bytes == 0 || *bytes == ':' || !tinyxml2::XMLUtil::IsNameStartChar(*bytes)) {
        return false;
    }
    for (++bytes; *bytes != 0; ++bytes) {
        if (*bytes == ':' || !tinyxml2::XMLUtil::IsNameChar(*bytes)) {
            return false;
        }
    }
    return true;
}

// The file parsed, with its root and the key's element (each may be null).
struct KeyLookup {
    std::unique_ptr<tinyxml2::XMLDocument> doc;
    tinyxml2::XMLElement* root = nullptr;
    tinyxml2::XMLElement* node = nullptr;
};

KeyLookup findKey(const char* key)
{
    KeyLookup found;
    if (UserDefault::getInstance() == nullptr) {
        return found;
    }
    const std::string text = FileUtils::getInstance()->getStringFromFile(UserDefault::getXMLFilePath());
    if (text.empty()) {
        return found;
    }
    found.doc = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    if (found.doc->Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) {
        return found;
    }
    // The first element is the root, whatever its name.
    found.root = found.doc->FirstChildElement();
    if (found.root == nullptr) {
        return found;
    }
    for (tinyxml2::XMLElement* child = found.root->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), key) == 0) {
            found.node = child;
            break;
        }
    }
    return found;
}

// The text stored under key, or null (no key, no element, or no text).
// The lookup keeps the document alive for as long as the text is read.
const char* storedText(const char* key, KeyLookup* lookup)
{
    if (key == nullptr) {
        return nullptr;
    }
    *lookup = findKey(key);
    return lookup->node != nullptr ? lookup->node->GetText() : nullptr;
}

bool saveDocument(tinyxml2::XMLDocument& doc)
{
    tinyxml2::XMLPrinter printer(nullptr, false);
    doc.Print(&printer);
    // Written beside the old file and renamed over it, so a failure keeps the old one.
    return FileUtils::getInstance()->writeStringToFile(
        std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1)), UserDefault::getXMLFilePath());
}

// A key the file could not hold is refused here, with its reason logged.
bool acceptKey(const char* key)
{
    if (key == nullptr) {
        return false;
    }
    if (!isElementName(key)) {
        log("UserDefault: key \"%s\" refused: not a valid XML element name", key);
        return false;
    }
    return true;
}

void setValueForKey(const char* key, const char* value)
{
    if (!acceptKey(key)) {
        return;
    }
    KeyLookup found = findKey(key);
    if (found.root == nullptr) {
        return;  // an empty or unreadable file is left as it is
    }
    if (found.node != nullptr) {
        found.node->SetText(value);
    } else {
        tinyxml2::XMLElement* element = found.doc->NewElement(key);
        element->SetText(value);
        found.root->InsertEndChild(element);
    }
    saveDocument(*found.doc);
}

}  // namespace

// ---- the store and its file ------------------------------------------------------------

UserDefault* UserDefault::getInstance()
{
    if (_userDefault != nullptr) {
        return _userDefault;
    }
    initXMLFilePath();
    if (!isXMLFileExist() && !createXMLFile()) {
        return nullptr;
    }
    _userDefault = new UserDefault();
    return _userDefault;
}

void UserDefault::destroyInstance()
{
    delete _userDefault;
    _userDefault = nullptr;
    // The next store looks for its file in the writable folder as it is then.
    _isFilePathInitialized = false;
}

void UserDefault::setDelegate(UserDefault* delegate)
{
    if (delegate == _userDefault) {
        return;
    }
    delete _userDefault;
    _userDefault = delegate;
}

void UserDefault::initXMLFilePath()
{
    if (!_isFilePathInitialized) {
        _filePath = FileUtils::getInstance()->getWritablePath() + kFileName;
        _isFilePathInitialized = true;
    }
}

bool UserDefault::createXMLFile()
{
    tinyxml2::XMLDocument doc;
    doc.InsertEndChild(doc.NewDeclaration());
    doc.InsertEndChild(doc.NewElement(kRootName));
    return saveDocument(doc);
}

bool UserDefault::isXMLFileExist()
{
    return FileUtils::getInstance()->isFileExist(_filePath);
}

const std::string& UserDefault::getXMLFilePath()
{
    return _filePath;
}

// ---- getters ----------------------------------------------------------------------------

bool UserDefault::getBoolForKey(const char* key, bool defaultValue)
{
    KeyLookup lookup;
    const char* text = storedText(key, &lookup);
    return text != nullptr ? std::strcmp(text, "true") == 0 : defaultValue;
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue)
{
    KeyLookup lookup;
    const char* text = storedText(key, &lookup);
    return text != nullptr ? static_cast<int>(std::strtol(text, nullptr, 10)) : defaultValue;
}

float UserDefault::getFloatForKey(const char* key, float defaultValue)
{
    return static_cast<float>(getDoubleForKey(key, static_cast<double>(defaultValue)));
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue)
{
    KeyLookup lookup;
    const char* text = storedText(key, &lookup);
    return text != nullptr ? utils::atof(text) : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue)
{
    KeyLookup lookup;
    const char* text = storedText(key, &lookup);
    return text != nullptr ? std::string(text) : defaultValue;
}

Data UserDefault::getDataForKey(const char* key, const Data& defaultValue)
{
    KeyLookup lookup;
    const char* text = storedText(key, &lookup);
    if (text == nullptr) {
        return defaultValue;
    }
    unsigned char* decoded = nullptr;
    const int length =
        base64Decode(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned>(std::strlen(text)), &decoded);
    if (length <= 0) {
        std::free(decoded);
        return defaultValue;
    }
    Data data;
    data.fastSet(decoded, length);
    return data;
}

// ---- setters ----------------------------------------------------------------------------

void UserDefault::setBoolForKey(const char* key, bool value)
{
    setStringForKey(key, value ? "true" : "false");
}

void UserDefault::setIntegerForKey(const char* key, int value)
{
    char text[50];
    std::snprintf(text, sizeof text, "%d", value);
    setValueForKey(key, text);
}

void UserDefault::setFloatForKey(const char* key, float value)
{
    setDoubleForKey(key, static_cast<double>(value));
}

void UserDefault::setDoubleForKey(const char* key, double value)
{
    // "%f" writes every integer digit: up to 317 characters for the largest doubles.
    const int length = std::snprintf(nullptr, 0, "%f", value);
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", value);
    setValueForKey(key, text.c_str());
}

void UserDefault::setStringForKey(const char* key, const std::string& value)
{
    setValueForKey(key, value.c_str());
}

void UserDefault::setDataForKey(const char* key, const Data& value)
{
    char* encoded = nullptr;
    base64Encode(value.getBytes(), static_cast<unsigned>(value.getSize()), &encoded);
    if (encoded != nullptr && encoded[0] != '\0') {
        setValueForKey(key, encoded);
    }
    std::free(encoded);
}

void UserDefault::flush()
{
}

void UserDefault::deleteValueForKey(const char* key)
{
    if (key == nullptr) {
        return;
    }
    KeyLookup found = findKey(key);
    if (found.node == nullptr) {
        return;
    }
    found.root->DeleteChild(found.node);
    saveDocument(*found.doc);
    flush();
}

}  // namespace gx
