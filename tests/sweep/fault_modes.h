#pragma once
// The ways a server can answer badly, each as the fake server's answer and what the service client
// must make of it. Time limits are cut short through the settings (the client's own 30 s / 60 s give
// way to shorter configured ones), so a sweep over every endpoint or screen takes seconds.
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_server.h"

namespace sweep {

// The limits a mode runs under: short ones only where the mode waits for them (a silent server
// fails after its idle time-out, a trickling one after its overall limit); the others keep the
// service client's own, so a loaded machine does not turn their answers into time-outs.
struct Limits {
    double idleSeconds = 30;
    double overallSeconds = 60;
};

struct Expected {
    bool success = false;
    std::string message;  // failures
    std::string code;
};

struct FaultMode {
    std::string name;  // also the test's parameter name: letters, digits and "_"
    testsupport::Answer answer;  // for every path but those below
    // Paths the server answers otherwise (where a redirect points).
    std::vector<std::pair<std::string, testsupport::Answer>> elsewhere;
    Expected post;    // the signed form POST
    Expected upload;  // the multipart upload
    // How the HTTP client's log line for each transfer begins after "failed: ": the kind, and for a
    // time-out the limit that cut it. Empty when the client hands a reply on.
    std::string transferFailure;
    Limits limits;
};

const std::vector<FaultMode>& faultModes();
// Gives the server the mode's answers.
void serve(testsupport::FakeServer& server, const FaultMode& mode);

// For test names and messages: the mode's name.
inline void PrintTo(const FaultMode& mode, std::ostream* os) { *os << mode.name; }

}  // namespace sweep
