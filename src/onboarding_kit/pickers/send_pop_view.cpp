/*
 * Implements a modal pop-up that dims its host and shows a titled panel listing mixed element
 * kinds, with an optional search field, and reports taps and search text to its delegate.
 * initWithTitleArray builds the view and loads its rows; it must then be added to a host with
 * addPopView or addPopViewToView before startAnimation fades the backdrop in and springs the panel
 * from a tenth of its size. Tapping the backdrop or any row runs stopAnimation, which shrinks the
 * panel, fades the view and removes it from its superview. layoutSubviews sizes the panel from the
 * host bounds, and setHasShowSearchBar moves the list below the field.
 */
#include "onboarding_kit/pickers/send_pop_view.h"

#include <algorithm>

#include "foundation/helpers/string_helpers.h"
#include "platform/base/environment.h"
#include "platform/services/device_info.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/constraint.h"
#include "platform/ui/keyboard_avoidance.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/window.h"

namespace ui = platform::ui;
using NSStringHelpers::nullWithStr;

namespace {

// Shared by init and stopAnimation, so the panel closes to the size it opened from.
constexpr double kClosedScale = 0.1;
constexpr double kPanelMaxWidth = 315;
constexpr double kPanelHeight = 360;
constexpr double kTitleHeight = 44;

}  // namespace

// The element's alternative picks the text: each model type shows its own name or value field, and
// a plain string shows itself, all through nullWithStr. A new alternative in SendPopElement needs
// an overload here, or std::visit will not compile.
std::string sendPopRowText(const SendPopElement& element) {
    struct Text {
        std::string operator()(const RegionMember& member) const { return nullWithStr(member.name); }
        std::string operator()(const RegionCity& city) const { return nullWithStr(city.name); }
        std::string operator()(const ModuleModel& module) const { return nullWithStr(module.moduleName); }
        std::string operator()(const BussinessShopSort& option) const { return nullWithStr(option.value); }
        std::string operator()(const std::string& text) const { return nullWithStr(std::optional<std::string>(text)); }
    };
    return std::visit(Text{}, element);
}

std::shared_ptr<SendPopView> SendPopView::initWithTitleArray(std::vector<SendPopElement> titleArray) {
    auto pop = ui::make<SendPopView>();
    pop->titleArray_ = std::move(titleArray);
    // The reload is needed because the table was set up in init before any rows existed.
    pop->tableView_->reloadData();
    return pop;
}

void SendPopView::init() {
    ui::View::init();
    // The view is sized by the edge constraints added in addPopViewToView, not by a frame.
    setTranslatesAutoresizingMaskIntoConstraints(false);
    setBackgroundColor(platform::Color::clear());
    // Starts invisible; startAnimation fades it in.
    setAlpha(0);

    // The full-size translucent backdrop closes the pop-up when tapped.
    bgBtn_ = ui::make<ui::Button>(ui::ButtonType::Custom);
    bgBtn_->setBackgroundColor(platform::Color::gray(0, 0.3));
    // The action holds only a weak pointer, so the view is not kept alive by its own subview.
    std::weak_ptr<SendPopView> weak = weakAs<SendPopView>();
    bgBtn_->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->didClickBgBtn();
    });

    contentView_ = ui::make<ui::View>();
    contentView_->setBackgroundColor(platform::Color::white());
    contentView_->layer()->setCornerRadius(5);
    contentView_->setClipsToBounds(true);
    contentView_->setAlpha(0);
    // The opening grows the panel from a tenth of its size.
    contentView_->setTransform(platform::AffineTransform::scale(kClosedScale, kClosedScale));

    popTitle_ = ui::make<ui::Label>();
    popTitle_->setFont(platform::Font::boldSystem(16));
    popTitle_->setTextAlignment(ui::TextAlignment::Center);

    tableView_ = ui::make<ui::TableView>();
    tableView_->registerCell(kSendPopViewID, [] { return ui::make<ui::TableViewCell>(); });
    tableView_->setDataSource(weakAs<SendPopView>());
    tableView_->setDelegate(weakAs<SendPopView>());

    addSubview(bgBtn_);
    addSubview(contentView_);
    contentView_->addSubview(popTitle_);
    contentView_->addSubview(tableView_);
}

void SendPopView::layoutSubviews() {
    ui::View::layoutSubviews();
    const auto size = bounds().size;
    bgBtn_->setFrame({0, 0, size.width, size.height});
    // For example, a 375 by 667 host gives width min(315, 315) = 315 and height min(360, 547) =
    // 360, while a 300-wide host gives 240. The max with 0 keeps sizes non-negative on tiny hosts.
    const double width = std::min(kPanelMaxWidth, std::max(0.0, size.width - 60));
    const double height = std::min(kPanelHeight, std::max(0.0, size.height - 120));
    // The panel keeps its transform; only its size and centre are set.
    contentView_->setBounds({0, 0, width, height});
    contentView_->setCenter({size.width / 2, size.height / 2});
    popTitle_->setFrame({0, 0, width, kTitleHeight});
    if (searchBar_) searchBar_->setFrame({0, kTitleHeight + 10, width, 30});
    // listTop_ is set by setHasShowSearchBar, and the list takes the rest of the panel height.
    tableView_->setFrame({0, listTop_, width, std::max(0.0, height - listTop_)});
}

void SendPopView::setTitleString(std::string title) {
    titleString_ = std::move(title);
    popTitle_->setText(titleString_);
}

