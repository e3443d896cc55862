#include "platform/net/http_client.h"

#include "platform/base/call_log.h"

#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/run_loop.h"
#include "platform/base/settings.h"
#include "platform/base/text.h"
#include "platform/base/threads.h"
#include "platform/data/json.h"
#include "platform/net/url.h"

namespace platform {

namespace detail {
// What a request's handle and its delivery share: the completion, taken exactly once.
struct HttpCall {
    std::mutex mutex;
    HttpCompletion completion;
    bool cancelRequested = false;
    bool delivered = false;
    std::weak_ptr<HttpClient> client;
};
}  // namespace detail

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

constexpr double kDefaultIdleTimeout = 30.0;
constexpr double kDefaultOverallLimit = 60.0;
constexpr std::int64_t kDefaultReplyCap = 16LL * 1024 * 1024;
constexpr long kMaxRedirects = 10;
constexpr double kLongestLimit = 7 * 24 * 3600.0;  // keeps absurd settings inside the integer ranges
constexpr long kMaxConnections = 32;
constexpr std::size_t kSpareEasyHandles = 4;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

std::string_view mediaTypeView(std::string_view contentType) {
    if (auto semicolon = contentType.find(';'); semicolon != std::string_view::npos) {
        contentType = contentType.substr(0, semicolon);
    }
    return trim(contentType);
}

// The media type of a Content-Type value: lower-case, parameters and spaces dropped.
std::string mediaType(std::string_view contentType) { return text::asciiLower(mediaTypeView(contentType)); }

// Whether an accepted type, as the caller wrote it, names the lower-case media type `type`.
bool namesMediaType(std::string_view accepted, std::string_view type) {
    accepted = mediaTypeView(accepted);
    return accepted.size() == type.size() &&
           std::equal(accepted.begin(), accepted.end(), type.begin(),
                      [](unsigned char a, unsigned char b) { return std::tolower(a) == b; });
}

bool isTokenChar(unsigned char c) {
    return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isLoopbackAddress(const curl_sockaddr* address) {
    if (address->family == AF_INET && address->addrlen >= sizeof(sockaddr_in)) {
        sockaddr_in in{};
        std::memcpy(&in, &address->addr, sizeof in);
        return (ntohl(in.sin_addr.s_addr) >> 24) == 127;
    }
    if (address->family == AF_INET6 && address->addrlen >= sizeof(sockaddr_in6)) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, &address->addr, sizeof in6);
        if (IN6_IS_ADDR_LOOPBACK(&in6.sin6_addr)) return true;
        return IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr) && in6.sin6_addr.s6_addr[12] == 127;
    }
    return false;
}

std::string formatSeconds(std::chrono::steady_clock::duration duration) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::chrono::duration<double>(duration).count());
    return text;
}

std::string overallLimitPassed(std::chrono::steady_clock::duration overall) {
    return "the overall limit of " + formatSeconds(overall) + " s passed";
}

HttpResult failure(HttpFailureKind kind, std::string description) {
    HttpResult result;
    result.failure = HttpFailure{kind, std::move(description)};
    return result;
}

}  // namespace

// The client's own types keep to a named namespace: HttpClient::Impl holds them, and a class with
// external linkage may not hold a type of one source's anonymous namespace.
namespace detail {

// One transfer: the easy handle with everything it points at, and what arrives.
struct Transfer {
    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        curl_mime_free(mime);
        curl_slist_free_all(headerList);
    }

    std::uint64_t id = 0;
    std::shared_ptr<detail::HttpCall> call;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    curl_mime* mime = nullptr;
    std::string postFields;
    std::string what;  // "POST http://host/path", for the log
    HttpReplyMode mode = HttpReplyMode::Decoded;
    std::vector<std::string> accepted;  // as the request gave them
    std::size_t cap = 0;
    std::chrono::steady_clock::duration idle{};
    std::chrono::steady_clock::duration overall{};
    SteadyTime started{};  // what the overall limit counts from: when it went to the multi handle, or earlier
    std::optional<SteadyTime> overallFrom;  // the request's own start of the whole it is a step of

