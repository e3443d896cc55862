/*
 * Runs a scriptable HTTP or HTTPS test server: an httplib server listens on an internal loopback
 * port, and a relay listens on the public port, copying each client connection byte for byte to
 * its own upstream connection. For plain HTTP the relay also parses request heads and bodies as
 * sent and queues them per connection; the handler finds its connection through the upstream port
 * that httplib reports as the remote port. The handler records each request, picks an Answer
 * (queued for the path, then the path's default, then the fallback), and applies any delay or gate
 * hold. It then either lets httplib reply or marks the connection dropped, so the relay sends
 * replacement bytes or nothing and closes. All shared state sits under one mutex, and the
 * condition variable `changed` wakes waiters on new records, held counts, gates and shutdown.
 */
#include "support/fake_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "support/environment_fixture.h"

namespace testsupport {

namespace {

// Lowercases a copy byte by byte; the cast through unsigned char keeps tolower defined for bytes
// above 127.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Compares case-insensitively by lowercasing both copies, as header names need.
bool iequals(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

// Strips only spaces and tabs from both ends; an empty or all-blank string gives "", e.g. "  a
// b\t" gives "a b".
std::string trim(const std::string& s) {
    auto begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    auto end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}

// Returns 0 to 15 for one hex digit, or -1 so callers can reject a malformed escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// application/x-www-form-urlencoded: "+" is a space, %XX a byte.
std::string formDecode(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    // A '%' without two hex digits after it is copied literally, so "%zz" and a trailing "%4" stay
    // as they are; "a%41+b" decodes to "aA b".
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Splits on '&', then on the first '=' of each pair; a pair without '=' gets an empty value, empty
// pairs as in "a=1&&b" are skipped, and order and duplicates are kept. The loop runs while start
// <= size so the piece after the last '&' is examined too; "a=1&b" gives (a,1),(b,"").
NameValues parseForm(const std::string& body) {
    NameValues fields;
    std::size_t start = 0;
    while (start <= body.size()) {
        auto end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        std::string pair = body.substr(start, end - start);
        if (!pair.empty()) {
            auto eq = pair.find('=');
            if (eq == std::string::npos) {
                fields.emplace_back(formDecode(pair), "");
            } else {
                fields.emplace_back(formDecode(pair.substr(0, eq)), formDecode(pair.substr(eq + 1)));
            }
        }
        start = end + 1;
    }
    return fields;
}

// Loops because send may take fewer bytes than offered; EINTR retries, and any other error or a
// zero-byte send throws, which relay catches to end the connection. MSG_NOSIGNAL keeps a closed
// peer from raising SIGPIPE.
void sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("send failed");
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Returns the kernel-bound port of an IPv4 socket in host order, or -1 when getsockname fails.
int localPort(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
    return ntohs(addr.sin_port);
}

// Binds port 0 on loopback so the kernel picks a free port, read back with localPort. SO_REUSEADDR
// allows rebinding while old connections sit in TIME_WAIT. errno is saved before close so the
// thrown error reports the bind or listen failure.
int listenLoopback() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
        int err = errno;
        ::close(fd);
        throw std::system_error(err, std::generic_category(), "bind/listen");
    }
    return fd;
}

// What the relay saw of one request.
struct RawRequest {
    // Filled from the bytes the client sent: method and target from the request line, headers in
    // arrival order with their original case, and the body with any chunk framing removed.
    std::string method;
    std::string target;
    NameValues headers;
    std::string body;
};

// Reads request heads and bodies out of the client's byte stream, as they pass the relay.
class HeadParser {
public:
    // Feeds bytes; calls onHead for every new head. Body bytes are appended to the current
    // request under `mutex` (the handler reads them from another thread).
    template <class OnHead>
    void feed(const char* data, std::size_t size, std::mutex& mutex, OnHead&& onHead) {
        // Once broken (an unparsable head, or no head end within 1 MiB) the parser ignores all
        // later bytes; the caller still forwards them.
        if (broken_) return;
        buffer_.append(data, size);
        // Keeps consuming until a state needs more bytes than are buffered, so one feed can finish
        // several pipelined requests.
        for (;;) {
            switch (state_) {
            case State::Head: {
                auto end = buffer_.find("\r\n\r\n");
                if (end == std::string::npos) {
                    // A head still without its blank line after 1u << 20 bytes is given up on,
                    // which bounds the buffer.
                    if (buffer_.size() > (1u << 20)) broken_ = true;
                    return;
                }
                std::string head = buffer_.substr(0, end);
                buffer_.erase(0, end + 4);
                // Each head gets a fresh RawRequest, so later body bytes go only to it while
                // earlier ones stay alive through the pending queue and handler.
                current_ = std::make_shared<RawRequest>();
                if (!parseHead(head, *current_)) {
                    broken_ = true;
                    return;
                }
                remaining_ = 0;
                state_ = State::Head;
                // Chunked framing wins whatever the header order: after ChunkSize is chosen,
                // Content-Length is skipped. A Content-Length seen first is overwritten by the
                // chunk sizes. With neither header, as on a GET, no body is expected and the state
                // stays Head.
                for (auto& [name, value] : current_->headers) {
                    if (iequals(name, "Transfer-Encoding") && lower(value).find("chunked") != std::string::npos) {
                        state_ = State::ChunkSize;
                    } else if (iequals(name, "Content-Length") && state_ != State::ChunkSize) {
                        remaining_ = std::strtoull(value.c_str(), nullptr, 10);
                        if (remaining_ > 0) state_ = State::Body;
                    }
                }
                // onHead runs before any body bytes are taken, so the request is queued before the
                // caller forwards these bytes. That lets the handler find it even while the body
                // is still streaming; the body is appended under the shared mutex.
                onHead(current_);
                break;
            }
            case State::Body: {
                if (buffer_.empty()) return;
                // A body can span many feeds; with Content-Length 10 and 4 bytes here, 6 stay owed
                // and Head resumes only when takeBody reports zero left.
                if (takeBody(mutex)) state_ = State::Head;
                break;
            }
            case State::ChunkSize: {
                auto eol = buffer_.find("\r\n");
                if (eol == std::string::npos) return;
                // Chunk sizes are hex, and strtoull stops at ';', so extensions are ignored:
                // "1a;x=y" gives 26. A size of 0 marks the last chunk.
                remaining_ = std::strtoull(buffer_.substr(0, eol).c_str(), nullptr, 16);
                buffer_.erase(0, eol + 2);
                state_ = remaining_ == 0 ? State::Trailer : State::ChunkData;
                break;
            }
            case State::ChunkData: {
                if (buffer_.empty()) return;
                if (takeBody(mutex)) state_ = State::ChunkEnd;
                break;
            }
            case State::ChunkEnd: {
                // Drops the CRLF after chunk data without checking its content.
                if (buffer_.size() < 2) return;
                buffer_.erase(0, 2);
                state_ = State::ChunkSize;
                break;
            }
            // Skips trailer fields up to the empty line that ends the message, then expects the
            // next head.
            case State::Trailer: {
                auto eol = buffer_.find("\r\n");
                if (eol == std::string::npos) return;
                bool last = eol == 0;
                buffer_.erase(0, eol + 2);
                if (last) state_ = State::Head;
                break;
            }
            }
        }
    }

private:
    // Head waits for a full head; Body for Content-Length bytes; ChunkSize, ChunkData and ChunkEnd
    // walk the chunk framing; Trailer skips trailer lines.
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer };

