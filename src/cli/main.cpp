// morven-merchant: the app on the platform, against configured hosts or the embedded sandbox, run by
// the text driver from a terminal, a script file or a pipe.
//
//   morven-merchant [--config FILE] [--data-dir DIR] [--script FILE]
//
// Exit status: 0 when the input ends or quit comes with no failure, 1 after a failure, 2 for a usage,
// configuration, start-up or syntax error.
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/script.h"
#include "foundation/config/app_config.h"
#include "foundation/startup/app_delegate.h"
#include "foundation/startup/launch_settings.h"
#include "account/account_screens.h"
#include "operations/home_view_controller.h"
#include "platform/base/call_log.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/run_loop.h"
#include "platform/base/settings.h"
#include "platform/net/reachability.h"
#include "platform/net/url.h"
#include "platform/services/device_info.h"
#include "platform/services/image_wiring.h"
#include "platform/services/services_mode.h"
#include "platform/services/web_engine.h"
#include "platform/testing/driver.h"
#include "platform/testing/query.h"
#include "platform/ui/alert.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "sandbox/merchant_routes.h"
#include "sandbox/server.h"
#include "shop_onboarding/enter_bussiness_view_controller.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr const char* kEnvPrefix = "MORVEN_";
constexpr const char* kSandboxKey = "sandbox";

const char* const kHostKeys[] = {foundation::kServiceHostSetting, foundation::kWholesaleHostSetting,
                                 foundation::kImageHostSetting, foundation::kH5HostSetting};

constexpr const char* kSandboxAccounts =
    "sandbox accounts (password 123456): 13800000001 signed, 13800000002 not yet signed,\n"
    "  13800000022 wholesaler application rejected;\n"
    "SMS code for registration and password reset: 888888\n";

constexpr const char* kCommandHelp =
    "commands: show | tap \"TEXT\" | type FIELD \"TEXT\" (FIELD: a placeholder or the field's number from the top)\n"
    "          back | tab 1-4 | alert \"BUTTON\" | wait SECONDS | expect \"TEXT\" | help | quit\n";

void usage(const std::string& why) {
    if (!why.empty()) std::cerr << "morven-merchant: " << why << "\n";
    std::cerr << "usage: morven-merchant [--config FILE] [--data-dir DIR] [--script FILE]\n";
    std::cerr << kSandboxAccounts;
}

struct Arguments {
    std::optional<std::string> config;
    std::optional<std::string> dataDir;
    std::optional<std::string> script;
};

bool parseArguments(int argc, char** argv, Arguments& out) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string>* slot = nullptr;
        if (arg == "--config") slot = &out.config;
        else if (arg == "--data-dir") slot = &out.dataDir;
        else if (arg == "--script") slot = &out.script;
        if (!slot) {
            usage("unknown argument \"" + arg + "\"");
            return false;
        }
        if (*slot) {
            usage(arg + " given twice");
            return false;
        }
        if (i + 1 >= argc) {
            usage(arg + " needs a value");
            return false;
        }
        *slot = argv[++i];
    }
    return true;
}

// The resources folder: the setting when given (MORVEN_RESOURCES_DIR), else "resources" in the working
// folder, else one above the executable (a build folder inside the checkout), else the checkout's.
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

std::optional<fs::path> prepareDataDir(const std::optional<std::string>& given) {
    fs::path dir;
    if (given) {
        dir = *given;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        dir = fs::path(xdg) / "morven-merchant";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        dir = fs::path(home) / ".local" / "share" / "morven-merchant";
    } else {
        std::cerr << "morven-merchant: no data folder: HOME is not set\n";
        return std::nullopt;
    }
    std::error_code ec;
    bool existed = fs::exists(dir, ec);
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
        std::cerr << "morven-merchant: cannot create the data folder " << dir.string() << "\n";
        return std::nullopt;
    }
    if (!existed) ::chmod(dir.c_str(), 0700);
    fs::path probe = dir / ".write-test";
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        out << "ok";
        if (!out) {
            std::cerr << "morven-merchant: cannot write in the data folder " << dir.string() << "\n";
            return std::nullopt;
        }
    }
    fs::remove(probe, ec);
    return fs::absolute(dir, ec);
}

