/*
 * Prints formatted log lines to stdout and an optional sink, and runs a line-based TCP console
 * through which clients can inspect and steer the running engine. listenOnTCP opens a socket and
 * passes it to listenOnFileDescriptor, which starts one network thread; that thread accepts
 * clients, reads a command at a time and looks it up in the table the constructor fills. Changes
 * to the director, the view and the file cache are queued to the main thread, and listings made
 * there return through sendToClient. _fdsMutex guards the client list between the two threads, and
 * _DebugStringsMutex guards log lines waiting to be forwarded. Setting _endThread and joining ends
 * the thread, which closes its sockets on the way out.
 */
#include "runtime/GXConsole.h"

// Map of this file: logging; the console's side of logging; construction and
// the command table; listening; the network loop and reading lines; the
// commands; the main-thread listings.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <sstream>
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "platform/GXApplication.h"
#include "platform/GXFileUtils.h"
#include "platform/GXGLView.h"
#include "runtime/GXConfiguration.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"
#include "runtime/gxBase64.h"
#include "runtime/gxUtils.h"
#include "scene/GXScene.h"

namespace gx {

namespace {

// Read by every logging thread, set by the main thread.
std::atomic<LogSink> s_logSink{nullptr};

// The text of a line keeps room for the newline and the terminator behind it.
constexpr int kLogBufferSize = 16384;
constexpr int kLogTextLimit = kLogBufferSize - 3;

}  // namespace

// Shared body of log and GXLog: formats into a heap buffer, ends the text with a newline, then
// writes it to stdout and to the sink if one is set. When the buffer can't be allocated the line
// is dropped, so logging doesn't throw into the caller for lack of memory.
static void _log(const char* format, va_list args)
{
    char* buffer = new (std::nothrow) char[kLogBufferSize];
    if (buffer == nullptr) {
        return;
    }
    // A negative result is an encoding error in the arguments, which a larger
    // buffer would not mend: the line is dropped rather than retried.
    const int written = std::vsnprintf(buffer, kLogTextLimit, format, args);
    if (written < 0) {
        delete[] buffer;
        return;
    }
    // vsnprintf returns the length the full text would have had, so a long line must be clamped to
    // what was stored. With a limit of 16381, at most 16380 characters are kept; the newline then
    // lands at index 16380 and the terminator at 16381, both inside the 16384 bytes.
    const int length = written < kLogTextLimit - 1 ? written : kLogTextLimit - 1;
    buffer[length] = '\n';
    buffer[length + 1] = '\0';

    // The finished text goes through "%s" because it may hold percent signs of its own, which must
    // not be read as a second format.
    std::printf("%s", buffer);
    std::fflush(stdout);
    // The pointer is loaded once, so the test and the call use the same sink even if another
    // thread changes it in between. The buffer is freed right after the call, so a sink that needs
    // the text later must copy it.
    if (LogSink sink = s_logSink.load()) {
        sink(buffer);
    }
    delete[] buffer;
}

// A variadic function can't pass its "..." on directly, so the arguments travel to _log as a
// va_list, which must be closed with va_end before returning.
void log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    _log(format, args);
    va_end(args);
}

void GXLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    _log(format, args);
    va_end(args);
}

// Passing null turns forwarding off. A thread that has already loaded the previous pointer in _log
// may still call it after this returns, so the old sink has to remain callable.
void setLogSink(LogSink sink)
{
    s_logSink.store(sink);
}

// ---- the console's side of logging -----------------------------------------------

void Console::log(const char* line)
{
    // Tested before the lock is taken, so that while forwarding is off a log call neither waits on
    // the mutex nor fills a queue.
    if (!_sendDebugStrings) {
        return;
    }
    std::lock_guard<std::mutex> lock(_DebugStringsMutex);
    _DebugStrings.push_back(line);
}

// Hands over the queued lines and leaves the queue empty. The swap keeps the lock short: the
// caller then works through the lines without holding up the threads that log. Lines taken here
// are no longer sent to clients by loop.
std::vector<std::string> Console::takePendingLines()
{
    std::lock_guard<std::mutex> lock(_DebugStringsMutex);
    std::vector<std::string> lines;
    lines.swap(_DebugStrings);
    return lines;
}

void Console::forwardToDirectorConsole(const char* line)
{
    // Only called while a director exists: it installs this sink and removes it.
    Director::getInstance()->getConsole()->log(line);
}

void SendLogToWindow(const char* /*line*/)
{
}

// ---- construction and the command table --------------------------------------------

