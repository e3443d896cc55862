#pragma once
// The slide-up province / city / (district) picker over a dimmed screen. It reports the current
// choice on every change, and again on "完成", "取消" or a tap on the dimmed background. Each report
// is a fresh copy; the picker never hands out its own dictionary. Once closed it removes itself and
// is freed (the opener keeps no reference).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "onboarding_kit/regions/address_tool.h"
#include "platform/ui/view.h"
#include "platform/ui/wheel_picker.h"

namespace platform::ui {
class Button;
class Control;
class Toolbar;
}  // namespace platform::ui

// Keys: "province", "provinceId", "city", "cityId", and with three wheels "area", "areaId".
using RegionChoice = std::map<std::string, std::string>;

class CityChangePicker;
class CityChangePickerDelegate {
public:
    virtual ~CityChangePickerDelegate() = default;
    virtual void cityChangePickerDidSelectedPickerViewWithDict(CityChangePicker& /*picker*/, RegionChoice /*dict*/) {}
    virtual void cityChangePickerDidDoneWithDict(CityChangePicker& /*picker*/, RegionChoice /*dict*/) {}
    virtual void cityChangePickerDidCancelWithDict(CityChangePicker& /*picker*/, RegionChoice /*dict*/) {}
};

class CityChangePicker : public platform::ui::View,
                         public platform::ui::WheelPickerDataSource,
                         public platform::ui::WheelPickerDelegate {
public:
    static constexpr double kToolbarHeight = 38;
    static constexpr double kWheelsHeight = 200;
    static constexpr double kPanelHeight = kToolbarHeight + kWheelsHeight;

    // The opener passes its own view's bounds.
    explicit CityChangePicker(platform::Rect frame) : platform::ui::View(frame) {}
    void init() override;
    std::string className() const override { return "CityChangePicker"; }

    int component() const { return component_; }
    // 2 (province, city) or 3 (and district).
    void setComponent(int component);
    std::shared_ptr<CityChangePickerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CityChangePickerDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<std::vector<RegionMember>>& modelArrays() const { return modelArrays_; }
    // Held, not copied. Starts from an empty choice, fills the first of each level and reports it.
    void setModelArrays(std::shared_ptr<std::vector<RegionMember>> provinces);

    // Places the panel just below the bottom edge on the first call; every call adds the picker.
    void addToView(const std::shared_ptr<platform::ui::View>& view);
    void startAnimation();
    void stopAnimation();

    const RegionChoice& provinceDict() const { return provinceDict_; }
    const std::shared_ptr<platform::ui::View>& pickerView() const { return pickerView_; }
    const std::shared_ptr<platform::ui::WheelPicker>& cityPicker() const { return cityPicker_; }
    const std::shared_ptr<platform::ui::Control>& dimming() const { return dimming_; }

    // ---- Wheels ----------------------------------------------------------------------------------
    int numberOfComponents(platform::ui::WheelPicker& picker) override;
    int numberOfRows(platform::ui::WheelPicker& picker, int component) override;
    std::optional<std::string> titleForRow(platform::ui::WheelPicker& picker, int row, int component) override;
    void didSelectRow(platform::ui::WheelPicker& picker, int row, int component) override;

private:
    const RegionMember* province(int row) const;
    const RegionCity* city(int provinceRow, int row) const;
    const RegionArea* area(int provinceRow, int cityRow, int row) const;
    void rebuildChoice();
    void report();
    void done();
    void cancel();
    void backgroundTap();

    int component_ = 3;
    std::weak_ptr<CityChangePickerDelegate> delegate_;
    std::shared_ptr<std::vector<RegionMember>> modelArrays_;
    RegionChoice provinceDict_;
    bool hasSubViews_ = false;
    std::shared_ptr<platform::ui::Control> dimming_;
    std::shared_ptr<platform::ui::View> pickerView_;
    std::shared_ptr<platform::ui::Toolbar> toolbar_;
    std::shared_ptr<platform::ui::WheelPicker> cityPicker_;
};
