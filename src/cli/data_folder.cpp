#include "cli/data_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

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

int openLockedLogFile(const DataDirLock& lock, const fs::path& dir, std::ostream& err) {
    // Without O_NONBLOCK a FIFO planted under the name would block the start. Opened without O_TRUNC:
    // the file is begun afresh only once it is known to be the folder's own.
    int fd = ::openat(lock.fd(), kLogFileName, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                      0600);
    struct stat st {};
    // A second name is a hard link, which O_NOFOLLOW does not see: the file may live outside the folder.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1 || ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        err << "morven-merchant: cannot write the log file " << escaped((dir / kLogFileName).string()) << "\n";
    }
    return fd;
}

bool filesHoldDataDir(platform::Environment& env, std::ostream& err) {
    auto held = env.get<platform::Files>().documents().ensureExists();
    if (!held) err << "morven-merchant: " << escaped(held.error()) << openFileLimitNoteIfExhausted() << "\n";
    return held.ok();
}

}  // namespace cli
