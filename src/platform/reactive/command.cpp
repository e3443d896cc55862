/*
 * Builds the error that Command::execute returns to refuse a run while another is in progress.
 */
#include "platform/reactive/command.h"

#include <nlohmann/json.hpp>

namespace platform {

Error commandNotEnabledError() {
    return Error(kCommandErrorDomain, kCommandErrorNotEnabled, nlohmann::ordered_json{{"description", "not enabled"}});
}

}  // namespace platform
