#pragma once
// One step of the checks an application runs before it is sent, on the value of one request key,
// as data: the forms run the steps and the sandbox judges an arriving application by the same ones.
#include <string>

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

}  // namespace onboarding_kit
