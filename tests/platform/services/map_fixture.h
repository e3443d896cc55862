/*
 * Gives the map kit tests one observer that implements all five delegate interfaces, plus helpers
 * that build JSON fixtures. Each Recorder callback turns its event into a short line of text and
 * hands it to add, which stamps it with the environment clock. A test can therefore check both the
 * order of events and when they arrived, and answer callbacks also keep their result payload in a
 * per-kind list. place builds one place object in the layout the fixture files use, writeJson
 * saves a fixture to disk, and kMetre turns metres north into degrees of latitude.
 */
#pragma once
// Shared pieces of the map kit tests: one delegate that records every map-kit event with the clock
// time it arrived at, and a small fixture written to the test's folder.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/environment.h"
#include "platform/services/map_kit.h"
#include "platform/services/map_view.h"

namespace maptest {

namespace services = platform::services;
using services::Coordinate;
using services::MapError;

// One delivered callback: what holds the text tests compare, such as "geocode None", and at holds
// the clock reading in microseconds when add stored it.
struct Event {
    std::string what;
    platform::Micros at = 0;
};

// Event texts name the callback and its payload. Coordinates go through describeCoordinate, so
// update, tap and region events print as "(30.500000, 120.500000)" and can be compared with
// strings built the same way.
class Recorder : public services::LocationServiceDelegate,
                 public services::ReverseGeocoderDelegate,
                 public services::PlaceSearchDelegate,
                 public services::SuggestionSearchDelegate,
                 public services::MapViewDelegate {
public:
    void locationServiceWillStart(services::LocationService&) override { add("willStart"); }
    void locationServiceDidUpdate(services::LocationService&, const services::UserLocation& l) override {
        add("update " + services::describeCoordinate(l.coordinate));
        // Kept beside the event so a test can read the whole location, such as its accuracy, not
        // just the printed coordinate.
        locations.push_back(l);
    }
    void locationServiceDidFail(services::LocationService&, MapError e) override {
        add(std::string("fail ") + services::mapErrorName(e));
    }
    void reverseGeocoderDidAnswer(services::ReverseGeocoder&, const services::ReverseGeocodeResult& r,
                                  MapError e) override {
        add(std::string("geocode ") + services::mapErrorName(e));
        // The result is stored even when e reports an error, so geocodes[i] stays matched to the
        // i-th geocode answer; searches and suggestions follow the same rule.
        geocodes.push_back(r);
    }
    void placeSearchDidAnswer(services::PlaceSearch&, const services::PlaceSearchResult& r, MapError e) override {
        add(std::string("nearby ") + services::mapErrorName(e));
        searches.push_back(r);
    }
    void suggestionSearchDidAnswer(services::SuggestionSearch&, const services::SuggestionResult& r,
                                   MapError e) override {
        add(std::string("suggest ") + services::mapErrorName(e));
        suggestions.push_back(r);
    }
    void mapViewDidFinishLoading(services::MapView&) override { add("loaded"); }
    // Reads the view's centre at the moment of the callback. When fireRegionChange or a pan moves
    // the map, willChange shows the old centre, e.g. (30.2, 120.2), and didChange the new one,
    // (30.3, 120.3).
    void mapViewRegionWillChange(services::MapView& v, bool animated) override {
        add(std::string("willChange") + (animated ? " animated" : "") + " " +
            services::describeCoordinate(v.centerCoordinate()));
    }
    void mapViewRegionDidChange(services::MapView& v, bool animated) override {
        add(std::string("didChange") + (animated ? " animated" : "") + " " +
            services::describeCoordinate(v.centerCoordinate()));
    }
    void mapViewDidTapBlank(services::MapView&, const Coordinate& c) override {
        add("tap " + services::describeCoordinate(c));
    }

    // Drops the timestamps so a test can compare just the sequence of event texts.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& e : events) out.push_back(e.what);
        return out;
    }
    // Empties all five lists so a test looks only at what follows; the recorder stays set as the
    // delegate wherever it already was.
    void clear() {
        events.clear();
        locations.clear();
        geocodes.clear();
        searches.clear();
        suggestions.clear();
    }

    std::vector<Event> events;
    std::vector<services::UserLocation> locations;
    std::vector<services::ReverseGeocodeResult> geocodes;
    std::vector<services::PlaceSearchResult> searches;
    std::vector<services::SuggestionResult> suggestions;

private:
    // Uses the clock of platform::env() at the moment of delivery, so a fix due half a second
    // after the start is stamped secondsToMicros(0.5).
    void add(std::string what) { events.push_back({std::move(what), platform::env().clock().now()}); }
};

// The address is city, district and name joined with no separator, e.g. 杭州市拱墅区老汽配行 for a 拱墅区
// place. Phone, postcode and type are the same for every place, and ordered_json keeps the keys in
// this order in the written file.
inline nlohmann::ordered_json place(const std::string& uid, const std::string& name, double lat, double lon,
                                    std::vector<std::string> tags = {}, const std::string& district = "西湖区",
                                    const std::string& city = "杭州市", const std::string& province = "浙江省") {
    return {{"uid", uid},           {"name", name},         {"address", city + district + name},
            {"province", province}, {"city", city},         {"district", district},
            {"phone", "0571-1"},    {"postcode", "310012"}, {"type", 0},
            {"tags", tags},         {"latitude", lat},      {"longitude", lon}};
}

// The stream is a temporary destroyed at the end of the statement, so the file is flushed and
// closed before a test points a setting at it; an existing file is replaced.
inline void writeJson(const std::filesystem::path& path, const nlohmann::ordered_json& value) {
    std::ofstream(path) << value.dump(2);
}

// One metre of latitude, near enough.
inline constexpr double kMetre = 1.0 / 111195.0;

}  // namespace maptest
