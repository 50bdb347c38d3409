#pragma once
// gx::network::HttpResponse: what came back for one request. The client makes
// one per transfer; the callback reads it on the main thread and the client
// releases it when the callback returns.

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/GXRef.h"

namespace gx {
namespace network {

class HttpRequest;

class HttpResponse : public Ref {
public:
    // Holds a reference on the request it answers.
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return _pHttpRequest; }
    // True only for a transfer that completed with a status of 200 to 299.
    bool isSucceed() const { return _succeed; }
    // The body exactly as received (no terminating zero is added).
    std::vector<char>* getResponseData() { return &_responseData; }
    // The raw header bytes in arrival order, status line included.
    std::vector<char>* getResponseHeader() { return &_responseHeader; }
    // The HTTP status, or -1 when none was obtained.
    int64_t getResponseCode() const { return _responseCode; }
    // The transfer library's message for a failed transfer; "" otherwise.
    const char* getErrorBuffer() const { return _errorBuffer.c_str(); }
    // Never filled by the client; kept for callers that read it.
    const char* getResponseDataString() const { return _responseDataString.c_str(); }

    void setSucceed(bool value) { _succeed = value; }
    void setResponseData(const std::vector<char>* data) { _responseData = *data; }
    void setResponseHeader(const std::vector<char>* data) { _responseHeader = *data; }
    void setResponseCode(int64_t value) { _responseCode = value; }
    void setErrorBuffer(const char* value) { _errorBuffer = value != nullptr ? value : ""; }
    void setResponseDataString(const char* value, size_t n) { _responseDataString.assign(value, n); }

    GX_DISALLOW_COPY_AND_ASSIGN(HttpResponse)

private:
    HttpRequest* _pHttpRequest;
    bool _succeed = false;
    std::vector<char> _responseData;
    std::vector<char> _responseHeader;
    int64_t _responseCode = -1;
    std::string _errorBuffer;
    std::string _responseDataString;
};

}  // namespace network
}  // namespace gx
