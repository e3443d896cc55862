/*
 * Builds a picker that slides up from the bottom, made of a full-screen dimmed backdrop and a
 * panel holding a toolbar and a wheel picker, and acts as that picker's own data source and
 * delegate. Wheel rows come from the held province tree through bounds-checked lookups, each lower
 * wheel read under the rows selected above it. Every selection resets the lower wheels, rebuilds
 * the choice dictionary from the wheels and reports a copy to the delegate. init must run before
 * setComponent or setModelArrays, which use the wheel picker, and addToView places the panel that
 * startAnimation then raises.
 */
#include "onboarding_kit/pickers/city_change_picker.h"

#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "platform/ui/animation.h"
#include "platform/ui/bar_item.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/screen.h"
#include "platform/ui/toolbar.h"

namespace ui = platform::ui;
using NSStringHelpers::nullWithStr;
using UIColorMy::colorFormHexRGB;

namespace {

// Each button is 60 wide and as tall as the toolbar, titled in 15-point system font and hex
// 007aff.
std::shared_ptr<ui::Button> makeBarButton(const std::string& title) {
    auto button = ui::make<ui::Button>(ui::ButtonType::Custom);
    button->setFrame({0, 0, 60, CityChangePicker::kToolbarHeight});
    button->setTitle(title);
    button->titleLabel()->setFont(platform::Font::system(15));
    button->setTitleColor(colorFormHexRGB("007aff"));
    return button;
}

// A row outside the list gives null instead of an index, so a stale or empty list yields no
// member; for example, row 3 of a three-element list returns nullptr.
template <class T>
const T* at(const std::vector<T>& list, int row) {
    if (row < 0 || row >= static_cast<int>(list.size())) return nullptr;
    return &list[static_cast<std::size_t>(row)];
}

// Sets both keys, or removes both when the name is empty; an absent id leaves its key out.
void setPair(RegionChoice& choice, const char* nameKey, const char* idKey, const std::optional<std::string>& name,
             const std::optional<std::string>& id) {
    // Both keys are erased first, so an empty name or an absent id never leaves the previous
    // member's value behind.
    choice.erase(nameKey);
    choice.erase(idKey);
    if (nullWithStr(name).empty()) return;
    choice[nameKey] = *name;
    if (id) choice[idKey] = *id;
}

}  // namespace

void CityChangePicker::init() {
    ui::View::init();
    setAlpha(0);
    const auto screen = ui::Screen::main().bounds();
    // The handlers capture a weak pointer, so the backdrop and buttons do not keep the picker
    // alive.
    std::weak_ptr<CityChangePicker> weak = weakAs<CityChangePicker>();

    dimming_ = ui::make<ui::Control>();
    dimming_->setFrame(screen);
    dimming_->setBackgroundColor(platform::Color::gray(0, 0.2));
    dimming_->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->backgroundTap();
    });

    pickerView_ = ui::make<ui::View>();
    pickerView_->setBackgroundColor(colorFormHexRGB("ededed"));

    toolbar_ = ui::make<ui::Toolbar>(platform::Rect{0, 0, screen.size.width, kToolbarHeight});
    toolbar_->setBarTintColor(colorFormHexRGB("f5f5f5"));
    auto cancelButton = makeBarButton("取消");
    cancelButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->cancel();
    });
    auto doneButton = makeBarButton("完成");
    doneButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->done();
    });
    toolbar_->setItems({ui::BarItem::withCustomView(cancelButton), ui::BarItem::flexibleSpace(),
                        ui::BarItem::withCustomView(doneButton)});

    cityPicker_ = ui::make<ui::WheelPicker>();
    cityPicker_->setBackgroundColor(colorFormHexRGB("ededed"));
    // The picker is passed to the wheels as weak pointers to itself, as data source and as
    // delegate.
    cityPicker_->setDataSource(weakAs<CityChangePicker>());
    cityPicker_->setDelegate(weakAs<CityChangePicker>());

    // The backdrop is added first, so the panel draws above it.
    addSubview(dimming_);
    addSubview(pickerView_);
    pickerView_->addSubview(toolbar_);
    pickerView_->addSubview(cityPicker_);
}

void CityChangePicker::setComponent(int component) {
    // Reloading makes the wheels read numberOfComponents again; the current choice is left as it
    // is.
    component_ = component;
    cityPicker_->reloadAllComponents();
}

