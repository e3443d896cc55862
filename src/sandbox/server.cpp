#include "sandbox/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/base/threads.h"
#include "platform/data/files.h"
#include "sandbox/h5_pages.h"
#include "service_api/onboarding_kit_endpoints.h"
#include "service_api/request_rules.h"

namespace sandbox {

namespace {

// httplib gives a handler no access to its socket, so a connection is found by its ports and shut
// down; httplib then fails its write and closes it. remotePort absent: every accepted connection.
void shutdownConnections(int localPort, std::optional<int> remotePort) {
    // One scan at a time: a scan's own descriptor of /proc/self/fd is among those the others look at.
    static std::mutex scanning;
    std::lock_guard lock(scanning);
    std::error_code ec;
    // Each entry names an open descriptor of this process; ones that are not sockets, not IPv4 or
    // not bound to localPort are passed over, and one closed since the scan began fails fstat and
    // is skipped.
    for (auto it = std::filesystem::directory_iterator(platform::kOpenDescriptorsFolder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        int fd = std::atoi(it->path().filename().c_str());
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t len = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET ||
            ntohs(local.sin_port) != localPort) {
            continue;
        }
        len = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;  // the listening socket
        if (remotePort && ntohs(peer.sin_port) != *remotePort) continue;
        ::shutdown(fd, SHUT_RDWR);
    }
}

// Decides where a fault is applied: requests whose method may carry a body meet it only after
// httplib has read the body.
bool hasBody(const std::string& method) { return method != "GET" && method != "HEAD"; }

// set_content is used only when the reply names a content type, so a reply without one gets its
// body and no Content-Type from here.
void writeReply(const Reply& reply, httplib::Response& res) {
    res.status = reply.status;
    for (auto& [name, value] : reply.headers) res.set_header(name, value);
    if (reply.contentType.empty()) {
        res.body = reply.body;
    } else {
        res.set_content(reply.body, reply.contentType);
    }
}

Request toRequest(const httplib::Request& req) {
    Request r;
    r.method = req.method;
    r.path = req.path;
    // query keeps the raw text after '?', undecoded; fields come from httplib's parsed params and
    // parts from its multipart files.
    auto q = req.target.find('?');
    r.query = q == std::string::npos ? "" : req.target.substr(q + 1);
    for (auto& [name, value] : req.headers) {
        // httplib adds the peer's address as pseudo headers.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
        r.headers.emplace_back(name, value);
    }
    for (auto& [name, value] : req.params) r.fields.emplace_back(name, value);
    for (auto& [name, file] : req.files) r.parts.push_back({file.name, file.filename, file.content_type, file.content});
    r.body = req.body;
    return r;
}

}  // namespace

// A listener's workers, each serving a connection at a time. httplib would start its own pool on the
// listener's thread, where a refused thread reaches no one and ends the process; this one is started
// by whoever starts the sandbox, who hears of a refusal. Like httplib's pool it runs every job queued
// before it stops: each one closes its connection.
class ListenerWorkers final : public httplib::TaskQueue {
public:
    // Up to 32 connections are served at once; a further one waits in jobs_ until a worker
    // finishes a connection.
    static constexpr std::size_t kCount = 32;

    ListenerWorkers() {
        try {
            for (std::size_t i = 0; i < kCount; ++i) {
                threads_.push_back(platform::startThread("a sandbox worker's", [this] { work(); }));
            }
        } catch (...) {
            shutdown();  // the ones started end before what was refused is thrown
            throw;
        }
    }
    ~ListenerWorkers() override { shutdown(); }

    void enqueue(std::function<void()> job) override {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }
    // Workers leave only when stopping_ is set and jobs_ is empty, so the join waits for every
    // queued job. A second call finds threads_ empty and does nothing.
    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& thread : threads_) thread.join();
        threads_.clear();
    }

private:
    // The job runs outside the lock, so enqueue and the other workers are not blocked while a
    // connection is served.
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Server keeps each listener in listeners_ until stop has joined its thread, so the raw self
// pointer the handlers capture stays valid while they can run.
struct Server::Listener {
    std::string name;  // "main" or the role's name
    std::vector<Role> roles;
    std::unique_ptr<httplib::Server> http;
    std::unique_ptr<ListenerWorkers> workers;  // until httplib's listen loop takes them
    std::thread thread;
    int port = 0;

    bool serves(Role role) const { return std::find(roles.begin(), roles.end(), role) != roles.end(); }
};

Server::Server(platform::Environment& environment) : Server(environment, Options{}) {}

