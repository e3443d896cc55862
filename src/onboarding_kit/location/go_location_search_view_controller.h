/*
 * Declares the search screen that the location picker pushes, together with its search bar. The
 * controller takes five delegate and data-source roles at once: bar-cancel delegate,
 * transition-manager delegate, suggestion-search delegate, and table data source and delegate.
 * Suggestion answers, list rows and row selection therefore all meet in one object. Views are held
 * only through weak references, so their accessors return null once nothing else holds them. The
 * transition manager and the suggestion search are held strongly. The picker installs the
 * LocationOption callback and the shared transition manager before it pushes this screen.
 */
#pragma once
// The place-name search of the location picker: a search-field bar over a list of the map kit's
// suggestions; a tapped suggestion goes back to the picker as (name, latitude, longitude).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/shell/shop_base_view_controller.h"
#include "onboarding_kit/location/search_transition_manager.h"
#include "platform/services/map_kit.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"

namespace platform::ui {
class Button;
class ImageView;
}  // namespace platform::ui

// A suggested place.
struct MapMember {
    std::string keyName;
    platform::services::Coordinate coordinate;
};

class GoLocationSearchTextView;

// Its one hook has an empty default body, so an implementer overrides it only if it needs to react
// to the cancel button.
class GoLocationSearchTextViewDelegate {
public:
    virtual ~GoLocationSearchTextViewDelegate() = default;
    virtual void goLocationSearchTextViewDidClickCancelBtn(GoLocationSearchTextView& /*view*/,
                                                           platform::ui::Button& /*button*/) {}
};

// The search-field bar: the field (Go key, kept clear of the keyboard) and "取消".
class GoLocationSearchTextView : public platform::ui::View, public platform::ui::TextFieldDelegate {
public:
    static constexpr const char* kCancelTitle = "取消";

    using View::View;
    void init() override;
    std::string className() const override { return "GoLocationSearchTextView"; }
    void layoutSubviews() override;
    std::optional<bool> textFieldShouldReturn(platform::ui::TextField& field) override;

    // Held weakly, so the bar never keeps its delegate alive.
    void setDelegate(std::weak_ptr<GoLocationSearchTextViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Each accessor locks a weak reference, so it returns null once nothing else holds that
    // subview.
    std::shared_ptr<platform::ui::TextField> textField() const { return textField_.lock(); }
    std::shared_ptr<platform::ui::Button> btn() const { return btn_.lock(); }
    std::shared_ptr<platform::ui::ImageView> leftImage() const { return leftImage_.lock(); }

private:
    void setupSubViews();
    void didClickCancelBtn(platform::ui::Button& button);

    std::weak_ptr<GoLocationSearchTextViewDelegate> delegate_;
    std::weak_ptr<platform::ui::TextField> textField_;
    std::weak_ptr<platform::ui::Button> btn_;
    std::weak_ptr<platform::ui::ImageView> leftImage_;
    // Starts false and records whether the subviews have already been built.
    bool hasSubViews_ = false;
};

class GoLocationSearchViewController : public ShopBaseViewController,
                                       public GoLocationSearchTextViewDelegate,
                                       public SearchTransitionManagerDelegate,
                                       public platform::services::SuggestionSearchDelegate,
                                       public platform::ui::TableViewDataSource,
                                       public platform::ui::TableViewDelegate {
public:
    // Reuse identifier for the cells of the suggestion list.
    static constexpr const char* kCellID = "kStoreMapCellID";
    using LocationOption = std::function<void(const std::string& name, double latitude, double longitude)>;

    std::string className() const override { return "GoLocationSearchViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // The picker installs a callback that holds the picker weakly. It marks the choice as a search
    // pick, disarms any pending confirmation, recentres the map and stores the name as the next
    // nearby-search keyword.
    void setLocationOption(LocationOption option) { locationOption_ = std::move(option); }
    // The picker passes in its own manager, so both screens share one transition manager.
    void setSearchTransitionManage(std::shared_ptr<SearchTransitionManager> manager) {
        searchTransitionManage_ = std::move(manager);
    }
    const std::shared_ptr<SearchTransitionManager>& searchTransitionManage() const { return searchTransitionManage_; }

    std::shared_ptr<GoLocationSearchTextView> searchText() const { return searchText_.lock(); }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
    const std::vector<MapMember>& searchArray() const { return searchArray_; }
    const std::shared_ptr<platform::services::SuggestionSearch>& suggestionSearch() const { return suggestion_; }

    // ---- Delegates ----------------------------------------------------------------------------------
    void goLocationSearchTextViewDidClickCancelBtn(GoLocationSearchTextView& view, platform::ui::Button& button) override;
    // This and returnConfirmBtn serve SearchTransitionManagerDelegate. The picker fills the same
    // role with returnSearchBtn.
    std::shared_ptr<platform::ui::TextField> returnTextField() override;
    std::shared_ptr<platform::ui::Button> returnConfirmBtn() override;
    void suggestionSearchDidAnswer(platform::services::SuggestionSearch& search,
                                   const platform::services::SuggestionResult& result,
                                   platform::services::MapError error) override;
    int numberOfRows(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const platform::ui::IndexPath& indexPath) override;
    void didSelectRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;

private:
    void setupSubViews();
    void setupTableView();
    void textFieldDidChange();

    // Both this screen and the picker hold it strongly, so it lives as long as either screen does.
    std::shared_ptr<SearchTransitionManager> searchTransitionManage_;
    LocationOption locationOption_;
    std::weak_ptr<GoLocationSearchTextView> searchText_;
    std::weak_ptr<platform::ui::TableView> tableView_;
    // Both values start at 0, so reading them before they are set gives the coordinate (0, 0).
    double localLatitude_ = 0;
    double localLongitude_ = 0;
    // The accessor returns a const reference, and any later change to this vector can invalidate
    // that reference.
    std::vector<MapMember> searchArray_;
    std::shared_ptr<platform::services::SuggestionSearch> suggestion_;
};
