/*
 * Serves game files out of one zip archive, with the platform's file access as the fallback for
 * names the archive does not hold. loadFiles must run first: it lists the entries into a table,
 * which getFile then searches under a normalised key. Main reads jump to an entry's stored
 * position on the one shared handle, _zip; that handle has a single current entry, so two such
 * reads must not overlap. The sound callbacks share just the table, under a lock, and open a
 * separate handle per sound, so they can stream beside the main reads.
 */
#include "services/FileUtilsZip.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/GXZipUtils.h"
#include "runtime/GXConsole.h"

// The answer to every failed lookup: callers recognise a miss by its empty name or its zero size,
// so neither may be filled in.
const FileUtilsZip::File FileUtilsZip::blankFile{};

namespace {

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Goes on behind the inserted text, so a replacement that contains the searched text is not
// replaced again. An empty search text would match at every position and, with an empty
// replacement, loop forever; an empty game root reaches this function that way.
void replaceAll(std::string* text, const std::string& from, const std::string& to)
{
    if (from.empty()) {
        return;
    }
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at)) {
        text->replace(at, from.size(), to);
        at += to.size();
    }
}

// The listed archive the sound engine's file callbacks open files in, and
// the lock that keeps it from going while one of them looks a file up. The
// callbacks run on the sound engine's threads, which may still be decoding
// when the main thread takes the engine's shared file access down at exit,
// so they never ask that one: an open in flight would read a freed object.
std::mutex& soundLock()
{
    // Built on first use, which the language makes thread-safe, so the lock exists whichever
    // thread asks first.
    static std::mutex lock;
    return lock;
}
const FileUtilsZip* soundArchive = nullptr;

// One file the sound engine has open: its own handle on the archive.
struct ArchiveSoundFile {
    gx::unzFile zip = nullptr;
    // Offset in the unpacked data where the next read starts; userread and userseek keep it in
    // step with the handle.
    uint32_t position = 0;
    std::string name;
    uint32_t size = 0;
    gx::unz_file_pos_s pos{};
};

}  // namespace

FileUtilsZip::FileUtilsZip(const std::string& archivePath, const std::string& gameRoot)
    : _archivePath(archivePath), _gameRoot(gameRoot)
{
}

FileUtilsZip::~FileUtilsZip()
{
    {
        // Taking the lock waits for a lookup in progress, and clearing the pointer turns later
        // opens away before the table is destroyed. Another instance may have registered since, so
        // the pointer is cleared only if it is still this one.
        const std::lock_guard<std::mutex> guard(soundLock());
        if (soundArchive == this) {
            soundArchive = nullptr;
        }
    }
    if (_zip != nullptr) {
        gx::unzClose(_zip);
    }
}

// Returns false when the table is already filled, so entries that a sound lookup may be reading
// are not rewritten. After a failure _zip stays open for another try, and the destructor closes
// it.
bool FileUtilsZip::loadFiles()
{
    if (!files.empty()) {
        return false;
    }
    if (_zip == nullptr) {
        _zip = gx::unzOpen(_archivePath.c_str());
        if (_zip == nullptr) {
            gx::log("FileUtilsZip: %s: cannot open the archive", _archivePath.c_str());
            return false;
        }
    }
    if (gx::unzGoToFirstFile(_zip) != gx::UNZ_OK) {
        gx::log("FileUtilsZip: %s: no entries", _archivePath.c_str());
        return false;
    }
    do {
        File file;
        gx::unz_file_info_s info{};
        char name[256];
        if (gx::unzGetFilePos(_zip, &file.pos) != gx::UNZ_OK ||
            gx::unzGetCurrentFileInfo(_zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) !=
                gx::UNZ_OK) {
            // In a do-while loop this jumps to the condition, so an unreadable entry is skipped
            // and the walk still moves on.
            continue;
        }
        // Copies by length because a name that fills the buffer leaves no room for a terminator; a
        // 300-byte name is cut to 256 bytes.
        file.name.assign(name, std::min<size_t>(info.fileNameLength, sizeof(name)));
        if (file.name.empty()) {
            continue;
        }
        // Directory entries end in a slash. Without it, "Assets/Data/" is found as "Assets/Data".
        if (file.name.back() == '/') {
            file.name.pop_back();
        }
        file.size = static_cast<uint32_t>(info.uncompressedSize);
        // Of two entries with the same name, the later one wins.
        files[file.name] = file;
    } while (gx::unzGoToNextFile(_zip) == gx::UNZ_OK);
    // Registered last, so a sound thread cannot see a half-filled table.
    const std::lock_guard<std::mutex> guard(soundLock());
    soundArchive = this;
    return true;
}

