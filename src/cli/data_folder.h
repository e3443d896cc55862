#pragma once
// The data folder once it is locked: judged and used through the lock's descriptor, so a path swapped
// for a link to another folder after the lock was taken changes nothing, and nothing falls back to the
// folder's path.
#include <filesystem>
#include <iosfwd>

#include "cli/options.h"

namespace platform {
class Environment;
}

namespace cli {

// Judges the folder the lock holds (see dataDirProblem), by the descriptor; false after writing why to
// `err`. `dir` names it in the message.
bool vetLockedDataDir(const DataDirLock& lock, const std::filesystem::path& dir, std::ostream& err);

// The log file (kLogFileName) in the folder the lock holds, begun afresh by each run, owner-only, never
// through a link, symbolic or hard; its descriptor, kept open for the program's lifetime, or -1 after
// writing why to `err`.
int openLockedLogFile(const DataDirLock& lock, const std::filesystem::path& dir, std::ostream& err);

// Whether the environment's files hold the data folder through a descriptor of their own; false after
// writing why to `err` (the start stops there: no path stands in for the folder).
bool filesHoldDataDir(platform::Environment& env, std::ostream& err);

}  // namespace cli