namespace {

// Characters a file name sent to "upload" may not hold: it must stay a plain
// name inside the writable folder.
const char invalid_filename_char[] = {':', '/', '\\', '?', '%', '*', '<', '>', '"', '|', '\r', '\n', '\t', '\0'};

const char kPrompt[] = "> ";
const char kUnknownCommand[] = "Unknown command. Type 'help' for options\n";

// The few socket calls that differ between Winsock and POSIX. A Winsock
// socket handle is an index the system keeps small, so it travels as an int
// like a file descriptor does.
#ifdef _WIN32
bool startSockets()
{
    // The static is initialised on the first call, so WSAStartup runs once and later calls return
    // the remembered result.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
void closeSocket(int fd)
{
    closesocket(static_cast<SOCKET>(fd));
}
// A call cut short by a signal, to be tried again.
bool interrupted()
{
    return WSAGetLastError() == WSAEINTR;
}
int pendingBytes(int fd)
{
    u_long pending = 0;
    ioctlsocket(static_cast<SOCKET>(fd), FIONREAD, &pending);
    return static_cast<int>(pending);
}
// Windows raises no signal on a send to a closed connection.
const int kSendFlags = 0;
const char* addressError(int code)
{
    return gai_strerrorA(code);
}
#else
bool startSockets()
{
    return true;
}
void closeSocket(int fd)
{
    close(fd);
}
// Reads errno, so it has to be asked straight after the failed call, before anything else can
// overwrite it.
bool interrupted()
{
    return errno == EINTR;
}
// Returns how many bytes can be read without waiting. If the query fails the count stays 0, which
// loop treats like a closed connection.
int pendingBytes(int fd)
{
    int pending = 0;
    ioctl(fd, FIONREAD, &pending);
    return pending;
}
// Without raising SIGPIPE: a client that went away only makes the send fail.
const int kSendFlags = MSG_NOSIGNAL;
const char* addressError(int code)
{
    return gai_strerror(code);
}
#endif

void sendBytes(int fd, const char* bytes, size_t length)
{
    ::send(fd, bytes, length, kSendFlags);
}

// The size of the array counts its terminator, so one is taken off and just the two visible
// characters are sent, unlike sendWithZero, which sends the zero byte too.
void sendPrompt(int fd)
{
    sendBytes(fd, kPrompt, sizeof kPrompt - 1);
}

// A text followed by its terminating zero byte, as telnet-era clients expect.
void sendWithZero(int fd, const char* text)
{
    sendBytes(fd, text, std::strlen(text) + 1);
}

// Reads and drops the rest of a line, so that what a refused upload carried
// is not taken for the next command.
void skipLine(int fd)
{
    for (;;) {
        char c;
        const ssize_t got = recv(fd, &c, 1, 0);
        // A byte ends the loop if it is the newline; without a byte, the end of the stream or a
        // real error ends it. An interrupted read goes round again, so the skip doesn't stop in
        // the middle of a line.
        if (got == 1 ? c == '\n' : (got == 0 || !interrupted())) {
            return;
        }
    }
}

std::string formatText(const char* format, va_list args)
{
    char buffer[16386];
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (written < 0) {
        return std::string();
    }
    // The result of vsnprintf is the length wanted, not the length stored. A text of 20000
    // characters is therefore cut to 16385, the buffer size less its terminator, while a text that
    // fits keeps its own length.
    return std::string(buffer, static_cast<size_t>(written) < sizeof buffer ? static_cast<size_t>(written)
                                                                             : sizeof buffer - 1);
}

std::string format(const char* format, ...) GX_PRINTF_FORMAT(1, 2);
std::string format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = formatText(format, args);
    va_end(args);
    return text;
}

// Formats like printf (cut to 16385 characters) and sends the text in one call.
void mydprintf(int fd, const char* format, ...) GX_PRINTF_FORMAT(2, 3);
void mydprintf(int fd, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatText(format, args);
    va_end(args);
    sendBytes(fd, text.data(), text.size());
}

// The pieces between delimiters, empty ones included; none after a final delimiter.
std::vector<std::string> split(const std::string& text, char delimiter)
{
    std::vector<std::string> pieces;
    std::stringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, delimiter)) {
        pieces.push_back(piece);
    }
    return pieces;
}

// Strips blanks from both ends of the given string itself and returns the same object. The cast to
// unsigned char matters because std::isspace is undefined for negative values, which plain char
// can give for bytes above 127.
std::string& trim(std::string& text)
{
    size_t end = text.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    size_t begin = 0;
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    text = text.substr(begin, end - begin);
    return text;
}

// Whether the whole text reads as one float, leading blanks not allowed.
bool isFloat(const std::string& text)
{
    // The number must use up the whole text: "10" reaches the end of the stream and passes, "10x"
    // stops at the x without reaching it, and an empty text fails to read at all.
    std::istringstream stream(text);
    float value;
    stream >> std::noskipws >> value;
    return stream.eof() && !stream.fail();
}

// Runs a function on the main thread, in the director's next update.
void onMainThread(const std::function<void()>& function)
{
    Director::getInstance()->getScheduler()->performFunctionInMainThread(function);
}

}  // namespace

