/*
 * Encodes 16-bit samples to Ogg Vorbis in memory, and opens or decodes such bytes again. Encoding
 * pushes the samples through libvorbis in chunks, and writePages moves each finished Ogg page into
 * the result string. Reading goes the other way: openBytes gives libvorbisfile a set of callbacks
 * over a string, and both probeVorbisBytes and decodeVorbisBytes build on it. No state is kept
 * between calls.
 */
#include "halvaron_assets/SoundEncoder.h"

#include <cstring>
#include <cstdio>
#include <cstdlib>

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

namespace assets {

// Clearing the top bit keeps the value within a non-negative int, which is what ogg_stream_init
// takes. An empty name gives 18652613.
uint32_t streamSerial(const std::string& name)
{
    uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : name) {
        hash = (hash ^ c) * 16777619u;
    }
    return hash & 0x7fffffffu;
}

namespace {

// Without flush, libogg hands out a page only once enough data has gathered; with it, whatever is
// waiting goes out, even a short page.
void writePages(ogg_stream_state& stream, std::string& bytes, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) != 0 : ogg_stream_pageout(&stream, &page) != 0) {
        bytes.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
        bytes.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    }
}

// A read position in a borrowed string, which must outlive the OggVorbis_File that uses it. The
// callbacks keep at between 0 and the string's size.
struct Memory {
    const std::string* bytes;
    size_t at = 0;
};

// Follows fread: a read at the end gives 0, and one that runs past it is cut short. With 10 bytes
// and the position at 8, asking for 4 single bytes gives 2.
size_t memoryRead(void* out, size_t size, size_t count, void* source)
{
    auto* memory = static_cast<Memory*>(source);
    const size_t want = size * count;
    const size_t got = std::min(want, memory->bytes->size() - memory->at);
    std::memcpy(out, memory->bytes->data() + memory->at, got);
    memory->at += got;
    return size == 0 ? 0 : got / size;
}

int memorySeek(void* source, ogg_int64_t offset, int whence)
{
    auto* memory = static_cast<Memory*>(source);
    const int64_t base = whence == SEEK_CUR ? static_cast<int64_t>(memory->at)
                         : whence == SEEK_END ? static_cast<int64_t>(memory->bytes->size())
                                              : 0;
    const int64_t target = base + offset;
    // The end itself is a valid target, as libvorbisfile seeks there to learn the length. A
    // refused seek leaves the position alone.
    if (target < 0 || target > static_cast<int64_t>(memory->bytes->size())) {
        return -1;
    }
    memory->at = static_cast<size_t>(target);
    return 0;
}

long memoryTell(void* source)
{
    return static_cast<long>(static_cast<Memory*>(source)->at);
}

// The close callback is null because the string belongs to the caller.
const ov_callbacks kMemoryCallbacks = {memoryRead, memorySeek, nullptr, memoryTell};

// Takes the first tag of that name. A missing tag gives -1, but one whose text is no number gives
// 0.
int64_t tagValue(vorbis_comment* comments, const char* key)
{
    const char* value = comments != nullptr ? vorbis_comment_query(comments, key, 0) : nullptr;
    return value != nullptr ? std::strtoll(value, nullptr, 10) : -1;
}

// After true the caller must call ov_clear. The file keeps the address of memory, so both must
// stay in place until then.
bool openBytes(const std::string& bytes, Memory& memory, OggVorbis_File& file, VorbisFacts& facts)
{
    memory.bytes = &bytes;
    if (ov_open_callbacks(&memory, &file, nullptr, 0, kMemoryCallbacks) != 0) {
        return false;
    }
    const vorbis_info* info = ov_info(&file, -1);
    facts.channels = info->channels;
    facts.rate = static_cast<int>(info->rate);
    facts.frames = ov_pcm_total(&file, -1);
    facts.loopStart = tagValue(ov_comment(&file, -1), "LOOPSTART");
    facts.loopLength = tagValue(ov_comment(&file, -1), "LOOPLENGTH");
    return true;
}

}  // namespace

// channels must be above 0, as the frame count is divided by it. Samples left over after the last
// whole frame are not encoded.
bool encodeVorbis(const std::vector<int16_t>& samples, int channels, int rate, float quality, const std::string& name,
                  const std::vector<std::pair<std::string, std::string>>& tags, std::string& bytes, std::string& error)
{
    bytes.clear();
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        error = name + ": the encoder takes no " + std::to_string(channels) + " channels at " + std::to_string(rate) +
                " Hz";
        return false;
    }
    vorbis_comment comments;
    vorbis_comment_init(&comments);
    for (const auto& [key, value] : tags) {
        vorbis_comment_add_tag(&comments, key.c_str(), value.c_str());
    }
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, static_cast<int>(streamSerial(name)));
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comments, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    // Flushed so that the audio starts on a page of its own, as the Vorbis mapping to Ogg demands.
    writePages(stream, bytes, true);

    const size_t frames = samples.size() / static_cast<size_t>(channels);
    constexpr size_t kChunk = 4096;
    size_t at = 0;
    bool ending = false;
    while (!ending) {
        // 10000 frames go in as 4096, 4096 and 1808; the next count is 0, and writing 0 frames
        // tells libvorbis that the stream ends. Empty input gets there on the first pass.
        const size_t count = std::min(kChunk, frames - at);
        if (count == 0) {
            vorbis_analysis_wrote(&dsp, 0);
            ending = true;
        } else {
            float** planes = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (size_t i = 0; i < count; ++i) {
                for (int c = 0; c < channels; ++c) {
                    // Turns interleaved samples into one plane a channel: in stereo, frame 5 of
                    // channel 1 is samples[11]. Dividing by 32768 maps -32768 to exactly -1.
                    planes[c][i] = static_cast<float>(samples[(at + i) * static_cast<size_t>(channels) +
                                                              static_cast<size_t>(c)]) /
                                   32768.0f;
                }
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            at += count;
        }
        // Drains all blocks that are ready before more samples go in. On the last pass this also
        // brings out what the encoder still held back.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                writePages(stream, bytes, false);
            }
        }
    }
    writePages(stream, bytes, true);
    // The block goes before the dsp state it was made from, and info goes last because the dsp
    // state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comments);
    vorbis_info_clear(&info);
    return true;
}

bool probeVorbisBytes(const std::string& bytes, VorbisFacts& facts)
{
    Memory memory;
    OggVorbis_File file;
    if (!openBytes(bytes, memory, file, facts)) {
        return false;
    }
    ov_clear(&file);
    return true;
}

bool decodeVorbisBytes(const std::string& bytes, VorbisFacts& facts, std::vector<float>& samples)
{
    Memory memory;
    OggVorbis_File file;
    if (!openBytes(bytes, memory, file, facts)) {
        return false;
    }
    samples.clear();
    int section = 0;
    long got = 0;
    float** planes = nullptr;
    // ov_read_float gives the frames read, 0 at the end and a negative number on an error, so only
    // a final 0 means the whole file was decoded. After an error, samples holds what came before
    // it.
    while ((got = ov_read_float(&file, &planes, 4096, &section)) > 0) {
        for (long i = 0; i < got; ++i) {
            for (int c = 0; c < facts.channels; ++c) {
                samples.push_back(planes[c][i]);
            }
        }
    }
    ov_clear(&file);
    return got == 0;
}

}  // namespace assets
