#pragma once
// Spinning wheels (components) of titled rows. Row counts are read on first use and again on
// reload; a reload keeps each wheel's selection within its new rows (−1 when it has none).
// Programmatic selection tells nobody; a user's pick (userSelectRow) calls didSelectRow once.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/view.h"

namespace platform::ui {

class WheelPicker;

class WheelPickerDataSource {
public:
    virtual ~WheelPickerDataSource() = default;
    virtual int numberOfComponents(WheelPicker& /*picker*/) { return 1; }
    virtual int numberOfRows(WheelPicker& /*picker*/, int /*component*/) { return 0; }
};

class WheelPickerDelegate {
public:
    virtual ~WheelPickerDelegate() = default;
    // nullopt: the row shows no title.
    virtual std::optional<std::string> titleForRow(WheelPicker& /*picker*/, int /*row*/, int /*component*/) {
        return std::nullopt;
    }
    virtual void didSelectRow(WheelPicker& /*picker*/, int /*row*/, int /*component*/) {}
};

class WheelPicker : public View {
public:
    static constexpr double kDefaultHeight = 216;

    WheelPicker();
    explicit WheelPicker(Rect frame);
    std::string className() const override { return "WheelPicker"; }

    std::shared_ptr<WheelPickerDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<WheelPickerDataSource> dataSource);
    std::shared_ptr<WheelPickerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WheelPickerDelegate> delegate);

    int numberOfComponents();
    // As last read from the data source.
    int numberOfRows(int component);
    void reloadAllComponents();
    void reloadComponent(int component);

    // −1 when the wheel has no rows (or there is no such wheel).
    int selectedRow(int component);
    // Clamped to the wheel's rows; calls no delegate.
    void selectRow(int row, int component, bool animated = false);
    // The user turns a wheel to `row`: selects it and calls didSelectRow once. False (and nothing
    // happens) for a row or wheel that does not exist.
    bool userSelectRow(int row, int component);

    // The delegate's title, or empty.
    std::string titleForRow(int row, int component);
    // The selected row's title, or empty.
    std::string selectedTitle(int component);

    Size sizeThatFits(Size size) const override;

protected:
    std::string describeContents() const override;

private:
    void ensureLoaded();
    void readComponent(int component);

    std::weak_ptr<WheelPickerDataSource> dataSource_;
    std::weak_ptr<WheelPickerDelegate> delegate_;
    bool loaded_ = false;
    std::vector<int> rows_;
    std::vector<int> selected_;
};

}  // namespace platform::ui
