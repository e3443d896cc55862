#pragma once
// What an application form is, as data: its list, its row kinds, the keys of the rows every form
// has, its agreement, the checks of its submit and its answers to a failed load. The forms fill one
// each (the shop forms grow it by what they have of their own).
#include <optional>
#include <string>
#include <vector>

#include "onboarding_kit/application_form/load_failures.h"
#include "onboarding_kit/application_form/submit_checks.h"
#include "platform/ui/index_path.h"
#include "platform/ui/progress_hud.h"

namespace onboarding_kit {

// The rows the shared behaviour addresses, by their position in the form as shown.
struct FormRoles {
    platform::ui::IndexPath region;
    platform::ui::IndexPath located;
    platform::ui::IndexPath houseNumber;
    // The agent (referrer) code row.
    platform::ui::IndexPath agentCode;
    platform::ui::IndexPath phone;
    platform::ui::IndexPath code;
};

// What a form is, as data.
struct ApplicationFormDescriptor {
    std::string className;
    std::string listName;
    // Row types shown with a row view of their own; a row of any other type is an empty plain row.
    std::vector<std::string> rowTypes;
    // The table goes behind the views the screen already has (the offline strip), or over them.
    bool tableBehindOtherViews = false;
    // Request keys of the shared rows.
    std::string addressKey;
    std::string agentCodeKey;
    // The text field tag of the agent-code row, whose end of editing looks the salesman up.
    int agentCodeFieldTag = 0;
    // The HUD's default mask the SMS code request sets.
    platform::ui::ProgressHUD::Mask smsMask = platform::ui::ProgressHUD::Mask::None;
    // A failed salesman lookup takes the loading overlay down (if it is still up).
    bool lookupFailureHidesLoading = false;
    std::string agreementName;
    std::string agreementPageTitle;
    std::string agreementPage;
    // With an application known (returnCode "299") the back button returns to the first screen.
    bool knownApplicationGoesHome = false;
    std::vector<SubmitCheck> checks;
    LoadFailureTable loadFailures;

    bool showsRowType(const std::optional<std::string>& type) const;
};

}  // namespace onboarding_kit
