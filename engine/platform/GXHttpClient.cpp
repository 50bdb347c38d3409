#include "platform/GXHttpClient.h"

// Map of this file: the transfer library, opened on the first transfer
// (TransferLibrary); the libcurl handle of one transfer (CURLRaii); the
// singleton and its settings; sending; the worker threads; one transfer;
// delivery on the main thread.

#include <cstdio>
#include <cstring>
#include <list>

#include <curl/curl.h>
#ifndef _WIN32
#include <dlfcn.h>
#endif
// On Windows curl brings in <windows.h>, whose access-right macro DELETE
// would rename the request type of that name.
#ifdef DELETE
#undef DELETE
#endif

#include "platform/GXFileUtils.h"
#include "platform/GXHttpRequest.h"
#include "platform/GXHttpResponse.h"
#include "runtime/GXConsole.h"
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

// ---- the transfer library ----------------------------------------------------------

// libcurl and what it brings (a TLS stack, Kerberos, LDAP, SSH: a third of the
// libraries a start would map) serve only uploads, so on Linux it is opened
// by name on the first transfer rather than linked. The Windows build links it
// (a DLL beside the program), and the same table points at the linked functions.
struct TransferLibrary {
    CURL* (*easyInit)();
    void (*easyCleanup)(CURL*);
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyPerform)(CURL*);
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
    curl_slist* (*slistAppend)(curl_slist*, const char*);
    void (*slistFreeAll)(curl_slist*);
};

namespace {

#ifdef _WIN32
const TransferLibrary* linkedLibrary()
{
    static const TransferLibrary s_library = [] {
        // Once per process and before any transfer: the library's global set-up is not thread-safe.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return TransferLibrary{curl_easy_init,    curl_easy_cleanup, curl_easy_setopt,   curl_easy_perform,
                               curl_easy_getinfo, curl_slist_append, curl_slist_free_all};
    }();
    return &s_library;
}
#else
// A library opened once stays open for the process: its global set-up cannot
// be undone safely while TLS state may linger in other threads.
struct OpenedLibrary {
    std::string name;
    TransferLibrary functions;
};
std::mutex s_openedMutex;
std::list<OpenedLibrary> s_opened;

template <class F>
bool lookUp(void* handle, const char* symbol, F* into)
{
    void* address = dlsym(handle, symbol);
    if (address == nullptr) {
        return false;
    }
    *into = reinterpret_cast<F>(address);
    return true;
}

void addReason(std::string* reasons, const std::string& reason)
{
    *reasons += (reasons->empty() ? "" : "; ") + reason;
}

// The first of names that opens and has every function, set up; null (and
// why in *error) when none does. Serialised, so the library's global set-up
// runs once and on one thread.
const TransferLibrary* openLibrary(const std::vector<std::string>& names, std::string* error)
{
    std::lock_guard<std::mutex> lock(s_openedMutex);
    std::string reasons;
    for (const std::string& name : names) {
        for (const OpenedLibrary& opened : s_opened) {
            if (opened.name == name) {
                return &opened.functions;
            }
        }
        void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            addReason(&reasons, why != nullptr ? why : name);
            continue;
        }
        TransferLibrary functions{};
        CURLcode (*globalInit)(long) = nullptr;
        if (!lookUp(handle, "curl_global_init", &globalInit) || !lookUp(handle, "curl_easy_init", &functions.easyInit) ||
            !lookUp(handle, "curl_easy_cleanup", &functions.easyCleanup) ||
            !lookUp(handle, "curl_easy_setopt", &functions.easySetopt) ||
            !lookUp(handle, "curl_easy_perform", &functions.easyPerform) ||
            !lookUp(handle, "curl_easy_getinfo", &functions.easyGetinfo) ||
            !lookUp(handle, "curl_slist_append", &functions.slistAppend) ||
            !lookUp(handle, "curl_slist_free_all", &functions.slistFreeAll)) {
            addReason(&reasons, name + " lacks a libcurl function");
            dlclose(handle);
            continue;
        }
        if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            // Left open: a failed set-up may have left state inside it.
            addReason(&reasons, name + " would not set up");
            continue;
        }
        s_opened.push_back(OpenedLibrary{name, functions});
        return &s_opened.back().functions;
    }
    *error = reasons.empty() ? std::string("no name given") : reasons;
    return nullptr;
}
#endif

}  // namespace

std::vector<std::string> HttpClient::defaultTransferLibraryNames()
{
    // The flavour the program is built against first, then the other one of
    // the same interface (version 4) that a system may have instead.
    return {"libcurl-gnutls.so.4", "libcurl.so.4"};
}

void HttpClient::setTransferLibraryNames(std::vector<std::string> names)
{
    std::lock_guard<std::mutex> lock(_settingsMutex);
    _libraryNames = std::move(names);
}

const TransferLibrary* HttpClient::transferLibrary(char* responseMessage)
{
#ifdef _WIN32
    (void)responseMessage;
    return linkedLibrary();
#else
    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> lock(_settingsMutex);
        names = _libraryNames;
    }
    std::string error;
    const TransferLibrary* library = openLibrary(names, &error);
    if (library == nullptr) {
        std::string tried;
        for (const std::string& name : names) {
            tried += (tried.empty() ? "" : ", ") + name;
        }
        const std::string message = "HTTP: the transfer library could not be loaded (tried " + tried + "): " + error;
        log("%s", message.c_str());
        std::snprintf(responseMessage, 256, "%s", message.c_str());
    }
    return library;
#endif
}

// ---- the handle of one transfer ----------------------------------------------------

// One easy handle and its header list for the length of one transfer, so no
// handle or connection is shared between requests.
class CURLRaii {
public:
    explicit CURLRaii(const TransferLibrary& library) : _library(library), _curl(library.easyInit()) {}
    ~CURLRaii()
    {
        if (_curl != nullptr) {
            _library.easyCleanup(_curl);
        }
        if (_headers != nullptr) {
            _library.slistFreeAll(_headers);
        }
    }
    CURLRaii(const CURLRaii&) = delete;
    CURLRaii& operator=(const CURLRaii&) = delete;

    template <class T>
    bool setOption(CURLoption option, T data)
    {
        return _library.easySetopt(_curl, option, data) == CURLE_OK;
    }

    bool init(HttpClient* client, HttpRequest* request, HttpResponse* response, char* errorBuffer);

    // Performs the transfer; true when it completed with a status of 200 to
    // 299. The status is stored whenever one was obtained.
    bool perform(long* responseCode)
    {
        if (_library.easyPerform(_curl) != CURLE_OK) {
            return false;
        }
        long code = -1;
        if (_library.easyGetinfo(_curl, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) {
            return false;
        }
        *responseCode = code;
        return code >= 200 && code <= 299;
    }

private:
    const TransferLibrary& _library;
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
            curl_slist* appended = _library.slistAppend(_headers, header.c_str());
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

HttpClient::HttpClient() : _serial(s_nextSerial++), _libraryNames(defaultTransferLibraryNames())
{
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

    const TransferLibrary* library = transferLibrary(responseMessage);
    if (library == nullptr) {
        response->setResponseCode(-1);
        response->setSucceed(false);
        response->setErrorBuffer(responseMessage);
        return;
    }

    long responseCode = -1;
    bool ok;
    {
        CURLRaii curl(*library);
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
