#pragma once
// Server-side state the sandbox keeps between requests: issued session tokens and uploaded images.
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace sandbox {

// Session tokens issued at log-in, each naming a user id. Thread-safe.
class TokenTable {
public:
    // A new random token for the user (32 hex digits).
    std::string issue(const std::string& userId);
    // Takes over a token issued by an earlier run: a real server's sessions outlive a restart of the
    // app, the sandbox's would not.
    void adopt(const std::string& token, const std::string& userId);
    // The user of any token issued and not revoked: an earlier log-in's as well as the latest's.
    std::optional<std::string> userFor(const std::string& token) const;
    // Ends the session. No route does: the app's log-out sends nothing; a test may.
    void revoke(const std::string& token);
    void clear();
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> users_;
    std::mt19937_64 random_{std::random_device{}()};
};

struct StoredFile {
    std::string path;  // where the image host serves it
    std::string contentType;
    std::string bytes;
};

// Uploaded files, served back by the image host under the path they were given. Thread-safe.
class UploadStore {
public:
    // Saves the bytes and returns their path, "/upload/files/<n>/<file name>".
    std::string save(const std::string& fileName, const std::string& contentType, std::string bytes);
    // Saves the bytes under a path of the caller's choosing (it must start with kServedPrefix).
    void saveAt(const std::string& path, const std::string& contentType, std::string bytes);
    std::optional<StoredFile> find(const std::string& path) const;
    std::vector<std::string> paths() const;
    void clear();

    static constexpr const char* kPrefix = "/upload/files/";
    // Every stored file is served by the image host under this prefix.
    static constexpr const char* kServedPrefix = "/upload/";

private:
    mutable std::mutex mutex_;
    std::map<std::string, StoredFile> files_;
    std::size_t next_ = 1;
    std::vector<std::string> order_;
};

}  // namespace sandbox
