#include "runtime/gxUtils.h"

#include <cstdlib>
#include <cstring>
#include <sys/time.h>

#include "renderer/GXAffineTransform.h"
#include "scene/GXNode.h"

namespace gx {

namespace utils {

double atof(const char* text)
{
    if (text == nullptr) {
        return 0.0;
    }
    // Long texts are cut to what fits in the buffer; no number is that long.
    char buffer[256];
    std::strncpy(buffer, text, sizeof buffer - 1);
    buffer[sizeof buffer - 1] = '\0';

    // Values written with more decimals than a float holds read the same
    // everywhere when the surplus is dropped before parsing.
    if (char* point = std::strchr(buffer, '.')) {
        const size_t at = static_cast<size_t>(point - buffer);
        if (at <= 247) {
            point[8] = '\0';
        }
    }
    return std::strtod(buffer, nullptr);
}

double gettime()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1000000.0;
}

int64_t getTimeInMilliseconds()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

std::vector<Node*> findChildren(const Node& node, const std::string& name)
{
    std::vector<Node*> found;
    node.enumerateChildren(name, [&found](Node* child) {
        found.push_back(child);
        return false;  // keep searching
    });
    return found;
}

Rect getCascadeBoundingBox(Node* node)
{
    Rect box;
    bool merged = false;
    auto add = [&box, &merged](const Rect& rect) {
        box = merged ? box.unionWithRect(rect) : rect;
        merged = true;
    };
    for (Node* child : node->getChildren()) {
        if (!child->isVisible()) {
            continue;
        }
        const Rect childBox = getCascadeBoundingBox(child);
        if (childBox.size.width > 0 && childBox.size.height > 0) {
            add(childBox);
        }
    }
    const Size& content = node->getContentSize();
    if (content.width > 0 && content.height > 0) {
        add(RectApplyAffineTransform(Rect(0, 0, content.width, content.height),
                                     node->getNodeToWorldAffineTransform()));
    }
    return box;
}

}  // namespace utils

int gxNextPOT(int x)
{
    // Worked on the unsigned pattern so that the edge values wrap instead of
    // overflowing; the shifts copy the sign bit down as an arithmetic shift
    // would.
    uint32_t v = static_cast<uint32_t>(x) - 1u;
    const uint32_t sign = v & 0x80000000u;
    for (int shift = 1; shift <= 16; shift *= 2) {
        uint32_t shifted = v >> shift;
        if (sign != 0) {
            shifted |= ~(0xFFFFFFFFu >> shift);
        }
        v |= shifted;
    }
    return static_cast<int>(v + 1u);
}

}  // namespace gx
