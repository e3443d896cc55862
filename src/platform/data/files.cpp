/*
 * Implements FileFolder and Files. Each folder opens its directory once, on first need, and every
 * later call works relative to that descriptor. The descriptor comes from a path, from a copy of a
 * descriptor the caller gives, or from an openat on a parent folder's descriptor that refuses
 * links. A write goes to a randomly named temporary file made exclusively in the folder; the file
 * is then synced, closed and renamed over the target, and the folder is synced. Writes, removals,
 * renames and the leftover sweep take mutex_ one at a time, while the descriptor is guarded on its
 * own by openMutex_.
 */
#include "platform/data/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <system_error>

#include <dirent.h>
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

// A write's temporary file: "." + the name + kTemporaryMark + six random letters and digits.
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kTemporaryUniqueLength = 6;

// For the name "a.json" this gives ".a.json.tmp-XXXXXX"; uniqueTemporaryName then overwrites the
// six X's.
std::string temporaryTemplate(std::string_view name) {
    return "." + std::string(name) + std::string(kTemporaryMark) + std::string(kTemporaryUniqueLength, 'X');
}

// Makes dir and missing parents. Only the last component is ours to restrict to 0700; parents
// get the usual mode.
DataResult makeFolder(const fs::path& dir) {
    // stat follows links, so an existing link to a folder is accepted as the folder.
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return DataResult::failure(dir.string() + " is not a folder");
        return {};
    }
    std::error_code ec;
    if (dir.has_parent_path()) {
        // Only the parents are made here, with the mode create_directories gives, which the umask
        // may narrow; the last component is made by mkdir below.
        fs::create_directories(dir.parent_path(), ec);
        if (ec) return DataResult::failure("cannot make " + dir.parent_path().string() + ": " + ec.message());
    }
    if (::mkdir(dir.c_str(), 0700) == 0) {
        // mkdir's mode is filtered by the umask; a folder made here is owner-only whatever it is.
        ::chmod(dir.c_str(), 0700);
        return {};
    }
    // EEXIST here means the folder was made by someone else between the stat and the mkdir, so it
    // is checked again to be sure it is a folder.
    if (errno != EEXIST) return DataResult::failure("cannot make " + dir.string() + ": " + errnoText(errno));
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return DataResult::failure(dir.string() + " is not a folder");
    }
    return {};
}

// write may write fewer bytes than asked, so this loops. For 10000 bytes, a first call returning
// 4096 is followed by one for the remaining 5904. EINTR is retried, and err is set only when the
// function returns false.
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

// The folder's fsync makes the rename durable. EINVAL and EROFS are ignored, and any other failure
// is only logged, never returned, because the new file is already in place.
void syncFolder(int folder, const fs::path& dir) {
    // The rename is already done; a folder that cannot be synced (some file systems refuse)
    // still holds the new file.
    if (::fsync(folder) != 0 && errno != EINVAL && errno != EROFS) {
        if (auto* env = Environment::currentOrNull()) {
            env->log().line("files: fsync of " + dir.string() + " failed: " + errnoText(errno));
        }
    }
}

// A temporary file's name, as mkstemp would make it (which takes a path, not a folder's descriptor).
std::string uniqueTemporaryName(std::string_view name) {
    // Every character of the template after the mark is replaced from these 62 letters and digits.
    // The generator is per thread and seeded once, so concurrent writers need no lock for it.
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string temp = temporaryTemplate(name);
    for (std::size_t i = temp.size() - kTemporaryUniqueLength; i < temp.size(); ++i) {
        temp[i] = kLetters[random() % kLetters.size()];
    }
    return temp;
}

std::string cannotKeep(const fs::path& dir, int err) {
    return "cannot keep a descriptor of " + dir.string() + ": " + errnoText(err);
}

// Whether `name` in the folder is a symbolic link (which an open with O_NOFOLLOW | O_DIRECTORY refuses
// as ENOTDIR, like a file).
bool isLinkIn(int folder, const std::string& name) {
    struct stat st {};
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// The order is: a non-empty "cache.dir" setting; then a non-empty XDG_CACHE_HOME joined with the
// app folder name, so "/c" and "app" give "/c/app"; then "Caches" under the documents folder.
fs::path defaultCaches(Environment& env) {
    if (auto configured = env.settings().get("cache.dir"); configured && !configured->empty()) return *configured;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) {
        return fs::path(xdg) / env.options().appFolderName;
    }
    return env.documentsDir() / "Caches";
}

}  // namespace