Console::Console()
{
    using namespace std::placeholders;
    // Each callback receives the client's descriptor and the rest of the line. The upload entry
    // puts the command in the help list, while parseCommand goes straight to commandUpload when a
    // line begins with that word, since the file data has to be read from the socket rather than
    // from an argument string.
    const Command commands[] = {
        {"allocator", "Display allocator diagnostics for all allocators",
         std::bind(&Console::commandAllocator, this, _1, _2)},
        {"config", "Print the Configuration object", std::bind(&Console::commandConfig, this, _1, _2)},
        {"debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]",
         std::bind(&Console::commandDebugMsg, this, _1, _2)},
        {"director", "director commands, type -h or [director help] to list supported directives",
         std::bind(&Console::commandDirector, this, _1, _2)},
        {"exit", "Close connection to the console", std::bind(&Console::commandExit, this, _1, _2)},
        {"fileutils", "Flush or print the FileUtils info. Args: [flush | ] ",
         std::bind(&Console::commandFileUtils, this, _1, _2)},
        {"fps", "Turn on / off the FPS. Args: [on | off] ", std::bind(&Console::commandFps, this, _1, _2)},
        {"help", "Print this message", std::bind(&Console::commandHelp, this, _1, _2)},
        {"projection", "Change or print the current projection. Args: [2d | 3d]",
         std::bind(&Console::commandProjection, this, _1, _2)},
        {"resolution", "Change or print the window resolution. Args: [width height resolution_policy | ]",
         std::bind(&Console::commandResolution, this, _1, _2)},
        {"scenegraph", "Print the scene graph", std::bind(&Console::commandSceneGraph, this, _1, _2)},
        {"upload", "upload file. Args: [filename base64_encoded_data]",
         [this](int fd, const std::string&) { commandUpload(fd); }},
        {"touch", "simulate touch event via console, type -h or [touch help] to list supported directives",
         std::bind(&Console::commandTouch, this, _1, _2)},
        {"version", "print version string ", std::bind(&Console::commandVersion, this, _1, _2)},
    };
    for (const Command& command : commands) {
        addCommand(command);
    }
}

// Asks the network thread to end and waits for it. The thread works on this object's members, and
// destroying a std::thread that is still joinable would terminate the program.
Console::~Console()
{
    _endThread = true;
    if (_thread.joinable()) {
        _thread.join();
    }
}

// Adding a name that is already in the table replaces the earlier command. The network thread
// reads the table in parseCommand and commandHelp without a lock, so commands belong in it before
// listening starts.
void Console::addCommand(const Command& cmd)
{
    _commands[cmd.name] = cmd;
}

void Console::setBindAddress(const std::string& address)
{
    _bindAddress = address;
}

// ---- listening ---------------------------------------------------------------------------

bool Console::listenOnTCP(int port)
{
    if (!startSockets()) {
        std::fprintf(stderr, "net_listen: no sockets on this system\n");
        return false;
    }
    const std::string service = std::to_string(port);
    addrinfo hints{};
    hints.ai_flags = AI_PASSIVE;
    // Limiting the lookup to IPv4 is what makes the later casts to sockaddr_in valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    const int found = getaddrinfo(nullptr, service.c_str(), &hints, &addresses);
    if (found != 0) {
        std::fprintf(stderr, "net_listen error for %s: %s", service.c_str(), addressError(found));
        return false;
    }
    // An address that does not read as IPv4 must not widen to every address.
    in_addr bindAddress{};
    if (inet_pton(AF_INET, _bindAddress.c_str(), &bindAddress) != 1) {
        std::fprintf(stderr, "net_listen: bind address \"%s\" is not a numeric IPv4 address\n",
                     _bindAddress.c_str());
        freeaddrinfo(addresses);
        return false;
    }

    int listenfd = -1;
    addrinfo* bound = nullptr;
    for (addrinfo* address = addresses; address != nullptr; address = address->ai_next) {
        listenfd = socket(address->ai_family, address->ai_socktype, address->ai_protocol);
        if (listenfd < 0) {
            continue;
        }
        const int on = 1;
        // On POSIX systems this lets a restarted program bind the port again while connections
        // from the previous run are still in their closing wait.
        setsockopt(listenfd, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
        // With no host name and AI_PASSIVE, getaddrinfo returns the address that stands for every
        // interface. It is replaced by the configured one before bind, so the console is reachable
        // just where _bindAddress says.
        reinterpret_cast<sockaddr_in*>(address->ai_addr)->sin_addr = bindAddress;
        if (bind(listenfd, address->ai_addr, address->ai_addrlen) == 0) {
            bound = address;
            break;
        }
        closeSocket(listenfd);
        listenfd = -1;
    }
    if (bound == nullptr) {
        perror("net_listen:");
        freeaddrinfo(addresses);
        return false;
    }

    listen(listenfd, 50);
    char text[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(bound->ai_addr)->sin_addr, text, sizeof text) !=
        nullptr) {
        // The gx:: prefix is needed: inside the class a plain log would name the member
        // Console::log, which takes a single finished line.
        gx::log("Console: listening on  %s : %d", text, port);
    } else {
        perror("inet_ntop");
    }
    freeaddrinfo(addresses);
    if (!listenOnFileDescriptor(listenfd)) {
        closeSocket(listenfd);
        return false;
    }
    return true;
}