// The result refers into the table or to blankFile, so it must not outlive this object. A bare
// name gets its folder from entryNameFor; a path loses the game root and has its backslashes
// turned. With the root "C:\Game\", "C:\Game\Assets\Data\a.txt" becomes "Assets/Data/a.txt". The
// root is removed first, so it must be spelled with the same slashes as the path.
const FileUtilsZip::File& FileUtilsZip::getFile(const std::string& name) const
{
    if (_zip == nullptr) {
        return blankFile;
    }
    std::string key;
    if (name.find_first_of("/\\") == std::string::npos) {
        key = entryNameFor(name);
    } else {
        key = name;
        replaceAll(&key, _gameRoot, "");
        replaceAll(&key, "\\", "/");
    }
    auto found = files.find(key);
    return found == files.end() ? blankFile : found->second;
}

// For example, "song.ogg.txt" goes to Assets/Data and "song.ogg" to Assets/Sounds; a name with
// none of these extensions is taken for a texture.
std::string FileUtilsZip::entryNameFor(const std::string& bareName)
{
    // ".txt" anywhere in the name wins over the sound extensions.
    if (contains(bareName, ".txt")) {
        return "Assets/Data/" + bareName;
    }
    if (contains(bareName, ".bank") || contains(bareName, ".ogg")) {
        return "Assets/Sounds/" + bareName;
    }
    return "Assets/Textures/" + bareName;
}

