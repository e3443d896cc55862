#pragma once
// Things a hostile local user (or an accident) may leave where a data file belongs, for the tests
// of every reader of the data folder.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

enum class Planted {
    Fifo,        // would block an open or a read forever
    Folder,      // opens, but is no file
    LinkToFile,  // a symbolic link to another file (with valid content of ours)
    NoAccess,    // a regular file of mode 000 (root reads it anyway: check skipsAsRoot)
    HardLinkToFile,  // a second name of another file: reads as that file, so only a writer refuses it
};

const char* nameOf(Planted kind);
// All a reader refuses, for tables.
inline constexpr Planted kAllPlanted[] = {Planted::Fifo, Planted::Folder, Planted::LinkToFile, Planted::NoAccess};
// Running as root, permissions do not stop a read, so the case shows nothing.
bool skipsAsRoot(Planted kind);

// Puts the thing at `at` (replacing what is there). LinkToFile points at `target`, HardLinkToFile is
// another name of it (on the same file system); NoAccess holds the bytes of `target` when it exists.
void plant(Planted kind, const std::filesystem::path& at, const std::filesystem::path& target = {});

// Runs `work` on a thread and waits up to `limit` for it. False when it did not end in time: a
// FIFO at `fifo` is then opened for writing and closed, so a reader blocked on it gets EOF and the
// thread ends before this returns.
bool endsWithin(std::chrono::milliseconds limit, const std::function<void()>& work,
                const std::filesystem::path& fifo = {});

}  // namespace testsupport
