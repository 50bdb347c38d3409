// The HTTP client against a loopback server written in Python (plain and TLS).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/GXFileUtils.h"
#include "platform/GXHttpClient.h"
#include "platform/GXHttpRequest.h"
#include "platform/GXHttpResponse.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"
#include "support/DirectorFixture.h"
#include "support/LoopbackServer.h"
#include "support/Owned.h"
#include "support/ScopedWritablePath.h"
#include "support/TestSupport.h"

namespace {

using testsupport::LoopbackServer;
using testsupport::Owned;
using gx::network::HttpClient;
using gx::network::HttpRequest;
using gx::network::HttpResponse;
using Type = HttpRequest::Type;

static_assert(!std::is_copy_constructible<HttpRequest>::value, "requests are shared by reference, not copied");
static_assert(!std::is_copy_constructible<HttpClient>::value, "the client is a singleton");

// What one callback saw.
struct Delivery {
    std::string tag;
    bool succeeded = false;
    int64_t code = 0;
    std::string body;
    std::string headers;
    std::string error;
    std::string dataString;
    std::thread::id thread;
};

// A port that nothing listens on: bound and closed again.
int closedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

class HttpClientTest : public testsupport::DirectorFixture {
protected:
    void SetUp() override
    {
        ASSERT_GT(_server.port(), 0) << "the loopback server did not start";
        _client = HttpClient::getInstance();
        _client->setTimeoutForConnect(10);
        _client->setTimeoutForRead(20);
    }
    void TearDown() override
    {
        HttpClient::destroyInstance();
        DirectorFixture::TearDown();
    }

    // Sends a request and drops the test's own reference at once, as the game does.
    void send(Type type, const std::string& url, const std::string& body = "",
              std::vector<std::string> headers = {}, bool immediate = false)
    {
        Owned<HttpRequest> request(new HttpRequest());  // the test's reference goes once it is sent
        request->setRequestType(type);
        request->setUrl(url.c_str());
        request->setTag(url.c_str());
        if (!body.empty()) {
            request->setRequestData(body.data(), body.size());
        }
        request->setHeaders(std::move(headers));
        request->setResponseCallback([this](HttpClient* client, HttpResponse* response) {
            EXPECT_EQ(client, _client);
            Delivery d;
            d.tag = response->getHttpRequest()->getTag();
            d.succeeded = response->isSucceed();
            d.code = response->getResponseCode();
            d.body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
            d.headers.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
            d.error = response->getErrorBuffer();
            d.dataString = response->getResponseDataString();
            d.thread = std::this_thread::get_id();
            _deliveries.push_back(d);
        });
        if (immediate) {
            _client->sendImmediate(request);
        } else {
            _client->send(request);
        }
    }

