// The engine's debug console over Winsock: it listens on the loopback
// address, prompts, answers a command and closes a client that leaves.

#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <string>

#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"

namespace {

class WinsockClient {
public:
    WinsockClient()
    {
        WSADATA data;
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    }
    ~WinsockClient()
    {
        closesocket(socket);
        if (started) {
            WSACleanup();
        }
    }
    WinsockClient(const WinsockClient&) = delete;
    WinsockClient& operator=(const WinsockClient&) = delete;

    static sockaddr_in loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<u_short>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
    // A loopback port that was free a moment ago.
    int freePort()
    {
        sockaddr_in address = loopback(0);
        bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        int length = sizeof address;
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
        closesocket(socket);
        socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        return ntohs(address.sin_port);
    }
    bool connectTo(int port)
    {
        sockaddr_in address = loopback(port);
        return connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    void sendText(const std::string& text) { send(socket, text.data(), static_cast<int>(text.size()), 0); }
    // Reads, running the main thread's work meanwhile, until the text ends
    // with the prompt, the console closes the connection, or 10 s pass.
    std::string answer()
    {
        std::string received;
        closed = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline &&
               !(received.size() >= 2 && received.compare(received.size() - 2, 2, "> ") == 0)) {
            gx::Director::getInstance()->getScheduler()->update(0.016f);
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(socket, &readable);
            timeval wait = {0, 10000};
            if (select(0, &readable, nullptr, nullptr, &wait) == 1) {
                char buffer[1024];
                const int got = recv(socket, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    closed = true;
                    break;
                }
                received.append(buffer, static_cast<size_t>(got));
            }
        }
        return received;
    }

    bool started = false;
    SOCKET socket = INVALID_SOCKET;
    bool closed = false;
};

TEST(WindowsConsole, ServesALoopbackClientOverWinsock)
{
    WinsockClient client;
    ASSERT_TRUE(client.started);
    const int port = client.freePort();
    gx::Console* console = new gx::Console();
    ASSERT_TRUE(console->listenOnTCP(port));
    ASSERT_TRUE(client.connectTo(port));
    EXPECT_EQ(client.answer(), "> ");
    client.sendText("fps\n");
    EXPECT_EQ(client.answer(), "FPS is: off\n> ");
    client.sendText("no such command\n");
    EXPECT_EQ(client.answer(), std::string("Unknown command. Type 'help' for options\n") + '\0' + "> ");
    client.sendText("exit\n");
    EXPECT_EQ(client.answer(), "");
    EXPECT_TRUE(client.closed);
    console->stop();
    console->release();

    // Any address but a numeric IPv4 one is refused, not widened.
    gx::Console* strict = new gx::Console();
    strict->setBindAddress("every address");
    EXPECT_FALSE(strict->listenOnTCP(port));
    strict->release();
}

}  // namespace
