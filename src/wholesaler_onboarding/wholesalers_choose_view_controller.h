#pragma once
// "选择入驻模块": the business modules open in one wholesale market. A module without options is
// chosen by tapping its row; a module with options unfolds into a grid of option buttons headed by
// "全部". "确定" hands the chosen modules on: to a new wholesaler form the first time, back to the form
// (with "kSendBussinessAndSaller") on a re-choice.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/shell/screen_registry.h"
#include "foundation/shell/shop_base_view_controller.h"
#include "onboarding_kit/onboarding_service/wholesalers_records.h"
#include "platform/reactive/signal.h"
#include "platform/ui/alert.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "wholesaler_onboarding/wholesalers_choose_view_model.h"

namespace wholesaler_onboarding {

inline constexpr const char* kModuleChooserTitle = "选择入驻模块";
inline constexpr const char* kModuleChooserConfirm = "确定";
inline constexpr const char* kChooseOneModule = "请至少选择一个模块进行入驻";
inline constexpr const char* kNoModulesAlertTitle = "提示";
inline constexpr const char* kNoModulesAlertMessage =
    "当前专业批发城尚未开放入驻模块，如需帮助，请致电客服电话：400-000-0000";

// The wholesaler module chooser's inputs: the chosen market and its id.
class ModuleChooserInput {
public:
    virtual ~ModuleChooserInput() = default;
    virtual void setPlazaId(const std::string& /*plazaId*/) {}
    virtual void setBussinessModel(std::shared_ptr<WholesalersBussinessListModel> /*market*/) {}
};
inline constexpr const char* kNoModulesAlertButton = "我知道了";
inline constexpr const char* kWholesalersChooseCellID = "kWholesalersChooseCellID";

}  // namespace wholesaler_onboarding

// The first option's button, "全部".
class WholesalersChooseAllBtn : public platform::ui::Button {
public:
    WholesalersChooseAllBtn() : Button(platform::ui::ButtonType::Custom) {}
    void init() override;
    std::string className() const override { return "WholesalersChooseAllBtn"; }
    void setSelected(bool selected) override;
};

// Every other option's button.
class WholesalersChooseNormalBtn : public platform::ui::Button {
public:
    WholesalersChooseNormalBtn() : Button(platform::ui::ButtonType::Custom) {}
    void init() override;
    std::string className() const override { return "WholesalersChooseNormalBtn"; }
    void setSelected(bool selected) override;
};

// The row's own button: it shows the module's title and mark, so a finger naming them taps the row.
class WholesalersChooseRowButton : public platform::ui::Button {
public:
    WholesalersChooseRowButton() : Button(platform::ui::ButtonType::Custom) {}
    std::string className() const override { return "WholesalersChooseRowButton"; }
    std::vector<std::string> shownTexts() const override { return platform::ui::textsOfSubviews(*this); }
};

class WholesalersChooseCell;
class WholesalersChooseCellDelegate {
public:
    virtual ~WholesalersChooseCellDelegate() = default;
    virtual void wholesalersChooseCellDidClickBtnExpend(WholesalersChooseCell& /*cell*/, platform::ui::Button& /*button*/) {}
    virtual void wholesalersChooseCellDidClickSortBtn(WholesalersChooseCell& /*cell*/, platform::ui::Button& /*button*/) {}
};

// One module row; it only applies the layout its frame computed.
class WholesalersChooseCell : public platform::ui::TableViewCell {
public:
    WholesalersChooseCell()
        : TableViewCell(platform::ui::TableViewCellStyle::Default, wholesaler_onboarding::kWholesalersChooseCellID) {}
    void init() override;
    std::string className() const override { return "WholesalersChooseCell"; }
    // None of its own: a finger names the module's title or one option button, each where it shows,
    // not the whole row (whose centre lies among the options once unfolded).
    std::vector<std::string> shownTexts() const override { return {}; }

    void setModelFrame(std::shared_ptr<WholesalersChooseFrame> frame);
    const std::shared_ptr<WholesalersChooseFrame>& modelFrame() const { return modelFrame_; }
    void setDelegate(std::weak_ptr<WholesalersChooseCellDelegate> delegate) { delegate_ = std::move(delegate); }

    // Touch-up inside the row: unfold or fold a module with options, toggle one without.
    void didClickInnerView(platform::ui::Button& button);
    // Touch-down on an option (its tag is the option's index).
    void didClickSortBtn(platform::ui::Button& button);