    // Moves what is buffered of the body (or chunk) into the request; true when it is complete.
    bool takeBody(std::mutex& mutex) {
        // Takes at most remaining_, so bytes of the next pipelined request stay in buffer_.
        std::size_t take = std::min<std::size_t>(remaining_, buffer_.size());
        {
            std::lock_guard lock(mutex);
            current_->body.append(buffer_, 0, take);
        }
        buffer_.erase(0, take);
        remaining_ -= take;
        return remaining_ == 0;
    }

    // Splits the request line at its first and last space, so "GET /a HTTP/1.1" gives method GET
    // and target /a, and a line with one space fails. Header lines need a colon; names keep their
    // case, and values are trimmed.
    static bool parseHead(const std::string& head, RawRequest& out) {
        std::size_t pos = head.find("\r\n");
        std::string requestLine = head.substr(0, pos);
        auto sp1 = requestLine.find(' ');
        auto sp2 = requestLine.rfind(' ');
        if (sp1 == std::string::npos || sp2 == sp1) return false;
        out.method = requestLine.substr(0, sp1);
        out.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
        // pos walks from CRLF to CRLF; a head with only a request line leaves pos at npos and
        // skips the loop.
        while (pos != std::string::npos) {
            std::size_t start = pos + 2;
            pos = head.find("\r\n", start);
            std::string line = head.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
            if (line.empty()) continue;
            auto colon = line.find(':');
            if (colon == std::string::npos) return false;
            out.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
        }
        return true;
    }

    State state_ = State::Head;
    std::string buffer_;
    // current_ is shared with the pending queue and the handler; remaining_ counts bytes still
    // owed to the current body or chunk.
    std::shared_ptr<RawRequest> current_;
    std::size_t remaining_ = 0;
    bool broken_ = false;
};

// Pairs one client socket with one upstream socket to httplib; fdMutex serializes shutdown from
// stop() against close from the relay thread.
struct Connection {
    int id = 0;
    std::mutex fdMutex;
    int clientFd = -1;
    int upstreamFd = -1;
    // The local port of the upstream socket, which httplib reports as req.remote_port; it keys
    // byUpstreamPort so the handler can find this connection.
    int upstreamPort = -1;
    // Set by a handler before it returns: the relay then sends `replacement` (nothing for a drop)
    // instead of httplib's reply, and closes the connection.
    std::string replacement;
    // Written by a handler thread and read by the relay thread, hence atomic.
    std::atomic<bool> dropped{false};
    std::atomic<bool> reset{false};  // with dropped: close with a TCP reset
    std::deque<std::shared_ptr<RawRequest>> pending;  // guarded by the server mutex
    HeadParser parser;
    std::thread thread;
    // Set last by relay, so the accept loop can join the thread and drop the entry.
    std::atomic<bool> finished{false};