// A base address: https://host[:port], http only to loopback, no path, query or fragment; one trailing
// "/" dropped. The reason when it is not one.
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
    return std::nullopt;
}

// Settings of the platform that a config file may carry.
const std::set<std::string>& platformSettingKeys() {
    static const std::set<std::string> keys = {
        "analytics.appKey", "device.camera", "device.foundationVersion", "device.machine", "device.screen",
        "device.systemVersion", "device.timeZone", "hotpatch.appKey", "http.caBundle", "http.idleTimeout",
        "http.overallLimit", "http.replyCap", "map.authorization", "map.devicePosition", "map.fixture",
        "map.servicesEnabled", "push.appKey", "services.mode", "web.engine", "cache.dir",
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

struct Config {
    std::map<std::string, std::string> hosts;  // validated, from the file
    std::optional<bool> sandbox;
    bool pushProductionGiven = false;
};

// Checks the file; messages name the key and never show the header secret.
bool readConfig(const std::string& file, Config& config) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "morven-merchant: cannot read the config file " << file << "\n";
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    json value = json::parse(buffer.str(), nullptr, false);
    if (value.is_discarded()) {
        std::cerr << "morven-merchant: the config file " << file << " is not valid JSON\n";
        return false;
    }
    if (!value.is_object()) {
        std::cerr << "morven-merchant: the config file " << file << " is not a JSON object\n";
        return false;
    }
    for (const char* key : kHostKeys) {
        if (!value.contains(key)) continue;
        if (!value[key].is_string()) {
            std::cerr << "morven-merchant: config key \"" << key << "\" must be a text\n";
            return false;
        }
        std::string host = value[key].get<std::string>();
        if (auto problem = hostProblem(host)) {
            std::cerr << "morven-merchant: config key \"" << key << "\" " << *problem << "\n";
            return false;
        }
        config.hosts[key] = host;
    }
    if (value.contains(foundation::kHeaderSecretSetting) && !value[foundation::kHeaderSecretSetting].is_string()) {
        std::cerr << "morven-merchant: config key \"headerSecret\" must be a text\n";
        return false;
    }
    if (value.contains(foundation::kVersionSetting)) {
        const auto& v = value[foundation::kVersionSetting];
        if (!v.is_string() || v.get<std::string>().empty()) {
            std::cerr << "morven-merchant: config key \"version\" must be a non-empty text\n";
            return false;
        }
    }
    if (value.contains(kSandboxKey)) {
        if (!value[kSandboxKey].is_boolean()) {
            std::cerr << "morven-merchant: config key \"sandbox\" must be true or false\n";
            return false;
        }
        config.sandbox = value[kSandboxKey].get<bool>();
    }
    std::set<std::string> own = {foundation::kServiceHostSetting, foundation::kWholesaleHostSetting,
                                 foundation::kImageHostSetting,   foundation::kH5HostSetting,
                                 foundation::kHeaderSecretSetting, foundation::kVersionSetting, kSandboxKey};
    std::vector<std::string> keys;
    flattenKeys(value, "", keys);
    for (auto& key : keys) {
        if (own.count(key) || platformSettingKeys().count(key)) continue;
        if (key == foundation::kPushProductionSetting) config.pushProductionGiven = true;
        std::cerr << "morven-merchant: warning: config key \"" << key << "\" is not known; ignored\n";
    }
    return true;
}

// ---- The text driver ----------------------------------------------------------------------------

class TextDriver {
public:
    TextDriver(platform::Environment& env, bool virtualClock) : env_(env), driver_(env), virtual_(virtualClock) {}

    void settle() {
        driver_.pump();
        if (virtual_) driver_.advance(0);
        driver_.pump();
    }

    // The renderer's text under a line naming the window's root screen and the screen on top.
    std::string dump() {
        std::string head;
        if (auto window = driver_.window()) {
            auto root = window->rootViewController();
            auto top = driver_.topScreen();
            head = "screens: root " + (root ? root->className() : std::string("none")) + ", top " +
                   (top ? top->className() : std::string("none")) + "\n";
        }
        return head + driver_.render();
    }

    // The command as it is echoed above its dump: text typed into a secure field shows as dots.
    std::string echo(const cli::Command& command) const {
        if (command.kind == cli::CommandKind::Type && typedSecurely_) {
            std::string dots;
            for (unsigned char c : command.args[1]) {
                if ((c & 0xC0) != 0x80) dots += "•";
            }
            return "type " + command.args[0] + " " + dots;
        }
        return command.written;
    }

    void printDump(const std::string& header) {
        std::cout << "--- " << header << "\n" << dump();
        std::cout.flush();
    }

    // The failure's text, or nothing when the command acted.
    std::optional<std::string> run(const cli::Command& command) {
        using cli::CommandKind;
        switch (command.kind) {
            case CommandKind::Show:
            case CommandKind::Quit:
                return std::nullopt;
            case CommandKind::Help:
                std::cout << kCommandHelp << kSandboxAccounts;
                return std::nullopt;
            case CommandKind::Tap:
                return tap(command.args[0]);
            case CommandKind::Type:
                return type(command.args[0], command.args[1]);
            case CommandKind::Back:
                return back();
            case CommandKind::Tab:
                return tab(command.tabIndex);
            case CommandKind::Alert: {
                auto outcome = driver_.pressAlertButton(command.args[0]);
                if (!outcome) return "alert " + quoted(command.args[0]) + ": " + outcome.reason();
                return std::nullopt;
            }
            case CommandKind::Wait:
                wait(command.seconds);
                return std::nullopt;
            case CommandKind::Expect:
                if (dump().find(command.args[0]) == std::string::npos) {
                    return "expected " + quoted(command.args[0]) + " on the screen";
                }
                return std::nullopt;
        }
        return std::nullopt;
    }

private:
    static std::string quoted(const std::string& text) { return "\"" + text + "\""; }

    platform::Point originOf(const std::shared_ptr<platform::ui::View>& view) {
        return view->convertRectTo(view->bounds(), static_cast<const platform::ui::View*>(nullptr)).origin;
    }

    std::shared_ptr<platform::ui::View> topLeft(std::vector<std::shared_ptr<platform::ui::View>> views) {
        if (views.empty()) return nullptr;
        std::stable_sort(views.begin(), views.end(), [this](const auto& a, const auto& b) {
            auto pa = originOf(a), pb = originOf(b);
            if (pa.y != pb.y) return pa.y < pb.y;
            return pa.x < pb.x;
        });
        return views.front();
    }

    std::optional<std::string> tap(const std::string& text) {
        auto views = driver_.findAll(platform::testing::by::text(text));
        auto images = driver_.findAll(platform::testing::by::image(text));
        views.insert(views.end(), images.begin(), images.end());
        // The same text often shows twice, as a bar title and as a button: a finger goes for the one
        // that answers. When none does, the first is tapped so that the refusal names why.
        std::vector<std::shared_ptr<platform::ui::View>> tappable;
        for (auto& view : views) {
            if (driver_.canTap(view)) tappable.push_back(view);
        }
        auto target = topLeft(tappable.empty() ? views : tappable);
        if (!target) return "tap " + quoted(text) + ": no such control on the screen";
        bringIntoView(target);
        auto outcome = driver_.tap(target);
        if (!outcome) return "tap " + quoted(text) + ": " + outcome.reason();
        return std::nullopt;
    }

    // Scrolls the nearest enclosing scroll view, the way a finger would, until the view shows; a
    // paging view goes to the view's page.
    void bringIntoView(const std::shared_ptr<platform::ui::View>& view) {
        for (auto up = view->superview(); up; up = up->superview()) {
            auto scroll = std::dynamic_pointer_cast<platform::ui::ScrollView>(up);
            if (!scroll) continue;
            platform::Rect inContent = view->convertRectTo(view->bounds(), scroll.get());
            platform::Rect visible = scroll->bounds();
            bool shows = inContent.origin.x >= visible.origin.x && inContent.origin.y >= visible.origin.y &&
                         inContent.origin.x + inContent.size.width <= visible.origin.x + visible.size.width + 0.5 &&
                         inContent.origin.y + inContent.size.height <= visible.origin.y + visible.size.height + 0.5;
            if (shows || visible.size.width <= 0 || visible.size.height <= 0) return;
            platform::Point offset = visible.origin;
            if (scroll->isPagingEnabled()) {
                offset.x = std::floor(inContent.origin.x / visible.size.width) * visible.size.width;
                offset.y = std::floor(inContent.origin.y / visible.size.height) * visible.size.height;
            } else {
                if (inContent.origin.x < visible.origin.x) offset.x = inContent.origin.x;
                else if (inContent.origin.x + inContent.size.width > visible.origin.x + visible.size.width)
                    offset.x = inContent.origin.x + inContent.size.width - visible.size.width;
                if (inContent.origin.y < visible.origin.y) offset.y = inContent.origin.y;
                else if (inContent.origin.y + inContent.size.height > visible.origin.y + visible.size.height)
                    offset.y = inContent.origin.y + inContent.size.height - visible.size.height;
            }
            driver_.scrollTo(scroll, offset);
            return;
        }
    }

    std::optional<std::string> type(const std::string& field, const std::string& text) {
        auto all = driver_.findAll(platform::testing::by::type<platform::ui::TextField>());
        std::stable_sort(all.begin(), all.end(), [this](const auto& a, const auto& b) {
            auto pa = originOf(a), pb = originOf(b);
            if (pa.y != pb.y) return pa.y < pb.y;
            return pa.x < pb.x;
        });
        std::shared_ptr<platform::ui::View> target;
        bool digits = !field.empty() && std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits) {
            std::size_t index = std::strtoul(field.c_str(), nullptr, 10);
            if (index >= 1 && index <= all.size()) target = all[index - 1];
        } else {
            for (auto& view : all) {
                auto textField = std::dynamic_pointer_cast<platform::ui::TextField>(view);
                if (textField && textField->placeholder() == field) {
                    target = view;
                    break;
                }
            }
        }
        if (!target) return "type " + quoted(field) + ": no such text field on the screen";
        auto textField = std::dynamic_pointer_cast<platform::ui::TextField>(target);
        typedSecurely_ = textField->isSecureTextEntry();
        auto focused = driver_.focus(target);
        if (!focused) return "type " + quoted(field) + ": " + focused.reason();
        // Whole characters: count the UTF-8 lead bytes.
        int characters = 0;
        for (unsigned char c : textField->text()) characters += (c & 0xC0) != 0x80;
        if (characters > 0) driver_.deleteBackward(characters);
        if (!text.empty()) {
            auto typed = driver_.typeText(text);
            if (!typed) return "type " + quoted(field) + ": " + typed.reason();
        }
        return std::nullopt;
    }

    std::optional<std::string> back() {
        auto outcome = driver_.tapBarItem(platform::testing::BarSide::Left, 0);
        if (outcome) return std::nullopt;
        auto backOutcome = driver_.tapBack();
        if (backOutcome) return std::nullopt;
        return "back: nothing to go back to (" + backOutcome.reason() + ")";
    }

    std::optional<std::string> tab(int index) {
        static const char* const titles[] = {"首页", "统计", "经营概况", "管理"};
        const std::string title = titles[index - 1];
        auto buttons = driver_.findAll(platform::testing::by::className("PTSTabBarButton"));
        std::shared_ptr<platform::ui::View> target;
        for (auto& button : buttons) {
            if (platform::testing::by::text(title).matches(*button)) target = button;
        }
        if (!target) return "tab " + std::to_string(index) + ": no visible tab bar";
        auto outcome = driver_.tap(target);
        if (!outcome) return "tab " + std::to_string(index) + ": " + outcome.reason();
        return std::nullopt;
    }

    void wait(double seconds) {
        auto& loop = env_.runLoop();
        if (!virtual_) {
            loop.waitFor([] { return false; }, seconds);
            return;
        }
        double left = seconds;
        while (left > 1e-9) {
            double step = std::min(0.1, left);
            driver_.pump();
            // Replies to transfers in flight come in on the main queue; give them the step's length.
            loop.waitFor([&loop] { return loop.pendingTaskCount() > 0; }, step);
            driver_.pump();
            driver_.advance(step);
            left -= step;
        }
        driver_.pump();
    }

    platform::Environment& env_;
    platform::testing::Driver driver_;
    bool virtual_;
    bool typedSecurely_ = false;
};

