/*
 * Implements the value helpers declared in map_kit_types.h: checking that a coordinate is in
 * range, the great-circle distance, text forms for coordinates and error codes, and the two lists
 * derived from a suggestion result's single entry list.
 */
#include "platform/services/map_kit_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform::services {

bool isValidCoordinate(const Coordinate& c) {
    // The bounds are inclusive, so a latitude of exactly ±90 or a longitude of exactly ±180 counts
    // as valid.
    return std::isfinite(c.latitude) && std::isfinite(c.longitude) && std::fabs(c.latitude) <= 90.0 &&
           std::fabs(c.longitude) <= 180.0;
}

// Haversine on a sphere of the mean Earth radius; for example, two points 0.001° of latitude apart
// come out about 111.2 m apart.
double distanceMetres(const Coordinate& a, const Coordinate& b) {
    constexpr double kEarthRadius = 6371008.8;  // mean radius, metres
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    double dLat = (b.latitude - a.latitude) * kRad;
    double dLon = (b.longitude - a.longitude) * kRad;
    double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
               std::cos(a.latitude * kRad) * std::cos(b.latitude * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Clamping h to 1 keeps rounding on near-antipodal points from pushing the asin argument above
    // 1, where asin would return NaN.
    return 2 * kEarthRadius * std::asin(std::sqrt(std::min(1.0, h)));
}

std::string describeCoordinate(const Coordinate& c) {
    char buffer[64];
    // snprintf cuts the text to fit the buffer; 64 bytes holds any in-range coordinate at six
    // decimals.
    std::snprintf(buffer, sizeof buffer, "(%.6f, %.6f)", c.latitude, c.longitude);
    return buffer;
}

const char* mapErrorName(MapError error) {
    switch (error) {
        case MapError::None: return "None";
        case MapError::NotFound: return "NotFound";
        case MapError::Network: return "Network";
        case MapError::BadRequest: return "BadRequest";
        case MapError::NoPermission: return "NoPermission";
    }
    // Reached only for a value outside the listed enumerators, such as an integer cast to
    // MapError.
    return "Unknown";
}

// Keeps the order of entries, so names()[i] and coordinates()[i] describe the same entry.
std::vector<std::string> SuggestionResult::names() const {
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (auto& e : entries) out.push_back(e.name);
    return out;
}

std::vector<Coordinate> SuggestionResult::coordinates() const {
    std::vector<Coordinate> out;
    out.reserve(entries.size());
    for (auto& e : entries) out.push_back(e.coordinate);
    return out;
}

}  // namespace platform::services
