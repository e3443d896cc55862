#pragma once
// How a form answers a failed load of the earlier application: a table of rules by the code the form
// keeps of the failure (its returnCode) or the failure's kind, as the form's rules are stated, and the
// returnCodes with which leaving the form asks first. Rules and leave list compare the same code, so
// each is written once, the way the form keeps it.
#include <optional>
#include <string>
#include <vector>

#include "service_api/service_failure.h"

namespace onboarding_kit {

struct LoadFailureRule {
    enum class Answer {
        ClosingAlert,  // "提示" with the failure's message; "我知道了" closes the form
        StayingAlert,  // the same notice; the form stays
        Hint,          // the table's hint in the HUD, for at least 4 seconds
        Retry,         // the message as an HUD error and the retry view, whose button loads again
        Nothing,
    };
    // The failures it answers: of this kind (none: of any kind), with one of these kept codes (none:
    // with any code).
    std::optional<foundation::ServiceFailure::Kind> kind;
    std::vector<std::string> codes;
    Answer answer = Answer::Nothing;
};

struct LoadFailureTable {
    std::vector<LoadFailureRule> rules;
    // Shown by the Hint answer.
    std::string hint;
    // The returnCodes after which leaving the form asks first.
    std::vector<std::string> leaveAsksAfter;

    // The first rule that answers a failure of this kind whose kept code is this one; none when nothing
    // is shown.
    const LoadFailureRule* ruleFor(foundation::ServiceFailure::Kind kind, const std::string& returnCode) const;
    // Whether leaving asks first while the form's returnCode is this one.
    bool asksBeforeLeaving(const std::string& returnCode) const;
};

}  // namespace onboarding_kit
