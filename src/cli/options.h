#pragma once
// The executable's command line and its settings file: what the user asked for, checked before
// anything starts. Messages name the option or key and never show a value that may be secret.
#include <sys/types.h>

#include <filesystem>
#include <iosfwd>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

struct stat;

namespace cli {

inline constexpr const char* kEnvPrefix = "MORVEN_";

// Text from outside (an argument, a path, a line of a script, what a file or the system says) as a
// message on standard error shows it: one line, its controls and invisible marks escaped as the log
// escapes them (platform::text::printable), so none of it can move the cursor or hide in the message.
std::string escaped(std::string_view text);

// "; the open-file limit (ulimit -n) is N" when the error says the process holds as many descriptors
// as it may (EMFILE), for a message to end with what to raise; else empty.
std::string openFileLimitNote(int error);
std::string openFileLimitNote(const std::error_code& error);
// The same note when the process cannot have one more descriptor now: for a failure whose message does
// not carry the system's reason (the sandbox's listener, the folder the files keep).
std::string openFileLimitNoteIfExhausted();
// "; the process limit (ulimit -u) is N" when what was thrown is a thread the system refused for want of
// room (EAGAIN: the user's processes and threads are at that limit); else empty.
std::string processLimitNote(const std::exception& thrown);

struct Arguments {
    std::optional<std::string> config;
    std::optional<std::string> dataDir;
    std::optional<std::string> script;
    // Where the log's lines go (see logsToFile).
    bool verbose = false;
    bool quiet = false;
    bool help = false;
};

// Whether the log's lines (requests, the sandbox's, the services') go to the data folder's log file
// rather than standard error: at a terminal they would land on the prompt, so there they do unless
// --verbose; a script keeps them on standard error unless --quiet.
bool logsToFile(const Arguments& arguments, bool fromTerminal);

struct ParsedArguments {
    Arguments arguments;
    // Non-empty for a usage error.
    std::string error;
};

ParsedArguments parseArguments(const std::vector<std::string>& args);
// --help's text (also shown under a usage error).
std::string usageText();

// A base address: https://host[:port], http only to loopback, no path, query or fragment; one trailing
// "/" is dropped from `value`. The reason when it is not one.
std::optional<std::string> hostProblem(std::string& value);

// What the settings file and the environment say that the executable itself acts on. The file as a
// whole is also the settings layer of the environment (Environment::Options::settingsFile).
struct Config {
    std::map<std::string, std::string> hosts;  // validated; the environment's over the file's
    std::optional<bool> sandbox;
    // The file holds pushProduction, which is read from the environment only: the settings layer would
    // read it from the file, so the executable sets the default over it unless the environment gives one.
    bool pushProductionGiven = false;
};

// Every setting the program reads has a kind and a range (a text's length, a number's bounds, a
// port's 1 to 65535), declared in one table; a value of another kind or out of range is refused,
// the message naming the key and what is wrong, never the value.

// Checks the file (a regular file of at most platform::kMaxSettingsFileBytes); false after writing why
// to `err`. Unknown keys, and the ones the app sets itself, are warned about and ignored.
bool readConfig(const std::string& file, Config& config, std::ostream& err);
// Checks the settings given as environment variables (MORVEN_ + the key) the same way; false after
// writing why to `err`, naming the variable and its key.
bool readEnvironment(Config& config, std::ostream& err);

// The documents folder: the one given, else $XDG_DATA_HOME/morven-merchant, else
// ~/.local/share/morven-merchant; created owner-only and checked writable with a fresh file name. An
// existing folder is refused (see dataDirProblem), never re-moded.
std::optional<std::filesystem::path> prepareDataDir(const std::optional<std::string>& given, std::ostream& err);
// Why an existing data folder cannot be trusted by `user`: not a folder, another owner, or writable by
// group or others. Readable by others is accepted (the files in it are 0600).
std::optional<std::string> dataDirProblem(const struct stat& folder, uid_t user);

// The data folder's lock: flock on the folder's own descriptor, which no one can delete or replace
// from under the running copy (a lock file could be). Held for the program's lifetime, so a second
// copy on the same folder cannot overwrite the first one's stores; the system releases it at any exit.
class DataDirLock {
public:
    DataDirLock() = default;
    explicit DataDirLock(int fd) : fd_(fd) {}
    DataDirLock(DataDirLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    DataDirLock& operator=(DataDirLock&& other) noexcept;
    ~DataDirLock();
    explicit operator bool() const { return fd_ >= 0; }
    // The folder's descriptor: the app works through it, so the folder it locked is the one it uses.
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};
// Takes the lock without waiting; an empty lock after writing why to `err` (held by another copy).
DataDirLock lockDataDir(const std::filesystem::path& dir, std::ostream& err);

// The data folder's log file, begun afresh by each run.
inline constexpr const char* kLogFileName = "morven-merchant.log";

// The resources folder: empty when the setting names it (MORVEN_RESOURCES_DIR), else "resources" in
// the working folder, else one above the executable (a build folder inside the checkout), else the
// checkout's.
std::filesystem::path findResources();

}  // namespace cli
