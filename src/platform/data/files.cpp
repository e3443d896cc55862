#include "platform/data/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/settings.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string errnoText(int err) { return std::generic_category().message(err); }

// A write's temporary file: "." + the name + kTemporaryMark + what mkstemp puts for its six X.
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kTemporaryUniqueLength = 6;

std::string temporaryTemplate(std::string_view name) {
    return "." + std::string(name) + std::string(kTemporaryMark) + std::string(kTemporaryUniqueLength, 'X');
}

// Makes dir and missing parents. Only the last component is ours to restrict to 0700; parents
// get the usual mode.
DataResult makeFolder(const fs::path& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return DataResult::failure(dir.string() + " is not a folder");
        return {};
    }
    std::error_code ec;
    if (dir.has_parent_path()) {
        fs::create_directories(dir.parent_path(), ec);
        if (ec) return DataResult::failure("cannot make " + dir.parent_path().string() + ": " + ec.message());
    }
    if (::mkdir(dir.c_str(), 0700) == 0) {
        // mkdir's mode is filtered by the umask; a folder made here is owner-only whatever it is.
        ::chmod(dir.c_str(), 0700);
        return {};
    }
    if (errno != EEXIST) return DataResult::failure("cannot make " + dir.string() + ": " + errnoText(errno));
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return DataResult::failure(dir.string() + " is not a folder");
    }
    return {};
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size, int& err) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void syncFolder(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The rename is already done; a folder that cannot be synced (some file systems refuse)
    // still holds the new file.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        if (auto* env = Environment::currentOrNull()) {
            env->log().line("files: fsync of " + dir.string() + " failed: " + errnoText(errno));
        }
    }
    ::close(fd);
}

fs::path defaultCaches(Environment& env) {
    if (auto configured = env.settings().get("cache.dir"); configured && !configured->empty()) return *configured;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) {
        return fs::path(xdg) / env.options().appFolderName;
    }
    return env.documentsDir() / "Caches";
}

}  // namespace

FileFolder::FileFolder(fs::path dir) : dir_(std::move(dir)) {}

bool FileFolder::isValidName(std::string_view name) {
    if (name.empty() || name == ".") return false;
    if (name.find('/') != std::string_view::npos) return false;
    if (name.find("..") != std::string_view::npos) return false;
    if (name.find('\0') != std::string_view::npos) return false;
    return true;
}

std::optional<fs::path> FileFolder::pathFor(std::string_view name) const {
    if (!isValidName(name)) return std::nullopt;
    return dir_ / std::string(name);
}

DataResult FileFolder::ensureExists() {
    std::lock_guard lock(mutex_);
    return makeFolder(dir_);
}

DataResult FileFolder::write(std::string_view name, std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    return writeLocked(name, bytes.data(), bytes.size());
}

