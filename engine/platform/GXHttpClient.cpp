#include "platform/GXHttpClient.h"

// Map of this file: the libcurl handle of one transfer (CURLRaii); the
// singleton and its settings; sending; the worker threads; one transfer;
// delivery on the main thread.

#include <cstring>

#include <curl/curl.h>
// On Windows curl brings in <windows.h>, whose access-right macro DELETE
// would rename the request type of that name.
#ifdef DELETE
#undef DELETE
#endif

#include "platform/GXFileUtils.h"
#include "platform/GXHttpRequest.h"
#include "platform/GXHttpResponse.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"

namespace gx {
namespace network {

namespace {

HttpClient* _httpClient = nullptr;
uint64_t s_nextSerial = 1;

size_t appendTo(void* ptr, size_t size, size_t nmemb, void* stream)
{
    auto* bytes = static_cast<std::vector<char>*>(stream);
    const size_t sizes = size * nmemb;
    if (sizes == 0) {
        return 0;
    }
    const char* data = static_cast<const char*>(ptr);
    bytes->insert(bytes->end(), data, data + sizes);
    return sizes;
}

}  // namespace

size_t writeData(void* ptr, size_t size, size_t nmemb, void* stream)
{
    return appendTo(ptr, size, nmemb, stream);
}

size_t writeHeaderData(void* ptr, size_t size, size_t nmemb, void* stream)
{
    return appendTo(ptr, size, nmemb, stream);
}

// ---- the handle of one transfer ----------------------------------------------------

// One easy handle and its header list for the length of one transfer, so no
// handle or connection is shared between requests.
class CURLRaii {
public:
    CURLRaii() : _curl(curl_easy_init()) {}
    ~CURLRaii()
    {
        if (_curl != nullptr) {
            curl_easy_cleanup(_curl);
        }
        if (_headers != nullptr) {
            curl_slist_free_all(_headers);
        }
    }
    CURLRaii(const CURLRaii&) = delete;
    CURLRaii& operator=(const CURLRaii&) = delete;

    template <class T>
    bool setOption(CURLoption option, T data)
    {
        return curl_easy_setopt(_curl, option, data) == CURLE_OK;
    }

    bool init(HttpClient* client, HttpRequest* request, HttpResponse* response, char* errorBuffer);

