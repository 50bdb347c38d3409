#pragma once
// Ogg Vorbis through libvorbisenc, made so that the same samples always give
// the same bytes: a fixed quality per kind, and the stream's serial number
// taken from a hash of the sound's name rather than from a random source.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace assets {

// Effects are mono at 22,050 Hz, music stereo at 44,100 Hz; each kind keeps
// one quality so a rebuild never changes a file whose recipe did not.
constexpr float kEffectQuality = 0.3f;
constexpr float kMusicQuality = 0.3f;

uint32_t streamSerial(const std::string& name);

// Encodes interleaved 16-bit samples; tags go into the comment header as
// "KEY=value" (the songs' loop points: LOOPSTART and LOOPLENGTH in frames).
[[nodiscard]] bool encodeVorbis(const std::vector<int16_t>& samples, int channels, int rate, float quality,
                                const std::string& name, const std::vector<std::pair<std::string, std::string>>& tags,
                                std::string& bytes, std::string& error);

struct VorbisFacts {
    int channels = 0;
    int rate = 0;
    int64_t frames = 0;
    int64_t loopStart = -1;  // from the LOOPSTART tag, -1 without one
    int64_t loopLength = -1;
};
// Reads an encoded file's header, length and loop tags through libvorbisfile.
[[nodiscard]] bool probeVorbisBytes(const std::string& bytes, VorbisFacts& facts);
// Decodes a whole file to interleaved floats (for tests and checks).
[[nodiscard]] bool decodeVorbisBytes(const std::string& bytes, VorbisFacts& facts, std::vector<float>& samples);

}  // namespace assets