void CityChangePicker::setModelArrays(std::shared_ptr<std::vector<RegionMember>> provinces) {
    modelArrays_ = std::move(provinces);
    // The loop selects row 0 in each wheel and then reloads the next one. With three wheels, wheel
    // 0 goes to row 0 and wheel 1 is reloaded, then wheel 1 goes to row 0 and wheel 2 is reloaded,
    // and finally wheel 2 goes to row 0.
    cityPicker_->reloadAllComponents();
    // Every wheel back to its first row, each read again under its new parent.
    for (int wheel = 0; wheel < component_; ++wheel) {
        cityPicker_->selectRow(0, wheel, false);
        if (wheel + 1 < component_) cityPicker_->reloadComponent(wheel + 1);
    }
    // A choice of an earlier list must not survive into this one.
    provinceDict_.clear();
    // The choice is seeded from the first province, its first city and, with three wheels, that
    // city's first district, so "完成" right away returns them; a missing name or id leaves its key
    // out.
    if (auto first = province(0)) {
        if (first->name) provinceDict_["province"] = *first->name;
        if (first->ProID) provinceDict_["provinceId"] = *first->ProID;
        if (auto firstCity = city(0, 0)) {
            if (firstCity->name) provinceDict_["city"] = *firstCity->name;
            if (firstCity->CityID) provinceDict_["cityId"] = *firstCity->CityID;
            if (component_ == 3) {
                if (auto firstArea = area(0, 0, 0)) {
                    if (firstArea->DisName) provinceDict_["area"] = *firstArea->DisName;
                    if (firstArea->Id) provinceDict_["areaId"] = *firstArea->Id;
                }
            }
        }
    }
    report();
}

void CityChangePicker::addToView(const std::shared_ptr<ui::View>& view) {
    // Frames are set once; a y of the picker's own height puts the panel just below its bottom
    // edge, 238 points tall.
    if (!hasSubViews_) {
        hasSubViews_ = true;
        const double width = ui::Screen::main().bounds().size.width;
        pickerView_->setFrame({0, frame().size.height, width, kPanelHeight});
        cityPicker_->setFrame({0, kToolbarHeight, width, kWheelsHeight});
    }
    // With a null view, nothing is added, but the frames are still set.
    if (view) view->addSubview(sharedAs<ui::View>());
}

void CityChangePicker::startAnimation() {
    std::weak_ptr<CityChangePicker> weak = weakAs<CityChangePicker>();
    // Raising the panel by kPanelHeight (238) brings its bottom edge onto the picker's bottom edge
    // while the picker fades in.
    ui::animate(0.5, [weak] {
        if (auto self = weak.lock()) {
            self->setAlpha(1);
            self->pickerView_->setTransform(platform::AffineTransform::translation(0, -kPanelHeight));
        }
    });
}

void CityChangePicker::stopAnimation() {
    std::weak_ptr<CityChangePicker> weak = weakAs<CityChangePicker>();
    ui::animate(
        0.5,
        [weak] {
            if (auto self = weak.lock()) {
                self->setAlpha(0);
                self->pickerView_->setTransform(platform::AffineTransform::identity());
            }
        },
        [weak](bool) {
            // The picker is removed only after the fade-out finishes; if it has been freed by
            // then, nothing happens.
            if (auto self = weak.lock()) self->removeFromSuperview();
        });
}

void CityChangePicker::done() {
    // This strong reference keeps the picker alive for the whole call, even if the delegate drops
    // its own reference.
    auto keep = sharedAs<CityChangePicker>();
    stopAnimation();
    if (auto delegate = this->delegate()) delegate->cityChangePickerDidDoneWithDict(*this, provinceDict_);
}

void CityChangePicker::cancel() {
    auto keep = sharedAs<CityChangePicker>();
    stopAnimation();
    if (auto delegate = this->delegate()) delegate->cityChangePickerDidCancelWithDict(*this, provinceDict_);
}

// A tap on the backdrop reports as done, not cancel, and it reports before the closing animation
// starts.
void CityChangePicker::backgroundTap() {
    auto keep = sharedAs<CityChangePicker>();
    if (auto delegate = this->delegate()) delegate->cityChangePickerDidDoneWithDict(*this, provinceDict_);
    stopAnimation();
}

