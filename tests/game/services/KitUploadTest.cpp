// The crash-report upload: the multipart body byte for byte, what reaches a
// loopback server (and Python's own multipart parser), and what is refused.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "services/Kit_upload.h"
#include "platform/GXHttpClient.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"
#include "support/DirectorFixture.h"
#include "support/LoopbackServer.h"
#include "support/TestSupport.h"

namespace {

// Checks the report upload in three stages: the multipart body built from files, the request that
// a loopback server stores, and the text taken from an answer. The expected body is spelled out
// below and serves both the builder's test and the server's. A request only moves on while the
// scheduler runs, so tests that send, or must prove that nothing was sent, drive frames themselves
// before they look at the server. Both sample files hold a single letter, which keeps the framing
// around them easy to compare.
const std::string kBoundary = "----------b-o-u-n-d-a-r-y";

// The body the report service expects for Log.txt "A" and Saves.txt "B".
const std::string kTwoFileBody = "\r\n--" + kBoundary +
                                 "\r\n"
                                 "Content-Disposition: attachment; name=\"Log.txt\"; filename=\"Log.txt\"\r\n"
                                 "Content-Type: application/octet-stream\r\n\r\n"
                                 "A"
                                 "\r\n--" +
                                 kBoundary +
                                 "\r\n"
                                 "Content-Disposition: attachment; name=\"Saves.txt\"; filename=\"Saves.txt\"\r\n"
                                 "Content-Type: application/octet-stream\r\n\r\n"
                                 "B"
                                 "\r\n--" +
                                 kBoundary + "--\r\n";

class KitUpload : public testsupport::DirectorFixture {
protected:
    void SetUp() override
    {
        // One byte without a line end, so that a line break in the body can only come from the
        // multipart framing.
        testsupport::writeFile(_dir.file("Log.txt"), "A");
        testsupport::writeFile(_dir.file("Saves.txt"), "B");
    }
    void TearDown() override
    {
        // The client is destroyed before the base class takes down its own part, so it does not
        // outlive what the fixture set up.
        gx::network::HttpClient::destroyInstance();
        DirectorFixture::TearDown();
    }
    std::vector<std::string> files() const { return {_dir.file("Log.txt"), _dir.file("Saves.txt")}; }

