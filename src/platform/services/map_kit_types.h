#pragma once
// The map kit's plain values: coordinates in the kit's own system (plain degrees in the simulation),
// regions, places, requests and results, and the error codes answers carry.
#include <optional>
#include <string>
#include <vector>

namespace platform::services {

struct Coordinate {
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const Coordinate&, const Coordinate&) = default;
};

struct Span {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

struct Region {
    Coordinate center;
    Span span;
    friend bool operator==(const Region&, const Region&) = default;
};

// Latitude within ±90, longitude within ±180, both finite.
bool isValidCoordinate(const Coordinate& coordinate);
// Great-circle distance in metres.
double distanceMetres(const Coordinate& a, const Coordinate& b);
// "(30.274100, 120.155100)"
std::string describeCoordinate(const Coordinate& coordinate);

enum class MapError { None = 0, NotFound, Network, BadRequest, NoPermission };
const char* mapErrorName(MapError error);

struct UserLocation {
    Coordinate coordinate;
    double accuracy = 0;  // metres
};

struct Place {
    std::string name;
    std::string uid;
    std::string address;
    std::string city;
    std::string phone;
    std::string postcode;
    int type = 0;
    Coordinate coordinate;
};

// ---- Reverse geocoding ----------------------------------------------------------------------------

struct ReverseGeocodeOption {
    Coordinate coordinate;
};

struct AddressDetail {
    std::string province;
    std::string city;
    std::string district;
    std::string street;
};

struct ReverseGeocodeResult {
    AddressDetail addressDetail;
    std::string address;
    Coordinate coordinate;
    std::vector<Place> nearbyPlaces;  // nearest first
};

// ---- Nearby search --------------------------------------------------------------------------------

struct NearbySearchOption {
    int pageIndex = 0;
    int pageCapacity = 10;
    Coordinate center;
    std::string keyword;
    double radius = 0;  // metres
    bool sortByDistance = true;
};

struct PlaceSearchResult {
    std::vector<Place> places;
    int total = 0;
    int pageIndex = 0;
    int pageCount = 0;
};

// ---- Suggestions ----------------------------------------------------------------------------------

struct SuggestionOption {
    std::string keyword;
    std::optional<std::string> city;
};

struct SuggestionEntry {
    std::string name;
    Coordinate coordinate;
};

// One list of entries; the name and coordinate lists are derived from it, so they always have the
// same length.
struct SuggestionResult {
    std::vector<SuggestionEntry> entries;
    std::vector<std::string> names() const;
    std::vector<Coordinate> coordinates() const;
};

}  // namespace platform::services
