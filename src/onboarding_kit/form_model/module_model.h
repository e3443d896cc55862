#pragma once
// The business module record and the module list request.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "service_api/service_failure.h"

namespace platform {
template <class T>
class Fields;
}

// The message the module list hands its caller with the modules; callers never show it.
inline constexpr const char* kModuleListMessage = "eee";

// Base of the home screen's records; no fields of its own.
class MVHomeBaseModel {
public:
    virtual ~MVHomeBaseModel() = default;
    // Leaves every field as it is; kept for the records built on it.
    MVHomeBaseModel& initWithJsonObject(const nlohmann::ordered_json& object);
};

class ModuleModel : public MVHomeBaseModel {
public:
    std::optional<std::string> moduleId;
    std::optional<std::string> moduleName;
    // Path of the icon on the image host.
    std::optional<std::string> moduleImage;

    static const platform::Fields<ModuleModel>& fields();
    static ModuleModel fromReply(const nlohmann::ordered_json& reply);

    // (modules or nothing, message, the failure when there was one).
    using ModulesBlock = std::function<void(const std::optional<std::vector<ModuleModel>>& modules,
                                            const std::string& message,
                                            const std::optional<foundation::ServiceFailure>& failure)>;
    // Posts an empty form to the module list. Success: (the "categories" records, "eee"); a missing
    // or non-list "categories" gives (nothing, "eee"). Failure: the progress HUD shows the message as
    // an error, then (nothing, message). The block runs once, on the main queue.
    static void getAllModuleIDThenBlock(ModulesBlock block);
};