void SendPopView::addPopView() { addPopViewToView(nullptr); }

void SendPopView::addPopViewToView(const std::shared_ptr<ui::View>& view) {
    std::shared_ptr<ui::View> host = view;
    // With no view given, the key window hosts the pop-up. With neither, nothing is added and
    // later animations run on a detached view.
    if (!host) host = platform::env().get<ui::Application>().keyWindow();
    if (!host) return;
    host->addSubview(sharedAs<ui::View>());
    const std::map<std::string, std::shared_ptr<ui::View>> views = {{"popView", sharedAs<ui::View>()}};
    // Pins the pop-up to all four host edges, so the backdrop covers the whole host.
    host->addConstraints(ui::LayoutConstraint::withVisualFormat("H:|-0-[popView]-0-|", views));
    host->addConstraints(ui::LayoutConstraint::withVisualFormat("V:|-0-[popView]-0-|", views));
}

void SendPopView::startAnimation() {
    std::weak_ptr<SendPopView> weak = weakAs<SendPopView>();
    // The backdrop fades in over 0.1 s first. Only when that ends does the panel spring to full
    // alpha and identity scale over 0.3 s.
    ui::animate(
        0.1, [weak] {
            if (auto self = weak.lock()) self->setAlpha(1);
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            ui::AnimationOptions options;
            options.curve = ui::AnimationCurve::EaseIn;
            std::weak_ptr<ui::View> panel = self->contentView_;
            ui::animateWithSpring(0.3, 0, 0.8, 0.8, options, [panel] {
                if (auto shown = panel.lock()) {
                    shown->setAlpha(1);
                    shown->setTransform(platform::AffineTransform::identity());
                }
            });
        });
}

void SendPopView::stopAnimation() {
    std::weak_ptr<SendPopView> weak = weakAs<SendPopView>();
    ui::AnimationOptions options;
    options.curve = ui::AnimationCurve::EaseOut;
    // The panel shrinks and fades over 0.2 s. Then, in the completion, the whole view fades and is
    // removed from its host.
    ui::animate(
        0.2, 0, options,
        [weak] {
            if (auto self = weak.lock()) {
                self->contentView_->setAlpha(0);
                self->contentView_->setTransform(platform::AffineTransform::scale(kClosedScale, kClosedScale));
            }
        },
        [weak](bool) {
            ui::animate(0.2, [weak] {
                auto self = weak.lock();
                if (!self) return;
                self->setAlpha(0);
                self->removeFromSuperview();
            });
        });
}

void SendPopView::didClickBgBtn() { stopAnimation(); }

void SendPopView::setHasShowSearchBar(bool show) {
    // The field is built only the first time show turns true. Later false values just record the
    // flag and leave the field in place.
    const bool wasShown = hasShowSearchBar_;
    hasShowSearchBar_ = show;
    if (!show || wasShown || searchBar_) return;
    searchBar_ = ui::make<ui::TextField>();
    searchBar_->setPlaceholder(kSendPopSearchPlaceholder);
    searchBar_->setDelegate(weakAs<SendPopView>());
    std::weak_ptr<SendPopView> weak = weakAs<SendPopView>();
    searchBar_->addAction(ui::ControlEvent::EditingChanged, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->searchTextChanged();
    });
    platform::env().get<ui::KeyboardAvoidance>().registerView(searchBar_);
    contentView_->addSubview(searchBar_);
    // The bar sits 10 below the title with the list under it; on 8.x systems the bar overlaps the
    // list by 40 and the list is inset by as much.
    const double version = platform::env().get<platform::services::DeviceInfo>().systemVersionNumber();
    const bool eightX = version >= 8.0 && version < 9.0;
    // For example, without 8.x listTop_ is 44 + 10 + 30 = 84. On 8.x it is 44, with a top content
    // inset of 40.
    listTop_ = kTitleHeight + 10 + 30 - (eightX ? 40 : 0);
    if (eightX) {
        auto inset = tableView_->contentInset();
        inset.top = 40;
        tableView_->setContentInset(inset);
    }
    // Layout must run again so the field and list take their new frames.
    setNeedsLayout();
}

void SendPopView::searchTextChanged() {
    // The table is passed so the delegate can change and reload the rows; this view filters
    // nothing itself.
    if (auto delegate = this->delegate()) delegate->sendPopViewDidClickSearchBarWithText(*this, searchBar_->text(), *tableView_);
}

int SendPopView::numberOfRows(ui::TableView& /*tableView*/, int /*section*/) {
    return static_cast<int>(titleArray_.size());
}

std::shared_ptr<ui::TableViewCell> SendPopView::cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeue(kSendPopViewID, indexPath);
    // Rows outside titleArray_ keep whatever text the reused cell had.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(titleArray_.size())) {
        cell->textLabel()->setText(sendPopRowText(titleArray_[static_cast<std::size_t>(indexPath.row)]));
    }
    return cell;
}

void SendPopView::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRow(indexPath, true);
    // Keep this pop-up while it reports: the delegate may do anything, and closing comes after.
    auto self = sharedAs<SendPopView>();
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(titleArray_.size())) {
        if (auto delegate = this->delegate()) {
            delegate->sendPopViewDidClickCellWithMember(*this, titleArray_[static_cast<std::size_t>(indexPath.row)]);
        }
    }
    // Closing follows any tap, even on a row outside the array or with no delegate.
    stopAnimation();
}
