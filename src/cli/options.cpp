#include "cli/options.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "foundation/startup/launch_settings.h"
#include "platform/base/dates.h"
#include "platform/base/settings.h"
#include "platform/base/text.h"
#include "platform/base/threads.h"
#include "platform/data/json.h"
#include "platform/media/image.h"
#include "platform/net/http_client.h"
#include "platform/net/url.h"
#include "platform/services/device_info.h"
#include "platform/services/map_kit_simulated.h"
#include "platform/services/services_mode.h"
#include "platform/services/web_engine.h"
#include "service_api/app_config.h"

namespace cli {

namespace fs = std::filesystem;
using json = nlohmann::json;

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

// The key that turns the embedded sandbox on or off.
constexpr const char* kSandboxKey = "sandbox";
// Past this many unknown keys in the file, one warning counts the rest.
constexpr std::size_t kUnknownKeysNamed = 5;
constexpr const char* kControlCharacterProblem = "must not hold control characters (CR, LF, ...)";

// Settings the app sets itself, whatever is given: the screen it lays out for, the machine it reports,
// the services it runs and the engine its web pages load on. A value given for one would be lost
// without a word, so it is warned about.
const char* const kFixedKeys[] = {platform::services::kDeviceScreenSetting,
                                  platform::services::kDeviceMachineSetting,
                                  platform::services::kServicesModeSetting, platform::services::kWebEngineSetting};

bool isFixed(const std::string& key) {
    return std::find(std::begin(kFixedKeys), std::end(kFixedKeys), key) != std::end(kFixedKeys);
}

// No control characters: "headerSecret" and "version" go out as header values, where a CR or LF would
// end the header, and curl refuses any such request.
bool headerValueAllowed(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// What a setting's value must be: a text (of at most maxLength bytes; a header value without control
// characters; a base address as hostProblem says), a number or whole number from min to max, or a flag.
enum class Kind { Text, HeaderValue, Host, Number, Integer, Flag };
// Where the executable takes a setting from.
enum class Source { FileAndEnvironment, File, Environment };

struct SettingRule {
    std::string key;
    Kind kind = Kind::Text;
    double min = 0;
    double max = 0;
    std::size_t minLength = 0;
    std::size_t maxLength = 0;
    // A text of a form its reader understands, and the form's words for the message.
    bool (*form)(const std::string&) = nullptr;
    const char* formText = "";
    Source source = Source::FileAndEnvironment;
};

// Long enough for any real value, short enough that a runaway one (a megabyte of secret in every
// request header, of host in every log line) is refused at start.
constexpr std::size_t kHostLength = 512;
constexpr std::size_t kKeyLength = 256;
constexpr std::size_t kNameLength = 64;
constexpr std::size_t kPathLength = 4096;

SettingRule text(std::string key, std::size_t maxLength) {
    SettingRule rule;
    rule.key = std::move(key);
    rule.maxLength = maxLength;
    return rule;
}
SettingRule textOfForm(std::string key, bool (*form)(const std::string&), const char* formText) {
    SettingRule rule = text(std::move(key), kNameLength);
    rule.form = form;
    rule.formText = formText;
    return rule;
}
SettingRule ofKind(std::string key, Kind kind, double min = 0, double max = 0) {
    SettingRule rule;
    rule.key = std::move(key);
    rule.kind = kind;
    rule.min = min;
    rule.max = max;
    return rule;
}
SettingRule host(std::string key) {
    SettingRule rule = text(std::move(key), kHostLength);
    rule.kind = Kind::Host;
    return rule;
}
SettingRule headerValue(std::string key, std::size_t minLength, std::size_t maxLength) {
    SettingRule rule = text(std::move(key), maxLength);
    rule.kind = Kind::HeaderValue;
    rule.minLength = minLength;
    return rule;
}
SettingRule from(SettingRule rule, Source source) {
    rule.source = source;
    return rule;
}

// Every setting the program reads, the one place its kind and range are declared; a value of another
// kind or out of range stops the start as a malformed host does.
const std::vector<SettingRule>& settingRules() {
    namespace services = platform::services;
    static const std::vector<SettingRule> rules = {
        host(foundation::kServiceHostSetting),
        host(foundation::kWholesaleHostSetting),
        host(foundation::kImageHostSetting),
        host(foundation::kH5HostSetting),
        headerValue(foundation::kVersionSetting, 1, kNameLength),
        headerValue(foundation::kHeaderSecretSetting, 0, kKeyLength),
        text(foundation::kPayPasswordSaltSetting, kKeyLength),
        ofKind(kSandboxKey, Kind::Flag),
        from(ofKind(foundation::kPushProductionSetting, Kind::Flag), Source::Environment),
        // See findResources.
        from(text("resources.dir", kPathLength), Source::Environment),
        ofKind("sandbox.port", Kind::Integer, 1, 65535),
        text("sandbox.appKey", kKeyLength),
        text("sandbox.secret", kKeyLength),
        ofKind(platform::kHttpIdleTimeoutSetting, Kind::Number, 0.001, 3600),
        ofKind(platform::kHttpOverallLimitSetting, Kind::Number, 0.001, 3600),
        ofKind(platform::kHttpReplyCapSetting, Kind::Integer, 1024, 1 << 30),
        text(platform::kHttpCaBundleSetting, kPathLength),
        text("cache.dir", kPathLength),
        ofKind(platform::kImagePixelBudgetSetting, Kind::Integer, 1, 1 << 28),
        ofKind("reachability.interval", Kind::Number, 0.1, 3600),
        ofKind("reachability.probe", Kind::Flag),
        text(services::kAnalyticsAppKeySetting, kKeyLength),
        text(services::kPushAppKeySetting, kKeyLength),
        text(services::kHotPatchAppKeySetting, kKeyLength),
        ofKind(services::kDeviceCameraSetting, Kind::Flag),
        text(services::kDeviceFoundationVersionSetting, kNameLength),
        text(services::kDeviceSystemVersionSetting, kNameLength),
        textOfForm(platform::dates::kDeviceTimeZoneSetting,
                   [](const std::string& v) { return platform::dates::TimeZone::named(v).has_value(); },
                   "a time zone such as Asia/Shanghai, UTC or +08:00"),
        ofKind(services::kMapAuthorizationSetting, Kind::Integer, 0, 4),
        textOfForm(services::kMapDevicePositionSetting,
                   [](const std::string& v) { return services::parseCoordinateText(v).has_value(); },
                   "\"<latitude>,<longitude>\""),
        text(services::kMapFixtureSetting, kPathLength),
        ofKind(services::kMapServicesEnabledSetting, Kind::Flag),
    };
    return rules;
}

const SettingRule* ruleFor(const std::string& key, Source source) {
    for (const auto& rule : settingRules()) {
        if (rule.key == key && rule.source != (source == Source::File ? Source::Environment : Source::File)) {
            return &rule;
        }
    }
    return nullptr;
}

// A nested object in the file stands for dotted keys, unless the key is a setting with no settings
// under it (then the object is a value of the wrong kind).
bool holdsKeys(const std::string& key) {
    if (!ruleFor(key, Source::File)) return true;
    return std::any_of(settingRules().begin(), settingRules().end(),
                       [&](const SettingRule& rule) { return rule.key.rfind(key + ".", 0) == 0; });
}

void flattenKeys(const json& value, const std::string& prefix, std::vector<std::pair<std::string, const json*>>& out) {
    for (auto it = value.begin(); it != value.end(); ++it) {
        std::string key = prefix.empty() ? it.key() : prefix + "." + it.key();
        if (it->is_object() && holdsKeys(key)) {
            flattenKeys(*it, key, out);
        } else {
            out.emplace_back(std::move(key), &*it);
        }
    }
}

std::string numberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

std::string rangeProblem(const SettingRule& rule) {
    if (rule.kind == Kind::Flag) return "must be true or false";
    return std::string("must be a ") + (rule.kind == Kind::Integer ? "whole number" : "number") + " from " +
           numberText(rule.min) + " to " + numberText(rule.max);
}

// The number a setting's text says, written as the readers read it; absent for anything else (a
// number with words after it, hexadecimal, infinity).
std::optional<double> numberIn(const std::string& text, bool whole) {
    const char* allowed = whole ? "-0123456789" : "-+.eE0123456789";
    if (text.empty() || text.size() > 32 || text.find_first_not_of(allowed) != std::string::npos) return std::nullopt;
    if (whole && text.find('-', 1) != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A flag as the file writes it, true or false; the environment's value is read by the same words, so
// an empty one, or "0" or "yes", means nothing rather than something it was not meant to.
std::optional<bool> flagIn(const std::string& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
}

// Why the text is no value of the setting; a host loses one trailing "/".
std::optional<std::string> valueProblem(const SettingRule& rule, std::string& value) {
    switch (rule.kind) {
        case Kind::Flag:
            if (!flagIn(value)) return rangeProblem(rule);
            return std::nullopt;
        case Kind::Number:
        case Kind::Integer: {
            auto number = numberIn(value, rule.kind == Kind::Integer);
            if (!number || !(*number >= rule.min && *number <= rule.max)) return rangeProblem(rule);
            return std::nullopt;
        }
        default:
            break;
    }
    if (value.size() > rule.maxLength) return "is longer than " + std::to_string(rule.maxLength) + " bytes";
    if (value.size() < rule.minLength) return "must be a non-empty text";
    if (rule.kind == Kind::HeaderValue && !headerValueAllowed(value)) return std::string(kControlCharacterProblem);
    if (rule.kind == Kind::Host) return hostProblem(value);
    if (rule.form && !rule.form(value)) return std::string("must be ") + rule.formText;
    return std::nullopt;
}

// The file's value as the settings layer reads it, once it is of the setting's kind.
std::optional<std::string> fileValueProblem(const SettingRule& rule, const json& value, std::string& text) {
    switch (rule.kind) {
        case Kind::Flag:
            if (!value.is_boolean()) return rangeProblem(rule);
            text = value.get<bool>() ? "true" : "false";
            break;
        case Kind::Number:
        case Kind::Integer:
            if (!value.is_number()) return rangeProblem(rule);
            text = value.dump();
            break;
        default:
            if (!value.is_string()) return std::string("must be a text");
            text = value.get<std::string>();
    }
    return valueProblem(rule, text);
}

}  // namespace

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
            parsed.error = "unknown argument \"" + escaped(arg) + "\"";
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

std::string escaped(std::string_view text) {
    return platform::text::printable(text, platform::text::PrintableForm::LogLine);
}

std::string openFileLimitNote(int error) {
    rlimit limit {};
    if (error != EMFILE || ::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return {};
    return "; the open-file limit (ulimit -n) is " + std::to_string(limit.rlim_cur);
}

std::string openFileLimitNote(const std::error_code& error) {
    return error == std::errc::too_many_files_open ? openFileLimitNote(EMFILE) : std::string();
}

std::string openFileLimitNoteIfExhausted() {
    const int probe = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (probe < 0) return openFileLimitNote(errno);
    ::close(probe);
    return {};
}

std::string processLimitNote(const std::exception& thrown) {
    const auto* refused = dynamic_cast<const platform::ThreadRefused*>(&thrown);
    rlimit limit {};
    if (!refused || refused->code() != std::errc::resource_unavailable_try_again ||
        ::getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return {};
    }
    return "; the process limit (ulimit -u) is " + std::to_string(limit.rlim_cur);
}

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
    if (url->port && *url->port == 0) return "has port 0; a port is from 1 to 65535";
    return std::nullopt;
}

bool readConfig(const std::string& file, Config& config, std::ostream& err) {
    // Read as the settings layer reads it: a FIFO, a device or a runaway file is refused at once.
    auto read = platform::readSettingsFile(file);
    if (!read.text) {
        err << "morven-merchant: the config file " << escaped(file) << " " << escaped(read.error)
            << openFileLimitNoteIfExhausted() << "\n";
        return false;
    }
    // The parser with the nesting limit: a file of thousands of nested arrays is refused here, before
    // anything walks it. Keys in sorted objects: the file's order is not needed, and a file of many
    // keys must not cost their number squared.
    auto parsed = platform::parseJsonSortedKeys(*read.text);
    if (!parsed) {
        err << "morven-merchant: the config file " << escaped(file) << " is not valid JSON (" << escaped(parsed.error)
            << ")\n";
        return false;
    }
    json value = std::move(*parsed.value);
    if (!value.is_object()) {
        err << "morven-merchant: the config file " << escaped(file) << " is not a JSON object\n";
        return false;
    }
    std::vector<std::pair<std::string, const json*>> entries;
    flattenKeys(value, "", entries);
    std::vector<std::string> unknown;
    std::vector<std::string> fixed;
    std::vector<std::string> environmentOnly;
    for (const auto& [key, entry] : entries) {
        const SettingRule* rule = ruleFor(key, Source::File);
        if (!rule) {
            if (isFixed(key)) {
                fixed.push_back(key);
            } else if (ruleFor(key, Source::Environment)) {
                environmentOnly.push_back(key);
            } else {
                unknown.push_back(key);
            }
            continue;
        }
        std::string text;
        if (auto problem = fileValueProblem(*rule, *entry, text)) {
            err << "morven-merchant: config key \"" << key << "\" " << *problem << "\n";
            return false;
        }
        if (rule->kind == Kind::Host) config.hosts[key] = text;
        if (key == kSandboxKey) config.sandbox = flagIn(text);
    }
    for (const auto& key : fixed) {
        err << "morven-merchant: warning: config key \"" << key << "\" is set by the app itself; ignored\n";
    }
    const platform::Settings naming(kEnvPrefix, std::nullopt, {});
    for (const auto& key : environmentOnly) {
        err << "morven-merchant: warning: config key \"" << key << "\" is read only from the environment ("
            << naming.environmentName(key) << "); ignored\n";
    }
    if (std::find(environmentOnly.begin(), environmentOnly.end(), foundation::kPushProductionSetting) !=
        environmentOnly.end()) {
        config.pushProductionGiven = true;
    }
    // An unknown key is the file's own text: shown escaped and cut short.
    auto shown = [](const std::string& key) {
        constexpr std::size_t kShownUnits = 80;
        const std::string text = escaped(key);
        const std::string cut = platform::text::prefixUtf16(text, kShownUnits);
        return cut.size() < text.size() ? cut + "…" : text;
    };
    if (unknown.size() <= kUnknownKeysNamed) {
        for (const auto& key : unknown) {
            err << "morven-merchant: warning: config key \"" << shown(key) << "\" is not known; ignored\n";
        }
    } else {
        err << "morven-merchant: warning: " << unknown.size() << " config keys are not known; ignored:";
        for (std::size_t i = 0; i < kUnknownKeysNamed; ++i) err << (i ? ", \"" : " \"") << shown(unknown[i]) << "\"";
        err << " and " << unknown.size() - kUnknownKeysNamed << " more\n";
    }
    return true;
}

bool readEnvironment(Config& config, std::ostream& err) {
    const platform::Settings naming(kEnvPrefix, std::nullopt, {});
    for (const auto& rule : settingRules()) {
        if (rule.source == Source::File) continue;
        const std::string name = naming.environmentName(rule.key);
        const char* given = std::getenv(name.c_str());
        if (!given) continue;
        std::string text = given;
        if (auto problem = valueProblem(rule, text)) {
            err << "morven-merchant: " << name << " (" << rule.key << ") " << *problem << "\n";
            return false;
        }
        if (rule.kind == Kind::Host) config.hosts[rule.key] = text;
        if (rule.key == kSandboxKey) config.sandbox = flagIn(text);
    }
    for (const char* key : kFixedKeys) {
        const std::string name = naming.environmentName(key);
        if (std::getenv(name.c_str())) {
            err << "morven-merchant: warning: " << name << " (" << key << ") is set by the app itself; ignored\n";
        }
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
            err << "morven-merchant: the data folder " << escaped(dir.string()) << " " << *problem << "\n";
            return std::nullopt;
        }
    } else {
        fs::create_directories(dir, ec);
        if (ec || !fs::is_directory(dir, ec)) {
            err << "morven-merchant: cannot create the data folder " << escaped(dir.string());
            if (ec) err << ": " << ec.message() << openFileLimitNote(ec);
            err << "\n";
            return std::nullopt;
        }
        ::chmod(dir.c_str(), 0700);
    }
    // A fresh name, made exclusively: nothing planted under a fixed name is followed or overwritten.
    std::string probe = (dir / ".write-test-XXXXXX").string();
    int fd = ::mkstemp(probe.data());
    int failure = fd < 0 ? errno : 0;
    bool written = false;
    if (fd >= 0) {
        errno = 0;  // a short write sets none
        written = ::write(fd, "ok", 2) == 2;
        if (!written) failure = errno;
        ::close(fd);
        ::unlink(probe.c_str());
    }
    if (!written) {
        err << "morven-merchant: cannot write in the data folder " << escaped(dir.string());
        if (failure) err << ": " << std::strerror(failure) << openFileLimitNote(failure);
        err << "\n";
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

DataDirLock lockDataDir(const fs::path& dir, std::ostream& err) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int failure = errno;
        err << "morven-merchant: cannot lock the data folder " << escaped(dir.string()) << ": "
            << std::strerror(failure) << openFileLimitNote(failure) << "\n";
        return DataDirLock();
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int failure = errno;
        ::close(fd);
        if (failure == EWOULDBLOCK) {
            err << "morven-merchant: the data folder " << escaped(dir.string())
                << " is in use by another morven-merchant\n";
        } else {
            err << "morven-merchant: cannot lock the data folder " << escaped(dir.string()) << ": "
                << std::strerror(failure) << "\n";
        }
        return DataDirLock();
    }
    return DataDirLock(fd);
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
