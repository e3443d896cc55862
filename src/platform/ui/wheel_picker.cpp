/*
 * Implements a wheel picker that caches, for each component, the row count read from a weakly held
 * data source and the selected row. Counts are loaded lazily on the first query and read again on
 * reload. Selections are clamped into each wheel's rows, and only userSelectRow calls the
 * delegate's didSelectRow. Titles come from the delegate on demand, and a data source or delegate
 * that is gone reads as zero components or an empty title.
 */
#include "platform/ui/wheel_picker.h"

#include <algorithm>

#include "platform/ui/diagnostics.h"

namespace platform::ui {

WheelPicker::WheelPicker() : View(Rect(0, 0, 320, kDefaultHeight)) {}
WheelPicker::WheelPicker(Rect frame) : View(frame) {}

void WheelPicker::setDataSource(std::weak_ptr<WheelPickerDataSource> dataSource) {
    mainThreadOnly("WheelPicker::setDataSource");
    dataSource_ = std::move(dataSource);
    // Only marks the cache stale; counts are read again on the next query, not here.
    loaded_ = false;
}

void WheelPicker::setDelegate(std::weak_ptr<WheelPickerDelegate> delegate) {
    mainThreadOnly("WheelPicker::setDelegate");
    delegate_ = std::move(delegate);
}

void WheelPicker::ensureLoaded() {
    if (loaded_) return;
    loaded_ = true;
    auto source = dataSource();
    // Negative counts from the source count as zero, and with no source the picker has no wheels.
    int components = source ? std::max(0, source->numberOfComponents(*this)) : 0;
    rows_.assign(static_cast<std::size_t>(components), 0);
    // rows_ is refilled with zeros but selected_ is only resized, so existing wheels keep their
    // old selection for readComponent to clamp: a selection of 7 with a new count of 5 becomes 4,
    // and a count of 0 gives -1.
    selected_.resize(static_cast<std::size_t>(components), 0);
    for (int c = 0; c < components; ++c) readComponent(c);
}

void WheelPicker::readComponent(int component) {
    auto source = dataSource();
    int rows = source ? std::max(0, source->numberOfRows(*this, component)) : 0;
    rows_[component] = rows;
    int& selected = selected_[component];
    selected = rows == 0 ? -1 : std::clamp(selected, 0, rows - 1);
}

int WheelPicker::numberOfComponents() {
    ensureLoaded();
    return static_cast<int>(rows_.size());
}

int WheelPicker::numberOfRows(int component) {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(rows_.size())) return 0;
    return rows_[component];
}

void WheelPicker::reloadAllComponents() {
    mainThreadOnly("WheelPicker::reloadAllComponents");
    // Clearing loaded_ first makes ensureLoaded read every component again instead of returning
    // early.
    loaded_ = false;
    ensureLoaded();
}

void WheelPicker::reloadComponent(int component) {
    mainThreadOnly("WheelPicker::reloadComponent");
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(rows_.size())) {
        reportMisuse("WheelPicker::reloadComponent: no component " + std::to_string(component));
        return;
    }
    readComponent(component);
}

int WheelPicker::selectedRow(int component) {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(selected_.size())) return -1;
    return selected_[component];
}

void WheelPicker::selectRow(int row, int component, bool /*animated*/) {
    mainThreadOnly("WheelPicker::selectRow");
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(rows_.size())) return;
    int rows = rows_[component];
    selected_[component] = rows == 0 ? -1 : std::clamp(row, 0, rows - 1);
}

bool WheelPicker::userSelectRow(int row, int component) {
    mainThreadOnly("WheelPicker::userSelectRow");
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(rows_.size())) return false;
    if (row < 0 || row >= rows_[component]) return false;
    // Keeps the picker owned while the delegate runs, in case the callback drops its last other
    // owner.
    auto keep = sharedAs<WheelPicker>();
    selected_[component] = row;
    if (auto d = delegate()) d->didSelectRow(*this, row, component);
    return true;
}

std::string WheelPicker::titleForRow(int row, int component) {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(rows_.size()) || row < 0 || row >= rows_[component]) return {};
    auto d = delegate();
    if (!d) return {};
    // A missing delegate and a nullopt title both give an empty string.
    return d->titleForRow(*this, row, component).value_or(std::string());
}

// selectedRow gives -1 for an empty or missing wheel, which titleForRow rejects, so the result is
// empty.
std::string WheelPicker::selectedTitle(int component) { return titleForRow(selectedRow(component), component); }

// The width follows the proposal when positive, otherwise 320; the height is always
// kDefaultHeight.
Size WheelPicker::sizeThatFits(Size size) const { return {size.width > 0 ? size.width : 320, kDefaultHeight}; }

std::string WheelPicker::describeContents() const {
    std::string out = "selected=[";
    // Forces no load, so an unloaded picker prints selected=[]; two wheels at rows 2 and -1 print
    // selected=[2,-1].
    for (std::size_t i = 0; i < selected_.size(); ++i) out += (i ? "," : "") + std::to_string(selected_[i]);
    return out + "]";
}

}  // namespace platform::ui