    // shutdown, unlike close, keeps the descriptor numbers reserved, so a relay still polling them
    // cannot hit a reused descriptor; it wakes the relay's poll and any blocked send.
    void shutdownBoth() {
        std::lock_guard lock(fdMutex);
        if (clientFd >= 0) ::shutdown(clientFd, SHUT_RDWR);
        if (upstreamFd >= 0) ::shutdown(upstreamFd, SHUT_RDWR);
    }
    // Setting both to -1 under the lock makes a second call and any later shutdownBoth do nothing.
    void closeBoth() {
        std::lock_guard lock(fdMutex);
        if (clientFd >= 0 && reset) {
            // A zero linger time makes close() send RST instead of FIN.
            linger hard{1, 0};
            ::setsockopt(clientFd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }
        if (clientFd >= 0) ::close(clientFd);
        if (upstreamFd >= 0) ::close(upstreamFd);
        clientFd = upstreamFd = -1;
    }
};

std::string ipOrDns(const std::string& host) {
    in_addr v4{};
    in6_addr v6{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1 || ::inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
        return "IP:" + host;
    }
    return "DNS:" + host;
}

// Turns any failed OpenSSL step into an exception naming the step.
void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

// Deleters let unique_ptr free OpenSSL objects with their own free calls on every exit, including
// throws from check.
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;

// Giving the context both issuer and subject lets values such as "hash" and "keyid" be computed
// from the certificates. The local extension is freed after X509_add_ext, which stores its own
// copy.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

X509Ptr makeCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey,
                        bool isCa, const std::vector<std::string>& hosts) {
    X509Ptr cert(X509_new());
    check(cert != nullptr, "X509_new");
    // Version values are zero-based, so 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the random 64-bit serial positive, since DER integers are signed.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Valid now in real time: the client checks it against the system clock, not the test clock.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // Valid for 30 days from now.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    // With no issuer the certificate is self-signed: its issuer name is its own subject, and the
    // caller passes its own key as issuerKey.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    // The CA may sign certificates; the leaf gets serverAuth, names from hosts, and an authority
    // key identifier matching the CA's subject key identifier.
    if (isCa) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        std::string san;
        for (auto& host : hosts) san += (san.empty() ? "" : ",") + ipOrDns(host);
        if (!san.empty()) addExtension(cert.get(), signer, NID_subject_alt_name, san);
        addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid");
    }
    check(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "X509_sign");
    return cert;
}

// The PEM writers return 1 on success; the BIO is freed before the check, so the file is closed
// even when writing failed.
void writePem(const std::filesystem::path& path, const std::function<int(BIO*)>& write) {
    BIO* bio = BIO_new_file(path.c_str(), "w");
    check(bio != nullptr, "open file");
    int ok = write(bio);
    BIO_free(bio);
    check(ok == 1, "PEM write");
}

// Stops the process dying on a write to a peer that went away.
void ignoreSigpipe() {
    // call_once sets the process-wide disposition once, however many servers start.
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace

// ---- RecordedRequest, Answer ----

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
    // Case-insensitive; returns the first match, or nullopt when absent.
    for (auto& [n, v] : headers) {
        if (iequals(n, name)) return v;
    }
    return std::nullopt;
}

// Names in recorded order with their original case, duplicates included.
std::vector<std::string> RecordedRequest::headerNames() const {
    std::vector<std::string> names;
    for (auto& h : headers) names.push_back(h.first);
    return names;
}

// Form field names match exactly and case-sensitively; the first match wins.
std::optional<std::string> RecordedRequest::field(const std::string& name) const {
    for (auto& [n, v] : fields) {
        if (n == name) return v;
    }
    return std::nullopt;
}

// Sets only status and body; other members keep Answer's defaults.
Answer Answer::json(std::string body, int status) {
    Answer a;
    a.status = status;
    a.body = std::move(body);
    return a;
}

Answer Answer::text(std::string body, std::optional<std::string> contentType, int status) {
    Answer a;
    a.status = status;
    a.contentType = std::move(contentType);
    a.body = std::move(body);
    return a;
}

// Always status 200.
Answer Answer::bytes(std::string data, std::optional<std::string> contentType) {
    return text(std::move(data), std::move(contentType), 200);
}

