/*
 * Parses effect and song recipes, renders and encodes them to .ogg files, and skips a recipe whose
 * stored key still matches. buildSounds reads all sources on the calling thread and makes one Job
 * a recipe, then worker threads take jobs through a shared atomic counter and runJob does the
 * work. Jobs point into the parsed recipes, so those must outlive the threads. After the joins,
 * the calling thread looks for errors, removes stale .ogg files and sums the reports, in that
 * order, so a failed build removes nothing.
 */
#include "halvaron_assets/SoundBuild.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "halvaron_assets/AssetSet.h"
#include "halvaron_assets/Song.h"
#include "halvaron_assets/SoundEncoder.h"
#include "halvaron_assets/Synth.h"

namespace fs = std::filesystem;

namespace assets {

namespace {

// Changes whenever rendering or encoding changes what a recipe makes.
constexpr const char* kRecipeVersion = "sounds 2";

// One recipe's work and its result. Either effect or song is set, not both, and it is borrowed
// from the vectors in buildSounds. The last three fields are written by the one thread that runs
// the job and read after the join.
struct Job {
    bool music = false;
    const SoundRecipe* effect = nullptr;
    const SongRecipe* song = nullptr;
    // Names the key file in .cache; for a song with stems only, no output bears this name.
    std::string name;
    std::string key;
    // The order counts: a song's full mix first, if it has one, then its stems, with one entry a
    // key for a transposed stem. runJob walks the list in the same order.
    std::vector<std::string> outputs;  // bare names
    bool encoded = false;
    double seconds = 0;
    std::string error;
};

// 64-bit FNV-1a written as 16 hex digits, leading zeros kept; the buffer's 17th byte is for the
// terminating null. It tells changed text from unchanged and is no cryptographic hash.
std::string hexKey(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

bool encodeTo(const std::string& path, const std::vector<int16_t>& samples, int channels, int rate, float quality,
              const std::string& name, const std::vector<std::pair<std::string, std::string>>& tags,
              std::string& error)
{
    std::string bytes;
    // The && keeps a failed encode from reaching the write, so the file at path is left as it was.
    return encodeVorbis(samples, channels, rate, quality, name, tags, bytes, error) &&
           writeIfChanged(path, bytes, error);
}

// Brings one recipe's outputs up to date. A failure is left in job.error for buildSounds to find,
// since a worker thread has nobody to return it to.
void runJob(Job& job, const std::string& output)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string keyPath = output + "/.cache/" + job.name + ".key";
    std::string old;
    // A matching key alone is not enough: an .ogg deleted by hand makes the whole job run again.
    bool fresh = readWhole(keyPath, old) && old == job.key;
    for (const std::string& name : job.outputs) {
        fresh = fresh && fs::exists(output + "/" + name);
    }
    // Leaves encoded false and seconds at 0, so the report counts the files as present but not as
    // made now.
    if (fresh) {
        return;
    }
    bool ok = true;
    if (job.effect != nullptr) {
        const SoundRecipe& r = *job.effect;
        // A loop says so in its tags: all of it is the loop region.
        std::vector<std::pair<std::string, std::string>> tags;
        if (r.loop > 0) {
            // r.loop is the length of the fade, not of the region: 2 seconds at 22050 Hz give
            // LOOPLENGTH 44100 whatever the fade.
            tags = {{"LOOPSTART", "0"}, {"LOOPLENGTH", std::to_string(std::llround(r.length * r.rate))}};
        }
        ok = encodeTo(output + "/" + job.outputs[0], renderSound(r), r.channels, r.rate, kEffectQuality, r.name, tags,
                      job.error);
    } else {
        const SongRecipe& song = *job.song;
        // The mix and all the stems share these tags, so they loop over the same frames. A song of
        // 441000 frames that loops from 88200 gets LOOPLENGTH 352800.
        const std::vector<std::pair<std::string, std::string>> tags = {
            {"LOOPSTART", std::to_string(song.loopFrame())},
            {"LOOPLENGTH", std::to_string(song.frames() - song.loopFrame())}};
        // Position in job.outputs. The steps below must match the order in which buildSounds
        // filled it, or sound goes into the wrong file.
        size_t out = 0;
        if (!song.stemsOnly) {
            ok = encodeTo(output + "/" + job.outputs[out++], renderSong(song), 2, kSongRate, kMusicQuality, song.name,
                          tags, job.error);
        }
        for (const SongStem& stem : song.stems) {
            for (int k = 0; ok && k < (stem.transposed ? kKeys : 1); ++k) {
                const std::string& name = job.outputs[out++];
                // Cutting the four characters of ".ogg" gives the bare name, from which the
                // encoder takes the stream's serial number.
                ok = encodeTo(output + "/" + name, renderSong(song, stem.channels, stem.transposed ? keyShift(song, k) : 0),
                              2, kSongRate, kMusicQuality, name.substr(0, name.size() - 4), tags, job.error);
            }
        }
    }
    // Written last and only when all outputs succeeded; otherwise a half-made set would pass for
    // finished on the next run.
    ok = ok && writeIfChanged(keyPath, job.key, job.error);
    job.encoded = ok;
    job.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Asks for the affinity mask first, so a process held to 2 of 16 cores gets 2 threads. The
// fallback may report 0 when the count is unknown, hence the lower bound of 1.
size_t usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<size_t>(std::max(1, CPU_COUNT(&set)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

// On failure error is set and reports is left alone. A fault in a recipe stops it before the
// output folder is touched; a fault in a job may leave other jobs' files written.
bool buildSounds(const std::vector<std::string>& sources, const std::string& output,
                 std::vector<SoundKindReport>& reports, std::string& error)
{
    // Recipes are read first, all of them, so a fault in any stops the build
    // before anything is written.
    std::vector<std::unique_ptr<std::vector<SoundRecipe>>> effects;
    // Each file's recipes sit in a heap vector of their own, filled before a job points into it.
    // Growing the outer vector moves only the unique_ptrs, so the pointers in the jobs stay valid.
    std::vector<std::unique_ptr<std::vector<SongRecipe>>> songs;
    std::vector<Job> jobs;
    std::map<std::string, std::string> madeBy;  // output name → recipe place
    // Reserves an output name across all sources. Two recipes making one file would overwrite each
    // other from different threads, so the second is an error that names both places.
    const auto claim = [&](const std::string& name, const std::string& where) {
        const auto [it, added] = madeBy.emplace(name + ".ogg", where);
        if (!added) {
            error = where + ": " + name + ".ogg is made already at " + it->second;
        }
        return added;
    };
    for (const std::string& source : sources) {
        std::vector<std::string> files;
        if (!listSourceFiles(source, files, error)) {
            return false;
        }
        for (const std::string& relative : files) {
            const std::string path = source + "/" + relative;
            const bool isEffect = fs::path(relative).extension() == ".sfx";
            const bool isSong = fs::path(relative).extension() == ".song";
            if (!isEffect && !isSong) {
                continue;
            }
            std::string text;
            if (!readWhole(path, text)) {
                error = path + ": cannot read it";
                return false;
            }
            if (isEffect) {
                effects.push_back(std::make_unique<std::vector<SoundRecipe>>());
                if (!parseSoundRecipes(text, path, *effects.back(), error)) {
                    return false;
                }
                for (const SoundRecipe& r : *effects.back()) {
                    if (!claim(r.name, path + ":" + std::to_string(r.line))) {
                        return false;
                    }
                    Job job;
                    job.effect = &r;
                    job.name = r.name;
                    // The name is added by itself because an effect's text starts after its "sound
                    // NAME" line. The quality is in the key too, so changing the constant encodes
                    // all effects again.
                    job.key = std::string(kRecipeVersion) + " effect " + std::to_string(kEffectQuality) + "\n" +
                              r.name + "\n" + r.text;
                    job.key = hexKey(job.key);
                    job.outputs = {r.name + ".ogg"};
                    jobs.push_back(job);
                }
            } else {
                songs.push_back(std::make_unique<std::vector<SongRecipe>>());
                if (!parseSongs(text, path, *songs.back(), error)) {
                    return false;
                }
                for (const SongRecipe& song : *songs.back()) {
                    const std::string where = path + ":" + std::to_string(song.line);
                    Job job;
                    job.music = true;
                    job.song = &song;
                    job.name = song.name;
                    job.key = hexKey(std::string(kRecipeVersion) + " song " + std::to_string(kMusicQuality) + "\n" +
                                     song.name + "\n" + song.text);
                    if (!song.stemsOnly) {
                        job.outputs = {song.name + ".ogg"};
                        if (!claim(song.name, where)) {
                            return false;
                        }
                    }
                    for (const SongStem& stem : song.stems) {
                        for (int k = 0; k < (stem.transposed ? kKeys : 1); ++k) {
                            // A transposed stem "Lead" claims Lead0, Lead1 and so on, up to kKeys
                            // - 1; the others keep their plain name.
                            const std::string name = stem.name + (stem.transposed ? std::to_string(k) : "");
                            if (!claim(name, where)) {
                                return false;
                            }
                            job.outputs.push_back(name + ".ogg");
                        }
                    }
                    jobs.push_back(job);
                }
            }
        }
    }

    std::error_code ec;
    fs::create_directories(output + "/.cache", ec);
    if (ec) {
        error = output + ": " + ec.message();
        return false;
    }
    // The longest jobs first, so the last ones to finish are short.
    const auto cost = [](const Job& job) {
        // A rough measure: a song of 1000000 frames with 3 outputs counts 6000000, as its files
        // are stereo, while a 2 second effect at 22050 Hz counts 44100.
        return job.song != nullptr ? job.song->frames() * static_cast<int64_t>(2 * job.outputs.size())
                                   : static_cast<int64_t>(job.effect->length * job.effect->rate);
    };
    std::stable_sort(jobs.begin(), jobs.end(), [&](const Job& a, const Job& b) { return cost(a) > cost(b); });
    // Each fetch-and-increment hands an index to one thread only. Jobs must not be added or moved
    // from here until the joins.
    std::atomic<size_t> next{0};
    const auto worker = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            runJob(jobs[i], output);
        }
    };
    std::vector<std::thread> threads;
    // The calling thread works too, so only count - 1 threads are started. Without jobs none start
    // and worker returns at once.
    const size_t count = std::min(usableCores(), jobs.size());
    for (size_t t = 1; t < count; ++t) {
        threads.emplace_back(worker);
    }
    worker();
    for (std::thread& thread : threads) {
        thread.join();
    }
    // A failure does not stop the other jobs, so the error given is the first in cost order,
    // whichever thread finished first.
    for (const Job& job : jobs) {
        if (!job.error.empty()) {
            error = job.error;
            return false;
        }
    }

    // What no recipe makes any more goes.
    for (const auto& entry : fs::directory_iterator(output, ec)) {
        // Looks at the folder itself, not into .cache. A key left there does no harm, since runJob
        // also wants the outputs to exist.
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".ogg" && madeBy.count(name) == 0) {
            fs::remove(entry.path(), ec);
        }
    }

    // Both kinds are reported even when one has no sounds; the index is 0 for effects and 1 for
    // music.
    reports = {SoundKindReport{}, SoundKindReport{}};
    reports[0].kind = "effects";
    reports[1].kind = "music";
    for (const Job& job : jobs) {
        SoundKindReport& report = reports[job.music ? 1 : 0];
        report.sounds += job.outputs.size();
        report.encoded += job.encoded ? job.outputs.size() : 0;
        report.seconds += job.seconds;
        for (const std::string& name : job.outputs) {
            report.bytes += static_cast<uint64_t>(fs::file_size(output + "/" + name, ec));
        }
    }
    return true;
}

}  // namespace assets