    std::shared_ptr<platform::ui::Button> innerView() const { return innerView_.lock(); }
    std::shared_ptr<platform::ui::ImageView> iconImage() const { return iconImage_.lock(); }
    std::shared_ptr<platform::ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<platform::ui::Label> selectedLabel() const { return selectedLabel_.lock(); }
    std::shared_ptr<platform::ui::ImageView> arrowImage() const { return arrowImage_.lock(); }
    std::shared_ptr<platform::ui::View> contractView() const { return contractView_.lock(); }
    const std::vector<std::shared_ptr<platform::ui::Button>>& btnArray() const { return btnArray_; }

private:
    std::weak_ptr<platform::ui::Button> innerView_;
    std::weak_ptr<platform::ui::ImageView> iconImage_;
    std::weak_ptr<platform::ui::Label> titleLabel_;
    std::weak_ptr<platform::ui::Label> selectedLabel_;
    std::weak_ptr<platform::ui::ImageView> arrowImage_;
    std::weak_ptr<platform::ui::ImageView> centerLineImage_;
    std::weak_ptr<platform::ui::View> contractView_;
    std::weak_ptr<platform::ui::ImageView> bottomLineImage_;
    std::vector<std::shared_ptr<platform::ui::Button>> btnArray_;
    std::shared_ptr<WholesalersChooseFrame> modelFrame_;
    std::weak_ptr<WholesalersChooseCellDelegate> delegate_;
};

class WholesalersChooseViewController : public ShopBaseViewController,
                                        public platform::ui::TableViewDataSource,
                                        public platform::ui::TableViewDelegate,
                                        public WholesalersChooseCellDelegate,
                                        public platform::ui::AlertDelegate,
                                        public wholesaler_onboarding::ModuleChooserInput {
public:
    std::string className() const override { return "WholesalersChooseViewController"; }

    // ---- Set by the opener ----------------------------------------------------------------------
    void setPlazaId(const std::string& plazaId) override { plazaId_ = plazaId; }
    const std::string& plazaId() const { return plazaId_; }
    void setBussinessModel(std::shared_ptr<WholesalersBussinessListModel> market) override {
        bussinessModel_ = std::move(market);
    }
    const std::shared_ptr<WholesalersBussinessListModel>& bussinessModel() const { return bussinessModel_; }
    void setIsReelect(bool reelect) { isReelect_ = reelect; }
    bool isReelect() const { return isReelect_; }
    void setSelectedArray(WholesalersChooseList list) { selectedArray_ = std::move(list); }
    const WholesalersChooseList& selectedArray() const { return selectedArray_; }

    void viewDidLoad() override;
    // Leaving while the modules load takes the loading HUD down with the screen.
    void viewWillDisappear(bool animated) override;
    void setupTableView();
    void setupNavBar();
    // The module request; also the retry after a transport failure.
    void setupData();
    void didClickConfirmBtn();

    WholesalersChooseViewModel& viewModel();
    bool firstShow() const { return firstShow_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }

    // ---- Table ------------------------------------------------------------------------------------
    int numberOfRows(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const platform::ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView& tableView,
                                       const platform::ui::IndexPath& indexPath) override;

    // ---- Cells and the alert ------------------------------------------------------------------------
    void wholesalersChooseCellDidClickBtnExpend(WholesalersChooseCell& cell, platform::ui::Button& button) override;
    void wholesalersChooseCellDidClickSortBtn(WholesalersChooseCell& cell, platform::ui::Button& button) override;
    void alertClicked(platform::ui::Alert& alert, int buttonIndex) override;

private:
    void handleResult(const WholesalersChooseViewModel::Result& result);
    // Keeps the order of first choice; a touched module replaces its earlier entry in place.
    void updateChosen(const std::shared_ptr<WholesalersChooseModel>& module);
    void reloadCell(WholesalersChooseCell& cell);

    std::string plazaId_;
    std::shared_ptr<WholesalersBussinessListModel> bussinessModel_;
    bool isReelect_ = false;
    WholesalersChooseList selectedArray_;
    std::unique_ptr<WholesalersChooseViewModel> viewModel_;
    bool firstShow_ = false;
    bool subscribed_ = false;
    platform::ScopedDisposable resultSubscription_;
    std::weak_ptr<platform::ui::TableView> tableView_;
};
