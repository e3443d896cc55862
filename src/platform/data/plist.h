#pragma once
// Property lists, XML or binary, read into ordered JSON with dictionary order kept. Strings,
// integers, reals, booleans, arrays and dictionaries map to their JSON kinds; data becomes a JSON
// binary value; a date becomes its ISO 8601 text ("2026-01-01T00:00:00Z"); a UID an integer.
#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/data/json.h"

namespace platform {

// Deepest nesting of arrays and dictionaries that is converted.
inline constexpr int kMaxPropertyListDepth = 256;

// An unreadable, foreign, oversized or too deep list gives no value and a reason.
JsonResult readPropertyList(const std::filesystem::path& file);
JsonResult readPropertyList(std::span<const std::uint8_t> bytes);

}  // namespace platform