// fd_ stays -1 until descriptor() first opens dir_ by path.
FileFolder::FileFolder(fs::path dir) : dir_(std::move(dir)) {}

// A negative folder behaves like the path-only constructor.
FileFolder::FileFolder(fs::path dir, int folder) : dir_(std::move(dir)) {
    if (folder < 0) return;
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    // Opening the path instead could reach another folder than the one given.
    if (copy < 0) {
        // When no copy can be made, heldError_ makes every later descriptor() call fail with this
        // message rather than open the path.
        heldFailure_ = errno;
        heldError_ = cannotKeep(dir_, heldFailure_);
    }
    // Stores -1 when the duplicate failed.
    fd_ = copy;
}

// Here dir_ serves only for messages; the folder itself is reached as nameInParent_ under the
// parent's descriptor.
FileFolder::FileFolder(FileFolder& parent, const std::string& name)
    : dir_(parent.dir() / name), parent_(&parent), nameInParent_(name) {}

// Closes only the descriptor this object opened or duplicated, never a parent's or the one passed
// in.
FileFolder::~FileFolder() {
    if (fd_ >= 0) ::close(fd_);
}

int FileFolder::descriptor(bool make, std::string* why, bool* missing) const {
    // This is double-checked locking: the lock-free load serves every call after the first, and
    // the second load under the lock keeps two threads from both opening the folder. Once set, fd_
    // is never changed or closed before destruction, so a returned descriptor stays valid for the
    // object's life.
    if (int fd = fd_.load(); fd >= 0) return fd;
    std::lock_guard lock(openMutex_);
    if (int fd = fd_.load(); fd >= 0) return fd;
    auto fail = [&](const std::string& reason, bool isMissing) {
        if (why) *why = reason;
        if (missing) *missing = isMissing;
        return -1;
    };
    if (!heldError_.empty()) return fail(heldError_, false);
    int fd = -1;
    bool made = false;
    if (parent_) {
        // The parent is opened (and made, when make is set) first, under its own openMutex_; it
        // fills why and missing on failure.
        const int parent = parent_->descriptor(make, why, missing);
        if (parent < 0) return -1;
        if (make) {
            // made is true only when this call created the folder, and only then is the mode
            // forced to 0700 below.
            made = ::mkdirat(parent, nameInParent_.c_str(), 0700) == 0;
            if (!made && errno != EEXIST) return fail("cannot make " + dir_.string() + ": " + errnoText(errno), false);
        }
        // A link planted under the name would lead the folder's files anywhere.
        fd = ::openat(parent, nameInParent_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            // With O_NOFOLLOW and O_DIRECTORY a link fails as ENOTDIR, the same as a file, so
            // fstatat is used to tell the two apart.
            if (isLinkIn(parent, nameInParent_)) {
                const std::string refused = dir_.string() + " is a link, not a folder; refused";
                if (auto* env = Environment::currentOrNull(); env && !linkLogged_) env->log().line("files: " + refused);
                linkLogged_ = true;
                return fail(refused, false);
            }
            // isLinkIn's fstatat may overwrite errno, and the shared failure path below reads it.
            errno = err;
        }
    } else {
        if (make) {
            if (auto ok = makeFolder(dir_); !ok) return fail(ok.error(), false);
        }
        // An empty dir_ means the current directory.
        fd = ::open(dir_.empty() ? "." : dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) {
        const int err = errno;
        if (err == ENOTDIR) return fail(dir_.string() + " is not a folder", false);
        // missing is reported only for ENOENT. For example, a read on a folder that was never made
        // returns missing, which remove then treats as success.
        return fail("cannot open " + dir_.string() + ": " + errnoText(err), err == ENOENT);
    }
    // mkdir's mode is filtered by the umask; a folder made here is owner-only whatever it is.
    if (made) ::fchmod(fd, 0700);
    fd_ = fd;
    return fd;
}

// Any name containing "..", even "a..b", is refused; names that begin with a dot, such as ".x",
// are allowed.
bool FileFolder::isValidName(std::string_view name) {
    if (name.empty() || name == ".") return false;
    if (name.find('/') != std::string_view::npos) return false;
    if (name.find("..") != std::string_view::npos) return false;
    if (name.find('\0') != std::string_view::npos) return false;
    return true;
}

// The path is used only to check the name and for messages; file operations use the bare name
// relative to the descriptor.
std::optional<fs::path> FileFolder::pathFor(std::string_view name) const {
    if (!isValidName(name)) return std::nullopt;
    return dir_ / std::string(name);
}

DataResult FileFolder::ensureExists() {
    std::string why;
    if (descriptor(true, &why) < 0) return DataResult::failure(why);
    return {};
}

int FileFolder::duplicateDescriptor(std::string* why) {
    const int folder = descriptor(true, why);
    if (folder < 0) return -1;
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0 && why) *why = cannotKeep(dir_, errno);
    return copy;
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
    // The caller holds mutex_. The fault hook runs after the folder is opened, so an injected
    // failure still leaves the folder made.
    auto target = pathFor(name);
    if (!target) return DataResult::failure("refused file name \"" + std::string(name) + "\"");
    std::string why;
    const int folder = descriptor(true, &why);
    if (folder < 0) return DataResult::failure(why);
    if (writeFault_ && writeFault_(name)) {
        return DataResult::failure("cannot create a file in " + dir_.string() + ": " + errnoText(EROFS));
    }

    // Made exclusively under a fresh name, as mkstemp makes it: nothing planted there is followed.
    std::string temp;
    int fd = -1;
    // A new random name is tried only on EEXIST, up to 100 times; any other error stops at once,
    // and the message below reports the last openat's errno.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = uniqueTemporaryName(name);
        fd = ::openat(folder, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return DataResult::failure("cannot create a file in " + dir_.string() + ": " + errnoText(errno));

    // Closes the temporary file if it is still open and unlinks it, so a failed write leaves no
    // temporary file behind.
    auto fail = [&](const std::string& step, int err) {
        if (fd >= 0) ::close(fd);
        ::unlinkat(folder, temp.c_str(), 0);
        return DataResult::failure(step + " " + target->string() + ": " + errnoText(err));
    };

    int err = 0;
    // O_CREAT's 0600 can only be narrowed by the umask; fchmod sets exactly 0600.
    if (::fchmod(fd, 0600) != 0) return fail("cannot restrict", errno);
    if (!writeAll(fd, data, size, err)) return fail("cannot write", err);
    if (::fsync(fd) != 0) return fail("cannot sync", errno);
    int closing = fd;
    // fd is cleared before close, so a failing close is not closed a second time by fail, which
    // still unlinks the temporary file.
    fd = -1;
    if (::close(closing) != 0) return fail("cannot close", errno);
    // Both names are in the same folder, so renameat replaces the target in one step: a reader
    // sees either the old content or the new.
    if (::renameat(folder, temp.c_str(), folder, std::string(name).c_str()) != 0) return fail("cannot replace", errno);
    syncFolder(folder, dir_);
    return {};
}

FileRead FileFolder::read(std::string_view name, std::size_t cap) const {
    FileRead result;
    auto target = pathFor(name);
    if (!target) {
        result.error = "refused file name \"" + std::string(name) + "\"";
        return result;
    }
    // The folder is not made for a read. A missing folder reports missing, just as a missing file
    // does.
    const int folder = descriptor(false, &result.error, &result.missing);
    if (folder < 0) return result;
    // Without O_NONBLOCK a FIFO planted under the name would block the open forever; a link is
    // refused, so another file cannot be read in the name of ours.
    int fd = ::openat(folder, std::string(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        int err = errno;
        result.missing = err == ENOENT;
        // O_NOFOLLOW makes a link fail with ELOOP.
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
    // The cap is checked before any byte is read: with a cap of 1000, a 1500-byte file is refused
    // here.
    if (static_cast<std::uint64_t>(st.st_size) > cap) {
        ::close(fd);
        result.error = target->string() + " is larger than " + std::to_string(cap) + " bytes";
        return result;
    }
    // The buffer starts at the size fstat reported. A file that shrank ends early at n == 0 and is
    // trimmed at the end.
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
            // Otherwise the buffer doubles, to at least 4096 bytes and at most cap. A file that
            // fstat reported as 0 bytes and that has since grown therefore reads into 4096, then
            // 8192, and so on.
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

// True only for a regular file; a link, even one to a file, is false, as are an invalid name and a
// folder that cannot be opened.
bool FileFolder::exists(std::string_view name) const {
    if (!isValidName(name)) return false;
    const int folder = descriptor(false, nullptr);
    struct stat st {};
    return folder >= 0 && ::fstatat(folder, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode);
}

// The fault hook runs before the folder is opened. Both a missing folder and ENOENT count as
// success, since either way the file is gone afterwards.
DataResult FileFolder::remove(std::string_view name) {
    std::lock_guard lock(mutex_);
    auto target = pathFor(name);
    if (!target) return DataResult::failure("refused file name \"" + std::string(name) + "\"");
    if (removeFault_ && removeFault_(name)) return DataResult::failure("cannot remove " + target->string() + ": injected fault");
    std::string why;
    bool missing = false;
    const int folder = descriptor(false, &why, &missing);
    if (folder < 0) return missing ? DataResult() : DataResult::failure(why);
    if (::unlinkat(folder, std::string(name).c_str(), 0) != 0 && errno != ENOENT) {
        return DataResult::failure("cannot remove " + target->string() + ": " + errnoText(errno));
    }
    return {};
}

// When both names are invalid, `from` is the one reported. The folder is not made, and the rename
// is made durable by syncing the folder.
DataResult FileFolder::rename(std::string_view from, std::string_view to) {
    std::lock_guard lock(mutex_);
    auto source = pathFor(from);
    auto target = pathFor(to);
    if (!source || !target) {
        return DataResult::failure("refused file name \"" + std::string(source ? to : from) + "\"");
    }
    std::string why;
    const int folder = descriptor(false, &why);
    if (folder < 0) return DataResult::failure(why);
    if (::renameat(folder, std::string(from).c_str(), folder, std::string(to).c_str()) != 0) {
        return DataResult::failure("cannot rename " + source->string() + " to " + target->filename().string() + ": " +
                                   errnoText(errno));
    }
    syncFolder(folder, dir_);
    return {};
}

// For ".a.tmp-Ab12cd" the tail is 11 characters, ".tmp-" sits just before "Ab12cd", and the middle
// "a" is a valid name, so the result is true. The shortest accepted name is 13 characters.
bool FileFolder::isTemporaryName(std::string_view name) {
    const std::size_t tail = kTemporaryMark.size() + kTemporaryUniqueLength;
    if (name.size() < 2 + tail || name.front() != '.') return false;
    const std::string_view unique = name.substr(name.size() - kTemporaryUniqueLength);
    const auto isAlnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    return name.substr(name.size() - tail, kTemporaryMark.size()) == kTemporaryMark &&
           std::all_of(unique.begin(), unique.end(), isAlnum) && isValidName(name.substr(1, name.size() - 1 - tail));
}

// Holding mutex_ makes this object's writes wait, so no temporary file still in use by a write
// here is removed. The folder is not made.
std::size_t FileFolder::removeLeftoverTemporaries() {
    std::lock_guard lock(mutex_);
    std::size_t removed = 0;
    const int folder = descriptor(false, nullptr);
    if (folder < 0) return 0;
    // A descriptor of its own for the listing, which closedir closes; the folder's stays.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!entries) {
        if (listing >= 0) ::close(listing);
        return 0;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (!isTemporaryName(name)) continue;
        struct stat st {};
        // Each candidate is checked again without following links, and only regular files are
        // unlinked; a failed unlink is not counted.
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlinkat(folder, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(entries);
    if (removed > 0) {
        if (auto* env = Environment::currentOrNull()) {
            env->log().line("files: removed " + std::to_string(removed) + " leftover temporary files from " +
                            dir_.string());
        }
    }
    return removed;
}

std::shared_ptr<Files> Files::create(Environment& env) {
    // Only the documents folder is made here; the caches folder is made on its first write or
    // ensureExists.
    auto made = std::make_shared<Files>(env.documentsDir(), defaultCaches(env), env.options().documentsFolder);
    if (auto ok = made->documents().ensureExists(); !ok) env.log().line("files: " + ok.error());
    return made;
}

Files::Files(fs::path documentsDir, fs::path cachesDir, int documentsFolder)
    : documents_(std::move(documentsDir), documentsFolder) {
    // The check is an exact path comparison: with documents "/d", the caches path "/d/Caches"
    // becomes the child "Caches" reached through the documents descriptor, which is what the
    // default "Caches" fallback produces.
    if (cachesDir.has_parent_path() && cachesDir.parent_path() == documents_.dir() && cachesDir.has_filename()) {
        caches_ = std::make_unique<FileFolder>(documents_, cachesDir.filename().string());
    } else {
        caches_ = std::make_unique<FileFolder>(std::move(cachesDir));
    }
}

Files& files() { return env().get<Files>(); }

}  // namespace platform
