/*
 * Looks up a form's answer to a failed load. ruleFor walks the rules in their listed order and
 * returns the first that matches, so a broad rule placed early hides the narrower ones after it.
 * asksBeforeLeaving is a plain membership test on the kept code.
 */
#include "onboarding_kit/application_form/load_failures.h"

#include <algorithm>

namespace onboarding_kit {

const LoadFailureRule* LoadFailureTable::ruleFor(foundation::ServiceFailure::Kind kind,
                                                 const std::string& returnCode) const {
    for (const auto& rule : rules) {
        // A rule without a kind accepts every kind.
        if (rule.kind && *rule.kind != kind) continue;
        // Empty codes accept any code. With rules [kind A, codes {}] and [no kind, codes {"11"}],
        // a kind-B failure kept as "11" skips the first and gets the second.
        if (rule.codes.empty() || std::find(rule.codes.begin(), rule.codes.end(), returnCode) != rule.codes.end()) {
            return &rule;
        }
    }
    // No rule matched, so nothing is shown.
    return nullptr;
}

bool LoadFailureTable::asksBeforeLeaving(const std::string& returnCode) const {
    return std::find(leaveAsksAfter.begin(), leaveAsksAfter.end(), returnCode) != leaveAsksAfter.end();
}

}  // namespace onboarding_kit
