#include "platform/GXHttpRequest.h"

namespace gx {
namespace network {

HttpRequest::~HttpRequest()
{
    GX_SAFE_RELEASE(_target);
}

void HttpRequest::setRequestData(const char* buffer, size_t len)
{
    if (buffer == nullptr) {
        _requestData.clear();
        return;
    }
    _requestData.assign(buffer, buffer + len);
}

void HttpRequest::setResponseCallback(Ref* target, SEL_HttpResponse selector)
{
    // Held before the old target goes, so setting the same target again keeps it.
    GX_SAFE_RETAIN(target);
    GX_SAFE_RELEASE(_target);
    _target = target;
    _selector = selector;
}

}  // namespace network
}  // namespace gx
