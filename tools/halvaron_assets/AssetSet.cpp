/*
 * Gathers the files of source folders into one in-memory map keyed by archive entry name, then
 * writes that map out as a single zip or as a tree of loose files. buildAssets drives it: folders
 * first, the starter sheet next, the output last, stopping at the first failure. Both outputs walk
 * the sorted map and go through writeIfChanged, so the same inputs give the same order of entries.
 * The set's methods leave their message in _error, which buildAssets copies out for its caller.
 */
#include "halvaron_assets/AssetSet.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "services/FileUtilsZip.h"
#include "halvaron_assets/StarterSheet.h"
#include "halvaron_assets/ZipWriter.h"

namespace fs = std::filesystem;

namespace assets {

namespace {

bool endsWith(const std::string& text, const std::string& suffix)
{
    // The length test comes first because the subtraction would wrap around for a text shorter
    // than the suffix.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isSkipped(const std::string& name)
{
    // The empty test must come first: back() needs at least one character.
    return name.empty() || name[0] == '.' || name.back() == '~';
}

// Sound banks and streams are stored so the sound engine can seek in them;
// pictures are deflated already, and a second deflate only made the launch
// inflate every page twice.
ZipWriter::Method methodFor(const std::string& entry)
{
    return endsWith(entry, ".bank") || endsWith(entry, ".ogg") || endsWith(entry, ".png")
               ? ZipWriter::Method::Stored
               : ZipWriter::Method::Deflated;
}

}  // namespace

bool readWhole(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    // An empty file sets the fail bit on all, not on in, so it passes this test and reads as an
    // empty string.
    if (in.bad()) {
        return false;
    }
    bytes = all.str();
    return true;
}

bool writeIfChanged(const std::string& path, const std::string& bytes, std::string& error)
{
    std::string old;
    // An absent or unreadable file counts as different, so it falls through to the write.
    if (readWhole(path, old) && old == bytes) {
        return true;
    }
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        // A failure here is not reported at once; it shows when the temporary file cannot be
        // opened below.
        fs::create_directories(parent, ec);
    }
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the last bytes, so a full disk is seen by the test below, before the
        // rename replaces the old file.
        out.close();
        if (!out) {
            fs::remove(temporary, ec);
            error = path + ": cannot write";
            return false;
        }
    }
    fs::rename(temporary, path, ec);
    if (ec) {
        fs::remove(temporary, ec);
        error = path + ": cannot write";
        return false;
    }
    return true;
}

bool listSourceFiles(const std::string& folder, std::vector<std::string>& files, std::string& error)
{
    files.clear();
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, ec);
    // increment(ec) ends the walk on an error instead of throwing, and ec is then reported after
    // the loop.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (isSkipped(name)) {
            if (it->is_directory(ec)) {
                // Must come before the increment, which would otherwise step into the skipped
                // folder.
                it.disable_recursion_pending();
            }
            continue;
        }
        if (it->is_regular_file(ec)) {
            files.push_back(fs::relative(it->path(), folder, ec).string());
        }
    }
    if (ec) {
        error = folder + ": " + ec.message();
        return false;
    }
    // Directory order is unspecified; sorting fixes the order in which addFolder adds files and
    // meets errors.
    std::sort(files.begin(), files.end());
    return true;
}

bool AssetSet::addFolder(const std::string& folder)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        _error = folder + ": not a folder";
        return false;
    }
    std::vector<std::string> files;
    if (!listSourceFiles(folder, files, _error)) {
        return false;
    }
    for (const std::string& file : files) {
        const fs::path path = fs::path(folder) / file;
        std::string bytes;
        if (!readWhole(path.string(), bytes)) {
            _error = path.string() + ": cannot read";
            return false;
        }
        if (!add(path.filename().string(), std::move(bytes), path.string())) {
            return false;
        }
    }
    return true;
}

bool AssetSet::add(const std::string& bareName, std::string bytes, const std::string& source)
{
    if (bareName.empty() || bareName.find_first_of("/\\") != std::string::npos) {
        _error = source + ": '" + bareName + "' is not a bare file name";
        return false;
    }
    const std::string entry = FileUtilsZip::entryNameFor(bareName);
    if (entry.size() > ZipWriter::kMaxNameLength) {
        _error = source + ": the archive name " + entry + " is longer than " +
                 std::to_string(ZipWriter::kMaxNameLength) + " bytes";
        return false;
    }
    // The clash is looked for by entry name, the key of _files; the file already there stays as it
    // was.
    auto found = _files.find(entry);
    if (found != _files.end()) {
        // Names are flat: two sources of one name would hide one another.
        _error = source + ": " + bareName + " is given by " + found->second.source + " too";
        return false;
    }
    _files.emplace(entry, File{std::move(bytes), source});
    return true;
}

bool AssetSet::has(const std::string& bareName) const
{
    return _files.count(FileUtilsZip::entryNameFor(bareName)) != 0;
}

bool AssetSet::writeArchive(const std::string& path, uint64_t& size)
{
    ZipWriter zip;
    for (const auto& [entry, file] : _files) {
        if (!zip.add(entry, file.bytes, methodFor(entry))) {
            _error = file.source + ": " + zip.error();
            return false;
        }
    }
    std::string archive;
    if (!zip.write(archive)) {
        _error = path + ": " + zip.error();
        return false;
    }
    size = archive.size();
    return writeIfChanged(path, archive, _error);
}

bool AssetSet::writeFolder(const std::string& root, uint64_t& size)
{
    size = 0;
    // Files are written one by one, so a failure leaves the earlier ones on disk. Unchanged files
    // count towards size too.
    for (const auto& [entry, file] : _files) {
        if (!writeIfChanged((fs::path(root) / entry).string(), file.bytes, _error)) {
            return false;
        }
        size += file.bytes.size();
    }
    return true;
}

bool buildAssets(const std::vector<std::string>& sources, const std::string& output, bool folder,
                 size_t& files, uint64_t& size, std::string& error)
{
    AssetSet set;
    for (const std::string& source : sources) {
        if (!set.addFolder(source)) {
            error = set.error();
            return false;
        }
    }
    // Added after the folders, into the same set; its failures arrive in error directly rather
    // than through set.error().
    if (!addStarterSheet(set, error)) {
        return false;
    }
    if (folder ? !set.writeFolder(output, size) : !set.writeArchive(output, size)) {
        error = set.error();
        return false;
    }
    files = set.files().size();
    return true;
}

}  // namespace assets
