/*
 * Formats printf-style text and implements the reference-counted string on top of it. The variadic
 * methods start a va_list and pass it to formatText, which renders into a temporary heap buffer
 * and hands back a separate std::string. The object's own text changes only after that succeeds,
 * apart from initWithFormat, which empties it first. The static makers go through create, so their
 * results are autoreleased and a caller must retain one to keep it.
 */
#include "runtime/GXString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/GXFileUtils.h"
#include "runtime/GXArray.h"
#include "runtime/gxUtils.h"

namespace gx {

namespace {

// Large enough for every description the engine builds; one allocation a call.
constexpr size_t kFormatBufferSize = 100 * 1024;

// Formats into the shared-size buffer; false only when the buffer cannot be
// had. A format the C library cannot render gives "".
bool formatText(const char* format, va_list args, std::string* text)
{
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kFormatBufferSize]);
    if (!buffer) {
        return false;
    }
    // Output that does not fit is cut and still terminated, and written then holds the uncut
    // length, so only a negative value means failure.
    const int written = std::vsnprintf(buffer.get(), kFormatBufferSize, format, args);
    text->assign(written < 0 ? "" : buffer.get());
    return true;
}

}  // namespace

namespace StringUtils {

std::string format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text;
    // The result can be ignored because text stays empty when no buffer is available.
    formatText(format, args, &text);
    va_end(args);
    return text;
}

}  // namespace StringUtils

__String::__String() = default;

__String::__String(const char* text) : _string(text) {}

__String::__String(const std::string& text) : _string(text) {}

// Going through the C string drops whatever follows a zero byte, unlike assignment and clone.
__String::__String(const __String& other) : Ref(), Clonable(), _string(other.getCString()) {}

__String::~__String() = default;

__String& __String::operator=(const __String& other)
{
    if (this != &other) {
        _string = other._string;
    }
    return *this;
}

bool __String::initWithFormatAndValist(const char* format, va_list args)
{
    std::string text;
    if (!formatText(format, args, &text)) {
        return false;
    }
    _string = std::move(text);
    return true;
}

bool __String::initWithFormat(const char* format, ...)
{
    // Arguments must not point into this object's own text, since it is emptied before they are
    // read.
    _string.clear();
    va_list args;
    va_start(args, format);
    const bool done = initWithFormatAndValist(format, args);
    va_end(args);
    return done;
}

int __String::intValue() const
{
    // Where long has 64 bits, "4294967297" parses whole and its low 32 bits give 1.
    return _string.empty() ? 0 : static_cast<int>(static_cast<uint32_t>(std::strtol(_string.c_str(), nullptr, 10)));
}

unsigned int __String::uintValue() const
{
    return _string.empty() ? 0u : static_cast<uint32_t>(std::strtol(_string.c_str(), nullptr, 10));
}

float __String::floatValue() const
{
    return static_cast<float>(doubleValue());
}

double __String::doubleValue() const
{
    return _string.empty() ? 0.0 : utils::atof(_string.c_str());
}

bool __String::boolValue() const
{
    return !(_string.empty() || _string == "0" || _string == "false");
}

int __String::compare(const char* text) const
{
    // Stops at the first zero byte, while isEqual compares the full length.
    return std::strcmp(getCString(), text);
}

void __String::append(const std::string& text)
{
    _string.append(text);
}

void __String::appendWithFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text;
    if (formatText(format, args, &text)) {
        _string.append(text);
    }
    va_end(args);
}

__Array* __String::componentsSeparatedByString(const char* separators)
{
    __Array* pieces = __Array::create();
    size_t start = 0;
    // With "a,,b" and ",", start goes 0, 2, 3, 5: the pieces are "a" and "b", and the empty range
    // at 2 is skipped.
    while (start <= _string.size()) {
        size_t end = _string.find_first_of(separators, start);
        if (end == std::string::npos) {
            end = _string.size();
        }
        if (end > start) {
            pieces->addObject(__String::create(_string.substr(start, end - start)));
        }
        start = end + 1;
    }
    return pieces;
}

bool __String::isEqual(const Ref* object)
{
    const auto* other = dynamic_cast<const __String*>(object);
    // The cast yields null for a null object or another type, so both compare unequal.
    return other != nullptr && other->_string == _string;
}

void __String::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__String* __String::clone() const
{
    return create(_string);
}

__String* __String::create(const std::string& text)
{
    auto* made = new __String(text);
    made->autorelease();
    return made;
}

__String* __String::createWithFormat(const char* format, ...)
{
    __String* made = create(std::string());
    va_list args;
    va_start(args, format);
    // If formatting fails, the caller still gets a valid object with empty text.
    made->initWithFormatAndValist(format, args);
    va_end(args);
    return made;
}

__String* __String::createWithData(const unsigned char* data, size_t length)
{
    if (data == nullptr) {
        return nullptr;
    }
    const char* text = reinterpret_cast<const char*>(data);
    // strnlen never reads past length, so the data needs no terminator.
    return create(std::string(text, strnlen(text, length)));
}

__String* __String::createWithContentsOfFile(const std::string& filename)
{
    FileUtils* files = FileUtils::getInstance();
    return create(files != nullptr ? files->getStringFromFile(filename) : std::string());
}

}  // namespace gx
