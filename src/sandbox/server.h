#pragma once
// A local stand-in of the platform's servers on 127.0.0.1, for integration tests and `make run`.
// One listener serves every role; a role may be given a listener of its own, and then only that
// listener serves it (so a test can tell which host a call reached). Routes are matched by role,
// method and exact path; then the H5 role's pages (h5_pages.h); anything else gets 404 with a JSON body.
//
// Handlers run on the server's threads, never on main. The request log goes through the
// environment's masked log and never holds header values.
//
// Settings: "sandbox.port" (0: chosen by the OS), "sandbox.appKey" and "sandbox.secret" (what the
// signing headers must carry; empty accepts any value).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "sandbox/http_types.h"
#include "sandbox/replies.h"
#include "sandbox/stores.h"

namespace platform {
class Environment;
}

namespace sandbox {

inline constexpr const char* kHealthPath = "/sandbox/health";
inline constexpr const char* kH5Prefix = "/morvenlife/html";
// Seed images: GET kSeedImagePrefix + <path> serves <seed folder>/images/<path>.
inline constexpr const char* kSeedImagePrefix = "/images/";
// How long an idle kept-alive connection stays open: longer than the app's client reuses one for a
// request that changes something, so such a request never goes out on a connection this end is closing.
inline constexpr std::chrono::seconds kIdleKeepAlive{5};

// A fault injected on one path, before its handler runs.
struct Fault {
    double delaySeconds = 0;    // real seconds before answering
    std::optional<int> status;  // answer with this HTTP status and a failure envelope
    bool drop = false;          // close the connection without a reply
    bool hold = false;          // wait until release(path), so a test orders replies without a clock
};

class Server {
public:
    struct Options {
        std::optional<int> port;  // absent: the setting "sandbox.port", else 0
        // Roles served on a listener of their own, each with its port (0: chosen by the OS).
        std::map<Role, int> ownListeners;
        std::filesystem::path seedDir;  // empty: <resources>/sandbox
        std::filesystem::path h5Dir;    // empty: <seedDir>/h5
    };

    // The environment must outlive the server (or at least its stop()).
    explicit Server(platform::Environment& environment);
    Server(platform::Environment& environment, Options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Loads the seed collections and starts listening. Throws std::runtime_error when a seed file
    // is malformed (naming the file) or a port cannot be bound.
    void start();
    // Stops listening and closes open connections. Safe to call twice.
    void stop();
    bool running() const;

    // "http://127.0.0.1:<port>" of the listener that serves the role.
    std::string baseUrl(Role role) const;
    int port(Role role) const;

    // Adds (or replaces) the handler for role + method + exact path. Allowed before and after start.
    void route(Role role, const std::string& method, const std::string& path, Handler handler);

    // Seed data: each *.json file of the seed folder is a collection named by its file stem.
    // reset() reloads them, and clears tokens and uploads. A malformed file leaves everything as it
    // was and the error names the file.
    std::optional<std::string> reset();
    std::vector<std::string> collectionNames() const;
    bool hasCollection(const std::string& name) const;
    // A copy of the collection; null when there is none.
    nlohmann::ordered_json collection(const std::string& name) const;
    // Edits a collection in place under the store's lock (made as null when missing).
    void updateCollection(const std::string& name, const std::function<void(nlohmann::ordered_json&)>& edit);

    void setFault(const std::string& path, Fault fault);
    void clearFaults();
    // Lets the requests held on a path go on, and those that come later.
    void release(const std::string& path);
    // Requests waiting at a hold now, on any path.
    std::size_t heldCount() const;
    // Waits (real time) until at least n requests wait at a hold; false when the time passes first. The
    // default deadline only stops a hang.
    bool waitForHeld(std::size_t n, double realSeconds = 60.0) const;

    SigningPolicy signing() const;
    void setSigning(SigningPolicy policy);
    std::optional<Reply> checkSigning(const Request& request) const;

    // A key of "jsonData" whose value the request log shows as "***" (exact name), on top of the
    // environment log's secret keys: for values secret only to some routes, such as an SMS code.
    void hideInRequestLog(const std::string& key);

    // Whether a path names a seed image the image role serves ("/images/cert/licence.jpg").
    bool hasSeedImage(const std::string& path) const;

    // The headers of the last request to a path (tests only; never logged).
    NameValues lastHeaders(const std::string& path) const;

    TokenTable& tokens() { return tokens_; }
    UploadStore& uploads() { return uploads_; }

    struct Listener;

private:
    std::optional<std::string> loadSeeds(std::map<std::string, std::shared_ptr<nlohmann::ordered_json>>& out) const;
    void installDefaultRoutes();
    // Named before its thread starts: the request log reads the name from the serving threads.
    std::unique_ptr<Listener> makeListener(std::string name, std::vector<Role> roles, int port);
    Reply dispatch(const Listener& listener, Request& request);
    std::optional<Reply> applyFault(const Listener& listener, const std::string& path, int remotePort);
    Reply upload(const Request& request);
    std::optional<std::filesystem::path> seedImageFile(const std::string& path) const;
    void logRequest(const Listener& listener, const std::string& method, const std::string& path,
                    const std::string& jsonDataText, int status) const;

    platform::Environment& env_;
    Options options_;
    std::filesystem::path seedDir_;
    std::filesystem::path h5Dir_;

    std::vector<std::unique_ptr<Listener>> listeners_;
    std::atomic<bool> running_{false};

    mutable std::mutex mutex_;
    std::condition_variable stopping_;
    bool stopRequested_ = false;
    struct RouteKey {
        Role role;
        std::string method;
        std::string path;
        bool operator<(const RouteKey& o) const {
            return std::tie(role, method, path) < std::tie(o.role, o.method, o.path);
        }
    };
    std::map<RouteKey, std::shared_ptr<Handler>> routes_;
    std::map<std::string, std::shared_ptr<nlohmann::ordered_json>> collections_;
    std::map<std::string, Fault> faults_;
    std::size_t held_ = 0;  // requests waiting at a hold
    mutable std::condition_variable heldChanged_;
    SigningPolicy signing_;

    TokenTable tokens_;
    UploadStore uploads_;
    std::map<std::string, NameValues> lastHeaders_;
    std::vector<std::string> hiddenLogKeys_;
};

}  // namespace sandbox