// A positive fillBytes makes respond stream that many generated bytes instead of body.
Answer Answer::filled(std::size_t size, std::optional<std::string> contentType) {
    Answer a;
    a.contentType = std::move(contentType);
    a.fillBytes = size;
    return a;
}

// bytesPerTick is clamped to at least 1, because respond picks trickle mode by trickleBytes > 0; a
// total of 0 means an endless chunked stream.
Answer Answer::trickle(std::size_t bytesPerTick, Millis every, std::size_t total, std::optional<std::string> contentType) {
    Answer a;
    a.contentType = std::move(contentType);
    a.trickleBytes = std::max<std::size_t>(1, bytesPerTick);
    a.trickleEvery = every;
    a.trickleTotal = total;
    return a;
}

// Clearing the type means respond sets no Content-Type.
Answer Answer::status_only(int status) {
    Answer a;
    a.status = status;
    a.contentType.reset();
    return a;
}

// reset together with drop makes closeBoth set a zero linger, so the client sees a reset.
Answer Answer::resetConnection() {
    Answer a = dropConnection();
    a.reset = true;
    return a;
}

// The relay sends these bytes verbatim in place of httplib's reply; handle uses them only over
// plain HTTP with a known connection.
Answer Answer::raw(std::string bytes) {
    Answer a;
    a.rawReply = std::move(bytes);
    return a;
}

Answer Answer::dropConnection() {
    Answer a;
    a.drop = true;
    return a;
}

// ---- certificates, ports ----