// Takes over a socket that is already listening and starts the network thread on it. When it
// returns false the descriptor still belongs to the caller.
bool Console::listenOnFileDescriptor(int fd)
{
    if (_running) {
        gx::log("Console already started. 'stop' it before calling 'listen' again");
        return false;
    }
    // Marked as running before the thread starts, so a second listen is refused at once.
    _running = true;
    // Copied before the thread starts, because commandUpload builds its file path from this member
    // on the network thread.
    _writablePath = FileUtils::getInstance()->getWritablePath();
    _listenfd = fd;
    _thread = std::thread(&Console::loop, this);
    return true;
}

// Returns once the network thread has finished and closed its sockets. Call it from another
// thread, since a thread can't join itself. Without a started thread it does nothing.
void Console::stop()
{
    if (_running || _thread.joinable()) {
        _endThread = true;
        if (_thread.joinable()) {
            _thread.join();
        }
    }
}

// ---- the network loop and reading lines -------------------------------------------------

void Console::loop()
{
    while (!_endThread) {
        // The listening socket and every client's (only this thread changes the list).
        fd_set copySet;
        // select overwrites the set with the sockets that are ready, and on some systems changes
        // the timeout too, so both are built anew on each pass.
        FD_ZERO(&copySet);
        FD_SET(_listenfd, &copySet);
        int maxfd = _listenfd;
        for (int fd : _fds) {
            FD_SET(fd, &copySet);
            maxfd = std::max(maxfd, fd);
        }
        // 16000 microseconds, or 16 ms, is the longest an idle pass waits. It bounds how late the
        // thread notices _endThread or a newly queued log line when no client is active.
        timeval timeout = {0, 16000};
        int ready = select(maxfd + 1, &copySet, nullptr, nullptr, &timeout);
        if (ready == -1) {
            if (!interrupted()) {
                log("Abnormal error in select()\n");
            }
            continue;
        }
        if (ready > 0 && FD_ISSET(_listenfd, &copySet)) {
            addClient();
            // The count from select includes the listening socket. If it was 1, the new connection
            // was the only event and no client needs a look. With more, the client just added is
            // still passed over below, as its descriptor wasn't in the set.
            if (--ready <= 0) {
                continue;
            }
        }

        std::vector<int> toRemove;
        const std::vector<int> clients = _fds;  // a command may remove the current client
        for (int fd : clients) {
            if (ready <= 0) {
                break;
            }
            if (!FD_ISSET(fd, &copySet)) {
                continue;
            }
            --ready;
            const int pending = pendingBytes(fd);
            // Readable with nothing to read: the peer has closed. Kept, it would
            // wake every select at once and spin the thread.
            if (pending == 0 || !parseCommand(fd)) {
                toRemove.push_back(fd);
            }
        }
        // Clients are removed after the walk over the copied list. One that left through "exit"
        // isn't in here, because parseCommand returns true for it and removeClient has already
        // closed it.
        for (int fd : toRemove) {
            removeClient(fd);
        }

        // If a logging thread holds the queue, the network thread doesn't wait; the lines stay
        // queued for a later pass. Once sent they are cleared, and with no client connected they
        // are cleared unsent.
        std::unique_lock<std::mutex> lock(_DebugStringsMutex, std::try_to_lock);
        if (lock.owns_lock() && !_DebugStrings.empty()) {
            for (const std::string& line : _DebugStrings) {
                for (int fd : _fds) {
                    sendBytes(fd, line.data(), line.size());
                }
            }
            _DebugStrings.clear();
        }
    }

    {
        // Taken so that a listing on the main thread can't be sending to one of these sockets in
        // sendToClient while it is being closed.
        std::lock_guard<std::mutex> lock(_fdsMutex);
        for (int fd : _fds) {
            closeSocket(fd);
        }
        _fds.clear();
    }
    closeSocket(_listenfd);
    _listenfd = -1;
    _running = false;
}

void Console::addClient()
{
    sockaddr_storage address;
    socklen_t length = sizeof address;
    const int fd = accept(_listenfd, reinterpret_cast<sockaddr*>(&address), &length);
    if (fd == -1) {
        return;
    }
    {
        // The lock covers just the change to the list, which sendToClient may be walking on the
        // main thread. Sending the prompt doesn't need it.
        std::lock_guard<std::mutex> lock(_fdsMutex);
        _fds.push_back(fd);
    }
    sendPrompt(fd);
}

// Takes the descriptor off the list and closes it under the same lock. After closing, the system
// may give the number to another connection, so sendToClient must not find it still listed. A
// descriptor that isn't in the list is left alone.
void Console::removeClient(int fd)
{
    std::lock_guard<std::mutex> lock(_fdsMutex);
    for (auto it = _fds.begin(); it != _fds.end(); ++it) {
        if (*it == fd) {
            _fds.erase(it);
            closeSocket(fd);
            return;
        }
    }
}

