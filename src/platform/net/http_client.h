#pragma once
// The HTTP client: libcurl transfers on one thread of their own, completions on the main run loop.
// Requests may start on any thread; each request's completion runs exactly once, on main.
// TLS peers and host names are always verified. Plain http is allowed only to this machine's loopback,
// on every hop of a redirect too, and loopback never goes through a proxy. Header values and bodies are
// never logged.
//
// A POST goes on the wire once: libcurl would send it again on a fresh connection when a kept-alive one
// dies under it without a reply, and the server may already have acted on it; such a POST fails with
// Network instead. GETs keep that retry. A POST goes only on a kept-alive connection idle less than
// kHttpChangingRequestMaxIdle, a GET on one idle up to libcurl's 118 s (libcurl closes the idle
// connections past the bound it finds as a POST starts).
//
// Settings read per request: "http.idleTimeout" (seconds without data moving, 30),
// "http.overallLimit" (seconds for the whole transfer, 60), "http.replyCap" (bytes, 16 MiB),
// "http.caBundle" (a PEM file that replaces the system's trusted roots).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform {

class Environment;
class Settings;

inline constexpr const char* kHttpIdleTimeoutSetting = "http.idleTimeout";
inline constexpr const char* kHttpOverallLimitSetting = "http.overallLimit";
inline constexpr const char* kHttpReplyCapSetting = "http.replyCap";
inline constexpr const char* kHttpCaBundleSetting = "http.caBundle";

// Seconds any transfer may take in all: "http.overallLimit", 60 when it is not a positive number.
double httpOverallLimit(const Settings& settings);

// Hosts commonly give up a kept-alive connection after 5 s idle, and a busy one may notice late: a
// request written onto it meanwhile gets no reply. A request that changes something is never sent
// twice, so it goes on a fresh connection once the kept one has been idle this long.
inline constexpr std::chrono::seconds kHttpChangingRequestMaxIdle{2};

struct HttpClientOptions {
    // Whole seconds, libcurl's unit; at least 1.
    std::chrono::seconds changingRequestMaxIdle = kHttpChangingRequestMaxIdle;
};

enum class HttpMethod { Get, Post };

// What the completion receives.
enum class HttpReplyMode {
    // A 2xx reply of an accepted content type, decoded as JSON.
    Decoded,
    // A 2xx reply's bytes, of any content type (images).
    Bytes,
    // Whatever arrives, of any status and content type (within the reply cap).
    Raw,
};

enum class HttpBodyEncoding { Form, Multipart };

struct HttpHeader {
    std::string name;
    std::optional<std::string> value;  // absent: the header is left out; empty: sent with an empty value
};

struct HttpFormField {
    std::string name;
    std::string value;  // UTF-8
};

struct HttpFilePart {
    std::string name;
    std::string fileName;
    std::string mimeType;
    std::vector<std::uint8_t> bytes;
};

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    std::vector<HttpHeader> headers;  // sent in this order
    // A POST's body, in this order: urlencoded, or the first fields of a multipart body.
    // A GET appends them to the URL's query instead.
    std::vector<HttpFormField> form;
    HttpBodyEncoding encoding = HttpBodyEncoding::Form;
    std::vector<HttpFilePart> files;  // multipart only, after the fields, in this order
    HttpReplyMode mode = HttpReplyMode::Decoded;
    // Json mode: the reply's media type must be one of these (compared without parameters and case).
    std::vector<std::string> acceptedContentTypes = defaultAcceptedContentTypes();
    // Seconds without data moving before the request fails with a time-out; absent: "http.idleTimeout".
    std::optional<double> idleTimeout;
    // Seconds for the whole transfer, whatever trickles in; the shorter of this and "http.overallLimit".
    std::optional<double> overallLimit;
    // When the whole this transfer is a step of began (a page's first hop, for the later ones): the overall
    // limit counts from then, and a time-out names the limit as set. Absent: from the send.
    std::optional<std::chrono::steady_clock::time_point> overallFrom;
    // GETs only. libcurl sends the request's own headers on to every host a redirect names, so a
    // request that carries anything of the app's follows none: a 3xx is then its reply (a Status
    // failure unless Raw).
    bool followRedirects = false;

    // "application/json", "text/html", "text/javascript", "text/json", "text/plain".
    static std::vector<std::string> defaultAcceptedContentTypes();
};

