#include "cli/options.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "foundation/startup/launch_settings.h"
#include "platform/data/json.h"
#include "platform/net/url.h"
#include "service_api/app_config.h"

namespace cli {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

constexpr const char* kUsage =
    "usage: morven-merchant [--config FILE] [--data-dir DIR] [--script FILE] [--verbose | --quiet]\n"
    "  --config FILE    a JSON settings file (hosts, version, headerSecret, sandbox, platform settings)\n"
    "  --data-dir DIR   the app's documents folder (default $XDG_DATA_HOME/morven-merchant)\n"
    "  --script FILE    the commands to run, one a line; without it they come from standard input, each\n"
    "                   run as it arrives (a terminal runs them as typed, in real time)\n"
    "  --verbose        at a terminal, the log's lines on standard error (else in the data folder's\n"
    "                   morven-merchant.log)\n"
    "  --quiet          in a script, the log's lines in that file (else on standard error)\n"
    "  -h, --help       this text\n"
    "Type help (at the prompt or in a script) for the commands.\n";

// Settings of the platform that a config file may carry.
const std::set<std::string>& platformSettingKeys() {
    static const std::set<std::string> keys = {
        "analytics.appKey", "device.camera", "device.foundationVersion", "device.machine", "device.screen",
        "device.systemVersion", "device.timeZone", "hotpatch.appKey", "http.caBundle", "http.idleTimeout",
        "http.overallLimit", "http.replyCap", "map.authorization", "map.devicePosition", "map.fixture",
        "map.servicesEnabled", "push.appKey", "services.mode", "web.engine", "cache.dir", "image.pixelBudget",
        "reachability.interval", "reachability.probe", "payPasswordSalt"};
    return keys;
}

void flattenKeys(const json& value, const std::string& prefix, std::vector<std::string>& out) {
    for (auto it = value.begin(); it != value.end(); ++it) {
        std::string key = prefix.empty() ? it.key() : prefix + "." + it.key();
        if (it->is_object() && !platformSettingKeys().count(key)) {
            flattenKeys(*it, key, out);
        } else {
            out.push_back(key);
        }
    }
}

}  // namespace

bool headerValueAllowed(std::string_view value) {
    // Both go out as header values: a CR or LF would end the header, and curl refuses any such request.
    return std::none_of(value.begin(), value.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

const std::vector<std::string>& hostKeys() {
    static const std::vector<std::string> keys = {foundation::kServiceHostSetting, foundation::kWholesaleHostSetting,
                                                  foundation::kImageHostSetting, foundation::kH5HostSetting};
    return keys;
}

ParsedArguments parseArguments(const std::vector<std::string>& args) {
    ParsedArguments parsed;
    Arguments& out = parsed.arguments;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            out.help = true;
            continue;
        }
        if (arg == "--verbose" || arg == "--quiet") {
            (arg == "--verbose" ? out.verbose : out.quiet) = true;
            if (out.verbose && out.quiet) {
                parsed.error = "--verbose and --quiet exclude each other";
                return parsed;
            }
            continue;
        }
        std::optional<std::string>* slot = nullptr;
        if (arg == "--config") slot = &out.config;
        else if (arg == "--data-dir") slot = &out.dataDir;
        else if (arg == "--script") slot = &out.script;
        if (!slot) {
            parsed.error = "unknown argument \"" + arg + "\"";
            return parsed;
        }
        if (*slot) {
            parsed.error = arg + " given twice";
            return parsed;
        }
        if (i + 1 >= args.size()) {
            parsed.error = arg + " needs a value";
            return parsed;
        }
        *slot = args[++i];
    }
    return parsed;
}

std::string usageText() { return kUsage; }

bool logsToFile(const Arguments& arguments, bool fromTerminal) {
    return fromTerminal ? !arguments.verbose : arguments.quiet;
}

std::optional<std::string> hostProblem(std::string& value) {
    if (!value.empty() && value.back() == '/') value.pop_back();
    auto url = platform::parseUrl(value);
    if (!url || !url->hasAuthority || url->host.empty()) return "is not an absolute address";
    if (url->scheme != "https" && url->scheme != "http") return "must start with https:// (or http:// for loopback)";
    if (url->scheme == "http" && url->host != "127.0.0.1" && url->host != "::1" && url->host != "localhost") {
        return "may use http:// only for 127.0.0.1, ::1 or localhost";
    }
    if (url->userInfo) return "must not carry a user name";
    if (!url->path.empty() || url->query || url->fragment) return "must have no path, query or fragment";
    // A URL may end its host with ":" for the scheme's port; a setting that does so lost its number.
    if (value.back() == ':') return "has a \":\" without a port number";
    return std::nullopt;
}

