#include "onboarding_kit/application_form/load_failures.h"

#include <algorithm>

namespace onboarding_kit {

const LoadFailureRule* LoadFailureTable::ruleFor(const foundation::ServiceFailure& failure) const {
    for (const auto& rule : rules) {
        if (rule.kind && *rule.kind != failure.kind) continue;
        if (rule.codes.empty() || std::find(rule.codes.begin(), rule.codes.end(), failure.code) != rule.codes.end()) {
            return &rule;
        }
    }
    return nullptr;
}

bool LoadFailureTable::asksBeforeLeaving(const std::string& returnCode) const {
    return std::find(leaveAsksAfter.begin(), leaveAsksAfter.end(), returnCode) != leaveAsksAfter.end();
}

}  // namespace onboarding_kit
