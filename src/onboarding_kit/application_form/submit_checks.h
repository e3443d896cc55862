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

namespace onboarding_kit {

struct SubmitCheck {
    // What the step does while its condition holds (a step without one always holds).
    enum class Shown {
        Required,        // empty stops the submit with the message
        BlankWhenEmpty,  // empty is sent as ""
    };
    // What it does while its condition does not hold.
    enum class Hidden {
        Skipped,
        Blanked,         // sent as "", whatever it held
        BlankWhenEmpty,  // empty is sent as ""
    };
    // How a value that is there is cleaned and written back.
    enum class Cleaning {
        None,
        Licence,       // white space trimmed at both ends, then every space taken out
        Trimmed,       // white space trimmed at both ends
    };
    static constexpr int kAlways = -1;

    std::string key;
    std::string message;
    Shown shown = Shown::Required;
    // The form's own condition (a row or section shown, a module chosen); kAlways: none.
    int condition = kAlways;
    Hidden hidden = Hidden::Skipped;
    Cleaning cleaning = Cleaning::None;
    // Cleaned before it is judged (so a value of white space only is empty), else once it has passed.
    bool cleanedFirst = false;

    // An empty value stops the submit (while the condition holds).
    bool required() const { return shown == Shown::Required; }
};

// Runs the steps on `params` (an object of texts); `holds` answers a step's condition. Gives the
// message of the first failing step, or none when all pass.
std::optional<std::string> runSubmitChecks(const std::vector<SubmitCheck>& checks, nlohmann::ordered_json& params,
                                           const std::function<bool(int condition)>& holds);

}  // namespace onboarding_kit
