// The debug console's network side, driven through loopback sockets.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/GXApplication.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerTouch.h"
#include "runtime/GXScheduler.h"
#include "runtime/GXTouch.h"
#include "scene/GXScene.h"
#include "support/DirectorFixture.h"
#include "support/Owned.h"
#include "support/ScopedWritablePath.h"
#include "support/TestGLView.h"
#include "support/TestSupport.h"

namespace {

using gx::Console;
using gx::Director;
using namespace std::string_literals;

// Replies end with these two characters, which is how readAnswer knows that one is complete.
const std::string kPrompt = "> ";
// The reply carries a zero byte between text and prompt. It is appended as a char, because a plain
// C string would end at it and the comparison would miss the rest.
const std::string kUnknown = "Unknown command. Type 'help' for options\n"s + '\0' + "> ";

// Runs one round of main-thread work: what the console handed over runs now.
void runMainThread()
{
    Director::getInstance()->getScheduler()->update(0.016f);
}

// A socket listening on a free loopback port.
int listeningSocket(int* port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, which asks the system to choose a free one; getsockname below
    // reads back which it was.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd, 8);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    // The descriptor passes to the caller, who hands it to a console or closes it.
    return fd;
}

// One telnet-like client.
class Client {
public:
    explicit Client(int port)
    {
        _fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // This can succeed before the console has accepted anything, since the system completes
        // connections for a listening socket on its own. Only the first prompt shows that the
        // console is serving the client.
        _connected = connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { close(_fd); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return _connected; }
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE and
    // end the whole test program.
    void send(const std::string& bytes) { ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    // Reads (running the main thread meanwhile) until the text received ends
    // with the given number of prompts, the peer closes, or 10 s pass;
    // answers what came.
    std::string readAnswer(int prompts = 1)
    {
        // Both conditions are needed. The count lets a caller wait for a reply that contains
        // several prompts, and the check at the end keeps a prompt in the middle of a partly
        // received text from ending the read.
        return readUntil([prompts](const std::string& received) {
            return countPrompts(received) >= prompts && received.size() >= 2 &&
                   received.compare(received.size() - 2, 2, kPrompt) == 0;
        });
    }
    template <class Done>
    std::string readUntil(Done done)
    {
        // Starts empty on each call and nothing is carried over, so bytes that arrive together
        // with the expected ones end up in this answer, where an exact comparison reveals them.
        std::string received;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done(received)) {
                break;
            }
            // Commands that change the engine are handed to the main thread, which is the thread
            // waiting here. Without this call they would not run until the read was over.
            runMainThread();
            pollfd p{_fd, POLLIN, 0};
            // The short wait of 10 ms keeps the loop returning to the main-thread work and the
            // deadline even when no data comes.
            if (poll(&p, 1, 10) == 1) {
                char buffer[4096];
                const ssize_t got = recv(_fd, buffer, sizeof buffer, 0);
                // Zero means the peer closed the connection in an orderly way and a negative value
                // is an error; both count as closed.
                if (got <= 0) {
                    _closed = true;
                    break;
                }
                received.append(buffer, static_cast<size_t>(got));
            }
        }
        return received;
    }
    // Sends a line and answers the reply up to its prompt.
    std::string exchange(const std::string& line, int prompts = 1)
    {
        send(line);
        return readAnswer(prompts);
    }
    bool closedByPeer() const { return _closed; }

private:
    static int countPrompts(const std::string& text)
    {
        int count = 0;
        // Moves on by the prompt's length, so matches never overlap.
        for (size_t at = text.find(kPrompt); at != std::string::npos; at = text.find(kPrompt, at + 2)) {
            ++count;
        }
        return count;
    }
    int _fd;
    bool _connected = false;
    // Learned only by reading: it stays false after the peer has closed until a read notices it.
    bool _closed = false;
};

// Gives each test a view and the director's console, listening on a port of its own choosing so
// that no fixed port has to be free.
class ConsoleTest : public testsupport::DirectorFixture {
protected:
    void SetUp() override
    {
        _view = testsupport::TestGLView::create(-1);
        Director::getInstance()->setOpenGLView(_view);
        _console = Director::getInstance()->getConsole();
        ASSERT_TRUE(_console->listenOnFileDescriptor(listeningSocket(&_port)));
    }
    // A client that has read its first prompt.
    std::unique_ptr<Client> connectClient()
    {
        auto client = std::make_unique<Client>(_port);
        EXPECT_TRUE(client->connected());
        // Consuming the greeting prompt matters: left unread, it would be taken for the answer to
        // the first command and shift every later answer by one.
        EXPECT_EQ(client->readAnswer(), kPrompt);
        return client;
    }