    // Performs the transfer; true when it completed with a status of 200 to
    // 299. The status is stored whenever one was obtained.
    bool perform(long* responseCode)
    {
        if (curl_easy_perform(_curl) != CURLE_OK) {
            return false;
        }
        long code = -1;
        if (curl_easy_getinfo(_curl, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) {
            return false;
        }
        *responseCode = code;
        return code >= 200 && code <= 299;
    }

private:
    CURL* _curl;
    curl_slist* _headers = nullptr;
};

namespace {
// Lets destroyInstance cut a transfer short instead of waiting out its time-outs.
int abortWhenStopping(void* clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool>*>(clientp)->load() ? 1 : 0;
}
}  // namespace

bool CURLRaii::init(HttpClient* client, HttpRequest* request, HttpResponse* response, char* errorBuffer)
{
    if (_curl == nullptr) {
        return false;
    }
    std::string cookieFile;
    std::string caFile;
    long connectTimeout;
    long readTimeout;
    {
        std::lock_guard<std::mutex> lock(client->_settingsMutex);
        cookieFile = client->_cookieFilename;
        caFile = client->_sslCaFilename;
        connectTimeout = client->_timeoutForConnect;
        readTimeout = client->_timeoutForRead;
    }
    if (!setOption(CURLOPT_ERRORBUFFER, errorBuffer) || !setOption(CURLOPT_TIMEOUT, readTimeout) ||
        !setOption(CURLOPT_CONNECTTIMEOUT, connectTimeout)) {
        return false;
    }
    // The peer is always checked: what goes out (a crash report with its
    // credential) must reach the host it was meant for. Without a file of our
    // own the system's authorities decide; a setting that fails ends the
    // transfer rather than sending unverified.
    if (!setOption(CURLOPT_SSL_VERIFYPEER, 1L) || !setOption(CURLOPT_SSL_VERIFYHOST, 2L)) {
        return false;
    }
    if (!caFile.empty() && !setOption(CURLOPT_CAINFO, caFile.c_str())) {
        return false;
    }
    // Signals would reach whichever thread libcurl happens to run on.
    setOption(CURLOPT_NOSIGNAL, 1L);
    setOption(CURLOPT_ACCEPT_ENCODING, "");
    setOption(CURLOPT_XFERINFOFUNCTION, abortWhenStopping);
    setOption(CURLOPT_XFERINFODATA, &client->_stopping);
    setOption(CURLOPT_NOPROGRESS, 0L);

    const std::vector<std::string>& headers = request->getHeaders();
    if (!headers.empty()) {
        for (const std::string& header : headers) {
            curl_slist* appended = curl_slist_append(_headers, header.c_str());
            if (appended == nullptr) {
                return false;
            }
            _headers = appended;
        }
        if (!setOption(CURLOPT_HTTPHEADER, _headers)) {
            return false;
        }
    }
    if (!cookieFile.empty()) {
        if (!setOption(CURLOPT_COOKIEFILE, cookieFile.c_str()) || !setOption(CURLOPT_COOKIEJAR, cookieFile.c_str())) {
            return false;
        }
    }
    return setOption(CURLOPT_URL, request->getUrl()) && setOption(CURLOPT_WRITEFUNCTION, writeData) &&
           setOption(CURLOPT_WRITEDATA, response->getResponseData()) &&
           setOption(CURLOPT_HEADERFUNCTION, writeHeaderData) &&
           setOption(CURLOPT_HEADERDATA, response->getResponseHeader());
}

// ---- the singleton and its settings ------------------------------------------------

struct HttpClient::ImmediateWorker {
    std::thread thread;
    std::atomic<bool> done{false};
};

HttpClient* HttpClient::getInstance()
{
    if (_httpClient == nullptr) {
        _httpClient = new HttpClient();
    }
    return _httpClient;
}

HttpClient::HttpClient() : _serial(s_nextSerial++)
{
    // Once per process and before any worker exists: the library's global set-up is not thread-safe.
    static const bool s_curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)s_curlReady;
    // Held, so that a director torn down while we work leaves us a live
    // scheduler rather than a dangling one.
    _scheduler = Director::getInstance()->getScheduler();
    _scheduler->retain();
}

HttpClient::~HttpClient() = default;

void HttpClient::destroyInstance()
{
    HttpClient* client = _httpClient;
    if (client == nullptr) {
        return;
    }
    _httpClient = nullptr;

    Scheduler* scheduler;
    {
        std::lock_guard<std::mutex> lock(client->_schedulerMutex);
        scheduler = client->_scheduler;
        client->_scheduler = nullptr;  // nothing more is handed to the main thread
    }
    client->_stopping = true;
    {
        std::lock_guard<std::mutex> lock(client->_requestQueueMutex);
        client->_stopQueue = true;
    }
    client->_sleepCondition.notify_all();
    if (client->_queueThread.joinable()) {
        client->_queueThread.join();
    }
    client->reapImmediateWorkers(true);

    // Every worker has ended: what is left belongs to this thread alone.
    for (std::vector<HttpResponse*>* queue : {&client->_requestQueue, &client->_responseQueue}) {
        for (HttpResponse* response : *queue) {
            HttpRequest* request = response->getHttpRequest();
            response->release();
            request->release();
        }
    }
    scheduler->release();
    delete client;
}

void HttpClient::enableCookies(const char* cookieFile)
{
    std::string name = cookieFile != nullptr ? cookieFile : FileUtils::getInstance()->getWritablePath() + "cookieFile.txt";
    std::lock_guard<std::mutex> lock(_settingsMutex);
    _cookieFilename = std::move(name);
}

std::string HttpClient::getCookieFilename()
{
    std::lock_guard<std::mutex> lock(_settingsMutex);
    return _cookieFilename;
}

void HttpClient::setSSLVerification(const std::string& caFile)
{
    std::lock_guard<std::mutex> lock(_settingsMutex);
    _sslCaFilename = caFile;
}

std::string HttpClient::getSSLVerification()
{
    std::lock_guard<std::mutex> lock(_settingsMutex);
    return _sslCaFilename;
}

void HttpClient::setTimeoutForConnect(int value)
{
    std::lock_guard<std::mutex> lock(_settingsMutex);
    _timeoutForConnect = value;
}

int HttpClient::getTimeoutForConnect()
{
    std::lock_guard<std::mutex> lock(_settingsMutex);
    return _timeoutForConnect;
}

void HttpClient::setTimeoutForRead(int value)
{
    std::lock_guard<std::mutex> lock(_settingsMutex);
    _timeoutForRead = value;
}

int HttpClient::getTimeoutForRead()
{
    std::lock_guard<std::mutex> lock(_settingsMutex);
    return _timeoutForRead;
}

// ---- sending ------------------------------------------------------------------------------

void HttpClient::send(HttpRequest* request)
{
    if (!_isInited) {
        _queueThread = std::thread(&HttpClient::networkThread, this);
        _isInited = true;
    }
    if (request == nullptr) {
        return;
    }
    // The reference for the delivery, and the response (which holds one more):
    // both are taken here and dropped after the callback, on this thread.
    request->retain();
    auto* response = new HttpResponse(request);
    {
        std::lock_guard<std::mutex> lock(_requestQueueMutex);
        _requestQueue.push_back(response);
    }
    _sleepCondition.notify_one();
}

void HttpClient::sendImmediate(HttpRequest* request)
{
    if (request == nullptr) {
        return;
    }
    reapImmediateWorkers(false);
    request->retain();
    auto* response = new HttpResponse(request);
    _immediateWorkers.emplace_back();
    ImmediateWorker* worker = &_immediateWorkers.back();
    worker->thread = std::thread(&HttpClient::networkThreadAlone, this, response, worker);
}

void HttpClient::reapImmediateWorkers(bool all)
{
    for (auto it = _immediateWorkers.begin(); it != _immediateWorkers.end();) {
        if (all || it->done.load()) {
            it->thread.join();
            it = _immediateWorkers.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- the worker threads ---------------------------------------------------------------

void HttpClient::networkThread()
{
    for (;;) {
        HttpResponse* response;
        {
            std::unique_lock<std::mutex> lock(_requestQueueMutex);
            _sleepCondition.wait(lock, [this] { return _stopQueue || !_requestQueue.empty(); });
            if (_stopQueue) {
                return;
            }
            response = _requestQueue.front();
            _requestQueue.erase(_requestQueue.begin());
        }
        processResponse(response, _responseMessage);
        finish(response);
    }
}

void HttpClient::networkThreadAlone(HttpResponse* response, ImmediateWorker* worker)
{
    char responseMessage[256] = {};
    processResponse(response, responseMessage);
    finish(response);
    worker->done = true;
}

void HttpClient::finish(HttpResponse* response)
{
    {
        std::lock_guard<std::mutex> lock(_responseQueueMutex);
        _responseQueue.push_back(response);
    }
    // Held while handing over, so destroyInstance cannot clear the scheduler in between.
    std::lock_guard<std::mutex> lock(_schedulerMutex);
    if (_scheduler != nullptr) {
        const uint64_t serial = _serial;
        _scheduler->performFunctionInMainThread([serial] {
            // A delivery handed over before destroyInstance finds no client, or a newer one.
            if (_httpClient != nullptr && _httpClient->_serial == serial) {
                _httpClient->dispatchResponseCallbacks();
            }
        });
    }
}

// ---- one transfer --------------------------------------------------------------------------

void HttpClient::processResponse(HttpResponse* response, char* responseMessage)
{
    HttpRequest* request = response->getHttpRequest();
    const HttpRequest::Type type = request->getRequestType();
    // A message from an earlier transfer must not explain this one.
    std::memset(responseMessage, 0, 256);
    if (type == HttpRequest::Type::UNKNOWN) {
        response->setResponseCode(-1);
        response->setSucceed(false);
        response->setErrorBuffer("");
        return;
    }

    long responseCode = -1;
    bool ok;
    {
        CURLRaii curl;
        ok = curl.init(this, request, response, responseMessage);
        if (ok) {
            // POST and PUT are not followed: a redirect would resend the body elsewhere.
            switch (type) {
            case HttpRequest::Type::GET:
                ok = curl.setOption(CURLOPT_FOLLOWLOCATION, 1L);
                break;
            case HttpRequest::Type::POST:
            case HttpRequest::Type::PUT:
                ok = (type == HttpRequest::Type::POST ? curl.setOption(CURLOPT_POST, 1L)
                                                      : curl.setOption(CURLOPT_CUSTOMREQUEST, "PUT")) &&
                     curl.setOption(CURLOPT_POSTFIELDS, request->getRequestData()) &&
                     curl.setOption(CURLOPT_POSTFIELDSIZE, static_cast<long>(request->getRequestDataSize()));
                break;
            case HttpRequest::Type::DELETE:
                ok = curl.setOption(CURLOPT_CUSTOMREQUEST, "DELETE") && curl.setOption(CURLOPT_FOLLOWLOCATION, 1L);
                break;
            default:
                ok = false;
                break;
            }
        }
        ok = ok && curl.perform(&responseCode);
        // The handle goes here, which writes the cookie jar before delivery.
    }

    response->setResponseCode(responseCode);
    if (ok) {
        response->setSucceed(true);
    } else {
        response->setSucceed(false);
        response->setErrorBuffer(responseMessage);
    }
}

// ---- delivery on the main thread ----------------------------------------------------------

void HttpClient::dispatchResponseCallbacks()
{
    HttpResponse* response;
    {
        std::lock_guard<std::mutex> lock(_responseQueueMutex);
        if (_responseQueue.empty()) {
            return;
        }
        response = _responseQueue.front();
        _responseQueue.erase(_responseQueue.begin());
    }
    HttpRequest* request = response->getHttpRequest();
    if (request->getCallback()) {
        request->getCallback()(this, response);
    } else if (request->getTarget() != nullptr && request->getSelector() != nullptr) {
        (request->getTarget()->*request->getSelector())(this, response);
    }
    response->release();
    request->release();
}

}  // namespace network
}  // namespace gx
