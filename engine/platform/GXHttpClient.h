#pragma once
// gx::network::HttpClient: sends HTTP requests through libcurl off the main
// thread and hands each answer back to the main thread, where the request's
// callback runs.
//
// Threads. Every public operation and every callback runs on the main thread.
// Requests given to send are transferred one at a time, in order, by one queue
// thread that the first send starts; sendImmediate runs its request on a
// short-lived thread of its own. Finished responses reach the main thread
// through Scheduler::performFunctionInMainThread. Reference counts are plain,
// so only the main thread touches them: send and sendImmediate take the
// request's references and make its response, delivery releases them, and the
// worker threads only fill responses in.
//
// The transfer library (libcurl) is opened on the first transfer, not at the
// program's start; when it cannot be, the transfer fails with a logged message
// saying which names were tried, and its response carries that message.
//
// TLS peers are always verified, against the system's authorities or, after
// setSSLVerification with a file, against that file.
//
// destroyInstance stops the client: a transfer under way is cut short, the
// worker threads are joined, and what has not been delivered is released
// without calling its callback.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gx {

class Scheduler;

namespace network {

class HttpRequest;
class HttpResponse;
struct TransferLibrary;

// The transfer library's body and header functions: append size * nmemb bytes
// to the std::vector<char> that stream points to and answer that count.
size_t writeData(void* ptr, size_t size, size_t nmemb, void* stream);
size_t writeHeaderData(void* ptr, size_t size, size_t nmemb, void* stream);

class HttpClient {
public:
    // The client, made on the first call (which needs the director's scheduler).
    static HttpClient* getInstance();
    static void destroyInstance();

    // Keeps cookies in the named file across transfers; a null name uses
    // "cookieFile.txt" in the writable path.
    void enableCookies(const char* cookieFile);
    std::string getCookieFilename();

    // The file of trusted authorities for TLS peers; empty means the system's own.
    void setSSLVerification(const std::string& caFile);
    std::string getSSLVerification();

    // Queues the request for the queue thread. The client holds it until its
    // callback has run, so the caller may release it right away. A null
    // request only starts the queue thread.
    void send(HttpRequest* request);
    // Transfers the request at once on a thread of its own.
    void sendImmediate(HttpRequest* request);

    // The file names the transfer library is looked for under, in order; a
    // library once opened stays open for the process.
    static std::vector<std::string> defaultTransferLibraryNames();
    void setTransferLibraryNames(std::vector<std::string> names);

    // Seconds; the read time-out bounds the whole transfer.
    void setTimeoutForConnect(int value);
    int getTimeoutForConnect();
    void setTimeoutForRead(int value);
    int getTimeoutForRead();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

private:
    friend class CURLRaii;

    HttpClient();
    virtual ~HttpClient();

    struct ImmediateWorker;

    void networkThread();
    void networkThreadAlone(HttpResponse* response, ImmediateWorker* worker);
    // Files a finished response for delivery and asks the main thread for it.
    void finish(HttpResponse* response);
    // Main thread: delivers the first finished response.
    void dispatchResponseCallbacks();
    // One transfer, on a worker thread; fills the response in.
    void processResponse(HttpResponse* response, char* responseMessage);
    // The opened transfer library, or null with the logged reason written to
    // responseMessage (256 bytes).
    const TransferLibrary* transferLibrary(char* responseMessage);
    // Joins the immediate-send threads that have ended (all of them when asked).
    void reapImmediateWorkers(bool all);

    // Told apart from a later client at the same address by stale deliveries.
    uint64_t _serial;

    bool _isInited = false;
    std::thread _queueThread;
    std::list<ImmediateWorker> _immediateWorkers;

    std::mutex _settingsMutex;
    int _timeoutForConnect = 30;
    int _timeoutForRead = 60;
    std::string _cookieFilename;
    std::string _sslCaFilename;
    std::vector<std::string> _libraryNames;

    std::mutex _schedulerMutex;
    Scheduler* _scheduler = nullptr;

    // Responses made by send and waiting for the queue thread.
    std::mutex _requestQueueMutex;
    std::condition_variable _sleepCondition;
    std::vector<HttpResponse*> _requestQueue;
    bool _stopQueue = false;

    std::mutex _responseQueueMutex;
    std::vector<HttpResponse*> _responseQueue;

    // Raised by destroyInstance: transfers under way give up.
    std::atomic<bool> _stopping{false};

    // The transfer library's message text for the queue thread's transfers.
    char _responseMessage[256] = {};
};

}  // namespace network
}  // namespace gx