// Seeds default to the resources folder's "sandbox" and H5 pages to its "h5" subfolder; an empty
// appKey or secret setting makes the signing check accept any non-empty value. Routes exist from
// construction, while collections are loaded only by reset.
Server::Server(platform::Environment& environment, Options options) : env_(environment), options_(std::move(options)) {
    seedDir_ = options_.seedDir.empty() ? env_.resourcesDir() / "sandbox" : options_.seedDir;
    h5Dir_ = options_.h5Dir.empty() ? seedDir_ / "h5" : options_.h5Dir;
    signing_.appKey = env_.settings().text("sandbox.appKey");
    signing_.secret = env_.settings().text("sandbox.secret");
    installDefaultRoutes();
}

Server::~Server() { stop(); }

// Every role answers the health path on GET and POST; uploads are taken on the image host only.
void Server::installDefaultRoutes() {
    for (Role role : kAllRoles) {
        for (const char* method : {"GET", "POST"}) {
            route(role, method, kHealthPath, [](const Request&) { return replyOk(); });
        }
    }
    route(Role::ImageHost, "POST", onboarding_kit::kUploadImagePath, [this](const Request& request) { return upload(request); });
}

// Only parts named "files" are stored, in request order, and their saved paths are returned as
// {"paths": [...]}; a request with none fails with 400.
Reply Server::upload(const Request& request) {
    nlohmann::ordered_json paths = nlohmann::ordered_json::array();
    for (auto& part : request.parts) {
        if (part.name != "files") continue;
        paths.push_back(uploads_.save(part.fileName, part.contentType, part.bytes));
    }
    if (paths.empty()) return replyFail(kResultBadRequest, "没有上传文件");
    return replyOk(nlohmann::ordered_json{{"paths", paths}});
}

