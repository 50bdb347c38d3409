// Decoding and mixing: Ogg Vorbis through libvorbisfile, the channels mixed
// into stereo at the mixer's rate, and the thread that hands the mix to the
// sound output (the PulseAudio server; waveOut on Windows) when there is one.
//
// The clock, not the mixer, decides when a channel has played out; the
// mixer keeps its own read position per channel and only follows along.
#include "fmod/FmodLocal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#include <mmreg.h>
#include <mmsystem.h>
#else
#include <pulse/error.h>
#include <pulse/simple.h>
#endif
#include <vorbis/vorbisfile.h>

namespace FMOD {
namespace local {

namespace {

// Follows the fread contract that vorbisfile expects and answers in whole items, not bytes: 10
// bytes got for items of 4 count as 2. An error and the end both come back as 0, and a size of 0
// is caught before the division.
size_t readSource(void* buffer, size_t size, size_t count, void* source)
{
    const long got = static_cast<ByteSource*>(source)->read(buffer, size * count);
    return got <= 0 || size == 0 ? 0 : static_cast<size_t>(got) / size;
}

// Follows fseek: 0 when the move worked, -1 when it did not. Any whence other than SEEK_CUR or
// SEEK_END counts from the start. A negative target is refused before the cast, which would
// otherwise turn it into a huge unsigned offset.
int seekSource(void* source, ogg_int64_t offset, int whence)
{
    auto* bytes = static_cast<ByteSource*>(source);
    int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<int64_t>(bytes->tell());
    } else if (whence == SEEK_END) {
        base = static_cast<int64_t>(bytes->size());
    }
    const int64_t target = base + offset;
    return target >= 0 && bytes->seek(static_cast<uint64_t>(target)) ? 0 : -1;
}

long tellSource(void* source)
{
    return static_cast<long>(static_cast<ByteSource*>(source)->tell());
}

// The null entry is the close callback, so ov_clear leaves the ByteSource alone. Whoever opened
// the source still owns it and must keep it alive until ov_clear has run.
const ov_callbacks kSourceCallbacks = {readSource, seekSource, nullptr, tellSource};

// Decodes up to frames frames, interleaved, appended to out; frames read, 0
// at the end, -1 on damage.
long decodeSome(OggVorbis_File* file, int channels, long frames, std::vector<float>* out)
{
    // Will point at the decoder's own buffers, one per channel, which hold only until the next
    // call on the file; hence the copy into out below.
    float** planes = nullptr;
    int section = 0;
    // May give fewer frames than asked for, so callers loop until they have enough or get 0 or -1.
    const long got = ov_read_float(file, &planes, static_cast<int>(frames), &section);
    if (got <= 0) {
        return got < 0 ? -1 : 0;
    }
    // Asked again after each read, because a chained file can change its channel count from one
    // section to the next while out must keep a fixed layout. With 2 channels wanted and a mono
    // section, c = 1 becomes min(1, 0) = 0 and the one channel goes to both sides; surplus
    // channels are dropped.
    const int streamChannels = ov_info(file, -1)->channels;
    for (long i = 0; i < got; ++i) {
        for (int c = 0; c < channels; ++c) {
            out->push_back(planes[std::min(c, streamChannels - 1)][i]);
        }
    }
    return got;
}

}  // namespace

// Opens the file just to read its header and length. Only mono and stereo with a positive rate are
// accepted, and info is written only when the answer is true.
bool probeVorbis(ByteSource& source, AudioInfo* info)
{
    OggVorbis_File file;
    if (ov_open_callbacks(&source, &file, nullptr, 0, kSourceCallbacks) != 0) {
        return false;
    }
    const vorbis_info* vi = ov_info(&file, -1);
    const bool fits = vi != nullptr && vi->channels >= 1 && vi->channels <= 2 && vi->rate > 0;
    if (fits) {
        info->channels = vi->channels;
        info->rate = static_cast<int>(vi->rate);
        // ov_pcm_total answers a negative error code when the length cannot be told; that becomes
        // 0 frames here.
        info->frames = std::max<int64_t>(0, ov_pcm_total(&file, -1));
    }
    ov_clear(&file);
    return fits;
}

// Appends the whole file to samples, interleaved in the file's own channel count. Damage ends the
// loop with -1 and answers false, but the frames decoded before it stay in samples.
bool decodeVorbis(ByteSource& source, std::vector<float>* samples)
{
    OggVorbis_File file;
    if (ov_open_callbacks(&source, &file, nullptr, 0, kSourceCallbacks) != 0) {
        return false;
    }
    const int channels = ov_info(&file, -1)->channels;
    long got = 0;
    while ((got = decodeSome(&file, channels, 4096, samples)) > 0) {
    }
    ov_clear(&file);
    return got == 0;
}

// A stream read while it plays, through the file system it was made with.
class StreamDecoder {
public:
    // Never throws for a bad file: whatever fails, _open stays false, and at() then answers
    // silence. The source is opened first because the Vorbis file reads through it.
    StreamDecoder(const FileSystem& files, const std::string& path)
    {
        if (openFile(files, path, &_source) == FMOD_OK &&
            ov_open_callbacks(_source.get(), &_file, nullptr, 0, kSourceCallbacks) == 0) {
            const vorbis_info* vi = ov_info(&_file, -1);
            _open = vi != nullptr && vi->channels >= 1 && vi->channels <= 2 && vi->rate > 0;
            if (_open) {
                _channels = vi->channels;
                _info.channels = vi->channels;
                _info.rate = static_cast<int>(vi->rate);
                _info.frames = std::max<int64_t>(0, ov_pcm_total(&_file, -1));
            } else {
                // The destructor clears only when _open is set, so a file that opened but has an
                // unfit format must be cleared here.
                ov_clear(&_file);
            }
        }
    }
    StreamDecoder(const FileSystem& files, const SoundImpl& sound) : StreamDecoder(files, sound.path) {}
    bool open() const { return _open; }
    const AudioInfo& info() const { return _info; }
    // The body runs before the members are destroyed, so _source still exists while ov_clear
    // tidies up the file that refers to it.
    ~StreamDecoder()
    {
        if (_open) {
            ov_clear(&_file);
        }
    }
    // OggVorbis_File owns decoder memory through plain pointers; a copy would have it freed twice.
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Sample c of frame n, 0 past the end or on damage. Frames are asked for
    // in rising order, except after a wrap to the start.
    float at(int64_t frame, int c)
    {
        if (!_open || frame < 0) {
            return 0.0f;
        }
        // Behind the buffer, as after a loop's wrap: the file is sought and the buffer started
        // afresh at that frame. If the seek fails, buffer and _first keep their old, matching
        // values.
        if (frame < _first) {
            if (ov_pcm_seek(&_file, frame) != 0) {
                return 0.0f;
            }
            _buffer.clear();
            _first = frame;
        }
        // A jump ahead is decoded through, not sought, dropping and refilling the buffer until the
        // frame lies inside it.
        while (frame >= _first + bufferedFrames()) {
            // Keep only what is still ahead, so the buffer stays small.
            const int64_t drop = std::min<int64_t>(bufferedFrames(), std::max<int64_t>(0, frame - 1 - _first));
            // The frame before the wanted one is kept, since mix() reads a frame and its
            // successor, and at a slow rate comes back to the first of them; without it each such
            // step would seek. With _first 0, 4096 frames buffered and frame 4096 wanted, 4095 are
            // dropped, _first becomes 4095 and one old frame remains.
            _buffer.erase(_buffer.begin(), _buffer.begin() + drop * _channels);
            _first += drop;
            if (decodeSome(&_file, _channels, 4096, &_buffer) <= 0) {
                return 0.0f;
            }
        }
        return _buffer[static_cast<size_t>((frame - _first) * _channels + c)];
    }

private:
    // _channels starts at 1 and is set only from an accepted header, so this never divides by
    // zero.
    int64_t bufferedFrames() const { return static_cast<int64_t>(_buffer.size()) / _channels; }