    testsupport::ScopedWritablePath _writable;
    testsupport::TestGLView* _view = nullptr;
    Console* _console = nullptr;
    int _port = 0;
};

TEST_F(ConsoleTest, HelpListsTheCommandsInByteOrderWithAlignedTabs)
{
    auto client = connectClient();
    const std::string answer = client->exchange("help\n");
    const std::string head = "\nAvailable commands:\n"s + '\0';
    ASSERT_EQ(answer.compare(0, head.size(), head), 0) << answer;
    ASSERT_EQ(answer.compare(answer.size() - 2, 2, kPrompt), 0);

    // Strips the heading and the two prompt characters, leaving one line per command in the form
    // tab, name, tabs, description.
    std::istringstream lines(answer.substr(head.size(), answer.size() - head.size() - 2));
    std::vector<std::string> names;
    std::string line;
    while (std::getline(lines, line)) {
        ASSERT_EQ(line[0], '\t') << line;
        const size_t nameEnd = line.find('\t', 1);
        const std::string name = line.substr(1, nameEnd - 1);
        const size_t tabs = line.find_first_not_of('\t', nameEnd) - nameEnd;
        // With tab stops every 8 columns the name starts at column 8. "fps" ends at 11 and needs
        // three tabs to reach column 32, while "debugmsg" ends at 16 and needs two, so the
        // descriptions line up.
        EXPECT_EQ(tabs, name.size() >= 8 ? 2u : 3u) << name;
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"allocator", "config", "debugmsg", "director", "exit", "fileutils",
                                               "fps", "help", "projection", "resolution", "scenegraph", "touch",
                                               "upload", "version"}));
}

TEST_F(ConsoleTest, LinesAreAnsweredAsTheCommandTableSays)
{
    // Set before connecting, so that the bare projection command below has a known value to
    // report.
    Director::getInstance()->setProjection(Director::Projection::CUSTOM);
    auto client = connectClient();
    const std::string directorHelp =
        "available director directives:\n"
        "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
        "\tend, exit this app.\n"
        "\tresume, resume all scheduled timers\n"
        "\tstop, Stops the animation. Nothing will be drawn.\n"
        "\tstart, Restart the animation again, Call this function only if [director stop] was called earlier\n";
    // Guards the expected text itself: an accidental edit of the literal above fails here and not
    // as a puzzling mismatch in the table.
    ASSERT_EQ(directorHelp.size(), 329u);
    // All rows go through one connection in order, so a row must not change what a later one
    // reports. The answers are compared byte for byte, including those with no line break before
    // the prompt.
    const struct {
        std::string line;
        std::string answer;
    } cases[] = {
        {"\n", kUnknown},
        {"\r\n", kUnknown},
        {"nosuch thing\n", kUnknown},
        // Leading blanks make an empty first word.
        {"  fps on\n", kUnknown},
        {"fps\n", "FPS is: off\n> "},
        {"fps maybe\n", "FPS is: off\n> "},
        {"debugmsg\n", "Debug message is: off\n> "},
        {"projection\n", "Current projection: custom\n> "},
        {"projection 4d\n", "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n> "},
        {"fileutils nope\n", "Unsupported argument: 'nope'. Supported arguments: 'flush' or nothing> "},
        {"allocator\n",
         "allocator diagnostics not available. GX_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in gxConfig> "},
        {"version\n", std::string(gx::engineVersion()) + "\n> "},
        {"director -h\n", directorHelp + kPrompt},
        {"director nonsense\n", kPrompt},
        {"touch tap 1\n", "touch: invalid arguments.\n> "},
        {"touch tap 1 2x\n", "touch: invalid arguments.\n> "},
        {"touch swipe 1 2 3\n", "touch: invalid arguments.\n> "},
        {"touch poke 1 2\n", kPrompt},
        {"resolution\n",
         "Window Size:\n\t420 x 240 (points)\n\t420 x 240 (pixels)\n\t420 x 240 (design resolution)\n"
         "Resolution Policy: 5\nVisible Rect:\n\torigin: 0 x 0\n\tsize: 420 x 240\n> "},
        // A line longer than the first read is read whole.
        {"projection " + std::string(40, 'x') + "\n",
         "Unsupported argument: '" + std::string(40, 'x') + "'. Supported arguments: '2d' or '3d'\n> "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(client->exchange(c.line), c.answer) << "for " << c.line;
    }
    const std::string touchHelp = client->exchange("touch help\n");
    // Only the length and the beginning of this help text are pinned, with the closing prompt
    // added to the length.
    EXPECT_EQ(touchHelp.size(), 132u + kPrompt.size());
    EXPECT_EQ(touchHelp.rfind("available touch directives:\n\ttap x y:", 0), 0u);
}

TEST_F(ConsoleTest, EngineChangesHappenOnTheMainThread)
{
    Director* director = Director::getInstance();
    // Builds five nodes for the listing below: the scene, its default camera, a plain node, and a
    // child that has one node of its own.
    auto* scene = gx::Scene::create();
    scene->addChild(gx::Node::create());
    gx::Node* child = gx::Node::create();
    child->addChild(gx::Node::create());
    scene->addChild(child);
    director->pushScene(scene);
    director->drawScene();
    auto client = connectClient();

    EXPECT_EQ(client->exchange("fps on\n"), kPrompt);
    EXPECT_EQ(client->exchange("projection 2d\n"), kPrompt);
    EXPECT_EQ(client->exchange("resolution 200 100 2\n"), kPrompt);
    EXPECT_EQ(client->exchange("director pause\n"), kPrompt);
    // A prompt can arrive before the change it answers has been applied, and reading stops as soon
    // as the prompt is in. One more round runs whatever was handed over last.
    runMainThread();
    EXPECT_TRUE(director->isDisplayStats());
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);
    EXPECT_EQ(_view->getDesignResolutionSize().width, 200);
    EXPECT_EQ(_view->getDesignResolutionSize().height, 100);
    // The third argument of the resolution command, 2, selects this policy.
    EXPECT_EQ(_view->getResolutionPolicy(), gx::ResolutionPolicy::SHOW_ALL);
    EXPECT_TRUE(director->isPaused());
    EXPECT_EQ(client->exchange("fps\n"), "FPS is: on\n> ");

    // The tree is listed from the main thread, then its own prompt follows.
    // The scene's default camera is its first child.
    const std::string tree = client->exchange("scenegraph\n", 2);
    const std::string root = scene->getDescription();
    const std::string node = gx::Node::create()->getDescription();
    // One dash per level below the scene: the camera, the plain node and the child have one, the
    // grandchild two. The camera is expected to describe itself just like a plain node.
    EXPECT_EQ(tree, "> \n " + root + "\n- " + node + "\n- " + node + "\n- " + node + "\n-- " + node +
                        "\nTotal Nodes: 5\n> ");
}

