#pragma once
// How a form answers a failed load of the earlier application: a table of rules by the failure's
// code or its kind, as the form's rules are stated. The failure's code is also kept as the form's
// returnCode, which decides whether leaving the form asks first.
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
    // The failures it answers: of this kind (none: of any kind), with one of these codes, written as
    // the service writes them ("011") (none: with any code).
    std::optional<foundation::ServiceFailure::Kind> kind;
    std::vector<std::string> codes;
    Answer answer = Answer::Nothing;
    // Leaving the form afterwards asks first.
    bool asksBeforeLeaving = false;
};

struct LoadFailureTable {
    // How codes are kept and compared: as the service wrote them, or as their numbers (a form that
    // hears of failures through the view models' error records, which keep only the number: "011"
    // and "11" are then the same code, kept as "11").
    enum class Codes { AsWritten, AsNumbers };

    Codes codes = Codes::AsWritten;
    std::vector<LoadFailureRule> rules;
    // Shown by the Hint answer.
    std::string hint;

    // The form's returnCode after the failure.
    std::string returnCodeOf(const foundation::ServiceFailure& failure) const;
    // The first rule that answers the failure; none when nothing is shown.
    const LoadFailureRule* ruleFor(const foundation::ServiceFailure& failure) const;
    // Whether leaving asks first while the form's returnCode is this one.
    bool asksBeforeLeaving(const std::string& returnCode) const;

private:
    std::string kept(const std::string& code) const;
};

}  // namespace onboarding_kit
