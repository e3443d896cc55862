#pragma once
// Label helpers: the home screen's price figures, and top alignment by padding the text.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/color.h"

namespace platform::ui {
class Label;
}

namespace UILabelPrice {

// The figure's text for a place on the home screen. The index is compared as unsigned (so −1 counts as
// above 5): 0, 2, 4 give "%.0f"; 3 and 5 give "%.2f" of value / 10000 from 10000 up, else "%.2f"; any
// other "%.2f". The value is never narrowed below a double.
std::string priceText(double value, std::int64_t index);

// Formats the value by index, stores text, unit and colours on the label, then setupLabelWithIndex.
void titleWithPrice(platform::ui::Label& label, double price, std::optional<platform::Color> priceColor,
                    std::optional<std::string> unit, std::optional<platform::Color> unitColor, std::int64_t index);
// A new label with the value formatted by "%lf" and the unit, set up with index 16.
std::shared_ptr<platform::ui::Label> initWithPrice(double price, std::optional<std::string> unit);
// Removes the label's label subviews and adds one at (0, 0) showing the stored price, sized to it within
// (half the screen width, the label's height), in the system font of 26 for index 15 and 22 otherwise,
// in the price colour when one is set. The unit is stored and not drawn.
void setupLabelWithIndex(platform::ui::Label& label, std::int64_t index);

std::optional<std::string> price(const platform::ui::Label& label);
void setPrice(platform::ui::Label& label, std::optional<std::string> price);
std::optional<std::string> unit(const platform::ui::Label& label);
void setUnit(platform::ui::Label& label, std::optional<std::string> unit);
std::optional<platform::Color> priceColor(const platform::ui::Label& label);
void setPriceColor(platform::ui::Label& label, std::optional<platform::Color> color);
std::optional<platform::Color> unitColor(const platform::ui::Label& label);
void setUnitColor(platform::ui::Label& label, std::optional<platform::Color> color);

}  // namespace UILabelPrice

namespace UILabelAlignTop {
// Pads the text with line breaks (each followed by a space) so that it starts at the top of the label:
// as many as whole empty lines remain below the wrapped text within the label's number of lines.
void alignTop(platform::ui::Label& label);
}  // namespace UILabelAlignTop
