/*
 * Keeps a home-screen price, its unit and two colours as values attached to a label under four
 * fixed keys, and draws the price as a child label built from them. titleWithPrice and
 * initWithPrice store the values first and call setupLabelWithIndex last, because the set-up reads
 * the price and price colour back from the label, not from its arguments. alignTop stands apart:
 * it pads a label's own text with extra lines so the wrapped text sits at the top.
 */
#include "foundation/helpers/label_helpers.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/helpers/string_helpers.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/screen.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kPriceKey = "price";
constexpr const char* kUnitKey = "unit";
constexpr const char* kPriceColorKey = "priceColor";
constexpr const char* kUnitColorKey = "unitColor";

// snprintf returns the length the whole text needs, so a text that did not fit the stack buffer is
// printed again into a buffer of exactly that length plus the terminator. A negative return, a
// format error, gives an empty text.
std::string formatted(const char* format, double value) {
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, format, value);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
    // Very large values print hundreds of digits.
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::snprintf(big.data(), big.size(), format, value);
    return std::string(big.data(), static_cast<std::size_t>(n));
}

// Copies out the value attached under key; nothing when none is attached.
template <class T>
std::optional<T> read(const ui::Label& label, const char* key) {
    auto value = label.associated<T>(key);
    if (!value) return std::nullopt;
    return *value;
}

// An empty optional is not skipped: it is handed to setAssociated as an empty pointer.
template <class T>
void store(ui::Label& label, const char* key, std::optional<T> value) {
    label.setAssociated(key, value ? std::make_shared<T>(std::move(*value)) : std::shared_ptr<T>());
}

}  // namespace

namespace UILabelPrice {

std::string priceText(double value, std::int64_t index) {
    // For example, index 3 with 25000 gives "2.50" and with 9999.5 gives "9999.50"; index 0 with
    // 12.6 gives "13".
    switch (static_cast<std::uint64_t>(index)) {
        case 0:
        case 2:
        case 4:
            return formatted("%.0f", value);
        case 3:
        case 5:
            return value >= 10000 ? formatted("%.2f", value / 10000) : formatted("%.2f", value);
        default:
            return formatted("%.2f", value);
    }
}

void titleWithPrice(ui::Label& label, double price, std::optional<platform::Color> priceColor,
                    std::optional<std::string> unit, std::optional<platform::Color> unitColor, std::int64_t index) {
    setPrice(label, priceText(price, index));
    setPriceColor(label, priceColor);
    setUnit(label, std::move(unit));
    setUnitColor(label, unitColor);
    setupLabelWithIndex(label, index);
}

std::shared_ptr<ui::Label> initWithPrice(double price, std::optional<std::string> unit) {
    auto label = ui::make<ui::Label>();
    // "%lf" prints six decimals, so 12.5 becomes "12.500000". Index 16 only selects the 22-point
    // font.
    setPrice(*label, formatted("%lf", price));
    setUnit(*label, std::move(unit));
    setupLabelWithIndex(*label, 16);
    return label;
}

void setupLabelWithIndex(ui::Label& label, std::int64_t index) {
    // The loop runs over a copy of the subview list, so removing children does not disturb it.
    // Removing the earlier label children keeps repeated set-ups from stacking figures; subviews
    // of other kinds stay.
    const auto children = label.subviews();
    for (const auto& child : children) {
        if (std::dynamic_pointer_cast<ui::Label>(child)) child->removeFromSuperview();
    }
    // With no stored price, the figure shows an empty text.
    const std::string text = price(label).value_or("");
    const platform::Font font = platform::Font::system(index == 15 ? 26 : 22);
    // A longer price is measured within this box: at most half the screen wide and as tall as the
    // label.
    const platform::Size maxSize{ui::Screen::main().bounds().width() / 2, label.frame().height()};
    const platform::Size size = NSStringSize::sizeWithFont(text, font, maxSize);

    auto figure = ui::make<ui::Label>();
    figure->setFont(font);
    figure->setFrame(platform::Rect({0, 0}, size));
    if (auto color = priceColor(label)) figure->setTextColor(*color);
    figure->setText(text);
    label.addSubview(figure);
}

std::optional<std::string> price(const ui::Label& label) { return read<std::string>(label, kPriceKey); }
void setPrice(ui::Label& label, std::optional<std::string> price) { store(label, kPriceKey, std::move(price)); }
std::optional<std::string> unit(const ui::Label& label) { return read<std::string>(label, kUnitKey); }
void setUnit(ui::Label& label, std::optional<std::string> unit) { store(label, kUnitKey, std::move(unit)); }
std::optional<platform::Color> priceColor(const ui::Label& label) { return read<platform::Color>(label, kPriceColorKey); }
void setPriceColor(ui::Label& label, std::optional<platform::Color> color) { store(label, kPriceColorKey, color); }
std::optional<platform::Color> unitColor(const ui::Label& label) { return read<platform::Color>(label, kUnitColorKey); }
void setUnitColor(ui::Label& label, std::optional<platform::Color> color) { store(label, kUnitColorKey, color); }

}  // namespace UILabelPrice

namespace UILabelAlignTop {

void alignTop(ui::Label& label) {
    const std::string& text = label.text();
    const platform::Font font = label.font();
    if (text.empty()) return;
    const double lineHeight = font.lineHeight();
    const int lines = label.numberOfLines();
    // Worked example: line height 20.4, three lines and text that wraps to one line give a room of
    // 61.2 and (61.2 − 20.4) / 20.4 = 2, so two "\n " pairs are appended. numberOfLines 0 gives no
    // room, and text already filling the room leaves nothing spare; both return unchanged.
    const double room = lineHeight * lines;
    const double textHeight = NSStringSize::sizeWithFont(text, font, {label.frame().width(), room}).height;
    // The tolerance keeps 3 × 20.4 − 20.4 from counting as less than two lines.
    const double spare = std::trunc((room - textHeight) / lineHeight + 1e-9);
    if (!(spare > 0)) return;
    std::string padded = text;
    for (int i = 0; i < static_cast<int>(spare); ++i) padded += "\n ";
    label.setText(padded);
}

}  // namespace UILabelAlignTop
