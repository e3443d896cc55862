#include "onboarding_kit/application_form/load_failures.h"

#include <algorithm>

namespace onboarding_kit {

std::string LoadFailureTable::kept(const std::string& code) const {
    return codes == Codes::AsNumbers ? std::to_string(foundation::integerValueOfCode(code)) : code;
}

std::string LoadFailureTable::returnCodeOf(const foundation::ServiceFailure& failure) const { return kept(failure.code); }

const LoadFailureRule* LoadFailureTable::ruleFor(const foundation::ServiceFailure& failure) const {
    const std::string code = kept(failure.code);
    for (const auto& rule : rules) {
        if (rule.kind && *rule.kind != failure.kind) continue;
        if (rule.codes.empty() ||
            std::any_of(rule.codes.begin(), rule.codes.end(), [&](const std::string& c) { return kept(c) == code; })) {
            return &rule;
        }
    }
    return nullptr;
}

bool LoadFailureTable::asksBeforeLeaving(const std::string& returnCode) const {
    return std::any_of(rules.begin(), rules.end(), [&](const LoadFailureRule& rule) {
        return rule.asksBeforeLeaving &&
               std::any_of(rule.codes.begin(), rule.codes.end(), [&](const std::string& c) { return kept(c) == returnCode; });
    });
}

}  // namespace onboarding_kit