// Used for answers prepared on the main thread, which may be ready after the client has left. The
// text is dropped if the descriptor is no longer listed, and holding the lock through the send
// keeps the network thread from closing the socket meanwhile.
void Console::sendToClient(int fd, const std::string& text)
{
    std::lock_guard<std::mutex> lock(_fdsMutex);
    for (int client : _fds) {
        if (client == fd) {
            sendBytes(fd, text.data(), text.size());
            return;
        }
    }
}

// Reads up to maxlen bytes, stopping at a newline. "fps" and a newline give 3 with more false;
// "config" fills all six places and gives 6 with more true, its newline still unread. An empty
// line and the end of the stream both give 0, and an error gives -1. No terminator is added.
ssize_t Console::readBytes(int fd, char* buffer, size_t maxlen, bool* more)
{
    *more = false;
    size_t n;
    for (n = 0; n < maxlen; ++n) {
        char c;
        // Taking one byte at a time leaves everything after the line in the socket, where the next
        // command or the data of an upload is expected.
        const ssize_t got = recv(fd, &c, 1, 0);
        if (got == 1) {
            buffer[n] = c;
            if (c == '\n') {
                return static_cast<ssize_t>(n);
            }
        } else if (got == 0) {
            return 0;
        } else if (!interrupted()) {
            return -1;
        }
        // An interrupted read still uses up one place.
    }
    *more = true;
    return static_cast<ssize_t>(n);
}

// Reads the rest of a line and terminates it; the loop bound keeps one place free for the zero. A
// newline is stored in the buffer but not counted, so a line that ends at once gives 0, the same
// as the end of the stream.
ssize_t Console::readline(int fd, char* buffer, size_t maxlen)
{
    size_t n;
    for (n = 0; n + 1 < maxlen; ++n) {
        char c;
        const ssize_t got = recv(fd, &c, 1, 0);
        if (got == 1) {
            buffer[n] = c;
            if (c == '\n') {
                buffer[n + 1] = '\0';
                return static_cast<ssize_t>(n);
            }
        } else if (got == 0) {
            buffer[n] = '\0';
            return 0;
        } else if (!interrupted()) {
            buffer[n] = '\0';
            return -1;
        }
    }
    buffer[n] = '\0';
    return static_cast<ssize_t>(n);
}

// Reads one line and runs its command. False tells loop to drop the client; an unknown command is
// answered and still returns true.
bool Console::parseCommand(int fd)
{
    char buffer[512] = {};
    bool more = false;
    const ssize_t got = readBytes(fd, buffer, 6, &more);
    if (got == -1) {
        return false;
    }
    if (got == 0) {
        buffer[0] = '\0';  // the end of the stream: what came is dropped
    }
    // Six bytes are enough to recognise an upload, and it has to be recognised before the rest of
    // the line is read: its data can be far longer than this 512-byte buffer, so commandUpload
    // takes it from the socket itself.
    if (more && std::strncmp(buffer, "upload", 6) == 0) {
        char c = '\0';
        ssize_t next;
        do {
            next = recv(fd, &c, 1, 0);
        } while (next == -1 && interrupted());
        if (next == 1 && c == ' ') {
            commandUpload(fd);
        } else {
            sendWithZero(fd, "upload: invalid args! Type 'help' for options\n");
            // If the byte just read was the newline, the line is already over, and skipping would
            // swallow the client's next command.
            if (next == 1 && c != '\n') {
                skipLine(fd);
            }
        }
        sendPrompt(fd);
        return true;
    }
    if (more) {
        // Continues behind the six bytes already read, so "help me" arrives as "help m" and "e".
        // Only a negative result is a failure, since 0 is also what a six-letter command such as
        // "config" gives when its newline follows directly.
        if (readline(fd, buffer + 6, sizeof buffer - 6) < 0) {
            sendPrompt(fd);
            sendWithZero(fd, "Unknown error!\n");
            return false;
        }
    } else if (got > 0) {
        buffer[got] = '\0';  // the line is what came before the newline
    }

    std::vector<std::string> pieces = split(buffer, ' ');
    if (pieces.empty()) {
        sendWithZero(fd, kUnknownCommand);
        sendPrompt(fd);
        return true;
    }
    // Trimming removes the newline kept by readline and the carriage return that many telnet
    // clients send, so "help" is found either way.
    auto found = _commands.find(trim(pieces[0]));
    if (found == _commands.end()) {
        sendWithZero(fd, kUnknownCommand);
        sendPrompt(fd);
        return true;
    }
    // The remaining words are trimmed and joined again with single blanks, so "touch tap 10 20"
    // passes "tap 10 20" to its callback.
    std::string args;
    for (size_t i = 1; i < pieces.size(); ++i) {
        if (i > 1) {
            args += ' ';
        }
        args += trim(pieces[i]);
    }
    found->second.callback(fd, args);
    // "exit" has closed the connection: nothing more goes to it.
    if (found->first != "exit") {
        sendPrompt(fd);
    }
    return true;
}

