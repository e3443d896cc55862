#pragma once
// The app's folders: documents (kept) and caches (may be thrown away). Every write is atomic and
// owner-only: a 0600 temporary file ".NAME.tmp-XXXXXX" in the same folder, fsync, rename over the old
// file, fsync of the folder. A failed write leaves the old file as it was and no temporary file
// behind; a process that ends between making the temporary file and the rename leaves it, with
// whatever it held, until removeLeftoverTemporaries. Folders are made 0700. Safe to use from any
// thread.
//
// A folder is opened once, the first time it is needed, and every access after that goes through its
// descriptor (openat, renameat, unlinkat, ...): once the process holds the folder, a path swapped for a
// link to another folder, or the folder moved, changes nothing for it. A folder given by its descriptor
// is never opened by path, and a folder inside another is never reached through a link.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/data_result.h"

namespace platform {

class Environment;

// The process's open descriptors, one link each, named by number (Linux).
inline constexpr const char* kOpenDescriptorsFolder = "/proc/self/fd";

// Default cap of read(): larger files are refused rather than loaded.
inline constexpr std::size_t kDefaultReadCap = 64u * 1024u * 1024u;

struct FileRead {
    std::optional<std::vector<std::uint8_t>> bytes;
    std::string error;     // empty when bytes are present
    bool missing = false;  // the file does not exist
    // Any other failure (no permission, a link, a FIFO, a folder, too large) means the content was
    // never seen: it is not known to be damaged.
    explicit operator bool() const { return bytes.has_value(); }
};

// One folder of plain files addressed by name. A name is a single path component: empty names,
// names with "/" or "..", and "." are refused.
class FileFolder {
public:
    explicit FileFolder(std::filesystem::path dir);
    // Over `folder`, an open descriptor of dir (the one a lock is held on, say); a duplicate is kept.
    // When none can be made, every operation fails saying so.
    FileFolder(std::filesystem::path dir, int folder);
    // The folder `name` inside `parent`, reached through the parent's descriptor. The parent outlives it.
    FileFolder(FileFolder& parent, const std::string& name);
    ~FileFolder();
    FileFolder(const FileFolder&) = delete;
    FileFolder& operator=(const FileFolder&) = delete;

    // The folder's path when it was given: for messages, and for tests to look into.
    const std::filesystem::path& dir() const { return dir_; }
    // The system's error number when the folder was given by a descriptor of which no duplicate could
    // be kept (EMFILE: none left under the open-file limit), else 0.
    int heldFailure() const { return heldFailure_; }

    // Makes the folder (and its parents) if missing; a folder made here is 0700.
    DataResult ensureExists();

    DataResult write(std::string_view name, std::span<const std::uint8_t> bytes);
    DataResult write(std::string_view name, std::string_view bytes);
    // Refuses links, and anything but a regular file, without blocking on it.
    FileRead read(std::string_view name, std::size_t cap = kDefaultReadCap) const;
    bool exists(std::string_view name) const;
    // Succeeds when the file is gone afterwards, including when it never existed.
    DataResult remove(std::string_view name);
    // Renames a file within the folder, over whatever `to` names.
    DataResult rename(std::string_view from, std::string_view to);
    // Removes the temporary files that writes of an earlier process left behind (regular files named as
    // a write names them, nothing else). The folder's writes wait meanwhile, so none in progress loses
    // its file; a writer in another process must not share the folder. How many went.
    std::size_t removeLeftoverTemporaries();
    // Whether a file name is one a write gives its temporary file.
    static bool isTemporaryName(std::string_view name);
    // The file's full path, when the name is acceptable.
    std::optional<std::filesystem::path> pathFor(std::string_view name) const;
    // A duplicate of the folder's descriptor (close-on-exec), the caller's to close: for libraries that
    // open files by path only, through /proc/self/fd/N/name. The folder is made if missing. -1 after
    // saying why in `why`.
    int duplicateDescriptor(std::string* why = nullptr);

    static bool isValidName(std::string_view name);

    // Tests: while the hook answers yes for a name, removing that file fails and leaves it in place.
    void setRemoveFaultHook(std::function<bool(std::string_view name)> hook) {
        std::lock_guard lock(mutex_);
        removeFault_ = std::move(hook);
    }
    // Tests: while the hook answers yes for a name, writing that file fails as on a read-only folder
    // (running as root, a folder's mode does not stop a write).
    void setWriteFaultHook(std::function<bool(std::string_view name)> hook) {
        std::lock_guard lock(mutex_);
        writeFault_ = std::move(hook);
    }

private:
    // The folder's descriptor, opened on first need (and the folder made first when `make`); -1 after
    // saying why in `why` (missing: the folder does not exist and was not to be made).
    int descriptor(bool make, std::string* why, bool* missing = nullptr) const;
    DataResult writeLocked(std::string_view name, const std::uint8_t* data, std::size_t size);
    std::filesystem::path dir_;
    // Set when the folder was given by a descriptor that could not be kept: no path stands in for it.
    std::string heldError_;
    int heldFailure_ = 0;
    FileFolder* parent_ = nullptr;
    std::string nameInParent_;
    mutable std::mutex openMutex_;
    mutable std::atomic<int> fd_{-1};
    mutable bool linkLogged_ = false;  // under openMutex_: a refused link is logged once
    std::mutex mutex_;
    std::function<bool(std::string_view)> removeFault_;
    std::function<bool(std::string_view)> writeFault_;
};

class Files {
public:
    // Documents: the environment's documents folder (through the descriptor its options give, if any).
    // Caches: the setting "cache.dir", else $XDG_CACHE_HOME/<app folder>, else "Caches" inside the
    // documents folder.
    static std::shared_ptr<Files> create(Environment& env);
    // A caches folder directly inside the documents folder is reached through the documents folder's
    // descriptor. `documentsFolder`: an open descriptor of documentsDir, or -1.
    Files(std::filesystem::path documentsDir, std::filesystem::path cachesDir, int documentsFolder = -1);

    FileFolder& documents() { return documents_; }
    FileFolder& caches() { return *caches_; }
    const std::filesystem::path& documentsDir() const { return documents_.dir(); }
    const std::filesystem::path& cachesDir() const { return caches_->dir(); }

    // The documents folder.
    DataResult write(std::string_view name, std::span<const std::uint8_t> bytes) { return documents_.write(name, bytes); }
    DataResult write(std::string_view name, std::string_view bytes) { return documents_.write(name, bytes); }
    FileRead read(std::string_view name, std::size_t cap = kDefaultReadCap) const { return documents_.read(name, cap); }
    bool exists(std::string_view name) const { return documents_.exists(name); }
    DataResult remove(std::string_view name) { return documents_.remove(name); }
    // The documents folder's: the data folder is this process's alone once it is locked. (The caches
    // folder may be shared with copies run on other data folders.)
    std::size_t removeLeftoverTemporaries() { return documents_.removeLeftoverTemporaries(); }

private:
    FileFolder documents_;
    std::unique_ptr<FileFolder> caches_;
};

// The current environment's files.
Files& files();

}  // namespace platform
