#pragma once
// The picker's records: a listed place with its tick, the row layout computed from the screen width,
// the address record handed to the forms, and the result the forms get back.
#include <memory>
#include <optional>
#include <string>

#include "platform/base/geometry.h"
#include "platform/services/map_kit_types.h"

// A place of the nearby list, copied from the map kit's record, plus the row's tick.
struct GoLocationModel {
    std::string name;
    std::string uid;
    std::string address;
    std::string city;
    std::string phone;
    std::string postcode;
    int type = 0;
    platform::services::Coordinate coordinate;
    bool hasSelected = false;

    static GoLocationModel fromPlace(const platform::services::Place& place);
};

// One row's rects, computed when the member is set.
class GoLocationFrame {
public:
    static constexpr double kCellHeight = 49.5;

    const std::shared_ptr<GoLocationModel>& member() const { return member_; }
    void setMember(std::shared_ptr<GoLocationModel> member);

    platform::Rect titleFrame;
    platform::Rect addressFrame;
    platform::Rect arrowFrame;
    platform::Rect lineFrame;
    double cellHeight = 0;

private:
    std::shared_ptr<GoLocationModel> member_;
};

// The address record; the picker fills only province, city, area and detailAddress.
struct MVAdressModel {
    std::optional<std::string> receiveId;
    std::optional<std::string> receiver;
    std::optional<std::string> detailAddress;
    std::optional<std::string> province;
    std::optional<std::string> city;
    std::optional<std::string> area;
    std::optional<std::string> phone;
    std::optional<std::string> defaultAddress;
    std::optional<std::string> longitude;
    std::optional<std::string> location;
    std::optional<std::string> latitude;
    bool isFirst = false;
    std::optional<std::string> sex;
};

// What the picker hands its opener: the dictionary {"address", "localLatitude", "localLongitude"},
// one field per key.
struct GoLocationResult {
    static constexpr const char* kAddressKey = "address";
    static constexpr const char* kLatitudeKey = "localLatitude";
    static constexpr const char* kLongitudeKey = "localLongitude";

    MVAdressModel address;
    std::string localLatitude;   // "%lf"
    std::string localLongitude;  // "%lf"
};

namespace go_location {
// "%lf": six decimals.
std::string formatDegrees(double degrees);
}  // namespace go_location