    // Written by libcurl's callbacks, which run under the client's lock.
    SteadyTime lastActivity{};  // the last time bytes moved either way
    curl_off_t uploaded = 0;
    std::size_t headerBytes = 0;
    bool tooLarge = false;
    bool refusedPlainHttp = false;
    int requestsStarted = 0;  // how often libcurl was about to send the request
    bool resendRefused = false;
    HttpResponse response;
    char error[CURL_ERROR_SIZE] = {};
};

}  // namespace detail

namespace {

using detail::Transfer;

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* userdata) {
    auto* t = static_cast<Transfer*>(userdata);
    std::size_t length = size * count;
    t->lastActivity = std::chrono::steady_clock::now();
    auto& body = t->response.body;
    if (body.size() + length > t->cap) {
        t->tooLarge = true;
        return 0;  // fails the transfer with a write error, before the memory is taken
    }
    if (body.empty()) {
        curl_off_t announced = -1;
        curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (announced > 0 && static_cast<std::uint64_t>(announced) <= t->cap) {
            body.reserve(static_cast<std::size_t>(announced));
        }
    }
    body.insert(body.end(), reinterpret_cast<const std::uint8_t*>(data),
                reinterpret_cast<const std::uint8_t*>(data) + length);
    return length;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* userdata) {
    auto* t = static_cast<Transfer*>(userdata);
    std::size_t length = size * count;
    t->lastActivity = std::chrono::steady_clock::now();
    t->headerBytes += length;
    if (t->headerBytes > t->cap) {
        t->tooLarge = true;
        return 0;
    }
    std::string_view line = trim(std::string_view(data, length));
    auto& headers = t->response.headers;
    if (line.substr(0, 5) == "HTTP/") {
        headers.clear();  // a new reply begins (after a redirect, a 1xx or a proxy's CONNECT)
        return length;
    }
    if (line.empty()) return length;
    if (data[0] == ' ' || data[0] == '\t') {  // an obsolete folded continuation line
        if (!headers.empty()) {
            headers.back().second += ' ';
            headers.back().second += line;
        }
        return length;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return length;
    headers.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    return length;
}

// Uploads move without the body and header callbacks seeing them.
int onProgress(void* clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto* t = static_cast<Transfer*>(clientp);
    if (uploaded != t->uploaded) {
        t->uploaded = uploaded;
        t->lastActivity = std::chrono::steady_clock::now();
    }
    return 0;
}

// Every connection libcurl opens passes here, redirects included: plain http must stay on loopback.
curl_socket_t onOpenSocket(void* clientp, curlsocktype purpose, curl_sockaddr* address) {
    auto* t = static_cast<Transfer*>(clientp);
    if (purpose == CURLSOCKTYPE_IPCXN) {
        char* current = nullptr;
        curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &current);
        auto url = parseUrl(current ? current : "");
        bool secure = url && url->scheme == "https";
        if (!secure && (!url || !isLoopbackHost(url->host) || !isLoopbackAddress(address))) {
            t->refusedPlainHttp = true;
            return CURL_SOCKET_BAD;
        }
    }
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Called before each sending of the request. A second one for a POST is libcurl's resend after its
// kept-alive connection died without a reply: the server may have acted on the first, so it ends here.
int onPrerequest(void* clientp, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(clientp);
    if (++t->requestsStarted == 1) return CURL_PREREQFUNC_OK;
    t->resendRefused = true;
    return CURL_PREREQFUNC_ABORT;
}

HttpFailure transportFailure(const Transfer& t, CURLcode code) {
    std::string detail = t.error[0] ? std::string(t.error) : std::string(curl_easy_strerror(code));
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        return {HttpFailureKind::TooLarge, "the reply is larger than " + std::to_string(t.cap) + " bytes"};
    }
    if (t.refusedPlainHttp) {
        return {HttpFailureKind::RefusedScheme, "plain http is allowed only to loopback"};
    }
    if (t.resendRefused) {
        return {HttpFailureKind::Network,
                "the connection closed without a reply after the POST went out; it is not sent twice"};
    }
    switch (code) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return {HttpFailureKind::Connect, detail};
        case CURLE_OPERATION_TIMEDOUT: {
            // libcurl times the connection (to the idle time-out) and the whole transfer. Once connected
            // only the whole transfer's limit can end it; the clock is not asked, as libcurl's timers
            // may fire a millisecond before it agrees.
            curl_off_t connected = 0;
            curl_easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &connected);
            if (connected > 0 || t.overall <= t.idle) {
                return {HttpFailureKind::Timeout, overallLimitPassed(t.overall), HttpTimeLimit::Overall};
            }
            return {HttpFailureKind::Timeout, detail, HttpTimeLimit::Idle};
        }
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_USE_SSL_FAILED:
            return {HttpFailureKind::Tls, detail};
        case CURLE_UNSUPPORTED_PROTOCOL:
            return {HttpFailureKind::RefusedScheme, detail};
        case CURLE_URL_MALFORMAT:
            return {HttpFailureKind::InvalidRequest, detail};
        default:
            return {HttpFailureKind::Network, detail};
    }
}