struct InputLine {
    int number = 0;
    std::string text;
};

std::vector<InputLine> readAll(std::istream& in) {
    std::vector<InputLine> lines;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) lines.push_back({++number, line});
    return lines;
}

int runBatch(TextDriver& driver, const std::vector<cli::Command>& commands, const std::vector<int>& numbers) {
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const auto& command = commands[i];
        auto failure = driver.run(command);
        driver.settle();
        if (failure) {
            std::cerr << "line " << numbers[i] << ": " << *failure << "\n";
            std::cout << driver.dump();
            std::cout.flush();
            return kExitFailure;
        }
        if (command.kind == cli::CommandKind::Quit) return kExitOk;
        if (command.kind != cli::CommandKind::Expect && command.kind != cli::CommandKind::Help) {
            driver.printDump(driver.echo(command));
        }
    }
    return kExitOk;
}

int runTerminal(platform::Environment& env, TextDriver& driver) {
    auto& loop = env.runLoop();
    std::atomic<bool> done{false};
    std::atomic<bool> readerEnded{false};
    int status = kExitOk;
    int number = 0;
    auto prompt = [] {
        std::cout << "> ";
        std::cout.flush();
    };
    std::cout << "type help for the commands and the sandbox accounts\n";
    prompt();
    std::thread reader([&] {
        std::string line;
        while (!done.load() && std::getline(std::cin, line)) {
            if (done.load()) break;
            loop.post([&, line] {
                if (done.load()) return;
                ++number;
                auto parsed = cli::parseLine(line);
                if (!parsed.error.empty()) {
                    std::cerr << "line " << number << ": " << parsed.error << " (refused)\n";
                } else if (parsed.command) {
                    auto failure = driver.run(*parsed.command);
                    driver.settle();
                    if (failure) {
                        status = kExitFailure;
                        std::cerr << "line " << number << ": " << *failure << "\n";
                        std::cout << driver.dump();
                    } else if (parsed.command->kind == cli::CommandKind::Quit) {
                        done = true;
                        loop.stop();
                        return;
                    } else if (parsed.command->kind != cli::CommandKind::Expect &&
                               parsed.command->kind != cli::CommandKind::Help) {
                        driver.printDump(driver.echo(*parsed.command));
                    }
                }
                prompt();
            });
            if (done.load()) break;
        }
        if (!done.load()) {
            loop.post([&] {
                done = true;
                loop.stop();
            });
        }
        readerEnded = true;
    });
    loop.run();
    done = true;
    // After quit the reader may still be blocked on the terminal; it then ends with the process.
    if (readerEnded.load()) {
        reader.join();
    } else {
        reader.detach();
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!parseArguments(argc, argv, arguments)) return kExitUsage;

    const bool fromTerminal = !arguments.script && ::isatty(STDIN_FILENO);

    // A script is checked completely before anything starts.
    std::vector<cli::Command> scriptCommands;
    std::vector<int> scriptNumbers;
    if (!fromTerminal) {
        std::vector<InputLine> lines;
        if (arguments.script) {
            std::ifstream in(*arguments.script, std::ios::binary);
            if (!in) {
                std::cerr << "morven-merchant: cannot read the script " << *arguments.script << "\n";
                return kExitUsage;
            }
            lines = readAll(in);
        } else {
            lines = readAll(std::cin);
        }
        for (auto& line : lines) {
            auto parsed = cli::parseLine(line.text);
            if (!parsed.error.empty()) {
                std::cerr << "line " << line.number << ": " << parsed.error << "\n";
                return kExitUsage;
            }
            if (parsed.command) {
                scriptCommands.push_back(*parsed.command);
                scriptNumbers.push_back(line.number);
            }
        }
    }

    Config config;
    if (arguments.config && !readConfig(*arguments.config, config)) return kExitUsage;
    auto dataDir = prepareDataDir(arguments.dataDir);
    if (!dataDir) return kExitUsage;

    platform::Environment::Options options;
    options.envPrefix = kEnvPrefix;
    options.appFolderName = "morven-merchant";
    options.resourcesDir = findResources();
    options.documentsDir = *dataDir;
    if (arguments.config) options.settingsFile = fs::absolute(*arguments.config);
    options.virtualClock = !fromTerminal;
    options.wallTime = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    platform::Environment environment(std::move(options));
    auto& settings = environment.settings();

    // Hosts set through environment variables are checked as strictly as the file's.
    std::set<std::string> hostsSet;
    for (const char* key : kHostKeys) {
        if (const char* fromEnv = std::getenv(settings.environmentName(key).c_str())) {
            std::string host = fromEnv;
            if (auto problem = hostProblem(host)) {
                std::cerr << "morven-merchant: " << settings.environmentName(key) << " (" << key << ") " << *problem << "\n";
                return kExitUsage;
            }
            settings.set(key, host);
            hostsSet.insert(key);
        } else if (config.hosts.count(key)) {
            settings.set(key, config.hosts[key]);
            hostsSet.insert(key);
        }
    }
    // Push runs against the development service unless the environment says otherwise.
    if (config.pushProductionGiven && !std::getenv(settings.environmentName(foundation::kPushProductionSetting).c_str())) {
        settings.set(foundation::kPushProductionSetting, "false");
    }

    struct utsname machine {};
    if (::uname(&machine) == 0) settings.set(platform::services::kDeviceMachineSetting, machine.machine);
    settings.set(platform::services::kDeviceScreenSetting, "375x667@2");
    environment.get<platform::ui::Screen>().setSize({375, 667});
    settings.set(platform::services::kServicesModeSetting, "simulated");
    environment.get<platform::services::WebEngines>().use(platform::services::WebEngineKind::Http);
    platform::services::installDefaultServices(environment);
    foundation::config();
    // The screens of the layers above foundation.
    account::registerScreens();
    operations::registerScreens();
    shop_onboarding::registerScreens();

    // The launch order on the console, keys masked by the log.
    environment.get<platform::CallLog>().setListener([&environment](const platform::CallEntry& entry) {
        environment.log().line("call: " + entry.text());
    });

    const bool sandboxOn = config.sandbox ? *config.sandbox : hostsSet.empty();
    std::unique_ptr<sandbox::Server> server;
    if (sandboxOn) {
        // Every host not set points at the sandbox, before its routes read the configuration.
        server = std::make_unique<sandbox::Server>(environment);
        sandbox::installMerchantRoutes(*server);
        try {
            server->start();
        } catch (const std::exception& e) {
            std::cerr << "morven-merchant: the sandbox did not start: " << e.what() << "\n";
            return kExitUsage;
        }
        const std::pair<const char*, sandbox::Role> roles[] = {
            {foundation::kServiceHostSetting, sandbox::Role::Service},
            {foundation::kWholesaleHostSetting, sandbox::Role::Wholesale},
            {foundation::kImageHostSetting, sandbox::Role::ImageHost},
            {foundation::kH5HostSetting, sandbox::Role::H5}};
        for (auto& [key, role] : roles) {
            if (!hostsSet.count(key)) settings.set(key, server->baseUrl(role));
        }
        std::cerr << "sandbox: " << server->baseUrl(sandbox::Role::Service) << "\n";
        environment.get<platform::Reachability>().setStatus(platform::Reachability::ReachableViaWiFi);
    } else if (!fromTerminal) {
        // Configured hosts: reachability follows the interfaces even on the script's clock.
        settings.set("reachability.probe", "true");
    }

    TextDriver driver(environment, !fromTerminal);
    int status = foundation::applicationMain(environment, [&]() {
        driver.settle();
        driver.printDump("launch");
        if (fromTerminal) return runTerminal(environment, driver);
        return runBatch(driver, scriptCommands, scriptNumbers);
    });
    if (server) server->stop();
    return status;
}
