/*
 * Walks the submit steps in order over the request dictionary, editing it in place as it goes. A
 * step whose condition fails is skipped, maybe blanking its key. Any other step is tested for
 * emptiness, with its cleaning applied before or after the test as the step says. The first
 * required key found empty ends the walk with that step's message.
 */
#include "onboarding_kit/application_form/submit_checks.h"

#include <nlohmann/json.hpp>

#include "foundation/helpers/string_helpers.h"

namespace onboarding_kit {

namespace {

std::string cleaned(SubmitCheck::Cleaning cleaning, const std::string& value) {
    switch (cleaning) {
        case SubmitCheck::Cleaning::Licence:
            return NSStringMV::trimmingCharactersWhite(value);
        case SubmitCheck::Cleaning::Trimmed:
            return NSStringMV::trimmingRightAndLeftCharactersWhite(value);
        case SubmitCheck::Cleaning::None:
            break;
    }
    return value;
}

}  // namespace

std::optional<std::string> runSubmitChecks(const std::vector<SubmitCheck>& checks, nlohmann::ordered_json& params,
                                           const std::function<bool(int condition)>& holds) {
    auto value = [&params](const std::string& key) { return NSStringHelpers::nullWithStr(params, key); };
    auto clean = [&](const SubmitCheck& check) {
        if (check.cleaning == SubmitCheck::Cleaning::None) return;
        // Only a non-empty value is cleaned and written back; an empty or missing key is left
        // untouched here.
        if (const std::string held = value(check.key); !held.empty()) params[check.key] = cleaned(check.cleaning, held);
    };
    for (const auto& check : checks) {
        // kAlways steps never call holds.
        if (check.condition != SubmitCheck::kAlways && !holds(check.condition)) {
            if (check.hidden == SubmitCheck::Hidden::Blanked ||
                (check.hidden == SubmitCheck::Hidden::BlankWhenEmpty && value(check.key).empty())) {
                params[check.key] = "";
            }
            continue;
        }
        // Cleaning before the test lets a value that the cleaning empties count as empty, so it
        // can fail a required step.
        if (check.cleanedFirst) clean(check);
        if (value(check.key).empty()) {
            if (check.shown == SubmitCheck::Shown::Required) return check.message;
            // An optional key that is missing or null is written as "", so the request carries
            // every checked key.
            params[check.key] = "";
            continue;
        }
        if (!check.cleanedFirst) clean(check);
    }
    return std::nullopt;
}

}  // namespace onboarding_kit