// What happened to a transfer once libcurl is done with it, decided off the lock.
HttpResult evaluate(Transfer& t, CURLcode code) {
    HttpResult result;
    HttpResponse& r = t.response;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
    char* text = nullptr;
    if (curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &text) == CURLE_OK && text) r.finalUrl = text;
    text = nullptr;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_TYPE, &text) == CURLE_OK && text) r.contentType = mediaType(text);

    if (code != CURLE_OK) {
        result.failure = transportFailure(t, code);
        r.body.clear();
    } else if (t.mode != HttpReplyMode::Raw && (r.status < 200 || r.status > 299)) {
        result.failure = HttpFailure{HttpFailureKind::Status, "HTTP status " + std::to_string(r.status)};
        r.body.clear();
    } else if (t.mode == HttpReplyMode::Decoded) {
        bool typeOk = r.contentType.empty() ? r.body.empty()
                                            : std::any_of(t.accepted.begin(), t.accepted.end(), [&](const auto& a) {
                                                  return namesMediaType(a, r.contentType);
                                              });
        if (!typeOk) {
            result.failure = HttpFailure{
                HttpFailureKind::ContentType,
                r.contentType.empty() ? "a reply body without a content type" : "content type " + r.contentType};
        } else if (!r.body.empty()) {
            // The data layer's parser also refuses invalid UTF-8 and absurd nesting.
            auto parsed = parseJson(std::string_view(reinterpret_cast<const char*>(r.body.data()), r.body.size()));
            if (parsed.value) {
                r.json = std::make_shared<const nlohmann::ordered_json>(std::move(*parsed.value));
            } else {
                result.failure = HttpFailure{HttpFailureKind::Decode, "the reply is not JSON"};
            }
        }
        r.body.clear();
        r.body.shrink_to_fit();
    }
    result.response = std::move(r);
    return result;
}

}  // namespace

namespace detail {

struct Finished {
    std::unique_ptr<Transfer> transfer;
    CURLcode code = CURLE_OK;
    std::optional<HttpFailure> failure;  // decided by the client itself (idle time-out)
};

}  // namespace detail

namespace {
using detail::Finished;
}  // namespace

// libcurl's multi-socket interface: every call into the multi handle happens under `mutex`, on
// whichever thread needs it. A request starts on the thread that sends it, so a reused connection has
// it on the wire before send returns. The transfer thread sleeps in epoll on libcurl's sockets, a
// timerfd armed for libcurl's next time-out and an eventfd for stopping: nothing polls, and starting
// a request does not wake it.
struct HttpClient::Impl {
    Impl(Environment& environment, HttpClientOptions options)
        : loop(environment.runLoop()), log(environment.log()), settings(environment.settings()),
          calls(environment.getShared<CallLog>()),
          // libcurl counts a connection's idle time in whole seconds and drops one idle more than its
          // limit: a limit one below the bound drops every connection idle the bound or longer.
          changingRequestMaxAge(std::max<long>(0, static_cast<long>(options.changingRequestMaxIdle.count()) - 1)) {}

    RunLoop& loop;
    Log& log;
    Settings& settings;
    std::shared_ptr<CallLog> calls;
    const long changingRequestMaxAge;  // CURLOPT_MAXAGE_CONN of a request that changes something
    std::atomic<std::uint64_t> nextId{1};
    // From send until deliver has posted the completion (or the transfer was dropped).
    std::atomic<std::size_t> inFlight{0};