    // Runs frames until count deliveries came (at most 30 s), then a few more
    // so that a second delivery of the same response would show.
    void waitFor(size_t count)
    {
        gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (_deliveries.size() < count && std::chrono::steady_clock::now() < deadline) {
            scheduler->update(0.016f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (int i = 0; i < 5; ++i) {
            scheduler->update(0.016f);
        }
        ASSERT_EQ(_deliveries.size(), count);
    }

    testsupport::TempDir _dir;
    testsupport::ScopedWritablePath _writable;
    LoopbackServer _server{_dir};
    HttpClient* _client = nullptr;
    std::vector<Delivery> _deliveries;
};

TEST_F(HttpClientTest, GetAnsweredOkIsDeliveredOnceOnTheMainThread)
{
    send(Type::GET, _server.url("/status/200"));
    // Nothing arrives between frames: only the scheduler's update delivers.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(_deliveries.empty());
    waitFor(1);
    const Delivery& d = _deliveries[0];
    EXPECT_TRUE(d.succeeded);
    EXPECT_EQ(d.code, 200);
    EXPECT_EQ(d.body, "status 200");
    EXPECT_EQ(d.headers.rfind("HTTP/1.", 0), 0u) << d.headers;
    EXPECT_NE(d.headers.find("X-Halvaron: yes\r\n"), std::string::npos) << d.headers;
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.dataString, "");
    EXPECT_EQ(d.thread, std::this_thread::get_id());
}

TEST_F(HttpClientTest, OutcomesAreDeliveredInSendingOrder)
{
    const int closed = closedPort();
    const struct {
        Type type;
        std::string url;
        std::string body;
        bool succeeded;
        int64_t code;
        std::string answer;
    } cases[] = {
        {Type::POST, _server.url("/status/404"), "x", false, 404, "status 404"},
        {Type::GET, _server.url("/status/500"), "", false, 500, "status 500"},
        {Type::GET, _server.url("/status/204"), "", true, 204, ""},
        {Type::POST, _server.url("/echo"), "abc", true, 200, "POST 3\nabc"},
        // An empty body goes out as no body at all, not as a read from elsewhere.
        {Type::POST, _server.url("/echo"), "", true, 200, "POST 0\n"},
        {Type::PUT, _server.url("/echo"), "xyz", true, 200, "PUT 3\nxyz"},
        {Type::DELETE, _server.url("/echo"), "", true, 200, "DELETE 0\n"},
        // Redirects: followed for GET and DELETE; POST and PUT see the redirect itself.
        {Type::GET, _server.url("/redirect"), "", true, 200, "landed by GET"},
        {Type::DELETE, _server.url("/redirect"), "", true, 200, "landed by DELETE"},
        {Type::POST, _server.url("/redirect"), "b", false, 302, "moved"},
        {Type::PUT, _server.url("/redirect"), "b", false, 302, "moved"},
        // A request of no known type is not transferred.
        {Type::UNKNOWN, _server.url("/status/200"), "", false, -1, ""},
    };
    for (const auto& c : cases) {
        send(c.type, c.url, c.body);
    }
    waitFor(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const Delivery& d = _deliveries[i];
        SCOPED_TRACE(c.url + " as type " + std::to_string(static_cast<int>(c.type)));
        EXPECT_EQ(d.tag, c.url);
        EXPECT_EQ(d.succeeded, c.succeeded);
        EXPECT_EQ(d.code, c.code);
        EXPECT_EQ(d.body, c.answer);
        EXPECT_EQ(d.error, "");
    }
    // Nothing listens here: no status, and libcurl's own message.
    send(Type::GET, "http://127.0.0.1:" + std::to_string(closed) + "/");
    waitFor(std::size(cases) + 1);
    const Delivery& refused = _deliveries.back();
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.code, -1);
    EXPECT_NE(refused.error.find(std::to_string(closed)), std::string::npos) << refused.error;
}

TEST_F(HttpClientTest, HeaderLinesAreSentAndImmediateSendsDeliverOnTheMainThread)
{
    send(Type::GET, _server.url("/header/X-Probe"), "", {"X-Probe: 42", "X-Other: 1"}, true);
    waitFor(1);
    EXPECT_TRUE(_deliveries[0].succeeded);
    EXPECT_EQ(_deliveries[0].body, "42");
    EXPECT_EQ(_deliveries[0].thread, std::this_thread::get_id());
}

TEST_F(HttpClientTest, CookiesLiveInTheWritablePathsCookieFile)
{
    _client->enableCookies(nullptr);
    const std::string jar = _writable.file("cookieFile.txt");
    EXPECT_EQ(_client->getCookieFilename(), jar);
    send(Type::GET, _server.url("/set-cookie"));
    send(Type::GET, _server.url("/cookie"));
    waitFor(2);
    EXPECT_EQ(_deliveries[1].body, "flavour=oat");
    EXPECT_NE(testsupport::readFile(jar).find("flavour\toat"), std::string::npos);

    // A fresh client reads the jar the first one wrote.
    HttpClient::destroyInstance();
    _client = HttpClient::getInstance();
    _client->enableCookies(jar.c_str());
    send(Type::GET, _server.url("/cookie"));
    waitFor(3);
    EXPECT_EQ(_deliveries[2].body, "flavour=oat");
}

// A target that counts the responses its selector received.
class Listener : public gx::Ref {
public:
    void onResponse(HttpClient*, HttpResponse* response) { codes.push_back(response->getResponseCode()); }
    std::vector<int64_t> codes;
};

TEST_F(HttpClientTest, CallbackOutranksSelectorAndUnansweredRequestsAreStillReleased)
{
    Owned<Listener> listener(new Listener());
    int callbacks = 0;
    const struct {
        bool callback;
        bool selector;
    } cases[] = {{true, true}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        Owned<HttpRequest> request(new HttpRequest());
        request->setRequestType(Type::GET);
        request->setUrl(_server.url("/status/201").c_str());
        if (c.selector) {
            request->setResponseCallback(listener, httpresponse_selector(Listener::onResponse));
        }
        if (c.callback) {
            request->setResponseCallback([&callbacks](HttpClient*, HttpResponse*) { ++callbacks; });
        }
        _client->send(request);
    }
    // The last request has no callback to say it arrived: a final marker does.
    send(Type::GET, _server.url("/status/200"));
    waitFor(1);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(listener->codes, std::vector<int64_t>{201});
    // Every request let its target go: only the test's reference is left.
    EXPECT_EQ(listener->getReferenceCount(), 1u);
}

TEST_F(HttpClientTest, DestroyingCutsTransfersShortAndDeliversNothing)
{
    send(Type::GET, _server.url("/slow/15000"));
    send(Type::GET, _server.url("/status/200"));
    send(Type::GET, _server.url("/slow/15000"), "", {}, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
    scheduler->update(0.016f);
    const auto before = std::chrono::steady_clock::now();
    HttpClient::destroyInstance();
    // Well under the fifteen seconds the server would take.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    for (int i = 0; i < 5; ++i) {
        scheduler->update(0.016f);
    }
    EXPECT_TRUE(_deliveries.empty());

    // A new client works as the first did.
    _client = HttpClient::getInstance();
    send(Type::GET, _server.url("/status/200"));
    waitFor(1);
    EXPECT_TRUE(_deliveries[0].succeeded);
}

// TLS: a certificate made here, for 127.0.0.1, that no system authority signed.
TEST_F(HttpClientTest, TlsPeersAreVerifiedByDefaultAndTrustedThroughTheGivenAuthority)
{
    const std::string cert = _dir.file("cert.pem");
    const std::string key = _dir.file("key.pem");
    ASSERT_EQ(testsupport::runCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
                                      " -addext subjectAltName=IP:127.0.0.1 -keyout " +
                                      key + " -out " + cert + " 2>/dev/null"),
              0);
    LoopbackServer tls(_dir, cert, key);
    ASSERT_GT(tls.port(), 0);

