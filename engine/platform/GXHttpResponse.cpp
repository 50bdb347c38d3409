/*
 * Keeps a request alive for as long as its response exists.
 */
#include "platform/GXHttpResponse.h"

#include "platform/GXHttpRequest.h"

namespace gx {
namespace network {

HttpResponse::HttpResponse(HttpRequest* request) : _pHttpRequest(request)
{
    GX_SAFE_RETAIN(_pHttpRequest);
}

HttpResponse::~HttpResponse()
{
    // Balances the constructor's retain; without it the request would leak.
    GX_SAFE_RELEASE(_pHttpRequest);
}

}  // namespace network
}  // namespace gx