    std::mutex mutex;  // the multi handle, every transfer in it, and the fields below
    CURLM* multi = nullptr;
    bool stopping = false;
    std::map<std::uint64_t, std::unique_ptr<Transfer>> active;
    std::vector<Finished> idled;  // taken out for a time limit of the client's, not yet delivered

    int epollFd = -1;
    int wakeFd = -1;
    int timerFd = -1;
    // When the timerfd is due to fire; absent: disarmed, or fired and read.
    std::optional<SteadyTime> timerDue;
    std::thread thread;

    // Easy handles of finished transfers, reset for the next ones: resetting a handle costs less than
    // making one. Their own lock, so taking and giving back never waits for a transfer in progress.
    std::mutex spareMutex;
    std::vector<CURL*> spareEasies;

    void run();
    // Runs libcurl's due timers, takes out transfers idle for their time-out or past their overall limit,
    // and makes sure the timerfd fires no later than whichever comes next.
    void scheduleLocked();
    std::vector<Finished> collectLocked();
    void finish(std::vector<Finished> finished);
    CURL* takeEasy();
    // Gives the transfer's easy handle back for reuse and frees the rest of it.
    void recycle(std::unique_ptr<Transfer> transfer);
    void deliver(const std::shared_ptr<detail::HttpCall>& call, HttpResult result, const std::string& what);
    // Frees the handles and closes the descriptors, once the thread has ended or never started; the
    // pair to the constructor's curl_global_init.
    void release();
};

namespace {
int onSocket(CURL*, curl_socket_t socket, int what, void* userp, void* socketp) {
    auto* impl = static_cast<HttpClient::Impl*>(userp);
    if (what == CURL_POLL_REMOVE) {
        ::epoll_ctl(impl->epollFd, EPOLL_CTL_DEL, socket, nullptr);
        curl_multi_assign(impl->multi, socket, nullptr);
        return 0;
    }
    epoll_event event{};
    event.data.fd = socket;
    if (what & CURL_POLL_IN) event.events |= EPOLLIN;
    if (what & CURL_POLL_OUT) event.events |= EPOLLOUT;
    if (socketp) {
        ::epoll_ctl(impl->epollFd, EPOLL_CTL_MOD, socket, &event);
    } else {
        if (::epoll_ctl(impl->epollFd, EPOLL_CTL_ADD, socket, &event) != 0 && errno == EEXIST) {
            ::epoll_ctl(impl->epollFd, EPOLL_CTL_MOD, socket, &event);
        }
        curl_multi_assign(impl->multi, socket, impl);  // marks the socket as known to epoll
    }
    return 0;
}
}  // namespace

void HttpClient::Impl::deliver(const std::shared_ptr<detail::HttpCall>& call, HttpResult result,
                               const std::string& what) {
    if (result.failure && result.failure->kind != HttpFailureKind::Cancelled) {
        log.line("http: " + what + " failed: " + toString(result.failure->kind) + " (" + result.failure->description +
                 ")");
    }
    auto shared = std::make_shared<HttpResult>(std::move(result));
    loop.post([call, shared] {
        HttpCompletion completion;
        {
            std::lock_guard lock(call->mutex);
            if (call->delivered) return;
            call->delivered = true;
            completion = std::move(call->completion);
            call->completion = nullptr;
            if (call->cancelRequested && !(shared->failure && shared->failure->kind == HttpFailureKind::Cancelled)) {
                *shared = failure(HttpFailureKind::Cancelled, "the request was cancelled");
            }
        }
        if (completion) completion(*shared);
    });
    inFlight.fetch_sub(1);
}

