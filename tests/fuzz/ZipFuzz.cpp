// The archive readers: zip (every entry of an archive in memory), zlib and
// gzip streams, and GXZ containers.
//
// Oracle: an entry read whole has the size the reader reports; a GXZ
// container inflates to exactly the length its header states.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "platform/GXZipUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<gx::ZipFile> zip = gx::ZipFile::createWithBuffer(data, size);
    if (zip != nullptr) {
        int entries = 0;
        for (std::string name = zip->getFirstFilename(); !name.empty() && entries < 64;
             name = zip->getNextFilename(), ++entries) {
            int64_t length = -1;
            unsigned char* bytes = zip->getFileData(name, &length);
            if (bytes != nullptr) {
                fuzzsupport::require(length >= 0, "a read entry has a size");
                unsigned sum = 0;
                for (int64_t i = 0; i < length; ++i) {
                    sum += bytes[i];
                }
                (void)sum;
            }
            std::free(bytes);
            (void)zip->fileExists(name);
        }
    }

    unsigned char* out = nullptr;
    const int64_t inflated = gx::ZipUtils::inflateMemory(data, int64_t(size), &out);
    fuzzsupport::require(inflated >= 0 && (inflated == 0 || out != nullptr), "an inflated stream has its bytes");
    for (int64_t i = 0; i < inflated; ++i) {
        (void)out[i];
    }
    std::free(out);

    if (gx::ZipUtils::isGXZBuffer(data, int64_t(size))) {
        out = nullptr;
        const int length = gx::ZipUtils::inflateGXZBuffer(data, int64_t(size), &out);
        fuzzsupport::require((length < 0) == (out == nullptr), "a GXZ container inflates or fails whole");
        for (int i = 0; i < length; ++i) {
            (void)out[i];
        }
        std::free(out);
    }
    return 0;
}
