// morven-merchant: the app on the platform, against configured hosts or the embedded sandbox, run by
// the text driver from a terminal, a script file or a pipe.
//
//   morven-merchant [--config FILE] [--data-dir DIR] [--script FILE] [--help]
//
// Exit status: see cli/session.h.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "app/assemble.h"
#include "cli/data_folder.h"
#include "cli/options.h"
#include "cli/runner.h"
#include "cli/session.h"
#include "foundation/startup/app_delegate.h"
#include "foundation/startup/launch_settings.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/base/threads.h"
#include "platform/net/reachability.h"
#include "sandbox/merchant_routes.h"
#include "sandbox/server.h"
#include "service_api/app_config.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSandboxAccounts =
    "sandbox accounts (password 123456): 13800000001 signed, 13800000002 not yet signed,\n"
    "  13800000021 wholesaler application under review, 13800000022 wholesaler application rejected,\n"
    "  13800000003 signed with pay password 246810 and an avatar;\n"
    "  shop applications: 13800000011 汽配 under review, 13800000012 汽配 approved, 13800000013 专供店 rejected;\n"
    "  shop modules 汽配, 专供店, 生鲜果蔬, 五金建材 (管理 -> 线下实体店入驻);\n"
    "SMS code for registration, password reset and change, pay-password set-up and recovery: 888888;\n"
    "pay passwords are typed with keys (the entry keeps its digits off screen), photos picked with pick\n";

