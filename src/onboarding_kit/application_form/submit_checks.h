#pragma once
// The checks an application runs before it is sent: a table of steps in order, each on the value of
// one request key, null-guarded (missing, null, "(null)" and "" are empty). The first required value
// found empty stops the submit with its message; the values the steps clean or blank stay in the
// request dictionary even when a later step stops it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "service_api/submit_check.h"

namespace onboarding_kit {

// Runs the steps on `params` (an object of texts); `holds` answers a step's condition. Gives the
// message of the first failing step, or none when all pass.
std::optional<std::string> runSubmitChecks(const std::vector<SubmitCheck>& checks, nlohmann::ordered_json& params,
                                           const std::function<bool(int condition)>& holds);

}  // namespace onboarding_kit