// NotInArchive sends the caller on to the disk, while Failed does not: a damaged entry gives empty
// data instead of a loose file of the same name. Entries of size zero, directories included, count
// as NotInArchive.
FileUtilsZip::EntryRead FileUtilsZip::readEntry(const std::string& filename, gx::Data* data)
{
    const File& file = getFile(filename);
    if (file.size == 0) {
        return EntryRead::NotInArchive;
    }
    gx::unz_file_info64_s info{};
    if (gx::unzGoToFilePos(_zip, &file.pos) != gx::UNZ_OK ||
        gx::unzGetCurrentFileInfo64(_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != gx::UNZ_OK) {
        return EntryRead::NotInArchive;
    }
    if (!gx::ZipUtils::isPlausibleEntrySize(info.compressedSize, info.uncompressedSize)) {
        // A damaged header must not make us reserve gigabytes.
        gx::log("FileUtilsZip: %s: damaged entry (states %llu bytes from %llu)", file.name.c_str(),
                static_cast<unsigned long long>(info.uncompressedSize),
                static_cast<unsigned long long>(info.compressedSize));
        return EntryRead::Failed;
    }
    if (gx::unzOpenCurrentFile(_zip) != gx::UNZ_OK) {
        return EntryRead::NotInArchive;
    }
    // The extra byte holds a terminator that is not counted in the data's size. Widening before
    // the addition keeps the largest 32-bit size from wrapping to 0 where size_t is 64 bits.
    auto* buffer = static_cast<unsigned char*>(std::malloc(size_t(file.size) + 1));
    const int result = buffer == nullptr ? gx::UNZ_INTERNALERROR
                                         : gx::unzReadWholeCurrentFile(_zip, buffer, file.size);
    gx::unzCloseCurrentFile(_zip);
    if (result != gx::UNZ_OK) {
        // A damaged entry is a failed read, not good data.
        gx::log("FileUtilsZip: %s: damaged entry (%d)", file.name.c_str(), result);
        // Also reached when the allocation failed; free accepts null.
        std::free(buffer);
        return EntryRead::Failed;
    }
    buffer[file.size] = '\0';
    // Hands the buffer over to data, so it is not freed here.
    data->fastSet(buffer, file.size);
    return EntryRead::Read;
}

// Unpacks at most size bytes from the start of the entry and returns how many arrived: asking for
// 16 bytes of a 10-byte entry gives no more than 10. Failures give 0, the same as an empty entry.
int FileUtilsZip::readFront(const File& file, void* buffer, unsigned size)
{
    if (file.size == 0 || _zip == nullptr || gx::unzGoToFilePos(_zip, &file.pos) != gx::UNZ_OK ||
        gx::unzOpenCurrentFile(_zip) != gx::UNZ_OK) {
        return 0;
    }
    const int n = gx::unzReadCurrentFile(_zip, buffer, std::min(size, file.size));
    gx::unzCloseCurrentFile(_zip);
    return std::max(n, 0);
}

gx::Data FileUtilsZip::getDataFromFile(const std::string& filename)
{
    gx::Data data;
    if (readEntry(filename, &data) == EntryRead::NotInArchive) {
        return readFileAtPath(FileUtilsPlatform::fullPathForFilename(filename), false);
    }
    return data;
}

std::string FileUtilsZip::getStringFromFile(const std::string& filename)
{
    gx::Data data;
    if (readEntry(filename, &data) == EntryRead::NotInArchive) {
        return textOf(readFileAtPath(FileUtilsPlatform::fullPathForFilename(filename), true));
    }
    return textOf(data);
}

std::string FileUtilsZip::fullPathForFilename(const std::string& filename) const
{
    const File& file = getFile(filename);
    // The entry's name stands in for a disk path and can be passed back in: "hero.png" gives
    // "Assets/Textures/hero.png", which getFile finds as it is.
    if (!file.name.empty()) {
        return file.name;
    }
    return FileUtilsPlatform::fullPathForFilename(filename);
}

gx::ValueMap FileUtilsZip::getValueMapFromFile(const std::string& filename)
{
    gx::Data data = getDataFromFile(filename);
    return getValueMapFromData(reinterpret_cast<const char*>(data.getBytes()),
                               static_cast<int>(data.getSize()));
}

bool FileUtilsZip::isFileExist(const std::string& filename) const
{
    // Tests the name rather than the size, so an empty entry exists too.
    return !getFile(filename).name.empty() || FileUtilsPlatform::isFileExist(filename);
}

bool FileUtilsZip::isDirectoryExist(const std::string& dirPath) const
{
    return !getFile(dirPath).name.empty() || FileUtilsPlatform::isDirectoryExist(dirPath);
}

// ---- sound-engine file callbacks --------------------------------------------------------

FMOD_RESULT FileUtilsZip::useropen(const char* name, unsigned int* filesize, void** handle, void*)
{
    if (name == nullptr) {
        return kFileNotFound;
    }
    // Copied under the lock: the archive may go once it is let go of, and
    // the file opened then has a handle of its own.
    File file;
    std::string archivePath;
    {
        const std::lock_guard<std::mutex> guard(soundLock());
        if (soundArchive == nullptr) {
            return kFileNotFound;
        }
        file = soundArchive->getFile(name);
        archivePath = soundArchive->_archivePath;
    }
    if (file.name.empty()) {
        return kFileNotFound;
    }
    gx::unzFile zip = gx::unzOpen(archivePath.c_str());
    if (zip == nullptr) {
        return kFileNotFound;
    }
    if (gx::unzGoToFilePos(zip, &file.pos) != gx::UNZ_OK ||
        gx::unzOpenCurrentFile(zip) != gx::UNZ_OK) {
        gx::unzClose(zip);
        return kFileNotFound;
    }
    // The sound engine holds this object as its handle until userclose deletes it.
    auto* sound = new ArchiveSoundFile;
    sound->zip = zip;
    sound->name = file.name;
    sound->size = file.size;
    sound->pos = file.pos;
    *filesize = file.size;
    *handle = sound;
    return kFileOk;
}

FMOD_RESULT FileUtilsZip::userread(void* handle, void* buffer, unsigned int sizebytes,
                           unsigned int* bytesread, void*)
{
    auto* sound = static_cast<ArchiveSoundFile*>(handle);
    if (sound == nullptr) {
        return kFileNotFound;
    }
    const int n = gx::unzReadCurrentFile(sound->zip, buffer, sizebytes);
    if (n < 0) {
        *bytesread = 0;
        return kFileNotFound;
    }
    // At the end nothing was read, and nothing is reported.
    *bytesread = static_cast<unsigned int>(n);
    if (n == 0) {
        return kFileEof;
    }
    sound->position += static_cast<uint32_t>(n);
    return kFileOk;
}

FMOD_RESULT FileUtilsZip::userseek(void* handle, unsigned int pos, void*)
{
    auto* sound = static_cast<ArchiveSoundFile*>(handle);
    if (sound == nullptr) {
        return kFileNotFound;
    }
    // Reading on in sequence needs no move: after 4096 bytes from the start, a seek to 4096
    // returns at once.
    if (pos == sound->position) {
        return kFileOk;
    }
    if (gx::unzseek64(sound->zip, pos, 0) != gx::UNZ_OK) {
        return kFileNotFound;
    }
    // Updated only after the seek succeeded, since the shortcut above relies on it.
    sound->position = pos;
    return kFileOk;
}

FMOD_RESULT FileUtilsZip::userclose(void* handle, void*)
{
    auto* sound = static_cast<ArchiveSoundFile*>(handle);
    if (sound == nullptr) {
        return kFileOk;
    }
    // The entry is closed before the archive handle it belongs to.
    gx::unzCloseCurrentFile(sound->zip);
    gx::unzClose(sound->zip);
    delete sound;
    return kFileOk;
}
