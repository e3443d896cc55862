/*
 * Copies a map-kit place into a picker record and lays out one row from the main screen width. It
 * also formats coordinates as text for the result handed back to the forms.
 */
#include "onboarding_kit/location/go_location_model.h"

#include <cstdio>

#include "platform/ui/screen.h"

GoLocationModel GoLocationModel::fromPlace(const platform::services::Place& place) {
    GoLocationModel model;
    model.name = place.name;
    model.uid = place.uid;
    model.address = place.address;
    model.city = place.city;
    model.phone = place.phone;
    model.postcode = place.postcode;
    // The tick flag is not copied, so a new record always starts unselected.
    model.type = place.type;
    model.coordinate = place.coordinate;
    return model;
}

void GoLocationFrame::setMember(std::shared_ptr<GoLocationModel> member) {
    member_ = std::move(member);
    // The rectangles are computed even when the member is null, and only the screen width changes
    // them.
    double width = platform::ui::Screen::main().bounds().width();
    arrowFrame = platform::Rect(width - 28, 20, 13, 9);
    lineFrame = platform::Rect(15, arrowFrame.maxY() + 20, width - 15, 0.5);
    titleFrame = platform::Rect(15, 8, arrowFrame.x() - 25, 20);
    addressFrame = platform::Rect(15, titleFrame.maxY(), titleFrame.width(), 15);
    // The height is always 49.5, the same as kCellHeight, whatever the width. For example, with
    // width 375, the arrow is at (347, 20, 13×9) and its bottom is at 29. The line is at y 49 with
    // a width of 360 and a bottom of 49.5. The title is (15, 8, 322×20), and the address sits at y
    // 28 with a width of 322.
    cellHeight = lineFrame.maxY();
}

namespace go_location {

std::string formatDegrees(double degrees) {
    char text[64];
    // "%lf" prints like "%f" for a double, with six decimals. For example, 39.9 becomes
    // "39.900000", which fits well within the 64-byte buffer.
    std::snprintf(text, sizeof text, "%lf", degrees);
    return text;
}

}  // namespace go_location
