/*
 * Spawns a Python script as a child process and learns its port through a file that the script is
 * told to write. The constructor blocks until that file has text, so url() and port() can be used
 * as soon as it returns. What the server received comes back the same way, through files named
 * after the port file.
 */
#pragma once
// The Python loopback HTTP(S) server (loopback_http_server.py), started on
// a free port of 127.0.0.1 and stopped with the object.

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/TestSupport.h"

extern char** environ;

namespace testsupport {

class LoopbackServer {
public:
    LoopbackServer(const TempDir& dir, const std::string& cert = "", const std::string& key = "")
    {
        // The two names differ so that a plain and a TLS server can share one folder.
        const std::string portFile = dir.file(cert.empty() ? "port" : "tls-port");
        _portFile = portFile;
        std::vector<std::string> args = {"python3", HALVARON_SOURCE_DIR "/tests/support/loopback_http_server.py",
                                         "--port-file", portFile};
        if (!cert.empty()) {
            args.insert(args.end(), {"--cert", cert, "--key", key});
        }
        // The pointers lead into args, which must not change from here until the spawn.
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (posix_spawnp(&_pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) {
            _pid = -1;
            return;
        }
        // Polls every 20 ms for up to 20 s; on timeout the port stays 0, though the child is still
        // stopped at destruction.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string text = readFile(portFile);
            if (!text.empty()) {
                _port = std::stoi(text);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~LoopbackServer()
    {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            // Reaps the child, which would otherwise stay a zombie.
            waitpid(_pid, nullptr, 0);
        }
    }
    int port() const { return _port; }
    // What the last request to /store carried: its body and header lines.
    std::string storedBody() const { return readFile(_portFile + ".body"); }
    std::string storedHeaders() const { return readFile(_portFile + ".headers"); }
    std::string url(const std::string& path, const char* scheme = "http") const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(_port) + path;
    }

private:
    pid_t _pid = -1;
    int _port = 0;
    std::string _portFile;
};

}  // namespace testsupport