    // Runs frames until the server has stored a request (at most 30 s).
    bool waitForStore()
    {
        gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The clock is a steady one, so a change of the system time cannot stretch or cut the
        // wait.
        while (_server.storedHeaders().empty() && std::chrono::steady_clock::now() < deadline) {
            scheduler->update(0.016f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Asks the server once more rather than reporting the timeout, so a request stored during
        // the last nap still counts.
        return !_server.storedHeaders().empty();
    }

    // Must stay declared before _server: members are built in this order, and the server is
    // constructed from the directory. They are destroyed in reverse, so the directory also
    // outlasts the server.
    testsupport::TempDir _dir;
    testsupport::LoopbackServer _server{_dir};
};

TEST_F(KitUpload, BodyHoldsEachFileAsAnAttachment)
{
    std::string body;
    ASSERT_TRUE(Kit::buildUploadBody(files(), body));
    EXPECT_EQ(body, kTwoFileBody);

    // A zero byte ends a file's contribution.
    testsupport::writeFile(_dir.file("Log.txt"), std::string("AB\0CD", 5));
    // The file was written with an explicit length of 5, because a plain literal would already
    // stop at the zero and CD would never have reached the disk.
    ASSERT_TRUE(Kit::buildUploadBody({_dir.file("Log.txt")}, body));
    EXPECT_NE(body.find("octet-stream\r\n\r\nAB\r\n--" + kBoundary + "--\r\n"), std::string::npos) << body;
    EXPECT_EQ(body.find("CD"), std::string::npos);
}

TEST_F(KitUpload, WithheldLinesStayOutOfEveryPart)
{
    // Only lines whose first word is the key go, at any indentation and
    // with Windows line ends; a longer word and a later word stay.
    testsupport::writeFile(_dir.file("Saves.txt"),
                           "settings-linux\n\treportCredential  c2VjcmV0\n\tpadName  reportCredential\n"
                           "\treportCredentialHint  1\r\n  reportCredential\r\nreportCredential\tX\nlast");
    std::string body;
    ASSERT_TRUE(Kit::buildUploadBody(files(), body, "reportCredential"));
    // Of the seven lines three go: the indented one with a value, the one with a Windows line end
    // and the one followed by a tab. The pad line stays since the key is its second word, the Hint
    // line since its first word is longer, and "last" stays although it has no line end.
    EXPECT_NE(body.find("octet-stream\r\n\r\nsettings-linux\n\tpadName  reportCredential\n"
                        "\treportCredentialHint  1\r\nlast\r\n--"),
              std::string::npos)
        << body;
    EXPECT_EQ(body.find("c2VjcmV0"), std::string::npos) << body;
    // The log's part is untouched.
    EXPECT_NE(body.find("octet-stream\r\n\r\nA\r\n--"), std::string::npos) << body;
}

TEST_F(KitUpload, NothingIsSentWithoutEveryFileOrAnAddress)
{
    std::string body = "untouched";
    // The first file is readable and the second is not, so the builder must not leave a half-built
    // body behind: the string keeps its old text on failure.
    EXPECT_FALSE(Kit::buildUploadBody({_dir.file("Log.txt"), _dir.file("Missing.txt")}, body));
    // A path ending in a slash names a directory, which is refused just as a missing file is.
    EXPECT_FALSE(Kit::buildUploadBody({_dir.path() + "/"}, body));
    EXPECT_EQ(body, "untouched");
    const std::string url = _server.url("/store");
    EXPECT_FALSE(Kit::upload({_dir.file("Log.txt"), _dir.file("Missing.txt")}, url, "dXNlcjpwYXNz"));
    EXPECT_FALSE(Kit::upload({}, url, ""));
    EXPECT_FALSE(Kit::upload(files(), "", ""));
    // Let a wrongly sent request arrive before looking.
    gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
    // About 200 ms of running frames; without them the server would look empty even if a request
    // had been queued.
    for (int i = 0; i < 20; ++i) {
        scheduler->update(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(_server.storedHeaders(), "");
}

TEST_F(KitUpload, ServerReceivesTheBodyAndTheCredentialOnlyWhenGiven)
{
    // Rules out a server that never came up, which would otherwise show as a failed upload.
    ASSERT_GT(_server.port(), 0);
    ASSERT_TRUE(Kit::upload(files(), _server.url("/store"), ""));
    // A true result from upload does not yet mean delivery, so the server's copy is read only
    // after frames have run.
    ASSERT_TRUE(waitForStore());
    EXPECT_EQ(_server.storedBody(), kTwoFileBody);
    std::string headers = _server.storedHeaders();
    EXPECT_NE(headers.find("Content-Type: multipart/form-data; boundary=" + kBoundary + "\n"), std::string::npos)
        << headers;
    EXPECT_EQ(headers.find("Authorization"), std::string::npos) << headers;

    // Python's multipart parser reads the same two attachments back.
    testsupport::writeFile(_dir.file("request"), "Content-Type: multipart/form-data; boundary=" + kBoundary +
                                                     "\r\n\r\n" + _server.storedBody());
    // Prints one line per part: the name from the disposition header, the file name and the
    // decoded content. The request file starts with the Content-Type header because the parser
    // learns the boundary from it.
    const std::string script =
        "import email, sys\n"
        "m = email.message_from_bytes(open(sys.argv[1], 'rb').read())\n"
        "out = open(sys.argv[2], 'w')\n"
        "for p in m.get_payload():\n"
        "    out.write('%s %s %s\\n' % (p.get_param('name', header='content-disposition'), p.get_filename(),"
        " p.get_payload(decode=True).decode()))\n";
    testsupport::writeFile(_dir.file("parse.py"), script);
    ASSERT_EQ(testsupport::runCommand("python3 '" + _dir.file("parse.py") + "' '" + _dir.file("request") + "' '" +
                                      _dir.file("parsed") + "'"),
              0);
    EXPECT_EQ(testsupport::readFile(_dir.file("parsed")), "Log.txt Log.txt A\nSaves.txt Saves.txt B\n");

    // Removes the first request's stored headers; otherwise waitForStore would return at once and
    // the checks below would read the old request.
    std::remove((_dir.file("port") + ".headers").c_str());
    ASSERT_TRUE(Kit::upload(files(), _server.url("/store"), "dXNlcjpwYXNz"));
    ASSERT_TRUE(waitForStore());
    headers = _server.storedHeaders();
    // The credential is sent exactly as passed in, with only the scheme name put before it.
    EXPECT_NE(headers.find("Authorization: Basic dXNlcjpwYXNz\n"), std::string::npos) << headers;
    EXPECT_LT(headers.find("Authorization"), headers.find("Content-Type")) << headers;
}

TEST(KitUploadAnswer, LogShowsTheFirstTextGivenCutBeforeTheDashes)
{
    struct Case {
        std::string dataString;
        std::vector<char> data;
        std::string error;
        std::string expected;
    };
    // The text string comes first, then the raw bytes up to a zero, then the error; the row with
    // all three filled proves that order. In "ok----\nmore" the dashes start at index 2, so two
    // characters remain, while dashes at index 0 cut nothing and the whole text stays.
    const Case cases[] = {
        {"ok----\nmore", {}, "", "ok"},
        {"----\nstarts with dashes", {}, "", "----\nstarts with dashes"},
        {"", {'r', 'a', 'w', '\0', 'x'}, "", "raw"},
        {"", {}, "Couldn't connect to server", "Couldn't connect to server"},
        {"data", {'r'}, "error", "data"},
        {"", {}, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Kit::uploadAnswerText(c.dataString, c.data, c.error), c.expected) << c.dataString;
    }
}

}  // namespace