// ---- the commands -----------------------------------------------------------------------------

void Console::commandAllocator(int fd, const std::string&)
{
    mydprintf(fd,
              "allocator diagnostics not available. GX_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in gxConfig");
}

void Console::commandConfig(int fd, const std::string&)
{
    // The text is built on the main thread, and parseCommand doesn't wait for it before sending
    // its own prompt. A second prompt therefore follows the listing.
    onMainThread([this, fd] {
        sendToClient(fd, format("%s", Configuration::getInstance()->getInfo().c_str()));
        sendToClient(fd, kPrompt);
    });
}

void Console::commandDebugMsg(int fd, const std::string& args)
{
    if (args == "on" || args == "off") {
        _sendDebugStrings = args == "on";
    } else {
        mydprintf(fd, "Debug message is: %s\n", _sendDebugStrings ? "on" : "off");
    }
}

// Director calls are queued for the main thread rather than made here on the network thread. A
// directive that isn't listed gets no message, just the usual prompt from parseCommand.
void Console::commandDirector(int fd, const std::string& args)
{
    Director* director = Director::getInstance();
    if (args == "help" || args == "-h") {
        const char help[] =
            "available director directives:\n"
            "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
            "\tend, exit this app.\n"
            "\tresume, resume all scheduled timers\n"
            "\tstop, Stops the animation. Nothing will be drawn.\n"
            "\tstart, Restart the animation again, Call this function only if [director stop] was called earlier\n";
        sendBytes(fd, help, sizeof help - 1);
    } else if (args == "pause") {
        onMainThread([director] { director->pause(); });
    } else if (args == "resume") {
        onMainThread([director] { director->resume(); });
    } else if (args == "stop") {
        onMainThread([director] { director->stopAnimation(); });
    } else if (args == "start") {
        onMainThread([director] { director->startAnimation(); });
    } else if (args == "end") {
        onMainThread([director] { director->end(); });
    }
}

// After this the descriptor is closed, which is why parseCommand leaves out the prompt for this
// command and loop walks over a copy of the client list.
void Console::commandExit(int fd, const std::string&)
{
    removeClient(fd);
}

