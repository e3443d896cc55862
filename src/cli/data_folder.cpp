#include "cli/data_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include "platform/base/environment.h"
#include "platform/data/files.h"

namespace cli {

namespace fs = std::filesystem;

bool vetLockedDataDir(const DataDirLock& lock, const fs::path& dir, std::ostream& err) {
    struct stat st {};
    if (::fstat(lock.fd(), &st) != 0) {
        const int failure = errno;
        err << "morven-merchant: cannot look at the data folder " << escaped(dir.string()) << ": "
            << std::strerror(failure) << "\n";
        return false;
    }
    if (auto problem = dataDirProblem(st, ::geteuid())) {
        err << "morven-merchant: the data folder " << escaped(dir.string()) << " " << *problem << "\n";
        return false;
    }
    return true;
}

namespace {

// Why what stands under the log file's name in the folder is not the folder's own file, as found
// without following it; empty when it is a regular file (or is gone).
std::string plantedProblem(int folder) {
    struct stat st {};
    if (::fstatat(folder, kLogFileName, &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    return {};
}

}  // namespace

int openLockedLogFile(const DataDirLock& lock, const fs::path& dir, std::ostream& err) {
    // Without O_NONBLOCK a FIFO planted under the name would block the start. Opened without O_TRUNC:
    // the file is begun afresh only once it is known to be the folder's own.
    int fd = ::openat(lock.fd(), kLogFileName, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                      0600);
    std::string why;
    if (fd < 0) {
        // A link refused by O_NOFOLLOW, a FIFO with no reader or a folder fail the open with the
        // system's words for the call (ELOOP, ENXIO, EISDIR), not for what was found there.
        const int failure = errno;
        why = plantedProblem(lock.fd());
        if (why.empty()) why = std::strerror(failure) + openFileLimitNote(failure);
    } else {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            why = std::strerror(errno);
        } else if (!S_ISREG(st.st_mode)) {
            why = "it is not a regular file";
        } else if (st.st_nlink > 1) {
            // A second name, which O_NOFOLLOW does not see: the file may live outside the folder.
            why = "it has another name (a hard link)";
        } else if (::ftruncate(fd, 0) != 0) {
            why = std::strerror(errno);
        }
        if (!why.empty()) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        err << "morven-merchant: cannot write the log file " << escaped((dir / kLogFileName).string()) << ": " << why
            << "\n";
    }
    return fd;
}

bool filesHoldDataDir(platform::Environment& env, std::ostream& err) {
    auto& documents = env.get<platform::Files>().documents();
    auto held = documents.ensureExists();
    // The limit is named from the failed duplicate itself: by the time of a probe here, another thread
    // may have closed a descriptor it held then.
    if (!held) {
        err << "morven-merchant: " << escaped(held.error()) << openFileLimitNote(documents.heldFailure()) << "\n";
    }
    return held.ok();
}

}  // namespace cli
