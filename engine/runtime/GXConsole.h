#pragma once
// The engine's one logging call, and the debug console that can forward it.
//
// gx::log: printf-style, one line per call, written to standard output and
// flushed. No levels, tags or time stamps: a line is the caller's text plus a
// newline. Lines longer than 16380 characters are cut.
//
// gx::Console: a text console over TCP for inspecting and steering a running
// engine (for example with telnet). It listens only when asked to, on the
// loopback address unless setBindAddress names another: its commands end the
// director and write files, and it has no login. Each client gets the prompt
// "> " and sends command lines; "help" lists the commands.
//
// Threads: the console runs its own network thread, which accepts clients,
// reads their lines and runs the commands. Whatever a command changes or walks
// in the engine is handed to the main thread through the scheduler; the short
// status answers read single values directly. Any thread may log.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "runtime/GXRef.h"

namespace gx {

void log(const char* format, ...) GX_PRINTF_FORMAT(1, 2);
// The older name of log, kept for callers that still use it.
void GXLog(const char* format, ...) GX_PRINTF_FORMAT(1, 2);

// Every logged line (ending in "\n") is also offered to this function, which
// the director points at its debug console. Null (the start state) offers
// lines to nobody.
using LogSink = void (*)(const char* line);
void setLogSink(LogSink sink);

class Console : public Ref {
public:
    struct Command {
        std::string name;
        std::string help;
        // Called on the console's thread with the client socket and the
        // argument text (the line's further words, joined by single blanks).
        std::function<void(int fd, const std::string& args)> callback;
    };

    // Fills the command table; does not listen.
    Console();
    // Stops the network thread, if it runs.
    ~Console() override;

    // Listens on the port (0 lets the system choose) at the bind address and
    // starts the network thread. False, with a message on standard error,
    // when no socket could be bound.
    bool listenOnTCP(int port);
    // Serves an already listening socket, which the console then owns. False
    // while the console is already running.
    bool listenOnFileDescriptor(int fd);
    // Ends the network thread and closes every socket. A stopped console does
    // not serve again.
    void stop();
    // The numeric IPv4 address the next listenOnTCP binds to ("127.0.0.1" at
    // first; "0.0.0.0" for every address).
    void setBindAddress(const std::string& address);
    // Adds the command, replacing one of the same name.
    void addCommand(const Command& cmd);

    // ---- the log side
    // Keeps a copy of the line for the console's clients while forwarding is on.
    void log(const char* line);
    bool isForwarding() const { return _sendDebugStrings; }
    void setForwarding(bool on) { _sendDebugStrings = on; }
    // The lines kept so far, in order; the console is left empty.
    std::vector<std::string> takePendingLines();
    // The log sink the director installs: offers a line to its console.
    static void forwardToDirectorConsole(const char* line);

    // Reads up to maxlen bytes one at a time; a newline is stored and ends the
    // read, which answers the count before it. Reaching maxlen sets *more.
    // 0 at the end of the stream, -1 on an error.
    static ssize_t readBytes(int fd, char* buffer, size_t maxlen, bool* more);
    // Reads up to maxlen - 1 bytes or through a newline (stored) and
    // terminates the buffer; answers the count before the newline (or read).
    // 0 at the end of the stream, -1 on an error.
    static ssize_t readline(int fd, char* buffer, size_t maxlen);

    GX_DISALLOW_COPY_AND_ASSIGN(Console)

protected:
    void loop();
    void addClient();
    // Reads and runs one command line; false when the client must go.
    bool parseCommand(int fd);
    // Drops the client from the list and closes it.
    void removeClient(int fd);
    // Sends from the main thread, only while the client is still connected,
    // so a socket number closed and reused meanwhile gets nothing.
    void sendToClient(int fd, const std::string& text);

    void commandAllocator(int fd, const std::string& args);
    void commandConfig(int fd, const std::string& args);
    void commandDebugMsg(int fd, const std::string& args);
    void commandDirector(int fd, const std::string& args);
    void commandExit(int fd, const std::string& args);
    void commandFileUtils(int fd, const std::string& args);
    void commandFps(int fd, const std::string& args);
    void commandHelp(int fd, const std::string& args);
    void commandProjection(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandSceneGraph(int fd, const std::string& args);
    void commandTouch(int fd, const std::string& args);
    // Reads "name base64-data" from the connection into the writable folder.
    void commandUpload(int fd);
    void commandVersion(int fd, const std::string& args);

    // Main-thread halves of the listing commands.
    void printSceneGraphBoot(int fd);
    void printFileUtils(int fd);

    int _listenfd = -1;
    // The clients' sockets; the network thread alone adds and removes.
    std::vector<int> _fds;
    // Guards _fds (changed by the network thread) against sendToClient.
    std::mutex _fdsMutex;
    std::thread _thread;
    std::atomic<bool> _running{false};
    std::atomic<bool> _endThread{false};
    std::map<std::string, Command> _commands;

    std::atomic<bool> _sendDebugStrings{false};
    std::mutex _DebugStringsMutex;
    std::vector<std::string> _DebugStrings;

    int64_t _touchId = 0;
    // Taken on the main thread when listening starts, for uploads.
    std::string _writablePath;
    std::string _bindAddress = "127.0.0.1";
};

// Log lines go to no window on this platform.
void SendLogToWindow(const char* line);

}  // namespace gx
