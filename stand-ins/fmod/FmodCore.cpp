// The layer's shared machinery: its lock and clock, the call log and the
// failure switches, file access with and without the game's callbacks, the
// loading thread, the bank text, and the controls that tests use.
#include "fmod/FmodLocal.h"
#include "fmod/FmodStandIn.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <condition_variable>
#include <future>
#include <sstream>

namespace FMOD {
namespace local {

namespace {

// Holds the state and helpers that the sound layer's parts share. Files are read through one
// ByteSource interface, whether they come from callbacks, disk or memory, and bank text is parsed
// line by line into events and stems. Loading jobs run on background threads behind a gate, either
// on their own or in order through a queue. Most of the control functions at the end take the
// layer lock before touching systems or the clock. Those that wait for background jobs do so
// before taking it, because a landing job needs that lock.
bool _recording = false;
std::vector<std::string> _calls;
Switches _switches;
bool _manualClock = false;
// Current time of the hand-stepped clock in milliseconds; now() returns it only while _manualClock
// is set.
double _manualMs = 0;

// Through the game's file callbacks; the handle is closed with the source.
class CallbackSource final : public ByteSource {
public:
    // Takes over an already opened handle, which the destructor closes through a copy of the
    // callbacks kept here.
    CallbackSource(const FileSystem& files, void* handle, unsigned size)
        : _files(files), _handle(handle), _size(size) {}
    ~CallbackSource() override { _files.close(_handle, nullptr); }
    uint64_t size() const override { return _size; }
    long read(void* buffer, size_t bytes) override
    {
        // Limits the request to what is left: with size 100 and position 90, asking for 32 bytes
        // reads 10. The comparison comes first because the subtraction is unsigned.
        const size_t asked = std::min<size_t>(bytes, _size > _position ? _size - _position : 0);
        if (asked == 0) {
            return 0;
        }
        unsigned got = 0;
        const FMOD_RESULT result = _files.read(_handle, buffer, static_cast<unsigned>(asked), &got, nullptr);
        // End of file is no failure here: the bytes that did arrive are still returned.
        if (result != FMOD_OK && result != FMOD_ERR_FILE_EOF) {
            return -1;
        }
        // Keeps the position within the size even if the callback reports more bytes than were
        // asked for.
        got = std::min<unsigned>(got, static_cast<unsigned>(asked));
        _position += got;
        return static_cast<long>(got);
    }
    bool seek(uint64_t position) override
    {
        // The range test runs before the cast; _size came from an unsigned value, so a position
        // that passes fits into one.
        if (position > _size || _files.seek(_handle, static_cast<unsigned>(position), nullptr) != FMOD_OK) {
            return false;
        }
        _position = position;
        return true;
    }
    uint64_t tell() const override { return _position; }

private:
    FileSystem _files;
    void* _handle;
    uint64_t _size;
    uint64_t _position = 0;
};

// Owns the open FILE and closes it when destroyed.
class DiskSource final : public ByteSource {
public:
    DiskSource(std::FILE* file, uint64_t size) : _file(file), _size(size) {}
    ~DiskSource() override { std::fclose(_file); }
    uint64_t size() const override { return _size; }
    long read(void* buffer, size_t bytes) override
    {
        const size_t got = std::fread(buffer, 1, bytes, _file);
        // Bytes read before an error are still returned; -1 means that nothing arrived and the
        // stream is in error.
        return got == 0 && std::ferror(_file) ? -1 : static_cast<long>(got);
    }
    bool seek(uint64_t position) override
    {
        // fseeko would accept a position beyond the end, so the size test is what refuses it.
        return position <= _size && fseeko(_file, static_cast<off_t>(position), SEEK_SET) == 0;
    }
    uint64_t tell() const override { return static_cast<uint64_t>(ftello(_file)); }

private:
    std::FILE* _file;
    uint64_t _size;
};

// Reads from a string it does not own. The string must outlive the source and must not shrink
// below the read position, since read subtracts that position from the current size.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(const std::string* bytes) : _bytes(bytes) {}
    uint64_t size() const override { return _bytes->size(); }
    long read(void* buffer, size_t bytes) override
    {
        const size_t got = std::min(bytes, _bytes->size() - _position);
        std::memcpy(buffer, _bytes->data() + _position, got);
        _position += got;
        return static_cast<long>(got);
    }
    bool seek(uint64_t position) override
    {
        if (position > _bytes->size()) {
            return false;
        }
        _position = static_cast<size_t>(position);
        return true;
    }
    uint64_t tell() const override { return _position; }

private:
    const std::string* _bytes;
    size_t _position = 0;
};

}  // namespace

// Recursive because functions holding it call others that take it again: reset calls
// useManualClock under the lock. As a function-local static it is built on first use.
std::recursive_mutex& layerLock()
{
    static std::recursive_mutex lock;
    return lock;
}

double now()
{
    if (_manualClock) {
        return _manualMs;
    }
    using namespace std::chrono;
    // The steady clock does not follow changes to the system time, so measured positions cannot
    // jump with them.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// The file named by HALVARON_SOUND_CALLS, opened once on the first call; null
// when the variable is unset or the file cannot be written. The log stays
// open for the process's life: the lines are flushed one by one, so nothing
// is lost when the program is killed.
std::FILE* callFile()
{
    // The initialiser runs once, even with several threads calling, so a failed open is reported
    // once and not tried again.
    static std::FILE* file = [] {
        const char* path = std::getenv(StandIn::kCallFileVariable);
        if (path == nullptr || *path == '\0') {
            return static_cast<std::FILE*>(nullptr);
        }
        std::FILE* opened = std::fopen(path, "a");
        if (opened == nullptr) {
            std::fprintf(stderr, "sound layer: cannot write the call log %s\n", path);
        }
        return opened;
    }();
    return file;
}

// One formatted line to the call file, and to the kept calls when asked
// and recording.
void emit(bool toCalls, const char* format, va_list args)
{
    std::FILE* file = callFile();
    const bool keep = toCalls && _recording;
    // Leaves before formatting when the line has nowhere to go.
    if (!keep && file == nullptr) {
        return;
    }
    // Longer lines are cut to 511 characters; vsnprintf always ends them with a zero.
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    if (file != nullptr) {
        // One lock spans the time, the line and the flush, so lines from different threads do not
        // mix.
        Guard guard(layerLock());
        std::fprintf(file, "%.1f %s\n", now(), line);
        std::fflush(file);
    }
    if (keep) {
        _calls.emplace_back(line);
    }
}

}  // namespace

void record(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    emit(true, format, args);
    va_end(args);
}

// Writes to the call file only; unlike record, it adds nothing to the calls that tests read.
void note(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    emit(false, format, args);
    va_end(args);
}

Switches& switches()
{
    return _switches;
}

// The controls below act on the last entry, so the newest live system is the one that tests see.
std::vector<SystemImpl*>& systems()
{
    static std::vector<SystemImpl*> live;
    return live;
}

// Uses the game's open callback when one is set and the disk only otherwise; a failed callback
// does not fall back to the disk. The source is assigned only when the result is FMOD_OK.
FMOD_RESULT openFile(const FileSystem& files, const std::string& name, std::unique_ptr<ByteSource>* source)
{
    if (name.empty()) {
        return FMOD_ERR_FILE_NOTFOUND;
    }
    if (files.open != nullptr) {
        void* handle = nullptr;
        unsigned size = 0;
        const FMOD_RESULT result = files.open(name.c_str(), &size, &handle, nullptr);
        if (result != FMOD_OK) {
            return result;
        }
        *source = std::make_unique<CallbackSource>(files, handle, size);
        return FMOD_OK;
    }
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        return FMOD_ERR_FILE_NOTFOUND;
    }
    if (fseeko(file, 0, SEEK_END) != 0) {
        // Nothing owns the file until DiskSource is made, so each earlier exit has to close it.
        std::fclose(file);
        return FMOD_ERR_FILE_BAD;
    }
    const off_t size = ftello(file);
    if (size < 0 || fseeko(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return FMOD_ERR_FILE_BAD;
    }
    *source = std::make_unique<DiskSource>(file, static_cast<uint64_t>(size));
    return FMOD_OK;
}

std::unique_ptr<ByteSource> memorySource(const std::string* bytes)
{
    return std::make_unique<MemorySource>(bytes);
}

FMOD_RESULT readWhole(ByteSource& source, std::string* bytes)
{
    bytes->assign(static_cast<size_t>(source.size()), '\0');
    size_t have = 0;
    // A read may return fewer bytes than asked, so it repeats until the string is full. A source
    // that ends before its stated size gives FMOD_ERR_FILE_BAD; an empty one succeeds at once.
    while (have < bytes->size()) {
        const long got = source.read(&(*bytes)[have], bytes->size() - have);
        if (got <= 0) {
            return FMOD_ERR_FILE_BAD;
        }
        have += static_cast<size_t>(got);
    }
    return FMOD_OK;
}

// Runs the job on another thread but blocks until it ends, so the caller must not hold a lock that
// the job needs. Only wait is called, so an exception thrown by the job is not passed on.
void onLoadingThread(const std::function<void()>& job)
{
    std::async(std::launch::async, job).wait();
}

namespace {

// Background jobs not yet waited for, and the tests' gate that holds them
// before they begin. Guarded by their own lock, never the layer's: a job
// takes the layer lock when it lands.
struct Background {
    std::mutex lock;
    std::condition_variable opened;
    bool held = false;
    // The futures must be kept: the destructor of one made by std::async blocks until its job
    // ends, so dropping it would turn the background start into a wait.
    std::vector<std::future<void>> jobs;
};

Background& background()
{
    static Background state;
    return state;
}

}  // namespace

void inBackground(std::function<void()> job)
{
    Background& b = background();
    std::lock_guard<std::mutex> guard(b.lock);
    // Removes finished jobs, asking each with a zero timeout, so the list does not grow for the
    // whole run.
    b.jobs.erase(std::remove_if(b.jobs.begin(), b.jobs.end(),
                                [](const std::future<void>& done) {
                                    return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                                }),
                 b.jobs.end());
    b.jobs.push_back(std::async(std::launch::async, [job = std::move(job)] {
        Background& gate = background();
        {
            // The gate's lock is released before the job starts, so a job may itself call
            // inBackground.
            std::unique_lock<std::mutex> wait(gate.lock);
            // The condition is checked before sleeping and after each wake-up. A job already past
            // this point is not stopped by a later hold.
            gate.opened.wait(wait, [&gate] { return !gate.held; });
        }
        job();
    }));
}

namespace {

// The queued jobs not yet begun, and whether a background job is running
// them.
struct Queue {
    std::mutex lock;
    std::deque<std::function<void()>> jobs;
    // True from the moment a job finds the queue idle until runQueue sees it empty; this keeps it
    // to one runner at a time.
    bool running = false;
};

Queue& queue()
{
    static Queue state;
    return state;
}

void runQueue()
{
    Queue& q = queue();
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> guard(q.lock);
            if (q.jobs.empty()) {
                // Cleared under the same lock as the empty test. A job added at that moment is
                // either taken by this runner or finds running false and starts a new one; without
                // that it could be left waiting.
                q.running = false;
                return;
            }
            job = std::move(q.jobs.front());
            q.jobs.pop_front();
        }
        // Called without the lock, so other threads can add jobs meanwhile and the job can queue
        // more.
        job();
    }
}

}  // namespace

