/*
 * LaunchEntry and LaunchLog are the call log's own types under the services' names. Entries keep
 * the order of record calls and read back as text lines.
 */
#include "platform/services/launch_log.h"

#include "platform/base/environment.h"

namespace platform::services {

// A hot-patch start with an empty detail reads "hotpatch.start()".
std::string LaunchEntry::text() const { return client + "." + call + "(" + detail + ")"; }

// The environment is not used; each call makes a new, empty log.
std::shared_ptr<LaunchLog> LaunchLog::create(Environment&) { return std::make_shared<LaunchLog>(); }

void LaunchLog::record(std::string client, std::string call, std::string detail) {
    entries_.push_back({std::move(client), std::move(call), std::move(detail)});
}

std::vector<std::string> LaunchLog::lines() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    // One line per entry, in the order the entries were recorded.
    for (auto& e : entries_) out.push_back(e.text());
    return out;
}

}  // namespace platform::services
