#include "runtime/GXNS.h"

#include <cstdint>
#include <vector>

#include "runtime/gxUtils.h"

namespace gx {

namespace {

// The two number texts between the first "{" and the first "}", split at
// ","; false unless there are exactly two and neither is empty. Text outside
// the braces is ignored.
bool splitWithForm(const std::string& text, std::string* first, std::string* second)
{
    const size_t open = text.find('{');
    const size_t close = text.find('}');
    if (text.empty() || open == std::string::npos || close == std::string::npos || close < open) {
        return false;
    }
    const std::string content = text.substr(open + 1, close - open - 1);
    if (content.empty() || content.find('{') != std::string::npos) {
        return false;
    }
    const size_t comma = content.find(',');
    if (comma == std::string::npos || content.find(',', comma + 1) != std::string::npos) {
        return false;
    }
    *first = content.substr(0, comma);
    *second = content.substr(comma + 1);
    return !first->empty() && !second->empty();
}

float number(const std::string& piece)
{
    return NumberFromText(piece.data(), piece.size());
}

}  // namespace

// Sheet lists hold thousands of these, nearly all whole numbers: those are
// read digit by digit (a float holds every one of up to seven digits
// exactly, so the value is the one strtod gives, and "-0" stays -0); any
// other text goes through utils::atof.
float NumberFromText(const char* text, size_t length)
{
    const size_t start = length > 0 && text[0] == '-' ? 1 : 0;
    const size_t digits = length - start;
    if (digits >= 1 && digits <= 7) {
        int32_t value = 0;
        size_t at = start;
        for (; at < length && text[at] >= '0' && text[at] <= '9'; ++at) {
            value = value * 10 + (text[at] - '0');
        }
        if (at == length) {
            return start == 1 ? -static_cast<float>(value) : static_cast<float>(value);
        }
    }
    return static_cast<float>(utils::atof(std::string(text, length).c_str()));
}

Rect RectFromString(const std::string& text)
{
    // The content runs from the first "{" to the third "}"; the point part
    // ends at the first "," after its own closing brace.
    const size_t open = text.find('{');
    size_t close = text.find('}');
    for (int i = 0; i < 2 && close != std::string::npos; ++i) {
        close = text.find('}', close + 1);
    }
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return Rect();
    }
    const std::string content = text.substr(open + 1, close - open - 1);
    const size_t pointEnd = content.find('}');
    const size_t comma = pointEnd == std::string::npos ? std::string::npos : content.find(',', pointEnd);
    if (comma == std::string::npos) {
        return Rect();
    }
    std::string x, y, width, height;
    if (!splitWithForm(content.substr(0, comma), &x, &y) || !splitWithForm(content.substr(comma + 1), &width, &height)) {
        return Rect();
    }
    return Rect(number(x), number(y), number(width), number(height));
}

Vec2 PointFromString(const std::string& text)
{
    std::string x, y;
    return splitWithForm(text, &x, &y) ? Vec2(number(x), number(y)) : Vec2(0.0f, 0.0f);
}

Size SizeFromString(const std::string& text)
{
    std::string width, height;
    return splitWithForm(text, &width, &height) ? Size(number(width), number(height)) : Size();
}

}  // namespace gx
