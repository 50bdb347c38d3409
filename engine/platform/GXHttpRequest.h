#pragma once
// gx::network::HttpRequest: what the HTTP client sends and whom it tells.
//
// Build it on the main thread, hand it to HttpClient::send and drop your own
// reference if you like: the client holds the request until its callback has
// run on the main thread. Do not change a request once it has been sent; the
// network thread reads it while the transfer runs.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/GXRef.h"

namespace gx {
namespace network {

class HttpClient;
class HttpResponse;

// A method of a Ref that receives a finished transfer.
typedef void (Ref::*SEL_HttpResponse)(HttpClient* client, HttpResponse* response);
#define httpresponse_selector(_SELECTOR) static_cast<gx::network::SEL_HttpResponse>(&_SELECTOR)

typedef std::function<void(HttpClient* client, HttpResponse* response)> gxHttpRequestCallback;

class HttpRequest : public Ref {
public:
    enum class Type : int32_t { GET = 0, POST = 1, PUT = 2, DELETE = 3, UNKNOWN = 4 };

    HttpRequest() = default;
    ~HttpRequest() override;

    void setRequestType(Type type) { _requestType = type; }
    Type getRequestType() const { return _requestType; }

    // A null URL is taken as empty.
    void setUrl(const char* url) { _url = url != nullptr ? url : ""; }
    const char* getUrl() const { return _url.c_str(); }

    // Copies len bytes of the body; a null buffer leaves the body empty.
    void setRequestData(const char* buffer, size_t len);
    char* getRequestData() { return _requestData.empty() ? nullptr : _requestData.data(); }
    size_t getRequestDataSize() const { return _requestData.size(); }

    // Free text for the caller; the client never reads it.
    void setTag(const char* tag) { _tag = tag != nullptr ? tag : ""; }
    const char* getTag() const { return _tag.c_str(); }

    // The callback form wins when both are set. The request holds a reference
    // on the target until it is destroyed.
    void setResponseCallback(Ref* target, SEL_HttpResponse selector);
    void setResponseCallback(const gxHttpRequestCallback& callback) { _callback = callback; }
    Ref* getTarget() const { return _target; }
    SEL_HttpResponse getSelector() const { return _selector; }
    const gxHttpRequestCallback& getCallback() const { return _callback; }

    // Untyped data for the caller; neither owned nor read by the client.
    void setUserData(void* userData) { _userData = userData; }
    void* getUserData() const { return _userData; }

    // Complete header lines ("Name: value"), sent in this order.
    void setHeaders(std::vector<std::string> headers) { _headers = std::move(headers); }
    const std::vector<std::string>& getHeaders() const { return _headers; }

    GX_DISALLOW_COPY_AND_ASSIGN(HttpRequest)

private:
    Type _requestType = Type::UNKNOWN;
    std::string _url;
    std::vector<char> _requestData;
    std::string _tag;
    Ref* _target = nullptr;
    SEL_HttpResponse _selector = nullptr;
    gxHttpRequestCallback _callback;
    void* _userData = nullptr;
    std::vector<std::string> _headers;
};

}  // namespace network
}  // namespace gx