void HttpClient::Impl::scheduleLocked() {
    long curlWait = -1;
    curl_multi_timeout(multi, &curlWait);
    for (int round = 0; curlWait == 0 && round < 8; ++round) {
        int running = 0;
        curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running);
        curl_multi_timeout(multi, &curlWait);
    }
    const auto now = std::chrono::steady_clock::now();
    std::optional<SteadyTime> next;
    if (curlWait >= 0) next = now + std::chrono::milliseconds(curlWait);
    // libcurl times the whole transfer too, but its timer starts afresh on each redirect's new
    // connection and is only looked at when something moves: a chain of silent hops would outlast it.
    for (auto it = active.begin(); it != active.end();) {
        Transfer& t = *it->second;
        const SteadyTime idleEnd = t.lastActivity + t.idle;
        const SteadyTime overallEnd = t.started + t.overall;
        const SteadyTime deadline = std::min(idleEnd, overallEnd);
        if (deadline > now) {
            if (!next || deadline < *next) next = deadline;
            ++it;
            continue;
        }
        auto transfer = std::move(it->second);
        it = active.erase(it);
        curl_multi_remove_handle(multi, transfer->easy);
        HttpFailure failure =
            overallEnd <= idleEnd
                ? HttpFailure{HttpFailureKind::Timeout, overallLimitPassed(transfer->overall), HttpTimeLimit::Overall}
                : HttpFailure{HttpFailureKind::Timeout, "no data moved for " + formatSeconds(transfer->idle) + " s",
                              HttpTimeLimit::Idle};
        idled.push_back({std::move(transfer), CURLE_OK, std::move(failure)});
    }
    // Every request moves the next deadline, and re-arming would cost system calls on each one. A timer
    // already due at or before the next deadline stays as it is: firing early only brings the thread
    // here to arm it again, and one with nothing left to time fires once for nothing.
    if (!next || (timerDue && *timerDue <= *next)) return;
    itimerspec spec{};
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(*next - now).count();
    if (nanos < 1) nanos = 1;  // a zero value would disarm
    spec.it_value.tv_sec = static_cast<time_t>(nanos / 1000000000);
    spec.it_value.tv_nsec = static_cast<long>(nanos % 1000000000);
    ::timerfd_settime(timerFd, 0, &spec, nullptr);
    timerDue = next;
}

std::vector<Finished> HttpClient::Impl::collectLocked() {
    std::vector<Finished> finished;
    finished.swap(idled);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        void* privateData = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &privateData);
        CURLcode code = message->data.result;
        auto it = active.find(static_cast<Transfer*>(privateData)->id);
        if (it == active.end()) continue;
        auto transfer = std::move(it->second);
        active.erase(it);
        curl_multi_remove_handle(multi, transfer->easy);
        finished.push_back({std::move(transfer), code, std::nullopt});
    }
    return finished;
}

void HttpClient::Impl::finish(std::vector<Finished> finished) {
    for (auto& [transfer, code, failed] : finished) {
        if (failed) {
            HttpResult result;
            result.failure = std::move(failed);
            deliver(transfer->call, std::move(result), transfer->what);
        } else {
            deliver(transfer->call, evaluate(*transfer, code), transfer->what);
        }
        recycle(std::move(transfer));
    }
}

CURL* HttpClient::Impl::takeEasy() {
    {
        std::lock_guard lock(spareMutex);
        if (!spareEasies.empty()) {
            CURL* easy = spareEasies.back();
            spareEasies.pop_back();
            return easy;
        }
    }
    return curl_easy_init();
}

void HttpClient::Impl::recycle(std::unique_ptr<Transfer> transfer) {
    // Reset before the transfer's header list and body go: the handle points at them until then.
    // A reset handle keeps nothing of the request; connections stay in the multi handle's cache.
    CURL* easy = std::exchange(transfer->easy, nullptr);
    if (easy) curl_easy_reset(easy);
    transfer.reset();
    if (!easy) return;
    {
        std::lock_guard lock(spareMutex);
        if (spareEasies.size() < kSpareEasyHandles) {
            spareEasies.push_back(easy);
            return;
        }
    }
    curl_easy_cleanup(easy);
}