DataResult FileFolder::write(std::string_view name, std::string_view bytes) {
    std::lock_guard lock(mutex_);
    return writeLocked(name, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

DataResult FileFolder::writeLocked(std::string_view name, const std::uint8_t* data, std::size_t size) {
    auto target = pathFor(name);
    if (!target) return DataResult::failure("refused file name \"" + std::string(name) + "\"");
    if (auto made = makeFolder(dir_); !made) return made;
    if (writeFault_ && writeFault_(name)) {
        return DataResult::failure("cannot create a file in " + dir_.string() + ": " + errnoText(EROFS));
    }

    std::string temp = (dir_ / temporaryTemplate(name)).string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return DataResult::failure("cannot create a file in " + dir_.string() + ": " + errnoText(errno));

    auto fail = [&](const std::string& step, int err) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return DataResult::failure(step + " " + target->string() + ": " + errnoText(err));
    };

    int err = 0;
    if (::fchmod(fd, 0600) != 0) return fail("cannot restrict", errno);
    if (!writeAll(fd, data, size, err)) return fail("cannot write", err);
    if (::fsync(fd) != 0) return fail("cannot sync", errno);
    int closing = fd;
    fd = -1;
    if (::close(closing) != 0) return fail("cannot close", errno);
    if (::rename(temp.c_str(), target->c_str()) != 0) return fail("cannot replace", errno);
    syncFolder(dir_);
    return {};
}

FileRead FileFolder::read(std::string_view name, std::size_t cap) const {
    FileRead result;
    auto target = pathFor(name);
    if (!target) {
        result.error = "refused file name \"" + std::string(name) + "\"";
        return result;
    }
    // Without O_NONBLOCK a FIFO planted under the name would block the open forever; a link is
    // refused, so another file cannot be read in the name of ours.
    int fd = ::open(target->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        int err = errno;
        result.missing = err == ENOENT;
        result.error = err == ELOOP ? target->string() + " is a link, not a file"
                                    : "cannot open " + target->string() + ": " + errnoText(err);
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        result.error = target->string() + " is not a readable file";
        return result;
    }
    if (static_cast<std::uint64_t>(st.st_size) > cap) {
        ::close(fd);
        result.error = target->string() + " is larger than " + std::to_string(cap) + " bytes";
        return result;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // The file may have grown since fstat; read on, but never past the cap.
            if (bytes.size() >= cap) {
                std::uint8_t probe = 0;
                ssize_t more = ::read(fd, &probe, 1);
                if (more > 0) {
                    ::close(fd);
                    result.error = target->string() + " is larger than " + std::to_string(cap) + " bytes";
                    return result;
                }
                break;
            }
            bytes.resize(std::min(cap, std::max<std::size_t>(bytes.size() * 2, 4096)));
        }
        ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            result.error = "cannot read " + target->string() + ": " + errnoText(err);
            return result;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(filled);
    result.bytes = std::move(bytes);
    return result;
}

bool FileFolder::exists(std::string_view name) const {
    auto target = pathFor(name);
    if (!target) return false;
    struct stat st {};
    return ::lstat(target->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

DataResult FileFolder::remove(std::string_view name) {
    std::lock_guard lock(mutex_);
    auto target = pathFor(name);
    if (!target) return DataResult::failure("refused file name \"" + std::string(name) + "\"");
    if (removeFault_ && removeFault_(name)) return DataResult::failure("cannot remove " + target->string() + ": injected fault");
    if (::unlink(target->c_str()) != 0 && errno != ENOENT) {
        return DataResult::failure("cannot remove " + target->string() + ": " + errnoText(errno));
    }
    return {};
}

bool FileFolder::isTemporaryName(std::string_view name) {
    const std::size_t tail = kTemporaryMark.size() + kTemporaryUniqueLength;
    if (name.size() < 2 + tail || name.front() != '.') return false;
    const std::string_view unique = name.substr(name.size() - kTemporaryUniqueLength);
    const auto isAlnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    return name.substr(name.size() - tail, kTemporaryMark.size()) == kTemporaryMark &&
           std::all_of(unique.begin(), unique.end(), isAlnum) && isValidName(name.substr(1, name.size() - 1 - tail));
}

std::size_t FileFolder::removeLeftoverTemporaries() {
    std::lock_guard lock(mutex_);
    std::size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isTemporaryName(name)) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    if (removed > 0) {
        if (auto* env = Environment::currentOrNull()) {
            env->log().line("files: removed " + std::to_string(removed) + " leftover temporary files from " +
                            dir_.string());
        }
    }
    return removed;
}

std::shared_ptr<Files> Files::create(Environment& env) {
    auto made = std::make_shared<Files>(env.documentsDir(), defaultCaches(env));
    if (auto ok = made->documents().ensureExists(); !ok) env.log().line("files: " + ok.error());
    return made;
}

Files::Files(fs::path documentsDir, fs::path cachesDir)
    : documents_(std::move(documentsDir)), caches_(std::move(cachesDir)) {}

Files& files() { return env().get<Files>(); }

}  // namespace platform