bool readConfig(const std::string& file, Config& config, std::ostream& err) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        err << "morven-merchant: cannot read the config file " << file << "\n";
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    // The parser with the nesting limit: a file of thousands of nested arrays is refused here, before
    // anything walks it.
    auto parsed = platform::parseJson(buffer.str());
    if (!parsed) {
        err << "morven-merchant: the config file " << file << " is not valid JSON (" << parsed.error << ")\n";
        return false;
    }
    json value = std::move(*parsed.value);
    if (!value.is_object()) {
        err << "morven-merchant: the config file " << file << " is not a JSON object\n";
        return false;
    }
    for (const auto& key : hostKeys()) {
        if (!value.contains(key)) continue;
        if (!value[key].is_string()) {
            err << "morven-merchant: config key \"" << key << "\" must be a text\n";
            return false;
        }
        std::string host = value[key].get<std::string>();
        if (auto problem = hostProblem(host)) {
            err << "morven-merchant: config key \"" << key << "\" " << *problem << "\n";
            return false;
        }
        config.hosts[key] = host;
    }
    if (value.contains(foundation::kHeaderSecretSetting) && !value[foundation::kHeaderSecretSetting].is_string()) {
        err << "morven-merchant: config key \"headerSecret\" must be a text\n";
        return false;
    }
    if (value.contains(foundation::kVersionSetting)) {
        const auto& v = value[foundation::kVersionSetting];
        if (!v.is_string() || v.get<std::string>().empty()) {
            err << "morven-merchant: config key \"version\" must be a non-empty text\n";
            return false;
        }
    }
    for (const char* key : {foundation::kHeaderSecretSetting, foundation::kVersionSetting}) {
        if (!value.contains(key)) continue;
        if (!headerValueAllowed(value[key].get<std::string>())) {
            err << "morven-merchant: config key \"" << key << "\" " << kControlCharacterProblem << "\n";
            return false;
        }
    }
    if (value.contains(kSandboxKey)) {
        if (!value[kSandboxKey].is_boolean()) {
            err << "morven-merchant: config key \"sandbox\" must be true or false\n";
            return false;
        }
        config.sandbox = value[kSandboxKey].get<bool>();
    }
    std::set<std::string> own(hostKeys().begin(), hostKeys().end());
    own.insert({foundation::kHeaderSecretSetting, foundation::kVersionSetting, kSandboxKey});
    std::vector<std::string> keys;
    flattenKeys(value, "", keys);
    for (auto& key : keys) {
        if (own.count(key) || platformSettingKeys().count(key)) continue;
        if (key == foundation::kPushProductionSetting) config.pushProductionGiven = true;
        err << "morven-merchant: warning: config key \"" << key << "\" is not known; ignored\n";
    }
    return true;
}

std::optional<fs::path> prepareDataDir(const std::optional<std::string>& given, std::ostream& err) {
    fs::path dir;
    if (given) {
        dir = *given;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        dir = fs::path(xdg) / "morven-merchant";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        dir = fs::path(home) / ".local" / "share" / "morven-merchant";
    } else {
        err << "morven-merchant: no data folder: HOME is not set\n";
        return std::nullopt;
    }
    std::error_code ec;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        // An existing folder is used as it is, never re-moded (it may be /tmp): one another user
        // owns or may write in could have files planted or swapped under the app.
        if (auto problem = dataDirProblem(st, ::geteuid())) {
            err << "morven-merchant: the data folder " << dir.string() << " " << *problem << "\n";
            return std::nullopt;
        }
    } else {
        fs::create_directories(dir, ec);
        if (ec || !fs::is_directory(dir, ec)) {
            err << "morven-merchant: cannot create the data folder " << dir.string() << "\n";
            return std::nullopt;
        }
        ::chmod(dir.c_str(), 0700);
    }
    // A fresh name, made exclusively: nothing planted under a fixed name is followed or overwritten.
    std::string probe = (dir / ".write-test-XXXXXX").string();
    int fd = ::mkstemp(probe.data());
    bool written = fd >= 0 && ::write(fd, "ok", 2) == 2;
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
    }
    if (!written) {
        err << "morven-merchant: cannot write in the data folder " << dir.string() << "\n";
        return std::nullopt;
    }
    return fs::absolute(dir, ec);
}

std::optional<std::string> dataDirProblem(const struct stat& folder, uid_t user) {
    if (!S_ISDIR(folder.st_mode)) return "is not a folder";
    if (folder.st_uid != user) return "is owned by another user";
    if (folder.st_mode & (S_IWGRP | S_IWOTH)) return "is writable by group or others (chmod go-w it)";
    return std::nullopt;
}

namespace {

// A file of the data folder, made owner-only when new; -1 for a link, a FIFO or anything else that is
// not a plain file (nothing planted there is followed or blocks the open).
int openPlainFile(const fs::path& file, int flags) {
    int fd = ::open(file.c_str(), flags | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

DataDirLock lockDataDir(const fs::path& dir, std::ostream& err) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int failure = errno;
        err << "morven-merchant: cannot lock the data folder " << dir.string() << ": " << std::strerror(failure)
            << "\n";
        return DataDirLock();
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int failure = errno;
        ::close(fd);
        if (failure == EWOULDBLOCK) {
            err << "morven-merchant: the data folder " << dir.string() << " is in use by another morven-merchant\n";
        } else {
            err << "morven-merchant: cannot lock the data folder " << dir.string() << ": " << std::strerror(failure)
                << "\n";
        }
        return DataDirLock();
    }
    return DataDirLock(fd);
}

int openLogFile(const fs::path& dir, std::ostream& err) {
    const fs::path file = dir / kLogFileName;
    int fd = openPlainFile(file, O_WRONLY | O_APPEND);
    if (fd < 0 || ::ftruncate(fd, 0) != 0) {
        if (fd >= 0) ::close(fd);
        err << "morven-merchant: cannot write the log file " << file.string() << "\n";
        return -1;
    }
    return fd;
}

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) ::close(fd_);
}

DataDirLock& DataDirLock::operator=(DataDirLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

fs::path findResources() {
    if (std::getenv("MORVEN_RESOURCES_DIR")) return {};
    std::error_code ec;
    if (fs::exists("resources/Info.plist", ec)) return fs::absolute("resources", ec);
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
            if (fs::exists(dir / "resources" / "Info.plist", ec)) return dir / "resources";
        }
    }
    return fs::path(MORVEN_SOURCE_DIR) / "resources";
}

}  // namespace cli
