#pragma once
// printf-style formatting into a std::string, and __String, the older
// reference-counted string object that the legacy arrays hold.

#include <cstdarg>
#include <cstddef>
#include <string>

#include "runtime/GXRef.h"

namespace gx {
namespace StringUtils {

// The result holds at most 102,399 characters (longer output is cut) and ends
// at the first zero byte the format produced. A format the C library cannot
// render (for example a wide string with no multibyte form) gives "".
std::string format(const char* format, ...) GX_PRINTF_FORMAT(1, 2);

}  // namespace StringUtils

class __Array;
class DataVisitor;

// A text in a Ref, for the legacy containers. New code uses std::string.
// Formatting follows StringUtils::format (at most 102,399 characters).
class __String : public Ref, public Clonable {
public:
    __String();
    explicit __String(const char* text);
    explicit __String(const std::string& text);
    // Copies the other's text up to its first zero byte.
    __String(const __String& other);
    ~__String() override;
    // Copies the whole text.
    __String& operator=(const __String& other);

    // The text becomes the formatted one; false (text left empty) only when
    // the format buffer cannot be had.
    bool initWithFormat(const char* format, ...) GX_PRINTF_FORMAT(2, 3);
    // The same without emptying first: on failure the text is unchanged.
    bool initWithFormatAndValist(const char* format, va_list args) GX_PRINTF_FORMAT(2, 0);

    // 0 for an empty text; else strtol in base 10, kept to its low 32 bits.
    int intValue() const;
    unsigned int uintValue() const;
    // 0 for an empty text; else utils::atof.
    float floatValue() const;
    double doubleValue() const;
    // False for "", "0" and "false" only ("no" and "False" are true).
    bool boolValue() const;

    const char* getCString() const { return _string.c_str(); }
    int length() const { return static_cast<int>(_string.size()); }
    // strcmp of the text with text.
    int compare(const char* text) const;
    void append(const std::string& text);
    void appendWithFormat(const char* format, ...) GX_PRINTF_FORMAT(2, 3);

    // The pieces between any of the separator characters, empty pieces left
    // out: an autoreleased __Array of autoreleased __Strings.
    __Array* componentsSeparatedByString(const char* separators);

    // True for a __String with the same bytes.
    virtual bool isEqual(const Ref* object);
    virtual void acceptVisitor(DataVisitor& visitor);
    // An autoreleased copy of the whole text.
    __String* clone() const override;

    static __String* create(const std::string& text);
    static __String* createWithFormat(const char* format, ...) GX_PRINTF_FORMAT(1, 2);
    // The bytes up to the first zero byte among them; null for null bytes.
    static __String* createWithData(const unsigned char* data, size_t length);
    // The whole file as text, through the file utilities; empty when it
    // cannot be read.
    static __String* createWithContentsOfFile(const std::string& filename);

    std::string _string;
};

}  // namespace gx
