#pragma once
// The signed shops, ten at a time, newest first, with a bar that counts them. The paging lives in a
// view model whose one command runs one page request at a time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "foundation/service_client/manage_tool.h"
#include "foundation/shell/shop_base_view_controller.h"
#include "platform/reactive/command.h"
#include "platform/reactive/error.h"
#include "platform/reactive/signal.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"

namespace platform {
template <class T>
class Fields;
}

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

namespace operations {
inline constexpr const char* kSignListTitle = "已签约商家";
inline constexpr int kSignListPageSize = 10;
// Province p, city c, district a and street address d as one address: a part the street address
// already holds, a city equal to its province and a district equal to its city are left out.
std::string fullShopAddress(const std::string& p, const std::string& c, const std::string& a, const std::string& d);
}  // namespace operations

struct SignListModel {
    std::string shopId;
    std::string city;
    std::string shopDoorLogo;
    std::string area;
    std::string moduleName;
    std::string shopName;
    std::string shopLogo;
    std::string detailAddress;
    std::string createdTime;
    std::string province;

    static const platform::Fields<SignListModel>& fields();
    static SignListModel fromReply(const nlohmann::ordered_json& object);
};

// One page of the list, the reply's "data": its shops and the count of all signed shops.
struct SignListPage {
    std::vector<SignListModel> list;
    // "total" unchanged, as JSON text; absent when the page has none.
    std::optional<std::string> total;

    static const platform::Fields<SignListPage>& fields();
};

class SignListSuccessModel : public SuccessModel {
public:
    SignListSuccessModel() = default;
    // The whole list to show after this page; nothing when the page is not taken.
    std::optional<std::vector<SignListModel>> signArray;
    std::optional<foundation::FailureRecord> error;
    std::optional<std::int64_t> total;
};

class SignListViewModel : public std::enable_shared_from_this<SignListViewModel> {
public:
    using DataCommand = platform::Command<std::vector<SignListModel>, std::shared_ptr<SignListSuccessModel>>;

    // Executed with the list shown so far; one page request and one result per run, refused while
    // a run goes on. A run is judged by the page and cursor it was sent with.
    DataCommand& getDataCommand();

    std::int64_t page() const { return page_; }
    void setPage(std::int64_t page) { page_ = page; }
    const std::string& time() const { return time_; }
    void setTime(std::string time) { time_ = std::move(time); }
    const std::optional<std::int64_t>& total() const { return total_; }
    void setTotal(std::optional<std::int64_t> total) { total_ = total; }

private:
    platform::Signal<std::shared_ptr<SignListSuccessModel>> run(const std::vector<SignListModel>& shown);

    std::int64_t page_ = 1;
    std::string time_;
    std::optional<std::int64_t> total_;
    std::optional<DataCommand> command_;
};

// The counter bar: "已签约N个商家", N in large red.
class SignListBottomView : public platform::ui::View {
public:
    using View::View;
    void init() override;
    std::string className() const override { return "SignListBottomView"; }
    void layoutSubviews() override;

    // Nothing keeps the text as it is.
    void setTotal(const std::optional<std::int64_t>& total);
    const std::optional<std::int64_t>& total() const { return total_; }
    std::shared_ptr<platform::ui::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::ui::View> topLine() const { return topLine_; }

private:
    void showCount(const std::string& digits);

    std::optional<std::int64_t> total_;
    bool hasLayout_ = false;
    std::shared_ptr<platform::ui::View> topLine_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
};

class SignListCell : public platform::ui::TableViewCell {
public:
    using TableViewCell::TableViewCell;
    void init() override;
    std::string className() const override { return "SignListCell"; }

    void setModel(const SignListModel& model);
    std::shared_ptr<platform::ui::ImageView> logo() const { return logo_; }
    std::shared_ptr<platform::ui::Label> name() const { return name_; }
    std::shared_ptr<platform::ui::Label> address() const { return address_; }
    std::shared_ptr<platform::ui::Label> type() const { return type_; }
    std::shared_ptr<platform::ui::Button> typeButton() const { return typeButton_; }

private:
    std::optional<SignListModel> model_;
    std::shared_ptr<platform::ui::ImageView> logo_;
    std::shared_ptr<platform::ui::Label> name_, address_, type_;
    std::shared_ptr<platform::ui::Button> typeButton_;
    std::shared_ptr<platform::ui::View> line_;
};

class SignListViewController : public ShopBaseViewController,
                               public platform::ui::TableViewDataSource,
                               public platform::ui::TableViewDelegate {
public:
    void init() override;
    std::string className() const override { return "SignListViewController"; }
    void viewDidLoad() override;

    // From the top (pull-down, first load, retry) or the next page.
    void setupData(bool reload);

    const std::vector<SignListModel>& signArray() const { return signArray_; }
    const std::shared_ptr<SignListViewModel>& viewModel() const { return viewModel_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
    std::shared_ptr<SignListBottomView> bottomView() const { return bottomView_.lock(); }
    bool firstShow() const { return firstShow_; }

    int numberOfRows(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const platform::ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    void didSelectRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;

private:
    void setupTableView();
    void setupBottomView();
    void handleResult(const std::shared_ptr<SignListSuccessModel>& result);

    std::weak_ptr<platform::ui::TableView> tableView_;
    std::vector<SignListModel> signArray_;
    std::shared_ptr<SignListViewModel> viewModel_ = std::make_shared<SignListViewModel>();
    bool firstShow_ = false;
    std::weak_ptr<SignListBottomView> bottomView_;
    platform::ScopedDisposable results_;
};