// Jobs run one at a time in the order given. With three quick calls on an idle queue, the first
// starts the runner and the other two usually just append.
void inQueue(std::function<void()> job)
{
    Queue& q = queue();
    bool start = false;
    {
        std::lock_guard<std::mutex> guard(q.lock);
        q.jobs.push_back(std::move(job));
        start = !q.running;
        q.running = true;
    }
    if (start) {
        inBackground(runQueue);
    }
}

// Waits for the jobs listed at the time of the call; ones started later are not covered. The
// caller must not hold the layer lock, which a job takes when it lands.
void waitForBackground()
{
    Background& b = background();
    std::vector<std::future<void>> jobs;
    {
        std::lock_guard<std::mutex> guard(b.lock);
        // Held jobs cannot finish, so waiting for them would block until another thread opened the
        // gate.
        if (b.held) {
            return;
        }
        // The list is taken out and waited for without the lock, because each job needs that lock
        // to pass the gate.
        jobs.swap(b.jobs);
    }
    for (std::future<void>& job : jobs) {
        job.wait();
    }
}

void holdBackground(bool held)
{
    Background& b = background();
    {
        std::lock_guard<std::mutex> guard(b.lock);
        b.held = held;
    }
    b.opened.notify_all();
}

namespace {

bool readMs(const std::string& word, int* out)
{
    // Digits only, so signs are refused, and at most nine of them: 999999999 still fits an int, so
    // stoi cannot overflow.
    if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *out = std::stoi(word);
    return true;
}

// Accepts "Intensity" or "Muffle" alone, or a selector with a number: "Note2=5" becomes a Select
// on Note2 with value 5. Unknown selectors and values of 1000 or more are refused.
bool readBinding(const std::string& word, StemBinding* binding)
{
    if (word == "Intensity" || word == "Muffle") {
        binding->kind = word == "Muffle" ? StemBinding::Kind::Muffle : StemBinding::Kind::Scale;
        binding->parameter = word;
        return true;
    }
    const size_t equals = word.find('=');
    if (equals == std::string::npos) {
        return false;
    }
    binding->kind = StemBinding::Kind::Select;
    binding->parameter = word.substr(0, equals);
    static const char* const kSelectors[] = {"Note1", "Note2", "Note3", "Note4", "DrumNote"};
    const bool known = std::any_of(std::begin(kSelectors), std::end(kSelectors),
                                   [&](const char* name) { return binding->parameter == name; });
    return known && readMs(word.substr(equals + 1), &binding->value) && binding->value < 1000;
}

// One line of a version 2 bank: an event with its loop, a stem of the
// event before it, or a path named by a strings bank.
bool readVersion2Line(const std::vector<std::string>& words, BankText* bank)
{
    if (words[0] == "stem") {
        // A stem belongs to the latest event, so a stem line before the first event makes the bank
        // invalid.
        if (words.size() < 2 || bank->events.empty()) {
            return false;
        }
        Stem stem;
        stem.file = words[1];
        for (size_t i = 2; i < words.size(); ++i) {
            StemBinding binding;
            if (!readBinding(words[i], &binding)) {
                return false;
            }
            stem.bindings.push_back(binding);
        }
        bank->events.back().stems.push_back(stem);
        return true;
    }
    if (words[0] == "string") {
        if (words.size() != 2 || words[1].size() > 255) {
            return false;
        }
        bank->strings.push_back(words[1]);
        return true;
    }
    BankEvent event;
    event.path = words[0];
    if ((words.size() != 2 && words.size() != 5) || event.path.size() > 255 || !readMs(words[1], &event.lengthMs)) {
        return false;
    }
    if (words.size() == 5) {
        // The loop must have a length above zero and end within the event: "a 8000 loop 2000 6000"
        // passes, an end of 9000 does not. An event length of 0 leaves the loop's end unchecked.
        if (words[2] != "loop" || !readMs(words[3], &event.loopStartMs) || !readMs(words[4], &event.loopEndMs) ||
            event.loopEndMs <= event.loopStartMs || (event.lengthMs > 0 && event.loopEndMs > event.lengthMs)) {
            return false;
        }
    }
    bank->events.push_back(event);
    return true;
}

}  // namespace

