/*
 * Builds a multipart body in memory from whole files and posts it through the engine's HTTP
 * client. Control runs from upload to buildUploadBody, which reads, trims and filters each file,
 * and then to a request whose callback logs the text that uploadAnswerText picks. Body and header
 * share kUploadBoundary, so the receiver can split the parts. A file that fails stops everything
 * before a request exists.
 */
#include "services/Kit_upload.h"

#include <cstring>

#include "base/Kit_files.h"
#include "base/Kit_log.h"
#include "platform/GXHttpClient.h"
#include "platform/GXHttpRequest.h"
#include "platform/GXHttpResponse.h"

namespace Kit {

const char* const kUploadBoundary = "----------b-o-u-n-d-a-r-y";

namespace {

// The text without the lines whose first word (after the indentation) is key.
std::string withoutLines(const std::string& text, const std::string& key)
{
    std::string kept;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // end is moved past the newline, so a kept line carries its own ending: "a\nb" is handled
        // as "a\n" and then "b".
        end = end == std::string::npos ? text.size() : end + 1;
        const size_t word = text.find_first_not_of(" \t", start);
        const size_t after = word + key.size();
        // The whole word must match: with key "pass", "  pass x" is dropped but "password x"
        // stays. When only blanks remain, word is npos, the first test fails and after is not
        // used.
        const bool dropped = word < end && text.compare(word, key.size(), key) == 0 &&
                             (after >= end || text[after] == ' ' || text[after] == '\t' || text[after] == '\r' ||
                              text[after] == '\n');
        if (!dropped) {
            kept.append(text, start, end - start);
        }
        start = end;
    }
    return kept;
}

}  // namespace

bool buildUploadBody(const std::vector<std::string>& paths, std::string& body, const std::string& withheld)
{
    const std::string boundary = kUploadBoundary;
    std::string built;
    for (const std::string& path : paths) {
        std::string name;
        std::string contents;
        if (!basename(path, name) || name.empty() || !read(path, contents, 0)) {
            return false;
        }
        // The service reads each file as text: a zero byte ends it.
        contents.resize(std::strlen(contents.c_str()));
        if (!withheld.empty()) {
            contents = withoutLines(contents, withheld);
        }
        // The leading line break belongs to the delimiter, not to the file before it, so contents
        // need no newline at their end.
        built += "\r\n--" + boundary + "\r\n";
        built += "Content-Disposition: attachment; name=\"" + name + "\"; filename=\"" + name + "\"\r\n";
        built += "Content-Type: application/octet-stream\r\n\r\n";
        built += contents;
    }
    built += "\r\n--" + boundary + "--\r\n";
    body = std::move(built);
    return true;
}

std::string uploadAnswerText(const std::string& dataString, const std::vector<char>& data, const std::string& error)
{
    std::string text = dataString;
    if (text.empty() && !data.empty()) {
        // The raw data need not hold a zero byte, so the search is bounded by its size.
        text.assign(data.data(), strnlen(data.data(), data.size()));
    }
    if (text.empty()) {
        text = error;
    }
    const size_t cut = text.find("----\n");
    // "OK\n----\nmore" becomes "OK\n", while a text that starts with the marker is kept whole
    // rather than logged as empty.
    if (cut != std::string::npos && cut > 0) {
        text.resize(cut);
    }
    return text;
}

bool upload(const std::vector<std::string>& paths, const std::string& url, const std::string& credential,
            const std::string& withheld)
{
    if (paths.empty() || url.empty()) {
        return false;
    }
    std::string body;
    if (!buildUploadBody(paths, body, withheld)) {
        return false;
    }
    std::vector<std::string> headers;
    if (!credential.empty()) {
        headers.push_back("Authorization: Basic " + credential);
    }
    headers.push_back(std::string("Content-Type: multipart/form-data; boundary=") + kUploadBoundary);

    auto* request = new gx::network::HttpRequest();
    request->setRequestType(gx::network::HttpRequest::Type::POST);
    request->setUrl(url.c_str());
    request->setHeaders(std::move(headers));
    request->setRequestData(body.data(), body.size());
    request->setTag("kit-http-post");
    // The callback captures nothing, because it can run after upload has returned and its locals
    // are gone.
    request->setResponseCallback([](gx::network::HttpClient*, gx::network::HttpResponse* response) {
        if (response == nullptr) {
            return;
        }
        const std::vector<char>* data = response->getResponseData();
        const std::string text = uploadAnswerText(response->getResponseDataString(),
                                                  data != nullptr ? *data : std::vector<char>(),
                                                  response->getErrorBuffer());
        // The answer is passed as an argument, not as the format, so a percent sign in it is
        // harmless.
        log("HTTP Response (%d): %s", static_cast<int>(response->getResponseCode()), text.c_str());
    });
    gx::network::HttpClient::getInstance()->send(request);
    request->release();
    return true;
}

bool download(const std::string&, const std::string&, const std::function<void(const std::string&)>&)
{
    return true;
}

}  // namespace Kit