    int _channels = 1;
    AudioInfo _info;
    std::unique_ptr<ByteSource> _source;
    OggVorbis_File _file{};
    bool _open = false;
    std::vector<float> _buffer;
    // The file's frame number of the buffer's first frame: _buffer holds the frames from _first up
    // to, not including, _first + bufferedFrames(). Whatever erases from the front must move this
    // by the same number of frames.
    int64_t _first = 0;
};

// Reads and decodes a whole file into stereo at the mixer's rate, so that mixInstance can add it
// without any conversion. The result is never null; on any failure its pcm is left unfilled, and
// mixInstance passes over such a stem.
std::shared_ptr<DecodedStem> decodeStem(const FileSystem& files, const std::string& path)
{
    auto stem = std::make_shared<DecodedStem>();
    std::unique_ptr<ByteSource> source;
    std::string bytes;
    if (openFile(files, path, &source) != FMOD_OK || readWhole(*source, &bytes) != FMOD_OK) {
        return stem;
    }
    AudioInfo info;
    std::vector<float> samples;
    auto probe = memorySource(&bytes);
    // Probing reads and seeks in its source, so decoding gets one of its own.
    auto decode = memorySource(&bytes);
    if (!probeVorbis(*probe, &info) || !decodeVorbis(*decode, &samples) || samples.empty()) {
        return stem;
    }
    // Linear steps between the file's frames, as the channels are mixed.
    const int channels = info.channels;
    // Counted from what was really decoded rather than from info.frames, so the indexes below
    // cannot leave samples.
    const int64_t have = static_cast<int64_t>(samples.size()) / channels;
    // File frames per mixer frame. A file at half the mixer's rate gives 0.5, so 1000 frames
    // become 2000.
    const double step = static_cast<double>(info.rate) / kMixRate;
    stem->frames = static_cast<int64_t>(std::floor(static_cast<double>(have) / step));
    stem->pcm.resize(static_cast<size_t>(2 * stem->frames));
    for (int64_t f = 0; f < stem->frames; ++f) {
        // With step 0.5 and f = 3, at is 1.5: whole is 1, next is 2 and part is 0.5, giving the
        // value midway between frames 1 and 2. The last frame has no successor, so next is held at
        // have - 1.
        const double at = static_cast<double>(f) * step;
        const auto whole = static_cast<int64_t>(at);
        const int64_t next = std::min(whole + 1, have - 1);
        const auto part = static_cast<float>(at - static_cast<double>(whole));
        for (int c = 0; c < 2; ++c) {
            // A mono file has only channel 0, which then fills both sides.
            const int from = std::min(c, channels - 1);
            const float a = samples[static_cast<size_t>(whole * channels + from)];
            const float b = samples[static_cast<size_t>(next * channels + from)];
            stem->pcm[static_cast<size_t>(2 * f + c)] = a + (b - a) * part;
        }
    }
    return stem;
}

namespace {

// One sample of channel c at a frame counted in the sound's own rate. The frame may lie past the
// end, as the cursor is not wrapped inside a block: a sound with loops left folds it back, any
// other gives silence. The check for zero frames comes before the modulo that would divide by it.
float sampleOf(SystemImpl& system, ChannelSlot& slot, int64_t frame, int c)
{
    SoundImpl& sound = *slot.sound;
    if (frame >= sound.info.frames) {
        if (!sound.loops() || slot.loopsLeft == 0 || sound.info.frames == 0) {
            return 0.0f;
        }
        frame %= sound.info.frames;
    }
    if (sound.stream()) {
        // The file is opened when the first sample is wanted, and the decoder then stays with the
        // slot, because its read position belongs to this one channel.
        if (slot.decoder == nullptr) {
            slot.decoder = std::make_shared<StreamDecoder>(system.files, sound);
        }
        return slot.decoder->at(frame, c);
    }
    const size_t at = static_cast<size_t>(frame) * sound.info.channels + c;
    // The header's length can be more than was decoded, for instance after damage; the missing
    // part is silent.
    return at < sound.pcm.size() ? sound.pcm[at] : 0.0f;
}

}  // namespace

// Overwrites stereo with frames interleaved pairs: channels first, then events, then the clamp.
// The output threads call it holding layerLock, since it changes slots, sounds and instances as it
// goes.
void mix(SystemImpl& system, float* stereo, int frames)
{
    std::fill(stereo, stereo + 2 * frames, 0.0f);
    for (ChannelSlot& slot : system.slots) {
        if (!system.settle(slot) || !system.running(slot)) {
            continue;
        }
        SoundImpl& sound = *slot.sound;
        // A sample is decoded when it is first mixed. The flag is set whatever decodeVorbis
        // answers, so a damaged sample is not decoded again for every block; what came before the
        // damage is heard.
        if (!sound.stream() && !sound.decoded) {
            auto bytes = memorySource(&sound.bytes);
            decodeVorbis(*bytes, &sound.pcm);
            sound.decoded = true;
        }
        const float gain = system.gainOf(slot);
        float left = gain;
        float right = gain;
        if (sound.info.channels == 1) {
            // Equal power across the field: both sides at 0.707 in the middle.
            const double angle = (slot.pan + 1.0) * M_PI / 4.0;
            // Pan -1 gives angle 0, so left 1 and right 0; pan 1 gives a quarter turn and the
            // reverse. The squares of the two gains add up to 1 at every position.
            left *= static_cast<float>(std::cos(angle));
            right *= static_cast<float>(std::sin(angle));
        } else {
            // A stereo sound is balanced rather than moved: only the side turned away from gets
            // quieter. Pan 0.5 gives left 0.5 and right 1; in the middle both keep the full gain.
            left *= std::min(1.0f, 1.0f - slot.pan);
            right *= std::min(1.0f, 1.0f + slot.pan);
        }
        // Sound frames per mixer frame. The cursor counts in the sound's frames and keeps its
        // fraction, so one step serves both rate conversion and pitch.
        const double step = static_cast<double>(slot.frequency) / kMixRate;
        const int last = sound.info.channels - 1;
        for (int i = 0; i < frames; ++i) {
            const auto whole = static_cast<int64_t>(slot.cursor);
            const auto part = static_cast<float>(slot.cursor - static_cast<double>(whole));
            int64_t next = whole + 1;
            // No blending across a loop's wrap: a stream would be sought back
            // to its start for one sample.
            if (sound.info.frames > 0 && next % sound.info.frames < whole % sound.info.frames) {
                // In a sound of 100 frames, whole 99 gives next 100, and 0 < 99 marks the wrap;
                // frame 99 is then held instead of blended with frame 0.
                next = whole;
            }
            const float l0 = sampleOf(system, slot, whole, 0);
            const float r0 = sampleOf(system, slot, whole, last);
            const float l1 = sampleOf(system, slot, next, 0);
            const float r1 = sampleOf(system, slot, next, last);
            stereo[2 * i] += left * (l0 + (l1 - l0) * part);
            stereo[2 * i + 1] += right * (r0 + (r1 - r0) * part);
            slot.cursor += step;
        }
        if (sound.loops() && sound.info.frames > 0 && slot.cursor >= static_cast<double>(sound.info.frames)) {
            // Keeps the fraction, so the pitch does not slip at the wrap: 100.25 in a sound of 100
            // frames becomes 0.25.
            slot.cursor = std::fmod(slot.cursor, static_cast<double>(sound.info.frames));
        }
    }
    // Added before the clamp, so the limit of -1 to 1 holds for channels and events together.
    mixEvents(system, stereo, frames);
    for (int i = 0; i < 2 * frames; ++i) {
        stereo[i] = std::clamp(stereo[i], -1.0f, 1.0f);
    }
}

// ---- events ---------------------------------------------------------------------------------

namespace {

// A muffled stem's low-pass: wide open at 0, 500 Hz at 1, evenly in pitch between.
constexpr double kMuffledHertz = 500.0;
constexpr double kOpenHertz = 20000.0;

}  // namespace

// Works out how one stem sounds under the given parameters. With a name, that parameter counts as
// having the value change, whatever the map says, so a change can be tried without touching the
// map; a null name uses the map as it stands.
StemMix stemMix(const std::map<std::string, float>& parameters, const Stem& stem, const char* name, float change)
{
    StemMix out;
    for (const StemBinding& binding : stem.bindings) {
        const bool changed = name != nullptr && binding.parameter == name;
        const auto found = changed ? parameters.end() : parameters.find(binding.parameter);
        const bool set = changed || found != parameters.end();
        const double value = changed ? static_cast<double>(change) : set ? static_cast<double>(found->second) : 0.0;
        switch (binding.kind) {
        case StemBinding::Kind::Select:
            // Every Select binding must match for the stem to be heard. The value is rounded
            // first, so 1.6 selects 2, and an unset parameter counts as 0.
            out.on = out.on && std::lround(value) == binding.value;
            break;
        case StemBinding::Kind::Scale:
            // An unset parameter leaves the gain alone, whereas one set to 0 silences the stem.
            // Several bindings multiply: 0.5 and 0.5 give 0.25.
            out.gain *= set ? static_cast<float>(std::clamp(value, 0.0, 1.0)) : 1.0f;
            break;
        case StemBinding::Kind::Muffle:
            // Unlike the gain this does not add up: the last Muffle binding decides.
            out.muffle = std::clamp(value, 0.0, 1.0);
            break;
        }
    }
    return out;
}

namespace {

void mixInstance(InstanceImpl& instance, float gain, float* stereo, int frames)
{
    const DescriptionImpl& description = *instance.description;
    // The timeline is taken over once, when the flag asks for it; after that mixMs advances only
    // by the frames mixed, so blocks join without gaps or repeats.
    if (instance.mixFromTimeline) {
        instance.settle();
        instance.mixMs = instance.timelineMs;
        instance.mixFromTimeline = false;
    }
    // Round the loop region; without one the event plays through once and
    // its stems fall silent at their ends.
    const bool looping = description.loopEndMs > description.loopStartMs && description.loopStartMs >= 0;
    const auto loopStart = static_cast<double>(description.loopStartMs);
    const auto loopEnd = static_cast<double>(description.loopEndMs);
    // Folds a time at or past the loop's end back into the region: with a loop from 1000 to 5000
    // ms, 5200 becomes 1200. Times before the region pass unchanged, so an intro plays once.
    const auto advance = [&](double ms) {
        if (looping && ms >= loopEnd) {
            ms = loopStart + std::fmod(ms - loopStart, loopEnd - loopStart);
        }
        return ms;
    };
    const double msPerFrame = 1000.0 / kMixRate;
    constexpr double kFramesPerMs = kMixRate / 1000.0;
    // The loop is also held in whole mixer frames, because the runs below copy whole frames.
    const auto wrapAt = static_cast<int64_t>(std::llround(loopEnd * kFramesPerMs));
    const auto wrapBy = static_cast<int64_t>(std::llround((loopEnd - loopStart) * kFramesPerMs));
    auto first = static_cast<int64_t>(std::llround(instance.mixMs * kFramesPerMs));
    if (looping && first >= wrapAt && wrapBy > 0) {
        // With wrapAt 500 and wrapBy 400 the loop starts at frame 100, and first 930 becomes 100 +
        // 430 % 400 = 130.
        first = wrapAt - wrapBy + (first - wrapAt) % wrapBy;
    }
    for (size_t k = 0; k < instance.stems.size() && k < description.stems.size(); ++k) {
        StemPlay& play = instance.stems[k];
        const StemMix how = stemMix(instance.parameters, description.stems[k]);
        // A stem passed over loses no time: all stems start from the same first frame, so one
        // switched on later comes in together with the others.
        if (play.sound == nullptr || play.sound->pcm.empty() || !how.on || how.gain <= 0.0f) {
            continue;
        }
        const float level = gain * how.gain;
        // Halfway, at muffle 0.5, this is about 3162 Hz, the geometric mean of the two limits.
        const double cutoff = kOpenHertz * std::pow(kMuffledHertz / kOpenHertz, how.muffle);
        // Weight of the new input in a one-pole low-pass: near 1 the output follows the input,
        // near 0 it moves slowly and the highs are lost.
        const auto a = static_cast<float>(1.0 - std::exp(-2.0 * M_PI * cutoff / kMixRate));
        const float* pcm = play.sound->pcm.data();
        const int64_t end = play.sound->frames;
        // Runs of frames up to the loop's end, each added straight from
        // memory: the stem is already stereo at the mixer's rate.
        int64_t at = first;
        for (int i = 0; i < frames;) {
            // With at 480, wrapAt 500, wrapBy 400 and 100 frames to fill, the first run is 20
            // frames; at then goes from 500 to 100 and the second run takes the other 80.
            const int64_t run = looping && at < wrapAt ? std::min<int64_t>(frames - i, wrapAt - at) : frames - i;
            // A stem may end before the loop does. Nothing past its end is read, yet i and at
            // still move by the full run, which keeps it in step.
            const int64_t heard = std::clamp<int64_t>(end - at, 0, run);
            float* out = stereo + 2 * i;
            const float* in = pcm + 2 * at;
            if (how.muffle > 0) {
                for (int64_t f = 0; f < heard; ++f) {
                    // The filter's state lives in play, so it carries over from run to run and
                    // block to block; starting from zero each time would click.
                    play.low[0] += a * (in[2 * f] - play.low[0]);
                    play.low[1] += a * (in[2 * f + 1] - play.low[1]);
                    out[2 * f] += level * play.low[0];
                    out[2 * f + 1] += level * play.low[1];
                }
            } else {
                for (int64_t f = 0; f < 2 * heard; ++f) {
                    out[f] += level * in[f];
                }
            }
            i += static_cast<int>(run);
            at += run;
            if (looping && at >= wrapAt) {
                at -= wrapBy;
            }
        }
    }
    // Moved on once, after the stems, since each of them begins at the same mixMs.
    instance.mixMs = advance(instance.mixMs + frames * msPerFrame);
}

}  // namespace

void mixEvents(SystemImpl& system, float* stereo, int frames)
{
    if (system.studio == nullptr) {
        return;
    }
    // Events play in the music group, under its volume and pause.
    const GroupImpl* group = system.master;
    // The master group stands in when no group has this name.
    for (const auto& made : system.groups) {
        if (made->name == "Music Group") {
            group = made.get();
        }
    }
    float gain = 1.0f;
    // Volumes multiply up to the root, so 0.5 inside 0.8 gives 0.4, and a pause anywhere on the
    // way silences the events. Returning before mixInstance also leaves each mixMs where it was.
    for (const GroupImpl* g = group; g != nullptr; g = g->parent) {
        if (g->paused) {
            return;
        }
        gain *= g->volume;
    }
    for (const auto& bank : system.studio->banks) {
        for (const auto& description : bank->events) {
            for (const auto& instance : description->instances) {
                if (instance->playing && !instance->waiting && !instance->paused && !instance->stems.empty()) {
                    mixInstance(*instance, gain * instance->volume, stereo, frames);
                }
            }
        }
    }
}

// ---- the sound output ----------------------------------------------------------------

#ifdef _WIN32
// waveOut: a ring of 10 ms blocks kept queued on the device, 50 ms ahead as
// on the sound server; each block is mixed again as the device returns it.
class Output {
public:
    // Takes over the device and the event, which the destructor closes. The thread is started in
    // the body, after the members it uses have been set.
    Output(SystemImpl& system, HWAVEOUT device, HANDLE returned)
        : _system(system), _device(device), _returned(returned)
    {
        _thread = std::thread([this] { run(); });
    }
    ~Output()
    {
        // The flag goes up before the event wakes the thread, and the device is closed only after
        // the join, as the thread uses it to its last line. The caller must not hold layerLock
        // here: the thread may be waiting for it, and the join would never end.
        _stopping = true;
        SetEvent(_returned);
        _thread.join();
        waveOutClose(_device);
        CloseHandle(_returned);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

private:
    static constexpr int kFrames = kMixRate / 100;  // 10 ms a block
    static constexpr int kBlocks = 5;

    void run()
    {
        // One buffer for all blocks, never resized, because each header points into it.
        std::vector<float> samples(static_cast<size_t>(kBlocks) * 2 * kFrames);
        WAVEHDR headers[kBlocks] = {};
        bool failed = false;
        for (int i = 0; i < kBlocks && !failed; ++i) {
            headers[i].lpData = reinterpret_cast<LPSTR>(samples.data() + static_cast<size_t>(i) * 2 * kFrames);
            headers[i].dwBufferLength = static_cast<DWORD>(2 * kFrames * sizeof(float));
            failed = waveOutPrepareHeader(_device, &headers[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR;
            // Marked returned so the first turn fills and queues it.
            headers[i].dwFlags |= WHDR_DONE;
        }
        while (!_stopping && !failed) {
            for (WAVEHDR& header : headers) {
                if ((header.dwFlags & WHDR_DONE) == 0) {
                    continue;
                }
                {
                    // Held for the mixing alone, so the game's thread is not kept waiting while
                    // the device is handed a block.
                    Guard guard(layerLock());
                    mix(_system, reinterpret_cast<float*>(header.lpData), kFrames);
                }
                // Cleared before the write, since from then on the device may set it at any
                // moment.
                header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
                if (waveOutWrite(_device, &header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
                    std::fprintf(stderr, "Sound output stopped: the device took no more blocks\n");
                    failed = true;
                    break;
                }
            }
            // The event resets itself and several returned blocks can merge into one signal, so
            // each turn looks at all the headers. The timeout bounds the wait should a signal not
            // come.
            WaitForSingleObject(_returned, 100);
        }
        // Makes the device give back the blocks still queued; a block in the queue cannot be
        // unprepared.
        waveOutReset(_device);
        for (WAVEHDR& header : headers) {
            // When preparing failed partway, the later headers were never prepared and are passed
            // over.
            if ((header.dwFlags & WHDR_PREPARED) != 0) {
                waveOutUnprepareHeader(_device, &header, sizeof(WAVEHDR));
            }
        }
    }

    SystemImpl& _system;
    HWAVEOUT _device;
    HANDLE _returned;  // signalled by the device as each block comes back
    std::atomic<bool> _stopping{false};
    std::thread _thread;
};

// Null means there is no output and the layer runs silently; the reason goes to stderr.
OutputPtr openOutput(SystemImpl& system)
{
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    format.nChannels = 2;
    format.nSamplesPerSec = kMixRate;
    format.wBitsPerSample = 32;
    format.nBlockAlign = static_cast<WORD>(format.nChannels * sizeof(float));
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    HANDLE returned = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (returned == nullptr) {
        std::fprintf(stderr, "Sound output cannot be opened: no event for the device (error %lu); playing silent\n",
                     static_cast<unsigned long>(GetLastError()));
        return nullptr;
    }
    HWAVEOUT device = nullptr;
    const MMRESULT opened =
        waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(returned), 0, CALLBACK_EVENT);
    if (opened != MMSYSERR_NOERROR) {
        std::fprintf(stderr, "Sound output cannot be opened: the device refused (error %u); playing silent\n",
                     static_cast<unsigned>(opened));
        // No Output exists yet to own the event, so it is closed here.
        CloseHandle(returned);
        return nullptr;
    }
    return OutputPtr(new Output(system, device, returned));
}
#else
// Needs no timer: pa_simple_write blocks until the server has taken the block, and that paces the
// mixing.
class Output {
public:
    Output(SystemImpl& system, pa_simple* server) : _system(system), _server(server)
    {
        _thread = std::thread([this] { run(); });
    }
    ~Output()
    {
        _stopping = true;
        // The thread may be inside a write, so the server connection is freed only after it has
        // ended. As on Windows, the caller must not hold layerLock during the join.
        _thread.join();
        pa_simple_free(_server);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

private:
    void run()
    {
        constexpr int kFrames = kMixRate / 100;  // 10 ms a block
        std::vector<float> block(2 * kFrames);
        while (!_stopping) {
            {
                // Released before the write, which can block for about a block's length and would
                // otherwise hold up every other user of the lock.
                Guard guard(layerLock());
                mix(_system, block.data(), kFrames);
            }
            int error = 0;
            if (pa_simple_write(_server, block.data(), block.size() * sizeof(float), &error) < 0) {
                std::fprintf(stderr, "Sound output stopped: %s\n", pa_strerror(error));
                // Ends only the thread; the object stays, and its destructor still joins and frees
                // the connection.
                return;
            }
        }
    }

    SystemImpl& _system;
    pa_simple* _server;
    std::atomic<bool> _stopping{false};
    std::thread _thread;
};

OutputPtr openOutput(SystemImpl& system)
{
    const pa_sample_spec format = {PA_SAMPLE_FLOAT32LE, kMixRate, 2};
    pa_buffer_attr buffering;
    // The largest unsigned value asks the server for its own default, here and in the fields
    // below.
    buffering.maxlength = static_cast<uint32_t>(-1);
    // In bytes: a twentieth of a second of frames, times two channels, times the size of a float.
    // A short queue lets a volume change or a stop be heard soon.
    buffering.tlength = static_cast<uint32_t>(kMixRate / 20 * 2 * sizeof(float));  // 50 ms ahead
    buffering.prebuf = static_cast<uint32_t>(-1);
    buffering.minreq = static_cast<uint32_t>(-1);
    buffering.fragsize = static_cast<uint32_t>(-1);
    int error = 0;
    pa_simple* server = pa_simple_new(nullptr, "Halvaron", PA_STREAM_PLAYBACK, nullptr, "Game", &format,
                                      nullptr, &buffering, &error);
    if (server == nullptr) {
        // Said, not swallowed: without it a missing sound server is heard
        // as silence with nothing to tell why.
        std::fprintf(stderr, "Sound output cannot be opened: %s; playing silent\n", pa_strerror(error));
        return nullptr;
    }
    return OutputPtr(new Output(system, server));
}
#endif

// Defined here, where Output is a complete type, so that other code can hold an OutputPtr without
// knowing it. Deleting joins the mixing thread.
void OutputCloser::operator()(Output* output) const
{
    delete output;
}

}  // namespace local
}  // namespace FMOD
