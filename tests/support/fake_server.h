#pragma once
// A real HTTP(S) server on 127.0.0.1 for tests: it records what clients send, in the order they
// send it, and answers from per-path queues that tests fill. Tests never mock the HTTP client.
//
// Layout: a small relay owns the public port. It copies bytes to a cpp-httplib server on an internal
// port, numbers connections, reads each request head as it passes (so headers keep their arrival
// order and the raw body is kept) and can drop a connection without a reply. In HTTPS mode the relay
// only sees ciphertext: headers then come from httplib (sorted by name) and the raw body of a
// multipart request is not kept; connection numbering and drops still work.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using Millis = std::chrono::milliseconds;
using NameValues = std::vector<std::pair<std::string, std::string>>;

struct RecordedPart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string bytes;
};

struct RecordedRequest {
    std::string method;
    std::string path;   // the target before "?", as sent (not percent-decoded)
    std::string query;  // the target after "?", as sent; empty when none
    NameValues headers;  // arrival order, names as sent
    NameValues fields;   // decoded urlencoded form fields, in body order
    std::vector<RecordedPart> parts;  // multipart parts, in body order
    std::string body;    // raw body (de-chunked)
    int connection = 0;  // 1 for the first connection to this server, 2 for the next ...

    // The first header of that name (case-insensitive).
    std::optional<std::string> header(const std::string& name) const;
    std::vector<std::string> headerNames() const;
    // The first form field of that name.
    std::optional<std::string> field(const std::string& name) const;
};

// How the server answers one request.
struct Answer {
    int status = 200;
    // nullopt: no Content-Type header. httplib would label such a body "text/plain", so over plain
    // HTTP the relay writes that reply itself and closes the connection after it.
    std::optional<std::string> contentType = "application/json";
    std::string body;
    std::size_t fillBytes = 0;  // > 0: a generated body of this size instead of `body` (huge replies)
    // Trickle: `trickleBytes` every `trickleEvery`, `trickleTotal` in all (0: never ends).
    std::size_t trickleBytes = 0;
    Millis trickleEvery{0};
    std::size_t trickleTotal = 0;
    Millis delay{0};                  // real time before answering
    std::optional<std::string> hold;  // wait until release(gate) before answering
    bool drop = false;                // close the connection without a reply
    bool reset = false;               // with drop: end the connection with a TCP reset instead of a close
    // Plain HTTP: exactly these bytes go out (status line, headers, body as given), then the
    // connection closes: a partial body, a lying Content-Length, a malformed head.
    std::optional<std::string> rawReply;
    NameValues extraHeaders;

    static Answer json(std::string body, int status = 200);
    static Answer text(std::string body, std::optional<std::string> contentType = "text/plain", int status = 200);
    static Answer bytes(std::string data, std::optional<std::string> contentType = "application/octet-stream");
    static Answer filled(std::size_t size, std::optional<std::string> contentType = "application/octet-stream");
    static Answer trickle(std::size_t bytesPerTick, Millis every, std::size_t total = 0,
                          std::optional<std::string> contentType = "application/json");
    static Answer status_only(int status);
    static Answer dropConnection();
    static Answer resetConnection();
    static Answer raw(std::string bytes);

    Answer& delayed(Millis d) { delay = d; return *this; }
    Answer& heldUntilRelease(std::string gate = "") { hold = std::move(gate); return *this; }
    Answer& withHeader(std::string name, std::string value) {
        extraHeaders.emplace_back(std::move(name), std::move(value));
        return *this;
    }
};

// Certificate files made at test time.
struct TlsFiles {
    std::filesystem::path caFile;    // the test CA; clients trust this
    std::filesystem::path certFile;  // the server's certificate, signed by the CA
    std::filesystem::path keyFile;
};
// Makes a test CA and a server certificate naming `hosts` ("127.0.0.1" becomes an IP name),
// written into folder. Throws std::runtime_error on an OpenSSL failure.
TlsFiles makeTestCertificates(const std::filesystem::path& folder, const std::vector<std::string>& hosts);

// A loopback port with nothing listening on it (bound, then released).
int closedPort();
// A TCP connection to a loopback port, without Nagle's delay; -1 when none can be made.
int connectLoopback(int port);

class FakeServer {
public:
    struct Options {
        bool https = false;
        // Names in the server certificate; the default covers 127.0.0.1 and localhost.
        // Give another host (e.g. {"other.example"}) for a wrong-host certificate.
        std::vector<std::string> certificateHosts;
        // Where certificate files go; empty: a temporary folder removed with the server.
        std::filesystem::path folder;
    };

    FakeServer();
    explicit FakeServer(Options options);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int port() const;
    bool https() const;
    // "http://127.0.0.1:<port>" (or https).
    std::string baseUrl() const;
    std::string url(const std::string& path) const { return baseUrl() + path; }
    // HTTPS mode: the CA file that makes the server's certificate trusted. Empty otherwise.
    std::filesystem::path caFile() const;

    // Answers for a path: queued answers are used once each, in order, then the path's default,
    // then the server-wide fallback (404 with a JSON body unless set).
    void enqueue(const std::string& path, Answer answer);
    void setDefault(const std::string& path, Answer answer);
    void setFallback(Answer answer);

    // Lets held answers for that gate go on (also those held later: a released gate stays open
    // until closeGate).
    void release(const std::string& gate = "");
    void closeGate(const std::string& gate = "");
    // Requests currently waiting at a hold.
    std::size_t heldCount() const;
    // Waits (real time) until at least n requests are held. The default deadline only stops a hang.
    bool waitForHeld(std::size_t n, double realSeconds = 60.0) const;

    // Waits (real time) until at least n requests have been recorded. The default deadline only stops
    // a hang.
    bool waitForRequests(std::size_t n, double realSeconds = 60.0) const;
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string& path) const;
    std::size_t requestCount() const;
    void clearRequests();
    // Connections accepted so far.
    int connectionCount() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