TlsFiles makeTestCertificates(const std::filesystem::path& folder, const std::vector<std::string>& hosts) {
    // Each call makes two fresh P-256 keys, a self-signed CA and a server certificate it signs,
    // named after the first host or "localhost". The files in folder are overwritten, and the key
    // is written unencrypted.
    std::filesystem::create_directories(folder);
    PkeyPtr caKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    PkeyPtr serverKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    check(caKey && serverKey, "key generation");
    X509Ptr ca = makeCertificate(caKey.get(), "Test CA", nullptr, caKey.get(), true, {});
    X509Ptr server = makeCertificate(serverKey.get(), hosts.empty() ? "localhost" : hosts.front(), ca.get(),
                                     caKey.get(), false, hosts);
    TlsFiles files{folder / "test-ca.pem", folder / "server-cert.pem", folder / "server-key.pem"};
    writePem(files.caFile, [&](BIO* bio) { return PEM_write_bio_X509(bio, ca.get()); });
    writePem(files.certFile, [&](BIO* bio) { return PEM_write_bio_X509(bio, server.get()); });
    writePem(files.keyFile, [&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return files;
}

// Returns a port that had a listener a moment ago and has none now.
int closedPort() {
    int fd = listenLoopback();
    int port = localPort(fd);
    ::close(fd);
    return port;
}

// Returns -1 rather than throwing, so callers choose how to fail; TCP_NODELAY stops small writes
// on loopback from waiting.
int connectLoopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// ---- the server ----

struct FakeServer::Impl {
    Options options;
    std::filesystem::path folder;
    bool ownsFolder = false;
    TlsFiles tls;

    std::unique_ptr<httplib::Server> http;
    std::thread listenThread;
    // The port httplib listens on; only the relay and waitUntilServing connect to it.
    int internalPort = -1;

    int listenFd = -1;
    // The relay's port, the one clients are given.
    int publicPort = -1;
    // stop writes one byte that nobody reads, so the read end stays readable and wakes the accept
    // loop and every relay poll at once.
    int wakePipe[2] = {-1, -1};
    std::thread acceptThread;

    // Guards every field below; changed is notified on new records, held changes, new connections,
    // opened gates and stopping.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopping = false;
    std::list<std::shared_ptr<Connection>> connections;
    // Weak, so the map does not keep finished connections alive.
    std::map<int, std::weak_ptr<Connection>> byUpstreamPort;
    // Counts accepted connections and gives ids from 1, so a connection of 0 in a record means
    // none was matched.
    int connectionsMade = 0;

    std::vector<RecordedRequest> records;
    // Per path, queued answers are used once each in order; a default is reused; the fallback is a
    // 404 JSON reply.
    std::map<std::string, std::deque<Answer>> queued;
    std::map<std::string, Answer> defaults;
    Answer fallback = Answer::json(R"({"error":"no answer for this path"})", 404);
    // operator[] reads a missing gate as false, so unknown gates start closed.
    std::map<std::string, bool> openGates;
    // Handlers currently waiting on a gate.
    std::size_t held = 0;

    void start();
    void stop();
    void acceptLoop();
    void relay(const std::shared_ptr<Connection>& conn);
    void handle(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader);
    Answer pickAnswer(const std::string& path);
    // Waits real time unless the server stops first; false when stopping.
    bool sleepFor(Millis duration);
    void waitUntilServing() const;
    void respond(const Answer& answer, httplib::Response& res);
};

// Order matters: certificates, then httplib bound and serving, then the public listener last, so
// no client reaches the relay before upstream can answer.
void FakeServer::Impl::start() {
    ignoreSigpipe();
    if (options.https) {
        folder = options.folder;
        if (folder.empty()) {
            folder = makeTempDir("fake-server-tls");
            ownsFolder = true;
        }
        auto hosts = options.certificateHosts.empty() ? std::vector<std::string>{"127.0.0.1", "localhost"}
                                                       : options.certificateHosts;
        tls = makeTestCertificates(folder, hosts);
        http = std::make_unique<httplib::SSLServer>(tls.certFile.c_str(), tls.keyFile.c_str());
        if (!http->is_valid()) throw std::runtime_error("SSL server could not load the test certificate");
    } else {
        http = std::make_unique<httplib::Server>();
    }
    // Without it every reply on loopback waits for a delayed ACK.
    http->set_tcp_nodelay(true);
    // A high keep-alive count and 30-second timeouts let long tests reuse connections.
    http->set_keep_alive_max_count(100000);
    http->set_keep_alive_timeout(30);
    http->set_read_timeout(30, 0);
    http->set_write_timeout(30, 0);
    // Held answers and idle keep-alive connections each occupy a worker.
    http->new_task_queue = [] { return new httplib::ThreadPool(64); };

    // Routes ".*" match every path. POST, PUT, PATCH and DELETE get a ContentReader so handle
    // reads the body itself, multipart parts separately; GET and OPTIONS bodies arrive in
    // req.body.
    auto plain = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res, nullptr); };
    auto withReader = [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        handle(req, res, &reader);
    };
    http->Get(".*", plain);
    http->Options(".*", plain);
    http->Post(".*", withReader);
    http->Put(".*", withReader);
    http->Patch(".*", withReader);
    http->Delete(".*", withReader);

    internalPort = http->bind_to_any_port("127.0.0.1");
    if (internalPort <= 0) throw std::runtime_error("fake server could not bind");
    listenThread = std::thread([this] { http->listen_after_bind(); });
    // stop() is ignored until the listen loop runs, so wait for it here.
    while (!http->is_running()) std::this_thread::yield();
    waitUntilServing();

    // Created after httplib is serving and before the accept thread, which polls it.
    if (::pipe2(wakePipe, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    listenFd = listenLoopback();
    publicPort = localPort(listenFd);
    acceptThread = std::thread([this] { acceptLoop(); });
}

// The listen loop makes its workers before it takes a connection, which under ThreadSanitizer on a busy
// machine takes seconds; requests sent meanwhile would wait, and the wait would count against the time
// limits of the test that sent them. A connection that sends nothing is closed once a worker has it.
void FakeServer::Impl::waitUntilServing() const {
    int fd = connectLoopback(internalPort);
    if (fd < 0) throw std::runtime_error("fake server takes no connection");
    ::shutdown(fd, SHUT_WR);
    pollfd closed{fd, POLLIN, 0};
    ::poll(&closed, 1, 60000);  // a limit only against a hang
    ::close(fd);
}

// Ends when the wake pipe is readable or poll fails; each accepted client gets its own upstream
// connection and relay thread.
void FakeServer::Impl::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (fds[1].revents & POLLIN)) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // One upstream per client keeps httplib's remote port unique per client connection; if
        // httplib refuses, the client is closed.
        int upstream = connectLoopback(internalPort);
        if (upstream < 0) {
            ::close(client);
            continue;
        }
        auto conn = std::make_shared<Connection>();
        conn->clientFd = client;
        conn->upstreamFd = upstream;
        conn->upstreamPort = localPort(upstream);
        {
            std::lock_guard lock(mutex);
            // If stop began between accept and this lock, the connection is closed and the loop
            // ends, so no relay starts after stop copies the list.
            if (stopping) {
                conn->closeBoth();
                return;
            }
            conn->id = ++connectionsMade;
            byUpstreamPort[conn->upstreamPort] = conn;
            // Reap finished relays so long tests do not pile up threads.
            for (auto it = connections.begin(); it != connections.end();) {
                if ((*it)->finished) {
                    if ((*it)->thread.joinable()) (*it)->thread.join();
                    it = connections.erase(it);
                } else {
                    ++it;
                }
            }
            connections.push_back(conn);
            // Started under the lock, so stop's copy of connections includes every running relay.
            conn->thread = std::thread([this, conn] { relay(conn); });
        }
        changed.notify_all();
    }
}