void HttpClient::Impl::run() {
    constexpr int kMaxEvents = 32;
    epoll_event events[kMaxEvents];
    std::unique_lock lock(mutex);
    for (;;) {
        if (stopping) return;
        scheduleLocked();
        auto finished = collectLocked();
        if (!finished.empty()) {
            lock.unlock();
            finish(std::move(finished));
            lock.lock();
            continue;
        }
        lock.unlock();
        int count = ::epoll_wait(epollFd, events, kMaxEvents, -1);
        lock.lock();
        int running = 0;
        for (int i = 0; i < count; ++i) {
            int fd = events[i].data.fd;
            if (fd == wakeFd || fd == timerFd) {
                std::uint64_t drained = 0;
                if (::read(fd, &drained, sizeof drained) > 0 && fd == timerFd) timerDue.reset();
                continue;
            }
            int flags = 0;
            if (events[i].events & EPOLLIN) flags |= CURL_CSELECT_IN;
            if (events[i].events & EPOLLOUT) flags |= CURL_CSELECT_OUT;
            if (events[i].events & (EPOLLERR | EPOLLHUP)) flags |= CURL_CSELECT_ERR;
            curl_multi_socket_action(multi, fd, flags, &running);
        }
    }
}

double httpOverallLimit(const Settings& settings) {
    double seconds = settings.number(kHttpOverallLimitSetting, kDefaultOverallLimit);
    if (!(seconds > 0)) return kDefaultOverallLimit;
    return std::min(seconds, kLongestLimit);
}

std::vector<std::string> HttpRequest::defaultAcceptedContentTypes() {
    return {"application/json", "text/html", "text/javascript", "text/json", "text/plain"};
}

const char* toString(HttpFailureKind kind) {
    switch (kind) {
        case HttpFailureKind::Connect: return "connect";
        case HttpFailureKind::Timeout: return "timeout";
        case HttpFailureKind::Tls: return "tls";
        case HttpFailureKind::Status: return "status";
        case HttpFailureKind::ContentType: return "content-type";
        case HttpFailureKind::Decode: return "decode";
        case HttpFailureKind::TooLarge: return "too-large";
        case HttpFailureKind::RefusedScheme: return "refused-scheme";
        case HttpFailureKind::Cancelled: return "cancelled";
        case HttpFailureKind::InvalidRequest: return "invalid-request";
        case HttpFailureKind::Network: return "network";
    }
    return "unknown";
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    std::string wanted = text::asciiLower(name);
    for (auto& [key, value] : headers) {
        if (text::asciiLower(key) == wanted) return value;
    }
    return std::nullopt;
}

void HttpRequestHandle::cancel() const {
    auto call = call_.lock();
    if (!call) return;
    std::shared_ptr<HttpClient> client;
    {
        std::lock_guard lock(call->mutex);
        if (call->delivered || call->cancelRequested) return;
        call->cancelRequested = true;
        client = call->client.lock();
    }
    if (client) client->cancel(id_);
}

std::shared_ptr<HttpClient> HttpClient::create(Environment& env) { return std::make_shared<HttpClient>(env); }

HttpClient::HttpClient(Environment& env, HttpClientOptions options)
    : impl_(std::make_unique<Impl>(env, options)) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Impl& impl = *impl_;
    impl.epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    impl.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    impl.timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (impl.epollFd < 0 || impl.wakeFd < 0 || impl.timerFd < 0) {
        int error = errno;
        impl.release();
        throw std::system_error(error, std::generic_category(), "http client");
    }
    for (int fd : {impl.wakeFd, impl.timerFd}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        ::epoll_ctl(impl.epollFd, EPOLL_CTL_ADD, fd, &event);
    }
    impl.multi = curl_multi_init();
    curl_multi_setopt(impl.multi, CURLMOPT_SOCKETFUNCTION, &onSocket);
    curl_multi_setopt(impl.multi, CURLMOPT_SOCKETDATA, &impl);
    // One multi handle keeps one connection cache, so every request to a host reuses its kept-alive
    // connection, whichever caller made it.
    curl_multi_setopt(impl.multi, CURLMOPT_MAXCONNECTS, kMaxConnections);
    try {
        impl.thread = startThread("the HTTP client's", [&impl] { impl.run(); });
    } catch (...) {
        impl.release();  // a client that never ran leaves nothing open
        throw;
    }
}

HttpClient::~HttpClient() {
    Impl& impl = *impl_;
    {
        std::lock_guard lock(impl.mutex);
        impl.stopping = true;
    }
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(impl.wakeFd, &one, sizeof one);
    impl.thread.join();
    // Aborted transfers take their completions with them: nothing more reaches main.
    for (auto& [id, transfer] : impl.active) curl_multi_remove_handle(impl.multi, transfer->easy);
    impl.inFlight.fetch_sub(impl.active.size() + impl.idled.size());
    impl.active.clear();
    impl.idled.clear();
    impl.release();
}

