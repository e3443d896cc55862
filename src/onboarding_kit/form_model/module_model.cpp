/*
 * Maps a module record from a reply and fetches the module list. getAllModuleIDThenBlock posts to
 * the module list path on the configured service host. It then reads the "categories" array
 * through the same field table as fromReply and reports to the caller's block. On failure the HUD
 * shows the error.
 */
#include "onboarding_kit/form_model/module_model.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "foundation/service_client/manage_tool.h"
#include "platform/data/fields.h"
#include "platform/ui/progress_hud.h"
#include "service_api/app_config.h"
#include "service_api/onboarding_kit_endpoints.h"

// Ignores the object and returns itself unchanged.
MVHomeBaseModel& MVHomeBaseModel::initWithJsonObject(const nlohmann::ordered_json& /*object*/) { return *this; }

const platform::Fields<ModuleModel>& ModuleModel::fields() {
    static const auto table = platform::Fields<ModuleModel>("ModuleModel")
                                  .lenient("moduleId", &ModuleModel::moduleId)
                                  .lenient("moduleName", &ModuleModel::moduleName)
                                  .lenient("moduleImage", &ModuleModel::moduleImage);
    return table;
}

ModuleModel ModuleModel::fromReply(const nlohmann::ordered_json& reply) { return fields().fromJson(reply); }

// The block is captured by value into both callbacks, so the caller does not need to keep it
// alive.
void ModuleModel::getAllModuleIDThenBlock(ModulesBlock block) {
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + onboarding_kit::kModuleListPath, true, std::nullopt,
        [block](const nlohmann::ordered_json& reply) {
            // With no block, a successful reply is dropped without being parsed.
            if (!block) return;
            auto categories = reply.find("categories");
            // A missing or non-array "categories" still counts as a reply, so the failure argument
            // stays empty and the modules are nothing.
            if (categories == reply.end() || !categories->is_array()) {
                block(std::nullopt, kModuleListMessage, std::nullopt);
                return;
            }
            block(fields().listFromJson(*categories), kModuleListMessage, std::nullopt);
        },
        [block](const foundation::ServiceFailure& failure) {
            // The error shows even when there is no block to report to.
            platform::ui::hud().showError(failure.message);
            if (block) block(std::nullopt, failure.message, failure);
        });
}