void FakeServer::Impl::relay(const std::shared_ptr<Connection>& conn) {
    const bool parseHeads = !options.https;
    std::vector<char> buffer(64 * 1024);
    bool clientOpen = true;
    try {
        for (;;) {
            // poll skips a negative fd, so after the client half-closes only upstream and the wake
            // pipe are watched.
            pollfd fds[3] = {{clientOpen ? conn->clientFd : -1, POLLIN, 0},
                             {conn->upstreamFd, POLLIN, 0},
                             {wakePipe[0], POLLIN, 0}};
            int n = ::poll(fds, 3, -1);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || (fds[2].revents & POLLIN)) break;
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                // POLLHUP and POLLERR also lead to recv, which then returns 0 or -1 and is handled
                // as end of input.
                ssize_t got = ::recv(conn->clientFd, buffer.data(), buffer.size(), 0);
                if (got <= 0) {
                    // The client is done sending; let the server finish its reply.
                    clientOpen = false;
                    ::shutdown(conn->upstreamFd, SHUT_WR);
                } else {
                    // Parsing before forwarding queues each head before httplib can read it, so
                    // the handler finds it in pending. The parser appends body bytes under the
                    // server mutex.
                    if (parseHeads) {
                        conn->parser.feed(buffer.data(), static_cast<std::size_t>(got), mutex,
                                          [&](const std::shared_ptr<RawRequest>& raw) {
                                              std::lock_guard lock(mutex);
                                              conn->pending.push_back(raw);
                                          });
                    }
                    sendAll(conn->upstreamFd, buffer.data(), static_cast<std::size_t>(got));
                }
            }
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                ssize_t got = ::recv(conn->upstreamFd, buffer.data(), buffer.size(), 0);
                // End of stream from httplib ends the relay.
                if (got <= 0) break;
                // Once a handler marked the connection dropped, httplib's own reply is discarded
                // and replaced; an empty replacement is a plain drop, and the break closes both
                // sides.
                if (conn->dropped) {
                    if (!conn->replacement.empty()) {
                        sendAll(conn->clientFd, conn->replacement.data(), conn->replacement.size());
                    }
                    break;
                }
                sendAll(conn->clientFd, buffer.data(), static_cast<std::size_t>(got));
            }
        }
    } catch (const std::exception&) {
        // A peer went away mid-copy: the connection ends.
    }
    {
        // Erases the entry only if it still names this connection, since a later connection may
        // reuse the same upstream port.
        std::lock_guard lock(mutex);
        auto it = byUpstreamPort.find(conn->upstreamPort);
        if (it != byUpstreamPort.end() && it->second.lock() == conn) byUpstreamPort.erase(it);
    }
    // Closed before finished is set, so the accept loop joins a thread with nothing left open.
    conn->closeBoth();
    conn->finished = true;
}

// Sets stopping and wakes waiters so held and sleeping handlers return, wakes and joins the accept
// loop before copying the list, then the relays, then httplib. Each step checks what exists, so it
// also tears down a start that threw part way.
void FakeServer::Impl::stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    // Skipped when start failed before the pipe was made.
    if (wakePipe[1] >= 0) {
        char c = 'x';
        [[maybe_unused]] auto ignored = ::write(wakePipe[1], &c, 1);
    }
    if (acceptThread.joinable()) acceptThread.join();
    std::list<std::shared_ptr<Connection>> all;
    {
        std::lock_guard lock(mutex);
        all = connections;
    }
    // Shuts every connection first, so relays blocked in send also return before the joins.
    for (auto& conn : all) conn->shutdownBoth();
    for (auto& conn : all) {
        if (conn->thread.joinable()) conn->thread.join();
    }
    {
        std::lock_guard lock(mutex);
        connections.clear();
        byUpstreamPort.clear();
    }
    if (http) {
        http->stop();
        if (listenThread.joinable()) listenThread.join();
    }
    if (listenFd >= 0) ::close(listenFd);
    for (int& fd : wakePipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    http.reset();
    if (ownsFolder) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
}

// wait_for with a predicate returns true once stopping is set, so this is false on stop and true
// after the full wait.
bool FakeServer::Impl::sleepFor(Millis duration) {
    std::unique_lock lock(mutex);
    return !changed.wait_for(lock, duration, [&] { return stopping; });
}

// Matches the path exactly, without the query; a queued answer is removed, while a default or the
// fallback is copied.
Answer FakeServer::Impl::pickAnswer(const std::string& path) {
    std::lock_guard lock(mutex);
    auto q = queued.find(path);
    if (q != queued.end() && !q->second.empty()) {
        Answer a = std::move(q->second.front());
        q->second.pop_front();
        return a;
    }
    auto d = defaults.find(path);
    if (d != defaults.end()) return d->second;
    return fallback;
}

