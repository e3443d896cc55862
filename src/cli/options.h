#pragma once
// The executable's command line and its settings file: what the user asked for, checked before
// anything starts. Messages name the option or key and never show a value that may be secret.
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cli {

inline constexpr const char* kEnvPrefix = "MORVEN_";
// The settings-file key that turns the embedded sandbox on or off.
inline constexpr const char* kSandboxKey = "sandbox";

// The four base addresses the app talks to, as setting keys.
const std::vector<std::string>& hostKeys();

struct Arguments {
    std::optional<std::string> config;
    std::optional<std::string> dataDir;
    std::optional<std::string> script;
    bool help = false;
};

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

// What the settings file says that the executable itself acts on. The file as a whole is also the
// settings layer of the environment (Environment::Options::settingsFile).
struct Config {
    std::map<std::string, std::string> hosts;  // validated
    std::optional<bool> sandbox;
    bool pushProductionGiven = false;
};

// Checks the file; false after writing why to `err`. Unknown keys are warned about and ignored.
bool readConfig(const std::string& file, Config& config, std::ostream& err);

// The documents folder: the one given, else $XDG_DATA_HOME/morven-merchant, else
// ~/.local/share/morven-merchant; created owner-only and checked writable.
std::optional<std::filesystem::path> prepareDataDir(const std::optional<std::string>& given, std::ostream& err);

// The resources folder: empty when the setting names it (MORVEN_RESOURCES_DIR), else "resources" in
// the working folder, else one above the executable (a build folder inside the checkout), else the
// checkout's.
std::filesystem::path findResources();

}  // namespace cli