// Stops at the first bad line and returns false, but what was read before it stays in bank, so a
// caller should not use the contents after a failure.
bool parseBank(const std::string& text, BankText* bank)
{
    std::istringstream in(text);
    std::string line;
    int version = 0;
    while (std::getline(in, line)) {
        // Lines ending in CR LF keep the CR after getline, which would make the header comparison
        // fail.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The header must be the very first line; a blank line or a # comment before it is
        // refused. Its last character gives the version.
        if (version == 0) {
            if (line != "halvaron-bank 1" && line != "halvaron-bank 2") {
                return false;
            }
            version = line.back() - '0';
            continue;
        }
        std::istringstream fields(line);
        std::vector<std::string> words;
        std::string word;
        while (fields >> word) {
            words.push_back(word);
        }
        if (words.empty() || words[0][0] == '#') {
            continue;
        }
        if (version == 2) {
            if (!readVersion2Line(words, bank)) {
                return false;
            }
            continue;
        }
        BankEvent event;
        event.path = words[0];
        if (words.size() != 2 || event.path.size() > 255 || !readMs(words[1], &event.lengthMs)) {
            return false;
        }
        bank->events.push_back(event);
    }
    // False for a text without any line, since no header was seen.
    return version != 0;
}

}  // namespace local

// ---- controls ----------------------------------------------------------------------------