// Everything from the arguments to the end of the session. `started` turns true once the launch has
// been printed: from there on the session runs, and what is thrown is no failure of the start.
int run(int argc, char** argv, bool& started) {
    auto parsed = cli::parseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "morven-merchant: " << parsed.error << "\n" << cli::usageText() << kSandboxAccounts;
        return cli::kExitUsage;
    }
    const cli::Arguments& arguments = parsed.arguments;
    if (arguments.help) {
        std::cout << cli::usageText() << kSandboxAccounts;
        return cli::kExitOk;
    }

    // The data folder is locked before anything else is read, so a copy that waits on its script
    // already holds it.
    auto dataDir = cli::prepareDataDir(arguments.dataDir, std::cerr);
    if (!dataDir) return cli::kExitUsage;
    // Held until the process ends, however it ends.
    auto dataLock = cli::lockDataDir(*dataDir, std::cerr);
    if (!dataLock) return cli::kExitUsage;
    // Judged again on the folder the lock holds: its path may lead elsewhere since it was prepared.
    if (!cli::vetLockedDataDir(dataLock, *dataDir, std::cerr)) return cli::kExitUsage;

    const bool fromTerminal = !arguments.script && ::isatty(STDIN_FILENO);

    // A script file is checked completely before anything starts; piped input runs as it arrives.
    std::vector<cli::ScriptLine> script;
    if (arguments.script) {
        errno = 0;
        std::ifstream in(*arguments.script, std::ios::binary);
        if (!in) {
            const int failure = errno;
            std::cerr << "morven-merchant: cannot read the script " << cli::escaped(*arguments.script);
            if (failure) std::cerr << ": " << std::strerror(failure) << cli::openFileLimitNote(failure);
            std::cerr << "\n";
            return cli::kExitUsage;
        }
        if (!cli::readScript(in, script, std::cerr)) return cli::kExitUsage;
    }

    cli::Config config;
    if (arguments.config && !cli::readConfig(*arguments.config, config, std::cerr)) return cli::kExitUsage;
    if (!cli::readEnvironment(config, std::cerr)) return cli::kExitUsage;

    platform::Environment::Options options;
    options.envPrefix = cli::kEnvPrefix;
    options.appFolderName = "morven-merchant";
    options.resourcesDir = cli::findResources();
    options.documentsDir = *dataDir;
    options.documentsFolder = dataLock.fd();
    if (arguments.config) options.settingsFile = fs::absolute(*arguments.config);
    options.virtualClock = !fromTerminal;
    options.wallTime = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    platform::Environment environment(std::move(options));
    if (!cli::filesHoldDataDir(environment, std::cerr)) return cli::kExitUsage;
    auto& settings = environment.settings();
    if (cli::logsToFile(arguments, fromTerminal)) {
        // Kept open until the process ends, like the lock.
        const int logFile = cli::openLockedLogFile(dataLock, *dataDir, std::cerr);
        if (logFile < 0) return cli::kExitUsage;
        environment.log().writeTo(logFile);
        if (fromTerminal) {
            std::cerr << "morven-merchant: log lines go to " << cli::escaped((*dataDir / cli::kLogFileName).string())
                      << "\n";
        }
    }

    // The hosts given, from the file or the environment; every other one is the sandbox.
    std::set<std::string> hostsSet;
    for (const auto& [key, host] : config.hosts) {
        settings.set(key, host);
        hostsSet.insert(key);
    }
    // Push runs against the development service unless the environment says otherwise.
    if (config.pushProductionGiven && !std::getenv(settings.environmentName(foundation::kPushProductionSetting).c_str())) {
        settings.set(foundation::kPushProductionSetting, "false");
    }

    const bool sandboxOn = config.sandbox ? *config.sandbox : hostsSet.empty();
    std::unique_ptr<sandbox::Server> server;
    app::Hosts hosts;
    if (sandboxOn) {
        server = std::make_unique<sandbox::Server>(environment);
        sandbox::installMerchantRoutes(*server);
        try {
            server->start();
        } catch (const std::exception& e) {
            std::cerr << "morven-merchant: the sandbox did not start: " << cli::escaped(e.what())
                      << cli::openFileLimitNoteIfExhausted() << cli::processLimitNote(e) << "\n";
            return cli::kExitUsage;
        }
        // Every host not set points at the sandbox.
        auto sandboxHost = [&](const char* key, sandbox::Role role) {
            return hostsSet.count(key) ? std::string() : server->baseUrl(role);
        };
        hosts = {sandboxHost(foundation::kServiceHostSetting, sandbox::Role::Service),
                 sandboxHost(foundation::kWholesaleHostSetting, sandbox::Role::Wholesale),
                 sandboxHost(foundation::kImageHostSetting, sandbox::Role::ImageHost),
                 sandboxHost(foundation::kH5HostSetting, sandbox::Role::H5)};
    }
    app::assemble(environment, hosts);
    if (sandboxOn) {
        // The merchant stored by an earlier run keeps the session the sandbox gave then.
        if (auto user = UserTool::user(); user && user->token && user->userId) {
            server->tokens().adopt(*user->token, *user->userId);
        }
        environment.log().line("sandbox: " + server->baseUrl(sandbox::Role::Service));
        environment.get<platform::Reachability>().setStatus(platform::Reachability::ReachableViaWiFi);
    } else if (!fromTerminal) {
        // Configured hosts: reachability follows the interfaces even on the script's clock.
        settings.set("reachability.probe", "true");
    }

    cli::Runner runner(environment, std::cout);
    if (sandboxOn) runner.setHelpNote(kSandboxAccounts);
    int status = foundation::applicationMain(environment, [&]() {
        runner.settleShortly();
        runner.printDump("launch");
        started = true;
        if (fromTerminal) return cli::runTerminal(runner, std::cin, std::cerr);
        if (!arguments.script) return cli::runPiped(runner, std::cin, std::cerr);
        return cli::runScript(runner, script, std::cerr);
    });
    if (server) server->stop();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // What the start acquires (the HTTP client's descriptors, the threads, the sandbox's sockets) may
    // be refused by the system, and is then thrown. Nothing thrown leaves main: a start that cannot
    // get what it needs says what failed, as a bad setting does; a session stopped by what is thrown
    // later says so too, and counts as a failure.
    bool started = false;
    try {
        return run(argc, argv, started);
    } catch (const std::exception& e) {
        // Threads are started at the start only, the terminal's reader as its session begins: a thread
        // refused is a start that failed, whether or not the launch was printed.
        if (dynamic_cast<const platform::ThreadRefused*>(&e)) started = false;
        std::string why = cli::escaped(e.what());
        if (const auto* system = dynamic_cast<const std::system_error*>(&e)) {
            why += cli::openFileLimitNote(system->code());
        }
        why += cli::processLimitNote(e);
        std::cerr << "morven-merchant: " << (started ? "the session stopped: " : "the start failed: ") << why << "\n";
    } catch (...) {
        std::cerr << "morven-merchant: " << (started ? "the session stopped" : "the start failed") << "\n";
    }
    return started ? cli::kExitFailure : cli::kExitUsage;
}
