#pragma once
// A modal pop-up over the whole window: a rounded panel with a title and a one-column list. A row tap
// reports the element and closes; a tap outside the panel closes without a report. While shown, only
// the window holds it; once closed it is removed and freed.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "onboarding_kit/form_model/bussiness_model.h"
#include "onboarding_kit/form_model/module_model.h"
#include "onboarding_kit/regions/address_tool.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

inline constexpr const char* kSendPopViewID = "kSendPopViewID";
inline constexpr const char* kSendPopSearchPlaceholder = "请输入关键字";

// What a pop-up lists: provinces, cities, modules, options or texts.
using SendPopElement = std::variant<RegionMember, RegionCity, ModuleModel, BussinessShopSort, std::string>;

// The text a row shows for an element (null-guarded).
std::string sendPopRowText(const SendPopElement& element);

class SendPopView;
class SendPopViewDelegate {
public:
    virtual ~SendPopViewDelegate() = default;
    // The tapped element as given; read the pop-up's tag to tell lists apart.
    virtual void sendPopViewDidClickCellWithMember(SendPopView& /*view*/, const SendPopElement& /*member*/) {}
    virtual void sendPopViewDidClickSearchBarWithText(SendPopView& /*view*/, const std::string& /*text*/,
                                                      platform::ui::TableView& /*tableView*/) {}
};

class SendPopView : public platform::ui::View,
                    public platform::ui::TableViewDataSource,
                    public platform::ui::TableViewDelegate,
                    public platform::ui::TextFieldDelegate {
public:
    // Resting top of the search bar for the keyboard avoidance.
    static constexpr double kSearchBarRestingTop = 55;

    static std::shared_ptr<SendPopView> initWithTitleArray(std::vector<SendPopElement> titleArray);

    void init() override;
    std::string className() const override { return "SendPopView"; }
    void layoutSubviews() override;

    const std::vector<SendPopElement>& titleArray() const { return titleArray_; }
    const std::string& titleString() const { return titleString_; }
    void setTitleString(std::string title);
    std::shared_ptr<SendPopViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SendPopViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // Into the key window, pinned to its four edges.
    void addPopView();
    // Into the view (none: the key window), pinned to its four edges.
    void addPopViewToView(const std::shared_ptr<platform::ui::View>& view);
    void startAnimation();
    void stopAnimation();

    bool hasShowSearchBar() const { return hasShowSearchBar_; }
    // No caller switches it on; kept for the lists that may grow long.
    void setHasShowSearchBar(bool show);

    const std::shared_ptr<platform::ui::View>& contentView() const { return contentView_; }
    const std::shared_ptr<platform::ui::Label>& popTitle() const { return popTitle_; }
    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::ui::Button>& bgBtn() const { return bgBtn_; }
    const std::shared_ptr<platform::ui::TextField>& searchBar() const { return searchBar_; }

    // ---- List ------------------------------------------------------------------------------------
    int numberOfRows(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const platform::ui::IndexPath& indexPath) override;
    void didSelectRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;

private:
    void didClickBgBtn();
    void searchTextChanged();

    std::vector<SendPopElement> titleArray_;
    std::string titleString_;
    std::weak_ptr<SendPopViewDelegate> delegate_;
    bool hasShowSearchBar_ = false;
    std::shared_ptr<platform::ui::Button> bgBtn_;
    std::shared_ptr<platform::ui::View> contentView_;
    std::shared_ptr<platform::ui::Label> popTitle_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::TextField> searchBar_;
    // The list's top below the title; the search bar takes that place when shown.
    double listTop_ = 44;
};
