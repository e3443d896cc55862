// Placeholder executable: starts the environment and the sandbox, shows that the platform's HTTP
// client reaches the sandbox, then waits for "quit" or the end of input.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/base/environment.h"
#include "platform/base/run_loop.h"
// Before bundle.h: HttpReplyMode::Decoded would otherwise shadow platform::Json (-Wshadow).
#include "platform/net/http_client.h"
#include "platform/data/bundle.h"
#include "foundation/config/app_config.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/user_tool.h"
#include "platform/media/codecs.h"
#include "platform/media/image.h"
#include "platform/base/settings.h"
#include "sandbox/merchant_routes.h"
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

// Signs in a seeded merchant silently, as the launch does with the stored phone and digest.
std::string silentLogin(platform::Environment& environment) {
    std::string outcome = "no answer";
    bool done = false;
    UserTool::loginWithUserName("13800000001", UserTool::md5("123456"),
                                [&](bool ok, const std::string& message, const std::optional<std::string>&,
                                    const std::optional<LoginMember>& member) {
                                    done = true;
                                    outcome = std::string(ok ? "YES " : "NO ") + message;
                                    if (member && member->userId) outcome += " userId=" + *member->userId;
                                });
    environment.runLoop().waitFor([&] { return done; }, 40.0);
    return outcome;
}

// Uploads a tiny generated photo the way the avatar upload does.
std::string uploadPhoto(platform::Environment& environment) {
    platform::Pixels pixels(8, 8);
    for (auto& byte : pixels.rgba) byte = 0xC0;
    auto jpeg = platform::encodeJpeg(pixels, 0.9);
    if (!jpeg) return "could not make a photo";
    std::string outcome = "no answer";
    bool done = false;
    MVManageTool::mv_postWithURLWithType(
        foundation::config().imageHost() + "/upload/uploadImg", std::string("UserLogo"), std::nullopt,
        {CFormData::jpegFile(*jpeg)},
        [&](const nlohmann::ordered_json& reply) {
            done = true;
            auto paths = reply.value("paths", nlohmann::ordered_json::array());
            outcome = !paths.empty() && paths[0].is_string() ? paths[0].get<std::string>() : "no path";
        },
        [&](const std::string& message, const std::string& code) {
            done = true;
            outcome = "failed " + code + " " + message;
        });
    environment.runLoop().waitFor([&] { return done; }, 40.0);
    return outcome;
}

fs::path temporaryDocuments() {
    std::string pattern = (fs::temp_directory_path() / "morven-merchant-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    return fs::path(pattern);
}

}  // namespace

int main() {
    platform::Environment::Options options;
    options.envPrefix = "MORVEN_";
    options.appFolderName = "morven-merchant";
    options.resourcesDir = findResources();
    // Until the app's screens arrive, the demonstration signs in and uploads in a throw-away folder.
    options.documentsDir = temporaryDocuments();
    options.removeDocumentsOnExit = true;
    platform::Environment environment(std::move(options));

    auto& bundle = environment.get<platform::Bundle>();
    std::string version = bundle.version();
    std::cout << "morven-merchant " << (version.empty() ? "(no version in Info.plist)" : version);
    if (!bundle.buildNumber().empty()) std::cout << " (build " << bundle.buildNumber() << ")";
    std::cout << "\nresources: " << environment.resourcesDir().string() << "\n";

    sandbox::Server server(environment);
    sandbox::installMerchantRoutes(server);
    try {
        server.start();
    } catch (const std::exception& e) {
        std::cerr << "sandbox did not start: " << e.what() << "\n";
        return 1;
    }
    std::cout << "sandbox: " << server.baseUrl(sandbox::Role::Service) << "\n";
    std::cout << "health POST " << sandbox::kHealthPath << ": "
              << healthOutcome(environment, server.baseUrl(sandbox::Role::Service) + sandbox::kHealthPath) << "\n";
    auto& settings = environment.settings();
    settings.set(foundation::kServiceHostSetting, server.baseUrl(sandbox::Role::Service));
    settings.set(foundation::kImageHostSetting, server.baseUrl(sandbox::Role::ImageHost));
    std::cout << "silent log-in: " << silentLogin(environment) << "\n";
    std::cout << "upload: " << uploadPhoto(environment) << "\n";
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
