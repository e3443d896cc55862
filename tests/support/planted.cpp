/*
 * Creates the odd file-system entries a data-folder reader must cope with, and runs work on a
 * thread under a time limit. plant clears the path first, then makes the chosen kind there.
 * endsWithin pairs with a planted FIFO: when the work overruns, it opens the FIFO for writing so a
 * reader stuck opening it can return before the thread is joined.
 */
#include "support/planted.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace fs = std::filesystem;

const char* nameOf(Planted kind) {
    switch (kind) {
        case Planted::Fifo: return "FIFO";
        case Planted::Folder: return "folder";
        case Planted::LinkToFile: return "link to a file";
        case Planted::NoAccess: return "file of mode 000";
        case Planted::HardLinkToFile: return "hard link to a file";
    }
    // Reached only for a value outside the enumerators, such as one made by a cast.
    return "?";
}

// Root ignores mode bits, so of all kinds only NoAccess loses its meaning there.
bool skipsAsRoot(Planted kind) { return kind == Planted::NoAccess && ::geteuid() == 0; }

void plant(Planted kind, const fs::path& at, const fs::path& target) {
    std::error_code ec;
    // Errors land in ec and are ignored; removing first lets the create calls below succeed where
    // an existing entry would make them fail.
    fs::remove_all(at, ec);
    fs::create_directories(at.parent_path(), ec);
    switch (kind) {
        case Planted::Fifo:
            if (::mkfifo(at.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + at.string());
            return;
        case Planted::Folder: fs::create_directory(at); return;
        case Planted::LinkToFile: fs::create_symlink(target, at); return;
        case Planted::HardLinkToFile: fs::create_hard_link(target, at); return;
        case Planted::NoAccess:
            // With no target, or one that is not there, an empty file is made instead; mode 0 is
            // set only after the bytes are written.
            if (!target.empty() && fs::exists(target)) {
                fs::copy_file(target, at);
            } else {
                ::close(::open(at.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
            }
            ::chmod(at.c_str(), 0);
            return;
    }
}

bool endsWithin(std::chrono::milliseconds limit, const std::function<void()>& work, const fs::path& fifo) {
    std::promise<void> done;
    auto finished = done.get_future();
    std::thread runner([&] {
        work();
        done.set_value();
    });
    // Ready only if set_value ran within the limit.
    bool inTime = finished.wait_for(limit) == std::future_status::ready;
    if (!inTime && !fifo.empty()) {
        // The blocked open(O_RDONLY) returns once a writer opens; closing gives the reader EOF.
        int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    // The join is unconditional, and the thread captures locals by reference, so this frame must
    // outlive it: with no FIFO to free a hung work, this call waits for it.
    runner.join();
    return inTime;
}

}  // namespace testsupport
