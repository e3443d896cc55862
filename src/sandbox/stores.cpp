/*
 * Implements the two mutex-guarded stores: a token-to-user map, and an in-memory upload table
 * keyed by served path with a list keeping first-save order.
 */
#include "sandbox/stores.h"

#include <cstdio>

namespace sandbox {

std::string TokenTable::issue(const std::string& userId) {
    std::lock_guard lock(mutex_);
    std::string token;
    do {
        char hex[33];
        // Two 64-bit draws, each zero-padded to 16 hex digits, make the 32-character token; hex
        // holds those plus the terminating NUL. The loop draws again if the token clashes with a
        // live one.
        std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(random_()),
                      static_cast<unsigned long long>(random_()));
        token = hex;
    } while (users_.count(token) != 0);
    users_[token] = userId;
    return token;
}

void TokenTable::adopt(const std::string& token, const std::string& userId) {
    // An empty token or user is ignored. Adopting a known token moves it to the new user.
    if (token.empty() || userId.empty()) return;
    std::lock_guard lock(mutex_);
    users_[token] = userId;
}

std::optional<std::string> TokenTable::userFor(const std::string& token) const {
    std::lock_guard lock(mutex_);
    auto it = users_.find(token);
    if (it == users_.end()) return std::nullopt;
    return it->second;
}

void TokenTable::revoke(const std::string& token) {
    std::lock_guard lock(mutex_);
    users_.erase(token);
}

void TokenTable::clear() {
    std::lock_guard lock(mutex_);
    users_.clear();
}

std::size_t TokenTable::size() const {
    std::lock_guard lock(mutex_);
    return users_.size();
}

void UploadStore::saveAt(const std::string& path, const std::string& contentType, std::string bytes) {
    std::lock_guard lock(mutex_);
    // Replacing a file at an existing path keeps its first place in paths().
    if (!files_.count(path)) order_.push_back(path);
    files_[path] = StoredFile{path, contentType, std::move(bytes)};
}

std::string UploadStore::save(const std::string& fileName, const std::string& contentType, std::string bytes) {
    // Keep only characters that are safe in a URL path; the number keeps paths unique.
    std::string safe;
    for (char c : fileName) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                  c == '_';
        // For example, "my photo.jpg" becomes "my_photo.jpg". A name that ends up empty or all
        // dots, such as "..", becomes "file", so no path segment can be "." or "..".
        safe += ok ? c : '_';
    }
    if (safe.empty() || safe.find_first_not_of('.') == std::string::npos) safe = "file";
    std::lock_guard lock(mutex_);
    // The first save of "a.png" gets "/upload/files/1/a.png". clear() does not reset next_, so
    // later paths never repeat earlier ones.
    std::string path = kPrefix + std::to_string(next_++) + "/" + safe;
    files_[path] = StoredFile{path, contentType, std::move(bytes)};
    order_.push_back(path);
    return path;
}

std::optional<StoredFile> UploadStore::find(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> UploadStore::paths() const {
    std::lock_guard lock(mutex_);
    return order_;
}

void UploadStore::clear() {
    std::lock_guard lock(mutex_);
    files_.clear();
    order_.clear();
}

}  // namespace sandbox