void Console::commandFileUtils(int fd, const std::string& args)
{
    if (args == "flush") {
        onMainThread([] { FileUtils::getInstance()->purgeCachedEntries(); });
    } else if (args.empty()) {
        onMainThread([this, fd] { printFileUtils(fd); });
    } else {
        mydprintf(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    }
}

void Console::commandFps(int fd, const std::string& args)
{
    if (args == "on" || args == "off") {
        const bool on = args == "on";
        onMainThread([on] { Director::getInstance()->setDisplayStats(on); });
    } else {
        mydprintf(fd, "FPS is: %s\n", Director::getInstance()->isDisplayStats() ? "on" : "off");
    }
}

void Console::commandHelp(int fd, const std::string&)
{
    sendWithZero(fd, "\nAvailable commands:\n");
    for (const auto& entry : _commands) {
        const Command& command = entry.second;
        mydprintf(fd, "\t%s", command.name.c_str());
        // Lines up the help texts, counting on tab stops of 8. After the leading tab, "fps" ends
        // at column 11 and gets 3 tabs, "allocator" ends at 17 and gets 2, and both texts start at
        // column 32. Names of 24 characters or more get no tab.
        const int tabs = 3 - static_cast<int>(command.name.length() / 8);
        for (int i = 0; i < tabs; ++i) {
            mydprintf(fd, "\t");
        }
        mydprintf(fd, "%s\n", command.help.c_str());
    }
}

void Console::commandProjection(int fd, const std::string& args)
{
    Director* director = Director::getInstance();
    if (args.empty()) {
        const char* name = "unknown";
        switch (director->getProjection()) {
        case Director::Projection::_2D: name = "2d"; break;
        case Director::Projection::_3D: name = "3d"; break;
        case Director::Projection::CUSTOM: name = "custom"; break;
        }
        mydprintf(fd, "Current projection: %s\n", name);
    } else if (args == "2d") {
        onMainThread([director] { director->setProjection(Director::Projection::_2D); });
    } else if (args == "3d") {
        onMainThread([director] { director->setProjection(Director::Projection::_3D); });
    } else {
        mydprintf(fd, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n", args.c_str());
    }
}

void Console::commandResolution(int fd, const std::string& args)
{
    if (args.empty()) {
        Director* director = Director::getInstance();
        GLView* view = director->getOpenGLView();
        if (view == nullptr) {
            mydprintf(fd, "No window to report on\n");
            return;
        }
        const Size points = director->getWinSize();
        const Size pixels = director->getWinSizeInPixels();
        const Size design = view->getDesignResolutionSize();
        const Rect visible = view->getVisibleRect();
        mydprintf(fd,
                  "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                  "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                  static_cast<int>(points.width), static_cast<int>(points.height), static_cast<int>(pixels.width),
                  static_cast<int>(pixels.height), static_cast<int>(design.width), static_cast<int>(design.height),
                  static_cast<int>(view->getResolutionPolicy()), static_cast<int>(visible.origin.x),
                  static_cast<int>(visible.origin.y), static_cast<int>(visible.size.width),
                  static_cast<int>(visible.size.height));
        return;
    }
    std::istringstream stream(args);
    int values[3] = {0, 0, 0};
    // Missing numbers count as 0, and once one can't be read the stream stays failed, so the ones
    // after it are 0 as well: "960 640" gives policy 0, and "960 x 1" gives 960, 0 and 0.
    for (int& value : values) {
        if (!(stream >> value)) {
            value = 0;
        }
    }
    const float width = static_cast<float>(values[0]);
    const float height = static_cast<float>(values[1]);
    const auto policy = static_cast<ResolutionPolicy>(values[2]);
    onMainThread([width, height, policy] {
        // The view is looked up when the queued function runs, as there may be none by then.
        if (GLView* view = Director::getInstance()->getOpenGLView()) {
            view->setDesignResolutionSize(width, height, policy);
        }
    });
}

void Console::commandSceneGraph(int fd, const std::string&)
{
    onMainThread([this, fd] { printSceneGraphBoot(fd); });
}

void Console::commandTouch(int fd, const std::string& args)
{
    if (args == "help" || args == "-h") {
        const char help[] =
            "available touch directives:\n"
            "\ttap x y: simulate touch tap at (x,y)\n"
            "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";
        sendBytes(fd, help, sizeof help - 1);
        return;
    }
    const std::vector<std::string> pieces = split(args, ' ');
    if (pieces.empty()) {
        return;
    }
    // The count includes the directive itself, so a tap needs 3 pieces and a swipe 5. The check
    // comes before any conversion, so a malformed line queues no touch.
    auto numbersValid = [&pieces](size_t count) {
        if (pieces.size() != count) {
            return false;
        }
        for (size_t i = 1; i < count; ++i) {
            if (!isFloat(pieces[i])) {
                return false;
            }
        }
        return true;
    };
    // Each touch on its own id, as a finger would be.
    auto newTouchId = [this] {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        _touchId = std::rand();
        return static_cast<intptr_t>(_touchId);
    };
    auto number = [&pieces](size_t i) { return static_cast<float>(utils::atof(pieces[i].c_str())); };
    using Phase = void (GLView::*)(int, const intptr_t[], const float[], const float[]);
    // Queues one touch phase. The id and position are captured by value because commandTouch will
    // have returned when the function runs; the handler gets pointers to the captured copies, as
    // arrays of one.
    auto queue = [](Phase phase, intptr_t id, float x, float y) {
        onMainThread([phase, id, x, y] {
            if (GLView* view = Director::getInstance()->getOpenGLView()) {
                (view->*phase)(1, &id, &x, &y);
            }
        });
    };

    if (pieces[0] == "tap") {
        if (!numbersValid(3)) {
            mydprintf(fd, "touch: invalid arguments.\n");
            return;
        }
        const intptr_t id = newTouchId();
        const float x = number(1);
        const float y = number(2);
        // Begin and end run in one queued function, so no other queued work can come between the
        // two halves of a tap.
        onMainThread([id, x, y] {
            if (GLView* view = Director::getInstance()->getOpenGLView()) {
                view->handleTouchesBegin(1, &id, &x, &y);
                view->handleTouchesEnd(1, &id, &x, &y);
            }
        });
    } else if (pieces[0] == "swipe") {
        if (!numbersValid(5)) {
            mydprintf(fd, "touch: invalid arguments.\n");
            return;
        }
        const intptr_t id = newTouchId();
        const float x1 = number(1);
        const float y1 = number(2);
        const float x2 = number(3);
        const float y2 = number(4);
        queue(&GLView::handleTouchesBegin, id, x1, y1);

        // Steps of one along the longer axis, the shorter one following in proportion.
        float dx = std::abs(x1 - x2);
        float dy = std::abs(y1 - y2);
        float x = x1;
        float y = y1;
        // The longer axis sets the number of moves, and the loop conditions keep the divisor above
        // 1, so a swipe without distance divides by nothing and sends just begin and end. A
        // distance of 4 along the longer axis gives moves at 1, 2 and 3 from the start; the end
        // touch then uses the exact target.
        if (dx > dy) {
            while (dx > 1) {
                x += x1 < x2 ? 1 : (x1 > x2 ? -1 : 0);
                y += y1 < y2 ? dy / dx : (y1 > y2 ? -dy / dx : 0);
                queue(&GLView::handleTouchesMove, id, x, y);
                dx -= 1;
            }
        } else {
            while (dy > 1) {
                x += x1 < x2 ? dx / dy : (x1 > x2 ? -dx / dy : 0);
                y += y1 < y2 ? 1 : (y1 > y2 ? -1 : 0);
                queue(&GLView::handleTouchesMove, id, x, y);
                dy -= 1;
            }
        }
        queue(&GLView::handleTouchesEnd, id, x2, y2);
    }
}


// Expects the socket to stand just behind "upload ". It reads the name up to a blank, then the
// base64 text up to the line break, decoding and writing as it goes, so the file is never held in
// memory as a whole. The prompt afterwards comes from parseCommand.
void Console::commandUpload(int fd)
{
    std::string name;
    while (name.size() < 511) {
        char c;
        const ssize_t got = recv(fd, &c, 1, 0);
        if (got == 1) {
            if (c == ' ') {
                break;
            }
            name += c;
            if (c == '\n') {
                break;  // a line without data: the name holds the newline and is refused
            }
        } else if (got == 0 || !interrupted()) {
            break;
        }
    }
    // The length leaves out the zero that ends the table, so it isn't one of the characters
    // searched for. The test stands before the path is built, because a separator in the name
    // could lead out of the writable folder.
    if (name.find_first_of(invalid_filename_char, 0, sizeof invalid_filename_char - 1) != std::string::npos) {
        sendWithZero(fd, "upload: invalid file name!\n");
        // A newline in the name means the line has been read to its end; skipping then would eat
        // the following command.
        if (name.find('\n') == std::string::npos) {
            skipLine(fd);
        }
        return;
    }
    // Mode "wb" empties a file that already exists, so an upload under the same name replaces it,
    // and it keeps line endings in the data unchanged.
    FILE* file = std::fopen(FileUtils::getInstance()->getSuitableFOpen(_writablePath + name).c_str(), "wb");
    if (file == nullptr) {
        sendWithZero(fd, "can't create file!\n");
        skipLine(fd);
        return;
    }
    for (;;) {
        // A group of four characters decodes to up to three bytes; a line
        // break or the end of the stream ends the file, dropping a part group.
        unsigned char group[4] = {'=', '=', '=', '='};
        bool ended = false;
        for (size_t filled = 0; filled < 4 && !ended;) {
            char c;
            const ssize_t got = recv(fd, &c, 1, 0);
            if (got == 1 && c != '\n') {
                group[filled++] = static_cast<unsigned char>(c);
            } else if (got == -1 && interrupted()) {
                ++filled;  // an interrupted read uses up its place
            } else {
                ended = true;
            }
        }
        if (ended) {
            break;
        }
        unsigned char* decoded = nullptr;
        // Groups are decoded one by one, with padding shortening the last: "aGVsbG8=" is read as
        // "aGVs", giving "hel", and "bG8=", giving "lo". The decoded block is released after each
        // group with std::free, which accepts null.
        const int length = base64Decode(group, 4, &decoded);
        if (length > 0) {
            std::fwrite(decoded, 1, static_cast<size_t>(length), file);
        }
        std::free(decoded);
    }
    std::fclose(file);
}

void Console::commandVersion(int fd, const std::string&)
{
    mydprintf(fd, "%s\n", engineVersion());
}

// ---- the main-thread listings -------------------------------------------------------------

namespace {
// Visits a node before its children and adds one line for each, led by as many dashes as its
// depth: none for the scene, one for its children, two for theirs. The text and the count run
// through the whole recursion by pointer.
void describeTree(Node* node, int depth, std::string* out, int* count)
{
    out->append(static_cast<size_t>(depth), '-');
    *out += format(" %s\n", node->getDescription().c_str());
    ++*count;
    for (Node* child : node->getChildren()) {
        describeTree(child, depth + 1, out, count);
    }
}
}  // namespace

// Runs on the main thread, queued by commandSceneGraph. Without a running scene it reports a total
// of 0. Text and prompt go out in one sendToClient call, so the prompt stays behind the listing.
void Console::printSceneGraphBoot(int fd)
{
    std::string text = "\n";
    int count = 0;
    if (Scene* scene = Director::getInstance()->getRunningScene()) {
        describeTree(scene, 0, &text, &count);
    }
    text += format("Total Nodes: %d\n", count);
    text += kPrompt;
    sendToClient(fd, text);
}

// Also runs on the main thread, for "fileutils" without an argument. It collects all sections in
// one string first, so the client list is locked just for the final send.
void Console::printFileUtils(int fd)
{
    FileUtils* files = FileUtils::getInstance();
    std::string text = "\nSearch Paths:\n";
    for (const std::string& path : files->getSearchPaths()) {
        text += path + "\n";
    }
    text += "\nResolution Order:\n";
    for (const std::string& order : files->getSearchResolutionsOrder()) {
        text += order + "\n";
    }
    text += "\nWritable Path:\n" + files->getWritablePath() + "\n";
    text += "\nFull Path Cache:\n";
    for (const auto& entry : files->getFullPathCache()) {
        text += entry.first + " -> " + entry.second + "\n";
    }
    text += kPrompt;
    sendToClient(fd, text);
}

}  // namespace gx