// Runs on an httplib worker thread for every request on the internal port.
void FakeServer::Impl::handle(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader) {
    std::shared_ptr<Connection> conn;
    {
        std::lock_guard lock(mutex);
        // No match (e.g. waitUntilServing, or a relay already gone) leaves conn null, and the
        // record gets connection 0.
        auto it = byUpstreamPort.find(req.remote_port);
        if (it != byUpstreamPort.end()) conn = it->second.lock();
    }

    RecordedRequest rec;
    rec.method = req.method;
    std::string bodyRead = req.body;
    // The reader must be drained here; multipart bodies go to parts, each part's data appended to
    // the last part begun.
    if (reader) {
        if (req.is_multipart_form_data()) {
            (*reader)(
                [&](const httplib::MultipartFormData& part) {
                    rec.parts.push_back({part.name, part.filename, part.content_type, ""});
                    return true;
                },
                [&](const char* data, std::size_t size) {
                    if (!rec.parts.empty()) rec.parts.back().bytes.append(data, size);
                    return true;
                });
        } else {
            (*reader)([&](const char* data, std::size_t size) {
                bodyRead.append(data, size);
                return true;
            });
        }
    }

    // Requests on one keep-alive connection are handled in order, so the front of pending is this
    // request.
    std::shared_ptr<RawRequest> raw;
    if (conn && !options.https) {
        std::lock_guard lock(mutex);
        if (!conn->pending.empty()) {
            raw = conn->pending.front();
            conn->pending.pop_front();
        }
    }
    std::string target = req.target;
    if (raw) {
        // The relay appends body bytes before forwarding them, so once httplib has read the whole
        // body the raw body is complete; the lock orders this read against those appends.
        std::lock_guard lock(mutex);
        target = raw->target;
        rec.headers = raw->headers;
        rec.body = raw->body;
    } else {
        for (auto& [name, value] : req.headers) {
            // httplib adds the peer's address as pseudo headers.
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
            rec.headers.emplace_back(name, value);
        }
        rec.body = bodyRead;
    }
    // Splits at the first '?': "/a?b=1" gives path "/a" and query "b=1"; without '?' the whole
    // target is the path.
    auto q = target.find('?');
    rec.path = target.substr(0, q);
    rec.query = q == std::string::npos ? "" : target.substr(q + 1);
    rec.connection = conn ? conn->id : 0;
    auto contentType = lower(rec.header("Content-Type").value_or(""));
    // A prefix match, so types with parameters such as "; charset=utf-8" still get fields parsed.
    if (contentType.rfind("application/x-www-form-urlencoded", 0) == 0) rec.fields = parseForm(rec.body);

    const std::string path = rec.path;
    {
        std::lock_guard lock(mutex);
        // Recorded before the answer is chosen, so waitForRequests sees the request even while its
        // answer is delayed or held.
        records.push_back(std::move(rec));
    }
    changed.notify_all();

    Answer answer = pickAnswer(path);
    // A delay cut short by stop turns the answer into a drop.
    if (answer.delay.count() > 0 && !sleepFor(answer.delay)) answer.drop = true;
    if (answer.hold) {
        std::unique_lock lock(mutex);
        ++held;
        changed.notify_all();
        // Waits until the gate is opened or the server stops; counting and notifying lets
        // waitForHeld see the handler waiting.
        changed.wait(lock, [&] { return stopping || openGates[*answer.hold]; });
        --held;
        if (stopping) answer.drop = true;
    }
    // A raw reply needs the relay to send it, so over HTTPS or without a connection rawReply is
    // not used.
    if (answer.rawReply && conn && !options.https) {
        conn->replacement = *answer.rawReply;
        conn->dropped = true;
        // httplib still writes this 500 with Connection: close; the relay discards it.
        res.status = 500;
        res.set_header("Connection", "close");
        return;
    }
    // Without a matched connection a drop becomes a real 500 reply, since no relay is told to
    // discard it.
    if (answer.drop) {
        // The relay discards whatever httplib writes and closes both sides.
        if (conn) {
            conn->reset = answer.reset;
            conn->dropped = true;
        }
        res.status = 500;
        res.set_header("Connection", "close");
        return;
    }
    // Only the relay can send a body with no Content-Type, so it writes an exact reply with reason
    // "Fake", the extra headers and a Content-Length; otherwise respond handles it.
    if (!answer.contentType && !answer.body.empty() && conn && !options.https) {
        // httplib labels any body without a type "text/plain", so this reply is written by the relay.
        std::string reply = "HTTP/1.1 " + std::to_string(answer.status) + " Fake\r\n";
        for (auto& [name, value] : answer.extraHeaders) reply += name + ": " + value + "\r\n";
        reply += "Content-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
        reply += answer.body;
        conn->replacement = std::move(reply);
        conn->dropped = true;
        res.status = 500;
        res.set_header("Connection", "close");
        return;
    }
    respond(answer, res);
}