namespace StandIn {

using namespace local;

void recordCalls(bool on)
{
    Guard guard(layerLock());
    _recording = on;
}

// Returns the live list itself, so later recording and clearCalls change what the caller sees.
const std::vector<std::string>& calls()
{
    return _calls;
}

void clearCalls()
{
    Guard guard(layerLock());
    _calls.clear();
}

void failCreate(bool on)
{
    _switches.failCreate = on;
}

void failBankLoad(bool on)
{
    _switches.failBankLoad = on;
}

void failPlaySound(bool on)
{
    _switches.failPlaySound = on;
}

void useManualClock(bool on)
{
    Guard guard(layerLock());
    // Starts the manual clock at the present time, so switching makes no jump. Switching it on
    // again keeps the time already stepped to.
    if (on && !_manualClock) {
        _manualMs = now();
    }
    // Positions measured on one clock must not be read on the other.
    for (SystemImpl* system : systems()) {
        system->settleAll();
    }
    _manualClock = on;
    // settleAll ran on the old clock; now each slot is stamped with the new one, so the next
    // measurement starts from the switch.
    for (SystemImpl* system : systems()) {
        for (ChannelSlot& slot : system->slots) {
            slot.measuredAt = now();
        }
    }
}

void advanceClock(double milliseconds)
{
    // Loads take no time on the hand-stepped clock: what was started lands first.
    waitForBackground();
    Guard guard(layerLock());
    // Zero and negative steps are ignored, so the clock cannot be turned back.
    if (milliseconds > 0) {
        _manualMs += milliseconds;
    }
}

void allowDevice(bool allowed)
{
    _switches.allowDevice = allowed;
}

bool deviceOpen()
{
    Guard guard(layerLock());
    return !systems().empty() && systems().back()->output != nullptr;
}

int render(float* stereo, int frames)
{
    waitForBackground();
    Guard guard(layerLock());
    // Mixes by hand only when no device output is open on the newest system; otherwise it returns
    // 0 and leaves the buffer untouched.
    if (systems().empty() || systems().back()->output != nullptr || frames <= 0) {
        return 0;
    }
    mix(*systems().back(), stereo, frames);
    return frames;
}

std::vector<ChannelState> channels()
{
    Guard guard(layerLock());
    std::vector<ChannelState> states;
    if (systems().empty()) {
        return states;
    }
    SystemImpl& system = *systems().back();
    // Brings the slots up to date before they are listed, so the live test and the remaining times
    // refer to now.
    system.settleAll();
    std::vector<const ChannelSlot*> live;
    for (const ChannelSlot& slot : system.slots) {
        if (slot.live) {
            live.push_back(&slot);
        }
    }
    // Slots are reused in any position, so sorting by order gives tests a stable sequence.
    std::sort(live.begin(), live.end(),
              [](const ChannelSlot* a, const ChannelSlot* b) { return a->order < b->order; });
    for (const ChannelSlot* slot : live) {
        states.push_back({slot->sound->name, slot->group->name, slot->volume, slot->pan, slot->paused,
                          slot->loopsLeft, slot->frequency, system.remainingMs(*slot)});
    }
    return states;
}

System* lowLevelSystem()
{
    Guard guard(layerLock());
    return systems().empty() ? nullptr : systems().back();
}

std::vector<EventLayout> events()
{
    Guard guard(layerLock());
    std::vector<EventLayout> layouts;
    if (systems().empty() || systems().back()->studio == nullptr) {
        return layouts;
    }
    for (const auto& bank : systems().back()->studio->banks) {
        for (const auto& event : bank->events) {
            EventLayout layout{event->path, event->lengthMs, event->loopStartMs, event->loopEndMs, {}};
            for (const Stem& stem : event->stems) {
                std::string line = stem.file;
                for (const StemBinding& binding : stem.bindings) {
                    // Rebuilds the form used in the bank text: a file "a" with Intensity and Note1
                    // = 3 gives "a Intensity Note1=3".
                    line += " " + binding.parameter;
                    if (binding.kind == StemBinding::Kind::Select) {
                        line += "=" + std::to_string(binding.value);
                    }
                }
                layout.stems.push_back(line);
            }
            layouts.push_back(layout);
        }
    }
    return layouts;
}

void holdLoads(bool held)
{
    holdBackground(held);
}

void reset()
{
    // The gate must open first, because waitForBackground returns at once while jobs are held.
    // Both calls come before the layer lock so that the jobs can land, and the state is cleared
    // only after that.
    holdBackground(false);
    waitForBackground();
    Guard guard(layerLock());
    _recording = false;
    _calls.clear();
    _switches = Switches();
    useManualClock(false);
}

}  // namespace StandIn
}  // namespace FMOD