void HttpClient::Impl::release() {
    for (CURL* easy : spareEasies) curl_easy_cleanup(easy);
    spareEasies.clear();
    if (multi) curl_multi_cleanup(multi);
    multi = nullptr;
    for (int* fd : {&timerFd, &wakeFd, &epollFd}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    curl_global_cleanup();
}

void HttpClient::cancel(std::uint64_t id) {
    std::unique_ptr<Transfer> transfer;
    {
        std::lock_guard lock(impl_->mutex);
        auto it = impl_->active.find(id);
        if (it == impl_->active.end()) return;  // finished: its delivery reports the cancel
        transfer = std::move(it->second);
        impl_->active.erase(it);
        curl_multi_remove_handle(impl_->multi, transfer->easy);
    }
    impl_->deliver(transfer->call, failure(HttpFailureKind::Cancelled, "the request was cancelled"), transfer->what);
    impl_->recycle(std::move(transfer));
}

std::size_t HttpClient::transfersInFlight() const { return impl_->inFlight.load(); }
std::uint64_t HttpClient::requestsSent() const { return impl_->nextId.load() - 1; }

HttpRequestHandle HttpClient::send(HttpRequest request, HttpCompletion completion) {
    impl_->inFlight.fetch_add(1);
    auto call = std::make_shared<detail::HttpCall>();
    call->completion = std::move(completion);
    call->client = weak_from_this();
    const std::uint64_t id = impl_->nextId.fetch_add(1);
    HttpRequestHandle handle(call, id);
    const std::string method = request.method == HttpMethod::Post ? "POST" : "GET";
    // A form POST or an upload: the server may act on it, so it goes on the wire once.
    const bool changes = request.method != HttpMethod::Get;

    auto url = parseUrl(request.url);
    std::string what = method + " " + loggableAddress(request.url);
    auto refuse = [&](HttpFailureKind kind, std::string why) {
        impl_->deliver(call, failure(kind, std::move(why)), what);
        return handle;
    };
    if (!url || url->scheme.empty()) return refuse(HttpFailureKind::InvalidRequest, "not an absolute URL");
    if (url->scheme != "https" && url->scheme != "http") {
        return refuse(HttpFailureKind::RefusedScheme, "the scheme " + url->scheme + " is not allowed");
    }
    if (!url->hasAuthority || url->host.empty()) return refuse(HttpFailureKind::InvalidRequest, "the URL names no host");
    if (url->scheme == "http" && !isLoopbackHost(url->host)) {
        return refuse(HttpFailureKind::RefusedScheme, "plain http is allowed only to loopback");
    }
    for (auto& header : request.headers) {
        bool nameOk = !header.name.empty() &&
                      std::all_of(header.name.begin(), header.name.end(),
                                  [](char c) { return isTokenChar(static_cast<unsigned char>(c)); });
        if (!nameOk) return refuse(HttpFailureKind::InvalidRequest, "a header name is not a token");
        if (header.value && header.value->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            return refuse(HttpFailureKind::InvalidRequest, "the value of header " + header.name +
                                                               " holds CR, LF or NUL");
        }
    }
    bool multipart = request.encoding == HttpBodyEncoding::Multipart;
    if (request.method == HttpMethod::Get && multipart) {
        return refuse(HttpFailureKind::InvalidRequest, "a GET has no multipart body");
    }
    if (!multipart && !request.files.empty()) {
        return refuse(HttpFailureKind::InvalidRequest, "file parts need a multipart body");
    }

    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->call = call;
    t->what = what;
    t->mode = request.mode;
    t->accepted = std::move(request.acceptedContentTypes);
    double idle = request.idleTimeout.value_or(impl_->settings.number(kHttpIdleTimeoutSetting, kDefaultIdleTimeout));
    if (!(idle > 0)) idle = kDefaultIdleTimeout;
    idle = std::min(idle, kLongestLimit);
    double overall = httpOverallLimit(impl_->settings);
    // A request's own limit can only shorten the setting's.
    if (request.overallLimit && *request.overallLimit > 0) overall = std::min(overall, *request.overallLimit);
    std::int64_t cap = impl_->settings.integer(kHttpReplyCapSetting, kDefaultReplyCap);
    if (cap <= 0) cap = kDefaultReplyCap;
    t->cap = static_cast<std::size_t>(cap);
    t->idle = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(idle));
    t->overall =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(overall));
    t->overallFrom = request.overallFrom;

    std::string target = request.url;
    if (request.method == HttpMethod::Get) {
        for (auto& field : request.form) target = appendQueryItem(target, field.name, field.value);
    }

    t->easy = impl_->takeEasy();
    if (!t->easy) return refuse(HttpFailureKind::Network, "cannot make a transfer");
    impl_->calls->record(kCallLogHttp, "send", what);
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    curl_easy_setopt(e, CURLOPT_URL, target.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A 307 or 308 would send a POST's body again, to wherever it points.
    const bool follow = request.followRedirects && request.method == HttpMethod::Get;
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.0/8,::1");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    std::string caBundle = impl_->settings.text(kHttpCaBundleSetting);
    if (!caBundle.empty()) {
        curl_easy_setopt(e, CURLOPT_CAINFO, caBundle.c_str());
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
    // The idle time-out itself is the client's (see scheduleLocked); libcurl's low-speed check
    // samples once per calendar second and is too coarse for it. The overall limit is the client's as
    // well; libcurl's own is a second guard.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(idle * 1000)));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(overall * 1000)));
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &onOpenSocket);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, t.get());
    if (changes) {
        curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &onPrerequest);
        curl_easy_setopt(e, CURLOPT_PREREQDATA, t.get());
        curl_easy_setopt(e, CURLOPT_MAXAGE_CONN, impl_->changingRequestMaxAge);
    }

    for (auto& header : request.headers) {
        if (!header.value) continue;
        // "Name:" would delete a header in libcurl; "Name;" sends it with an empty value.
        std::string line = header.value->empty() ? header.name + ";" : header.name + ": " + *header.value;
        t->headerList = curl_slist_append(t->headerList, line.c_str());
    }
    if (request.method == HttpMethod::Post) {
        // No "Expect: 100-continue" round trip before larger bodies.
        t->headerList = curl_slist_append(t->headerList, "Expect:");
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

    if (request.method == HttpMethod::Get) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (multipart) {
        t->mime = curl_mime_init(e);
        for (auto& field : request.form) {
            curl_mimepart* part = curl_mime_addpart(t->mime);
            curl_mime_name(part, field.name.c_str());
            curl_mime_data(part, field.value.data(), field.value.size());
        }
        for (auto& file : request.files) {
            curl_mimepart* part = curl_mime_addpart(t->mime);
            curl_mime_name(part, file.name.c_str());
            curl_mime_filename(part, file.fileName.c_str());
            if (!file.mimeType.empty()) curl_mime_type(part, file.mimeType.c_str());
            const char* bytes = file.bytes.empty() ? "" : reinterpret_cast<const char*>(file.bytes.data());
            curl_mime_data(part, bytes, file.bytes.size());
        }
        curl_easy_setopt(e, CURLOPT_MIMEPOST, t->mime);
    } else {
        for (auto& field : request.form) {
            if (!t->postFields.empty()) t->postFields += '&';
            t->postFields += percentEncode(field.name);
            t->postFields += '=';
            t->postFields += percentEncode(field.value);
        }
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->postFields.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->postFields.c_str());
    }

    std::vector<Finished> finished;
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->stopping) {
            impl_->inFlight.fetch_sub(1);
            return handle;
        }
        CURLMcode added = curl_multi_add_handle(impl_->multi, t->easy);
        if (added != CURLM_OK) {
            return refuse(HttpFailureKind::Network, std::string("cannot start: ") + curl_multi_strerror(added));
        }
        t->lastActivity = t->started = std::chrono::steady_clock::now();
        if (t->overallFrom) t->started = std::min(t->started, *t->overallFrom);
        impl_->active.emplace(id, std::move(t));
        // Starts it here and now: a reused connection has the request on the wire before send returns.
        impl_->scheduleLocked();
        finished = impl_->collectLocked();
    }
    impl_->finish(std::move(finished));
    return handle;
}

}  // namespace platform