void FakeServer::Impl::respond(const Answer& answer, httplib::Response& res) {
    res.status = answer.status;
    for (auto& [name, value] : answer.extraHeaders) res.set_header(name, value);
    const std::string type = answer.contentType.value_or("");
    if (answer.trickleBytes > 0) {
        // Captures answer by copy because it runs after handle returns. Each call waits
        // trickleEvery, then writes up to trickleBytes spaces, and returning false on stop ends
        // the reply. With total 10 and 4 per tick the writes are 4, 4, 2.
        auto provider = [this, answer](std::size_t offset, httplib::DataSink& sink) {
            if (!sleepFor(answer.trickleEvery)) return false;
            std::size_t n = answer.trickleBytes;
            if (answer.trickleTotal > 0) n = std::min(n, answer.trickleTotal - offset);
            std::string slice(n, ' ');
            return sink.write(slice.data(), slice.size());
        };
        if (answer.trickleTotal > 0) {
            res.set_content_provider(answer.trickleTotal, type,
                                     [provider](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         return provider(offset, sink);
                                     });
        } else {
            // Without a total the stream is chunked and ends only on stop or a failed write.
            res.set_chunked_content_provider(type, provider);
        }
    } else if (answer.fillBytes > 0) {
        // One shared 64 KiB block of repeating a to z; each call writes up to the requested length
        // from its start, so offset is not needed.
        auto block = std::make_shared<std::string>(64 * 1024, '\0');
        for (std::size_t i = 0; i < block->size(); ++i) (*block)[i] = static_cast<char>('a' + i % 26);
        res.set_content_provider(answer.fillBytes, type,
                                 [block](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     std::size_t n = std::min(length, block->size());
                                     (void)offset;
                                     return sink.write(block->data(), n);
                                 });
    } else {
        res.body = answer.body;
    }
    // Without a content type no Content-Type header is set here.
    if (answer.contentType) {
        res.set_header("Content-Type", *answer.contentType);
    }
}

// ---- public face ----

FakeServer::FakeServer() : FakeServer(Options{}) {}

// The destructor does not run when a constructor throws, so stop tears down whatever start made
// before the exception goes on.
FakeServer::FakeServer(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    try {
        impl_->start();
    } catch (...) {
        impl_->stop();
        throw;
    }
}

FakeServer::~FakeServer() { impl_->stop(); }

// The relay's port, not httplib's internal one.
int FakeServer::port() const { return impl_->publicPort; }
bool FakeServer::https() const { return impl_->options.https; }

// Always the loopback address, matching the default certificate names.
std::string FakeServer::baseUrl() const {
    return std::string(https() ? "https" : "http") + "://127.0.0.1:" + std::to_string(port());
}

// Stays default-constructed when the server is plain HTTP.
std::filesystem::path FakeServer::caFile() const { return impl_->tls.caFile; }

// Appended; each request to exactly this path takes the oldest.
void FakeServer::enqueue(const std::string& path, Answer answer) {
    std::lock_guard lock(impl_->mutex);
    impl_->queued[path].push_back(std::move(answer));
}

// Replaces any earlier default for the path.
void FakeServer::setDefault(const std::string& path, Answer answer) {
    std::lock_guard lock(impl_->mutex);
    impl_->defaults[path] = std::move(answer);
}

void FakeServer::setFallback(Answer answer) {
    std::lock_guard lock(impl_->mutex);
    impl_->fallback = std::move(answer);
}

// Wakes every handler held on this gate; the gate stays open, so later holds pass at once until
// closeGate.
void FakeServer::release(const std::string& gate) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->openGates[gate] = true;
    }
    impl_->changed.notify_all();
}

// Needs no notify: only waits that start later see the gate closed.
void FakeServer::closeGate(const std::string& gate) {
    std::lock_guard lock(impl_->mutex);
    impl_->openGates[gate] = false;
}

std::size_t FakeServer::heldCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->held;
}

// Waits in real time and returns false on timeout; true at once if enough handlers are already
// held.
bool FakeServer::waitForHeld(std::size_t n, double realSeconds) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, std::chrono::duration<double>(realSeconds), [&] { return impl_->held >= n; });
}

// Counts every request recorded since start or the last clearRequests.
bool FakeServer::waitForRequests(std::size_t n, double realSeconds) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, std::chrono::duration<double>(realSeconds),
                                   [&] { return impl_->records.size() >= n; });
}

// Returns a copy, so tests read it without holding the lock.
std::vector<RecordedRequest> FakeServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->records;
}

std::vector<RecordedRequest> FakeServer::requestsTo(const std::string& path) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<RecordedRequest> out;
    for (auto& r : impl_->records) {
        if (r.path == path) out.push_back(r);
    }
    return out;
}

std::size_t FakeServer::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->records.size();
}

// Leaves queued answers, defaults and connectionCount as they are.
void FakeServer::clearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->records.clear();
}

// Counts connections accepted since start, open or not.
int FakeServer::connectionCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connectionsMade;
}

}  // namespace testsupport