// Maps a path under kSeedImagePrefix into seedDir_/images: prefix + "shops/a.png" gives that file
// when it is a regular file, while "../a.png", "a//b.png", a trailing slash or a backslash give
// nothing. The extension test is case-sensitive, so ".PNG" is refused.
std::optional<std::filesystem::path> Server::seedImageFile(const std::string& path) const {
    if (path.rfind(kSeedImagePrefix, 0) != 0) return std::nullopt;
    const std::string relative = path.substr(std::string(kSeedImagePrefix).size());
    // Every segment must be a plain name: nothing may reach outside the images folder.
    std::size_t start = 0;
    while (true) {
        std::size_t end = relative.find('/', start);
        std::string segment = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (segment.empty() || segment == "." || segment == ".." || segment.find('\\') != std::string::npos) {
            return std::nullopt;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::filesystem::path file = seedDir_ / "images" / relative;
    auto extension = file.extension();
    if (extension != ".png" && extension != ".jpg" && extension != ".jpeg") return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

bool Server::hasSeedImage(const std::string& path) const { return seedImageFile(path).has_value(); }

// A later route with the same role, method and path replaces the earlier one. Handlers are shared
// pointers, so dispatch can run one after letting go of mutex_ even if it is replaced meanwhile.
void Server::route(Role role, const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[RouteKey{role, method, path}] = std::make_shared<Handler>(std::move(handler));
}

// Only regular .json files at the top of the folder are read, each stored under its stem; the
// files are sorted so the first error reported is the same on every run. Any JSON value is
// accepted, and on error out may hold the files read before it.
std::optional<std::string> Server::loadSeeds(std::map<std::string, std::shared_ptr<nlohmann::ordered_json>>& out) const {
    std::error_code ec;
    if (!std::filesystem::is_directory(seedDir_, ec)) return "sandbox seed folder missing: " + seedDir_.string();
    std::vector<std::filesystem::path> files;
    for (auto it = std::filesystem::directory_iterator(seedDir_, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
    }
    if (ec) return "sandbox seed folder unreadable: " + seedDir_.string() + ": " + ec.message();
    std::sort(files.begin(), files.end());
    for (auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) return "sandbox seed file unreadable: " + file.string();
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
        if (parsed.is_discarded()) return "sandbox seed file is not valid JSON: " + file.string();
        out[file.stem().string()] = std::make_shared<nlohmann::ordered_json>(std::move(parsed));
    }
    return std::nullopt;
}

// Seeds load into a local map first, so a failing folder leaves the current collections as they
// were; only the swap takes mutex_.
std::optional<std::string> Server::reset() {
    std::map<std::string, std::shared_ptr<nlohmann::ordered_json>> loaded;
    if (auto error = loadSeeds(loaded)) return error;
    {
        std::lock_guard lock(mutex_);
        collections_ = std::move(loaded);
    }
    tokens_.clear();
    uploads_.clear();
    return std::nullopt;
}

std::vector<std::string> Server::collectionNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (auto& entry : collections_) names.push_back(entry.first);
    return names;
}

bool Server::hasCollection(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return collections_.count(name) != 0;
}

// Returns a copy, so a caller's changes never reach the store; a missing collection comes back as
// null, which a range-for visits as empty.
nlohmann::ordered_json Server::collection(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = collections_.find(name);
    if (it == collections_.end()) return nullptr;
    return *it->second;
}

// edit runs while mutex_ is held, so it must not call other Server methods that take mutex_, which
// is not recursive. A missing collection is created as null for edit to fill.
void Server::updateCollection(const std::string& name, const std::function<void(nlohmann::ordered_json&)>& edit) {
    std::lock_guard lock(mutex_);
    auto& slot = collections_[name];
    if (!slot) slot = std::make_shared<nlohmann::ordered_json>();
    edit(*slot);
}

// Each change to faults wakes stopping_, so requests delayed or held in applyFault look at the
// faults again.
void Server::setFault(const std::string& path, Fault fault) {
    {
        std::lock_guard lock(mutex_);
        faults_[path] = fault;
    }
    stopping_.notify_all();
}

void Server::clearFaults() {
    {
        std::lock_guard lock(mutex_);
        faults_.clear();
    }
    stopping_.notify_all();
}

void Server::release(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        auto it = faults_.find(path);
        if (it != faults_.end()) it->second.hold = false;
    }
    stopping_.notify_all();
}

std::size_t Server::heldCount() const {
    std::lock_guard lock(mutex_);
    return held_;
}

// Waits in real time; heldChanged_ is signalled on each new hold, and the result says whether n
// held requests were reached before the time ran out.
bool Server::waitForHeld(std::size_t n, double realSeconds) const {
    std::unique_lock lock(mutex_);
    return heldChanged_.wait_for(lock, std::chrono::duration<double>(realSeconds), [&] { return held_ >= n; });
}

SigningPolicy Server::signing() const {
    std::lock_guard lock(mutex_);
    return signing_;
}

void Server::setSigning(SigningPolicy policy) {
    std::lock_guard lock(mutex_);
    signing_ = std::move(policy);
}

// Keys are masked only at the top level of a logged "jsonData" object; adding a key twice keeps
// one entry.
void Server::hideInRequestLog(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (std::find(hiddenLogKeys_.begin(), hiddenLogKeys_.end(), key) == hiddenLogKeys_.end()) {
        hiddenLogKeys_.push_back(key);
    }
}

// dispatch records these for every request it sees, routed or not; a request ended by a fault
// never reaches dispatch and is not recorded.
NameValues Server::lastHeaders(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = lastHeaders_.find(path);
    return it == lastHeaders_.end() ? NameValues{} : it->second;
}

std::optional<Reply> Server::checkSigning(const Request& request) const { return sandbox::checkSigning(request, signing()); }

std::unique_ptr<Server::Listener> Server::makeListener(std::string name, std::vector<Role> roles, int port) {
    auto listener = std::make_unique<Listener>();
    listener->name = std::move(name);
    listener->roles = std::move(roles);
    listener->http = std::make_unique<httplib::Server>();
    auto& http = *listener->http;
    Listener* self = listener.get();
    // Without it every reply on loopback waits for a delayed ACK.
    http.set_tcp_nodelay(true);
    http.set_keep_alive_max_count(100000);
    http.set_keep_alive_timeout(static_cast<time_t>(kIdleKeepAlive.count()));
    // Bodies above 64 MiB are refused by httplib.
    http.set_payload_max_length(64u << 20);
    listener->workers = std::make_unique<ListenerWorkers>();
    // httplib asks for the queue when its listen loop starts and takes ownership; release hands it
    // the pool built above, so a refused thread is reported in makeListener rather than on the
    // listener's thread.
    http.new_task_queue = [self] { return self->workers.release(); };

    http.set_pre_routing_handler([this, self](const httplib::Request& req, httplib::Response& res) {
        // Requests with a body get their faults after the body is read (see the handler below),
        // so an unread body never lingers on a kept-alive connection.
        if (hasBody(req.method)) return httplib::Server::HandlerResponse::Unhandled;
        if (auto reply = applyFault(*self, req.path, req.remote_port)) {
            writeReply(*reply, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    auto handler = [this, self](const httplib::Request& req, httplib::Response& res) {
        if (hasBody(req.method)) {
            if (auto reply = applyFault(*self, req.path, req.remote_port)) {
                writeReply(*reply, res);
                return;
            }
        }
        Request request = toRequest(req);
        writeReply(dispatch(*self, request), res);
    };
    http.Get(".*", handler);
    http.Post(".*", handler);
    http.Put(".*", handler);
    http.Patch(".*", handler);
    http.Delete(".*", handler);
    http.Options(".*", handler);
    // Catches exceptions that escape outside dispatch's own catch, such as in toRequest, and
    // answers with the 500 envelope.
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        writeReply(replyFail(kResultServerError, "服务器内部错误", 500), res);
    });
    // Runs after each request; the request's "jsonData" is parsed again for the log.
    http.set_logger([this, self](const httplib::Request& req, const httplib::Response& res) {
        logRequest(*self, req.method, req.path, req.get_param_value(foundation::kJsonDataField), res.status);
    });

    // The listener's thread takes the port itself: a thread refused leaves no socket bound behind (httplib
    // closes a bound one only once it has listened).
    auto bound = std::make_shared<std::promise<int>>();
    std::future<int> boundPort = bound->get_future();
    // The promise is shared so that the copied lambda owns it. Port 0 lets httplib pick a free
    // port, and the result is -1 when binding fails.
    listener->thread = platform::startThread("the sandbox listener's", [self, port, bound] {
        int taken = -1;
        if (port == 0) {
            taken = self->http->bind_to_any_port("127.0.0.1");
        } else if (self->http->bind_to_port("127.0.0.1", port)) {
            taken = port;
        }
        bound->set_value(taken);
        if (taken > 0) self->http->listen_after_bind();
    });
    // Blocks until the listener's thread has bound or failed; on failure that thread returns right
    // after, so the join is short.
    listener->port = boundPort.get();
    if (listener->port <= 0) {
        listener->thread.join();
        throw std::runtime_error("sandbox could not listen on 127.0.0.1:" + std::to_string(port));
    }
    // stop() is ignored until the listen loop runs, so wait for it here.
    while (!http.is_running()) std::this_thread::yield();
    return listener;
}

// Does nothing while running. Seeds load before any listener exists, so no request sees an empty
// store, and a missing or broken seed folder throws before a port is taken.
void Server::start() {
    if (running_) return;
    // A client that hangs up mid-reply must not end the process.
    ::signal(SIGPIPE, SIG_IGN);
    if (auto error = reset()) throw std::runtime_error(*error);
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
    }
    std::vector<Role> mainRoles;
    for (Role role : kAllRoles) {
        if (options_.ownListeners.count(role) == 0) mainRoles.push_back(role);
    }
    // An explicit port option wins over the "sandbox.port" setting; 0 lets the system pick.
    int mainPort = options_.port ? *options_.port : static_cast<int>(env_.settings().integer("sandbox.port", 0));
    try {
        listeners_.push_back(makeListener("main", mainRoles, mainPort));
        for (auto& [role, port] : options_.ownListeners) {
            listeners_.push_back(makeListener(roleName(role), {role}, port));
        }
    } catch (...) {
        // running_ is set first because stop returns at once unless running_ is set; stop then
        // tears down the listeners already made.
        running_ = true;
        stop();
        throw;
    }
    running_ = true;
    env_.log().line("sandbox listening at " + baseUrl(Role::Service));
}

void Server::stop() {
    // exchange lets only one caller go on, so repeated or concurrent calls stop once.
    if (!running_.exchange(false)) return;
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    // stopRequested_ is set and signalled before the listeners stop, so requests held or delayed
    // by a fault return and free their workers.
    stopping_.notify_all();
    for (auto& listener : listeners_) listener->http->stop();
    // Idle kept-alive connections would otherwise hold their workers until the keep-alive time-out.
    for (auto& listener : listeners_) shutdownConnections(listener->port, std::nullopt);
    for (auto& listener : listeners_) {
        if (listener->thread.joinable()) listener->thread.join();
    }
    listeners_.clear();
}

bool Server::running() const { return running_; }

// The first listener serving the role, else the main listener's port, and -1 before start.
int Server::port(Role role) const {
    for (auto& listener : listeners_) {
        if (listener->serves(role)) return listener->port;
    }
    return listeners_.empty() ? -1 : listeners_.front()->port;
}

std::string Server::baseUrl(Role role) const { return "http://127.0.0.1:" + std::to_string(port(role)); }

// The fault is copied before any wait, so a change made during a delay or hold only matters
// through its hold flag, not through drop or status. Waits release mutex_ while blocked and end
// early when stop is requested. drop shuts this client's connection by its port and returns an
// empty 500 that never arrives. A status gives the envelope with that code as both result and HTTP
// status. A fault with neither only delays or holds the request, which then goes on to dispatch.
std::optional<Reply> Server::applyFault(const Listener& listener, const std::string& path, int remotePort) {
    Fault fault;
    {
        std::unique_lock lock(mutex_);
        auto it = faults_.find(path);
        if (it == faults_.end()) return std::nullopt;
        fault = it->second;
        if (fault.delaySeconds > 0) {
            stopping_.wait_for(lock, std::chrono::duration<double>(fault.delaySeconds), [&] { return stopRequested_; });
        }
        if (fault.hold) {
            ++held_;
            heldChanged_.notify_all();
            stopping_.wait(lock, [&] {
                auto now = faults_.find(path);
                return stopRequested_ || now == faults_.end() || !now->second.hold;
            });
            --held_;
        }
    }
    if (fault.drop) {
        shutdownConnections(listener.port, remotePort);
        return Reply{500, "", "", {}};
    }
    if (fault.status) return replyFail(std::to_string(*fault.status), "故障注入", *fault.status);
    return std::nullopt;
}

// HEAD is looked up as GET; roles are tried in the listener's order, and the first with a route
// sets request.role. A route wins over the GET fallbacks that follow: H5 pages, uploaded files
// under UploadStore::kServedPrefix and seed images, in that order. Anything else gets a 404
// envelope.
Reply Server::dispatch(const Listener& listener, Request& request) {
    const std::string method = request.method == "HEAD" ? "GET" : request.method;
    std::shared_ptr<Handler> handler;
    {
        std::lock_guard lock(mutex_);
        lastHeaders_[request.path] = request.headers;
        for (Role role : listener.roles) {
            auto it = routes_.find(RouteKey{role, method, request.path});
            if (it != routes_.end()) {
                handler = it->second;
                request.role = role;
                break;
            }
        }
    }
    if (handler) {
        try {
            return (*handler)(request);
        } catch (const std::exception& e) {
            // A handler's exception is logged with its path and becomes a 500 envelope, so it
            // never reaches the worker thread.
            env_.log().line(std::string("sandbox handler failed on ") + request.path + ": " + e.what());
            return replyFail(kResultServerError, "服务器内部错误", 500);
        }
    }
    if (method == "GET" && listener.serves(Role::H5)) {
        if (auto name = h5PageName(request.path)) {
            request.role = Role::H5;
            return h5Page(h5Dir_, *name, request);
        }
    }
    if (method == "GET" && listener.serves(Role::ImageHost) && request.path.rfind(UploadStore::kServedPrefix, 0) == 0) {
        if (auto file = uploads_.find(request.path)) {
            request.role = Role::ImageHost;
            return Reply{200, file->contentType, file->bytes, {}};
        }
    }
    if (method == "GET" && listener.serves(Role::ImageHost)) {
        if (auto file = seedImageFile(request.path)) {
            std::ifstream in(*file, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Reading to the end sets eof, which counts as success here; a read failure without
            // eof falls through to the 404.
            if (in.good() || in.eof()) {
                request.role = Role::ImageHost;
                bool png = file->extension() == ".png";
                return Reply{200, png ? "image/png" : "image/jpeg", std::move(bytes), {}};
            }
        }
    }
    return replyFail(kResultNotFound, "接口不存在", 404);
}

// Text that does not parse is logged by size only, never by content; hidden keys are replaced by
// "***" only when the text is an object.
void Server::logRequest(const Listener& listener, const std::string& method, const std::string& path,
                        const std::string& jsonDataText, int status) const {
    std::string line = "sandbox[" + listener.name + "] " + method + " " + path + " -> " + std::to_string(status);
    if (jsonDataText.empty()) {
        env_.log().line(line);
        return;
    }
    auto parsed = nlohmann::ordered_json::parse(jsonDataText, nullptr, false);
    if (parsed.is_discarded()) {
        env_.log().line(line + " jsonData: not JSON (" + std::to_string(jsonDataText.size()) + " bytes)");
    } else {
        if (parsed.is_object()) {
            std::lock_guard lock(mutex_);
            for (auto& key : hiddenLogKeys_) {
                if (parsed.contains(key)) parsed[key] = "***";
            }
        }
        env_.log().json(line + " jsonData: ", parsed);
    }
}

}  // namespace sandbox