    EXPECT_EQ(_client->getSSLVerification(), "");
    send(Type::GET, tls.url("/status/200", "https"));
    waitFor(1);
    EXPECT_FALSE(_deliveries[0].succeeded);
    EXPECT_EQ(_deliveries[0].code, -1);
    EXPECT_NE(_deliveries[0].error, "");

    _client->setSSLVerification(cert);
    EXPECT_EQ(_client->getSSLVerification(), cert);
    send(Type::GET, tls.url("/status/200", "https"));
    waitFor(2);
    EXPECT_TRUE(_deliveries[1].succeeded) << _deliveries[1].error;
    EXPECT_EQ(_deliveries[1].body, "status 200");
}

// Whether a library whose file name holds part is mapped into this process.
bool mapped(const std::string& part)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A suite of its own, so its process has made no transfer before it.
class HttpClientLoadingTest : public HttpClientTest {};

TEST_F(HttpClientLoadingTest, TheTransferLibraryIsOpenedOnTheFirstTransferAndItsAbsenceFailsTheRequest)
{
    // The client exists (SetUp made it) but nothing was sent: no libcurl yet.
    EXPECT_FALSE(mapped("libcurl")) << "libcurl is mapped before any transfer";

    const std::string absent = "libhalvaron-absent-transfer.so.4";
    _client->setTransferLibraryNames({absent});
    send(Type::POST, _server.url("/status/200"), "report");
    send(Type::GET, _server.url("/status/200"), "", {}, true);
    waitFor(2);
    for (const Delivery& d : _deliveries) {
        EXPECT_FALSE(d.succeeded);
        EXPECT_EQ(d.code, -1);
        EXPECT_NE(d.error.find("could not be loaded"), std::string::npos) << d.error;
        EXPECT_NE(d.error.find(absent), std::string::npos) << d.error;
    }
    EXPECT_FALSE(mapped("libcurl"));

    // Names are tried in order: a missing first one falls through to the real one.
    std::vector<std::string> names = HttpClient::defaultTransferLibraryNames();
    names.insert(names.begin(), absent);
    _client->setTransferLibraryNames(names);
    send(Type::GET, _server.url("/status/200"));
    waitFor(3);
    EXPECT_TRUE(_deliveries[2].succeeded) << _deliveries[2].error;
    EXPECT_EQ(_deliveries[2].body, "status 200");
    EXPECT_TRUE(mapped("libcurl"));
}

}  // namespace