enum class HttpFailureKind {
    Connect,         // no connection could be made (refused, unresolvable)
    Timeout,         // no data moving for the idle time-out, or the overall limit passed
    Tls,             // handshake failed: untrusted or wrong-host certificate, protocol error
    Status,          // a status outside 2xx where one was required
    ContentType,     // a content type outside the accepted list
    Decode,          // the body is not JSON
    TooLarge,        // the reply passed the reply cap
    RefusedScheme,   // not https, and not plain http to loopback
    Cancelled,       // cancelled through its handle
    InvalidRequest,  // the request itself is unusable: malformed URL, CR or LF in a header, …
    Network,         // the connection broke during the exchange
};

// "connect", "timeout", "tls", "status", "content-type", "decode", "too-large", "refused-scheme",
// "cancelled", "invalid-request", "network".
const char* toString(HttpFailureKind kind);

// Which limit ended a transfer that timed out.
enum class HttpTimeLimit {
    Idle,     // no data moved for the idle time-out (also while connecting)
    Overall,  // the whole transfer passed the overall limit
};

struct HttpFailure {
    HttpFailureKind kind;
    std::string description;  // for people; never holds header values or bodies
    std::optional<HttpTimeLimit> limit = std::nullopt;  // Timeout only
};

struct HttpResponse {
    long status = 0;
    // The final reply's header lines, in arrival order.
    std::vector<std::pair<std::string, std::string>> headers;
    // The media type, lower-case, without parameters; empty when the reply named none.
    std::string contentType;
    std::string finalUrl;
    // Bytes and Raw modes.
    std::vector<std::uint8_t> body;
    // Json mode: the decoded value (any JSON kind); null for an empty body.
    std::shared_ptr<const nlohmann::ordered_json> json;

    // The first header of that name (case-insensitive).
    std::optional<std::string> header(std::string_view name) const;
};

struct [[nodiscard]] HttpResult {
    std::optional<HttpFailure> failure;
    // What arrived, also on status, content-type and decode failures (without the body then).
    HttpResponse response;

    bool ok() const { return !failure.has_value(); }
};

using HttpCompletion = std::function<void(const HttpResult&)>;

namespace detail {
struct HttpCall;
}

// Names one request. Cancelling it makes its completion report Cancelled, unless the completion has
// already run. Holding or dropping a handle keeps nothing alive.
class HttpRequestHandle {
public:
    HttpRequestHandle() = default;
    void cancel() const;
    std::uint64_t id() const { return id_; }

private:
    friend class HttpClient;
    HttpRequestHandle(std::weak_ptr<detail::HttpCall> call, std::uint64_t id) : call_(std::move(call)), id_(id) {}
    std::weak_ptr<detail::HttpCall> call_;
    std::uint64_t id_ = 0;
};

class HttpClient : public std::enable_shared_from_this<HttpClient> {
public:
    // Environment component: one client (one transfer thread, one connection cache) per environment.
    static std::shared_ptr<HttpClient> create(Environment& env);

    explicit HttpClient(Environment& env, HttpClientOptions options = {});
    // Stops the thread and aborts the transfers; completions not yet run are dropped.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // From any thread. The completion runs once, on the main run loop.
    HttpRequestHandle send(HttpRequest request, HttpCompletion completion);

    // Requests sent whose completion is not yet on the main queue: once this reads 0, every reply
    // that came is there to be pumped. From any thread.
    std::size_t transfersInFlight() const;
    // Requests sent so far, refused ones too: a waiter tells by it that a new transfer, with a limit
    // of its own counted from its send, has begun. From any thread.
    std::uint64_t requestsSent() const;

    struct Impl;

private:
    friend class HttpRequestHandle;
    void cancel(std::uint64_t id);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
