#include "halvaron_assets/StarterSheet.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "halvaron_assets/AssetSet.h"
#include "platform/GXImage.h"

namespace assets {

namespace {

constexpr const char* kSheet = "Hud";
constexpr int kWidth = 8;
constexpr int kHeight = 4;

// Each frame sits in the middle of a block of its own colour, so that a
// linearly filtered, scaled-up frame blends only with pixels like its own.
struct Frame {
    const char* name;
    int x, y;
};
constexpr Frame kFrames[] = {{"Empty.png", 5, 1}, {"Pixel.png", 1, 1}};

bool whiteAt(int x)
{
    return x < kWidth / 2;
}

// One key of a dictionary and its value element, at an indentation depth.
void put(std::string& out, int depth, const std::string& key, const std::string& element)
{
    const std::string indent(size_t(depth) * 4, ' ');
    out += indent + "<key>" + key + "</key>\n" + indent + element + "\n";
}

std::string text(const std::string& value)
{
    return "<string>" + value + "</string>";
}

std::string plist()
{
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<plist version=\"1.0\">\n"
        "<dict>\n";
    put(out, 1, "frames", "<dict>");
    for (const Frame& frame : kFrames) {
        put(out, 2, frame.name, "<dict>");
        put(out, 3, "frame", text("{{" + std::to_string(frame.x) + "," + std::to_string(frame.y) + "},{1,1}}"));
        put(out, 3, "offset", text("{0,0}"));
        put(out, 3, "rotated", "<false/>");
        put(out, 3, "sourceSize", text("{1,1}"));
        out += "        </dict>\n";
    }
    out += "    </dict>\n";
    put(out, 1, "metadata", "<dict>");
    put(out, 2, "format", "<integer>2</integer>");
    put(out, 2, "size", text("{" + std::to_string(kWidth) + "," + std::to_string(kHeight) + "}"));
    put(out, 2, "textureFileName", text(std::string(kSheet) + ".png"));
    out += "    </dict>\n"
           "</dict>\n"
           "</plist>\n";
    return out;
}

// The texture through the engine's PNG writer, which writes to a file.
bool png(std::string& bytes, std::string& error)
{
    std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4, 0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (whiteAt(x)) {
                for (int c = 0; c < 4; ++c) {
                    pixels[(size_t(y) * kWidth + x) * 4 + c] = 255;
                }
            }
        }
    }
    gx::Image image;
    if (!image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), kWidth, kHeight, 8)) {
        error = "the starter sheet's picture cannot be made";
        return false;
    }
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                       "/halvaron_assets-XXXXXX.png";
    const int fd = mkstemps(&path[0], 4);
    if (fd < 0) {
        error = path + ": cannot make a temporary file";
        return false;
    }
    close(fd);
    const bool saved = image.saveToFile(path, false) && readWhole(path, bytes);
    unlink(path.c_str());
    if (!saved) {
        error = "the starter sheet's picture cannot be written";
    }
    return saved;
}

}  // namespace

bool addStarterSheet(AssetSet& set, std::string& error)
{
    const std::string sheet = std::string(kSheet) + ".plist";
    if (set.has(sheet)) {
        return true;
    }
    std::string texture;
    if (!png(texture, error)) {
        return false;
    }
    if (!set.add(std::string(kSheet) + ".png", std::move(texture), "the starter sheet") ||
        !set.add(sheet, plist(), "the starter sheet")) {
        error = set.error();
        return false;
    }
    return true;
}

}  // namespace assets
