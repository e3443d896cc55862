// Placeholder executable: starts the environment and the sandbox, shows that the platform's HTTP
// client reaches the sandbox, then waits for "quit" or the end of input.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/base/environment.h"
#include "platform/base/run_loop.h"
// Before bundle.h: HttpReplyMode::Json would otherwise shadow platform::Json (-Wshadow).
#include "platform/net/http_client.h"
#include "platform/data/bundle.h"
#include "sandbox/server.h"

namespace {

namespace fs = std::filesystem;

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

std::string healthOutcome(platform::Environment& environment, const std::string& url) {
    platform::HttpRequest request;
    request.method = platform::HttpMethod::Post;
    request.url = url;
    bool done = false;
    std::string outcome;
    environment.get<platform::HttpClient>().send(std::move(request), [&](const platform::HttpResult& result) {
        done = true;
        if (!result.ok()) {
            outcome = std::string("failed (") + platform::toString(result.failure->kind) + ": " +
                      result.failure->description + ")";
            return;
        }
        const auto& json = result.response.json;
        std::string text = json ? json->dump() : "no body";
        bool envelopeOk = json && json->is_object() && json->value("result", "") == sandbox::kResultOk;
        outcome = std::string(envelopeOk ? "ok " : "unexpected reply ") + text;
    });
    if (!environment.runLoop().waitFor([&] { return done; }, 40.0)) return "no answer";
    return outcome;
}

}  // namespace

int main() {
    platform::Environment::Options options;
    options.envPrefix = "MORVEN_";
    options.appFolderName = "morven-merchant";
    options.resourcesDir = findResources();
    platform::Environment environment(std::move(options));

    auto& bundle = environment.get<platform::Bundle>();
    std::string version = bundle.version();
    std::cout << "morven-merchant " << (version.empty() ? "(no version in Info.plist)" : version);
    if (!bundle.buildNumber().empty()) std::cout << " (build " << bundle.buildNumber() << ")";
    std::cout << "\nresources: " << environment.resourcesDir().string() << "\n";

    sandbox::Server server(environment);
    try {
        server.start();
    } catch (const std::exception& e) {
        std::cerr << "sandbox did not start: " << e.what() << "\n";
        return 1;
    }
    std::cout << "sandbox: " << server.baseUrl(sandbox::Role::Service) << "\n";
    std::cout << "health POST " << sandbox::kHealthPath << ": "
              << healthOutcome(environment, server.baseUrl(sandbox::Role::Service) + sandbox::kHealthPath) << "\n";
    std::cout << "Type \"quit\" to exit." << std::endl;

    // Lines are read off the main thread so the run loop keeps serving while the reader waits.
    auto& loop = environment.runLoop();
    std::thread reader([&loop] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "quit") break;
            if (!line.empty()) {
                loop.post([line] { std::cout << "unknown command: " << line << " (type \"quit\" to exit)" << std::endl; });
            }
        }
        loop.post([&loop] { loop.stop(); });
    });
    loop.run();
    reader.join();
    server.stop();
    return 0;
}
