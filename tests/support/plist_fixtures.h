#pragma once
// Property lists made in the test, through libplist, from JSON values (objects keep their order,
// JSON binary values become data).
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace testsupport {

std::vector<std::uint8_t> binaryPlist(const nlohmann::ordered_json& value);
std::string xmlPlist(const nlohmann::ordered_json& value);

}  // namespace testsupport