void CityChangePicker::report() {
    // The delegate takes the dictionary by value, so it receives a copy.
    if (auto delegate = this->delegate()) delegate->cityChangePickerDidSelectedPickerViewWithDict(*this, provinceDict_);
}

const RegionMember* CityChangePicker::province(int row) const {
    return modelArrays_ ? at(*modelArrays_, row) : nullptr;
}

const RegionCity* CityChangePicker::city(int provinceRow, int row) const {
    auto parent = province(provinceRow);
    return parent ? at(parent->CityList, row) : nullptr;
}

const RegionArea* CityChangePicker::area(int provinceRow, int cityRow, int row) const {
    auto parent = city(provinceRow, cityRow);
    return parent ? at(parent->AreaList, row) : nullptr;
}

int CityChangePicker::numberOfComponents(ui::WheelPicker& /*picker*/) { return component_; }

int CityChangePicker::numberOfRows(ui::WheelPicker& picker, int component) {
    // A lower wheel's row count depends on the rows selected above it; for example, a selected
    // province with five cities gives wheel 1 five rows.
    if (component == 0) return modelArrays_ ? static_cast<int>(modelArrays_->size()) : 0;
    if (component == 1) {
        auto parent = province(picker.selectedRow(0));
        return parent ? static_cast<int>(parent->CityList.size()) : 0;
    }
    if (component == 2) {
        auto parent = city(picker.selectedRow(0), picker.selectedRow(1));
        return parent ? static_cast<int>(parent->AreaList.size()) : 0;
    }
    return 0;
}

std::optional<std::string> CityChangePicker::titleForRow(ui::WheelPicker& picker, int row, int component) {
    if (component == 0) {
        auto found = province(row);
        // A missing member or name shows as an empty title.
        return found ? nullWithStr(found->name) : "";
    }
    if (component == 1) {
        auto found = city(picker.selectedRow(0), row);
        return found ? nullWithStr(found->name) : "";
    }
    if (component == 2) {
        auto found = area(picker.selectedRow(0), picker.selectedRow(1), row);
        return found ? nullWithStr(found->DisName) : "";
    }
    return "";
}

// The row argument is not used; rebuildChoice reads every selected row back from the wheels.
void CityChangePicker::didSelectRow(ui::WheelPicker& picker, int /*row*/, int component) {
    if (component == 0) {
        // A new province puts the city wheel and, with three wheels, the district wheel back on
        // row 0 before they are reloaded under the new parent.
        picker.selectRow(0, 1, true);
        picker.reloadComponent(1);
        if (component_ == 3) {
            picker.selectRow(0, 2, true);
            picker.reloadComponent(2);
        }
    } else if (component == 1 && component_ == 3) {
        picker.selectRow(0, 2, true);
        picker.reloadComponent(2);
    }
    rebuildChoice();
    report();
}

void CityChangePicker::rebuildChoice() {
    // A missing level removes its keys and every key below it, so a report never names a city or a
    // district of another province.
    const int provinceRow = cityPicker_->selectedRow(0);
    auto chosenProvince = province(provinceRow);
    if (!chosenProvince) {
        provinceDict_.clear();
        return;
    }
    setPair(provinceDict_, "province", "provinceId", chosenProvince->name, chosenProvince->ProID);
    // The city is looked up under the province just chosen, so an out-of-range city row from an
    // earlier province gives no city.
    const int cityRow = cityPicker_->selectedRow(1);
    auto chosenCity = city(provinceRow, cityRow);
    if (!chosenCity) {
        for (const char* key : {"city", "cityId", "area", "areaId"}) provinceDict_.erase(key);
        return;
    }
    setPair(provinceDict_, "city", "cityId", chosenCity->name, chosenCity->CityID);
    // With two wheels, district keys never appear, even if the tree holds districts.
    if (component_ != 3) {
        provinceDict_.erase("area");
        provinceDict_.erase("areaId");
        return;
    }
    auto chosenArea = area(provinceRow, cityRow, cityPicker_->selectedRow(2));
    if (!chosenArea) {
        provinceDict_.erase("area");
        provinceDict_.erase("areaId");
        return;
    }
    setPair(provinceDict_, "area", "areaId", chosenArea->DisName, chosenArea->Id);
}