TEST_F(ConsoleTest, TouchesAreSimulatedThroughTheView)
{
    std::vector<std::string> seen;
    auto* listener = gx::EventListenerTouchOneByOne::create();
    auto note = [&seen](const char* phase, gx::Touch* touch) {
        // A stream prints six significant digits by default, which is why the expected list holds
        // rounded values such as 1.16667.
        std::ostringstream text;
        text << phase << " " << touch->getLocationInView().x << " " << touch->getLocationInView().y;
        seen.push_back(text.str());
    };
    listener->onTouchBegan = [&](gx::Touch* touch, gx::Event*) {
        note("began", touch);
        return true;
    };
    listener->onTouchMoved = [&](gx::Touch* touch, gx::Event*) { note("moved", touch); };
    listener->onTouchEnded = [&](gx::Touch* touch, gx::Event*) { note("ended", touch); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    auto client = connectClient();
    // From x = 0 to x = 4 three moves are reported, one for each whole step in between, and the
    // end report carries the target itself.
    EXPECT_EQ(client->exchange("touch swipe 0 0 4 2\n"), kPrompt);
    EXPECT_EQ(client->exchange("touch tap 10 20\n"), kPrompt);
    runMainThread();
    EXPECT_EQ(seen, (std::vector<std::string>{"began 0 0", "moved 1 0.5", "moved 2 1.16667", "moved 3 2.16667",
                                              "ended 4 2", "began 10 20", "ended 10 20"}));
}

TEST_F(ConsoleTest, DebugMessagesAreForwardedOnRequest)
{
    auto client = connectClient();
    // Logged while forwarding is off. The exact comparison on the next line would fail if this
    // text reached the client.
    gx::log("before");
    EXPECT_EQ(client->exchange("debugmsg on\n"), kPrompt);
    gx::log("forwarded %d", 1);
    // A forwarded message is not followed by a prompt, so readAnswer would wait out its full time
    // limit here; the text itself is the end condition.
    EXPECT_EQ(client->readUntil([](const std::string& text) { return text == "forwarded 1\n"; }), "forwarded 1\n");
    EXPECT_EQ(client->exchange("debugmsg\n"), "Debug message is: on\n> ");
    EXPECT_EQ(client->exchange("debugmsg off\n"), kPrompt);
    // With forwarding off again, no line may be left waiting in the console.
    EXPECT_TRUE(_console->takePendingLines().empty());
}

TEST_F(ConsoleTest, UploadWritesDecodedBytesIntoTheWritableFolder)
{
    auto client = connectClient();
    const std::string badName = "upload: invalid file name!\n"s + '\0' + "> ";
    const struct {
        std::string line;
        std::string answer;
    } cases[] = {
        {"upload a.txt YWJj\n", kPrompt},
        {"upload b.bin AAEC/w==\n", kPrompt},
        // A part group before the line's end is dropped.
        {"upload c.txt YWJjZA\n", kPrompt},
        // The rest of a refused line is not read as a command.
        {"upload a/b YWJj\n", badName},
        {"upload ../up YWJj\n", badName},
        {"upload d.txt\n", badName},
        {"upload\n", "upload: invalid args! Type 'help' for options\n"s + '\0' + "> "},
        {"uploads x\n", "upload: invalid args! Type 'help' for options\n"s + '\0' + "> "},
        {"upload . YWJj\n", "can't create file!\n"s + '\0' + "> "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(client->exchange(c.line), c.answer) << "for " << c.line;
    }
    // Shows that the connection is still in step after the refusals: no leftover bytes of a
    // refused line are taken as a command.
    EXPECT_EQ(client->exchange("fps\n"), "FPS is: off\n> ");
    EXPECT_EQ(testsupport::readFile(_writable.file("a.txt")), "abc");
    // The explicit length is required, since the data begins with a zero byte and would otherwise
    // become an empty string.
    EXPECT_EQ(testsupport::readFile(_writable.file("b.bin")), std::string("\x00\x01\x02\xff", 4));
    EXPECT_EQ(testsupport::readFile(_writable.file("c.txt")), "abc");
    // A name with no data after it is refused without leaving an empty file behind.
    EXPECT_FALSE(std::ifstream(_writable.file("d.txt")).good());
}

TEST_F(ConsoleTest, ExitClosesOnlyItsOwnConnection)
{
    auto first = connectClient();
    auto second = connectClient();
    first->send("exit\n");
    // No prompt follows exit, so this read ends because the peer closes and returns nothing.
    EXPECT_EQ(first->readAnswer(), "");
    EXPECT_TRUE(first->closedByPeer());
    EXPECT_EQ(second->exchange("fps\n"), "FPS is: off\n> ");
    // A client that hangs up is let go and the others are still served.
    auto third = connectClient();
    // Destroying the client closes its socket without sending exit, which the console sees as a
    // hang-up.
    third.reset();
    EXPECT_EQ(second->exchange("debugmsg\n"), "Debug message is: off\n> ");
}

// Whether /proc/net/tcp shows a listening socket on 127.0.0.1 at the port.
bool listensOnLoopbackOnly(int port)
{
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::istringstream table(testsupport::readFile("/proc/net/tcp"));
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state;
        fields >> slot >> address >> remote >> state;
        // A socket bound to all addresses is listed as 00000000 and does not match, nor does the
        // table's heading line. State 0A marks a listening socket, which rules out ordinary
        // connections on the same port.
        if (address == local && state == "0A") {
            return true;
        }
    }
    return false;
}

using ConsoleListen = testsupport::DirectorFixture;

TEST_F(ConsoleListen, ListensOnLoopbackByDefaultAndRefusesBadAddressesAndSecondListens)
{
    int port = 0;
    // Borrows a port number from the system and gives it back at once, because listenOnTCP has to
    // open the port itself.
    close(listeningSocket(&port));  // a port that was free a moment ago

    testsupport::Owned<Console> console(new Console());
    ASSERT_TRUE(console->listenOnTCP(port));
    EXPECT_TRUE(listensOnLoopbackOnly(port));
    int other = 0;
    const int otherFd = listeningSocket(&other);
    EXPECT_FALSE(console->listenOnFileDescriptor(otherFd));
    // A refused descriptor remains the caller's to close.
    close(otherFd);
    Client client(port);
    EXPECT_TRUE(client.connected());
    // The refused second listen must not disturb the first: the console still greets clients on
    // its original port.
    EXPECT_EQ(client.readAnswer(), kPrompt);
    // Frees the port before it is used again below, so that the second console can only be refused
    // because of its address.
    console->stop();

    testsupport::Owned<Console> strict(new Console());
    // Not a valid address. The call has to fail rather than fall back to some other address.
    strict->setBindAddress("every address");
    EXPECT_FALSE(strict->listenOnTCP(port));
}

}  // namespace
