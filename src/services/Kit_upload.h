#pragma once
// The crash-report upload (Kit_upload.cpp): files sent as one multipart
// HTTP POST through the engine's HTTP client, whose answer only reaches the
// log. Main thread only; the transfer itself runs on the client's thread.

#include <functional>
#include <string>
#include <vector>

namespace Kit {

// The multipart boundary of every upload.
extern const char* const kUploadBoundary;

// The body for these files: per file a part named after its base name whose
// content is the file up to its first zero byte, then the closing boundary.
// When withheld is not empty, every line whose first word it is stays out of
// every part, so a secret kept in a sent file does not travel in the body.
// False, with body untouched, when a base name is empty or a file cannot be
// read.
bool buildUploadBody(const std::vector<std::string>& paths, std::string& body, const std::string& withheld = "");

// Sends the files to url as multipart/form-data, with "Authorization: Basic"
// and the credential only when it is not empty. Never waits: true when the
// request was handed to the HTTP client, false when nothing was sent (no
// file, no url, or a file that cannot be read). The credential is never
// logged; withheld lines are left out as in buildUploadBody.
bool upload(const std::vector<std::string>& paths, const std::string& url, const std::string& credential,
            const std::string& withheld = "");

// Not provided on this platform: does nothing, never calls done, true.
bool download(const std::string& url, const std::string& path, const std::function<void(const std::string&)>& done);

// What the log shows of a report service's answer: the data string, else
// the raw data up to its first zero byte, else the error text; cut before a
// "----\n" that does not start it.
std::string uploadAnswerText(const std::string& dataString, const std::vector<char>& data, const std::string& error);

}  // namespace Kit
