/*
 * Shows the top navigation item as a bar. setItems stores the items, rebuild turns the top item
 * into subviews (back button, left and right bar items, title view or label), and layoutSubviews
 * places them. rebuild registers change callbacks on the top item, the one below it and each shown
 * bar item, so a change rebuilds the bar. Unset looks fall back to the shared Appearance, and
 * pressing back pops the owning controller.
 */
#include "platform/ui/navigation_bar.h"

#include <algorithm>

#include "platform/base/environment.h"
#include "platform/media/image.h"
#include "platform/ui/button.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"

namespace platform::ui {

namespace {
// Gap between the bar's edges and the outermost items, in points.
constexpr double kEdgeMargin = 8;
constexpr double kItemSpacing = 8;
constexpr double kItemFontSize = 17;

Appearance& appearance() { return env().get<Appearance>(); }
}  // namespace

NavigationBar::NavigationBar() = default;
NavigationBar::~NavigationBar() = default;

void NavigationBar::init() {
    View::init();
    setAutoresizingMask(Autoresizing::FlexibleWidth);
}

// ---- Items -----------------------------------------------------------------------------------------

void NavigationBar::setItems(std::vector<NavigationItemPtr> items) {
    mainThreadOnly("NavigationBar::setItems");
    items_ = std::move(items);
    rebuild();
}

NavigationItemPtr NavigationBar::backItem() const {
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

std::string NavigationBar::title() const {
    auto top = topItem();
    return top ? top->title() : std::string();
}

// Shown only with a top item and one below it, when the top item has no left bar items and doesn't
// hide the back button.
bool NavigationBar::isBackButtonShown() const {
    auto top = topItem();
    return top && items_.size() > 1 && top->leftBarButtonItems().empty() && !top->hidesBackButton();
}

// The back item's own backBarButtonItem title wins over its title; empty when there is no back
// item.
std::string NavigationBar::backButtonTitle() const {
    auto back = backItem();
    if (!back) return {};
    if (auto item = back->backBarButtonItem()) return item->title();
    return back->title();
}

// Returns false and does nothing when the back button isn't shown or the owning controller is
// gone; otherwise it pops animated.
bool NavigationBar::pressBack() {
    mainThreadOnly("NavigationBar::pressBack");
    if (!isBackButtonShown()) return false;
    auto owner = owner_.lock();
    if (!owner) return false;
    owner->popViewController(true);
    return true;
}

std::shared_ptr<View> NavigationBar::viewForItem(const BarItem& item) const {
    for (auto& placed : placed_) {
        if (placed.item.get() == &item) return placed.view;
    }
    return nullptr;
}

bool NavigationBar::isItemView(const View& view) const {
    if (backButton_.get() == &view || titleView_.get() == &view) return true;
    return std::any_of(placed_.begin(), placed_.end(), [&](const Placed& p) { return p.view.get() == &view; });
}

// Custom and title views are detached only while still in this bar, as another view may hold them
// by now.
void NavigationBar::removeItemViews() {
    for (auto& placed : placed_) {
        if (placed.view && placed.view->superview().get() == this) placed.view->removeFromSuperview();
    }
    placed_.clear();
    if (backButton_) backButton_->removeFromSuperview();
    backButton_.reset();
    if (titleView_ && titleView_->superview().get() == this) titleView_->removeFromSuperview();
    titleView_.reset();
}

// Spaces get no view and count only by width in layout; custom views are used as they are;
// otherwise a system button is built from the item's title, image, enabled state and tag.
std::shared_ptr<View> NavigationBar::makeItemView(const std::shared_ptr<BarItem>& item) {
    if (item->isSpace()) return nullptr;
    if (item->customView()) return item->customView();
    auto button = Button::withType(ButtonType::System);
    if (!item->title().empty()) button->setTitle(item->title());
    if (item->image()) button->setImage(item->image());
    TextAttributes attributes = appearance().barItem.titleAttributesFor(ControlStates::Normal);
    Font font = attributes.font.value_or(Font::system(kItemFontSize));
    if (item->style() == BarItem::Style::Done) font.bold = true;
    button->titleLabel()->setFont(font);
    // The appearance's normal title colour wins, then the item's tint, then the appearance's bar
    // item tint, then the bar's effective tint.
    Color color = attributes.color ? *attributes.color
                                   : item->tintColor().value_or(appearance().barItem.tintColor.value_or(effectiveTintColor()));
    button->setTitleColor(color);
    TextAttributes disabled = appearance().barItem.titleAttributesFor(ControlStates::Disabled);
    // A disabled colour is set only when the appearance gives one.
    if (disabled.color) button->setTitleColor(disabled.color, ControlStates::Disabled);
    button->setEnabled(item->isEnabled());
    button->setTag(item->tag());
    // The action holds the item weakly, so the button doesn't keep it alive.
    std::weak_ptr<BarItem> weakItem = item;
    button->addAction(
        ControlEvent::TouchUpInside,
        [weakItem](Control&) {
            if (auto i = weakItem.lock()) i->press();
        },
        item);
    button->sizeToFit();
    return button;
}

// Every item view is torn down and built again, then laid out at once; as the callback for each
// watched change, one title change redoes the whole bar.
void NavigationBar::rebuild() {
    // Follow the top item and the one below (its title is the back title): a change rebuilds the views.
    auto top = topItem();
    std::vector<NavigationItemPtr> watch;
    if (top) watch.push_back(top);
    if (auto back = backItem()) watch.push_back(back);
    // Registrations move only when the top or back item changes, so repeated rebuilds for the same
    // items don't stack callbacks on them.
    if (watched_ != watch) {
        for (auto& item : watched_) item->changes().removeOwner(watchToken_.get());
        watched_ = watch;
        // A weak self keeps the items' callbacks from holding the bar alive; the cast back is
        // needed because sharedAs yields a View.
        std::weak_ptr<View> weakSelf = sharedAs<View>();
        for (auto& item : watched_) {
            item->changes().add(
                [weakSelf] {
                    if (auto self = std::static_pointer_cast<NavigationBar>(weakSelf.lock())) self->rebuild();
                },
                watchToken_);
        }
    }
    // Watch the shown bar items too: a title or enabled change shows at once.
    for (auto& placed : placed_) {
        // Drops the callbacks on the bar items shown so far before placed_ is cleared, or each
        // rebuild would add one more to items still shown.
        if (placed.item) placed.item->changes().removeOwner(watchToken_.get());
    }
    removeItemViews();
    if (!top) {
        setNeedsLayout();
        return;
    }

    if (isBackButtonShown()) {
        auto back = Button::withType(ButtonType::System);
        back->setTitle(backButtonTitle());
        if (auto indicator = backIndicatorImage()) back->setImage(indicator);
        TextAttributes attributes = appearance().barItem.titleAttributesFor(ControlStates::Normal);
        back->titleLabel()->setFont(attributes.font.value_or(Font::system(kItemFontSize)));
        back->setTitleColor(attributes.color.value_or(appearance().barItem.tintColor.value_or(effectiveTintColor())));
        std::weak_ptr<View> weakSelf = sharedAs<View>();
        back->addAction(ControlEvent::TouchUpInside, [weakSelf](Control&) {
            if (auto self = std::static_pointer_cast<NavigationBar>(weakSelf.lock())) self->pressBack();
        });
        back->sizeToFit();
        backButton_ = back;
        addSubview(back);
    }
    auto place = [&](const std::vector<BarItemPtr>& items, bool left) {
        for (auto& item : items) {
            if (!item) continue;
            auto view = makeItemView(item);
            // Spaces are recorded too, with a null view, so layout still reserves their width.
            placed_.push_back({item, view, left});
            if (view) {
                view->removeFromSuperview();
                addSubview(view);
            }
            std::weak_ptr<View> weakSelf = sharedAs<View>();
            item->changes().add(
                [weakSelf] {
                    if (auto self = std::static_pointer_cast<NavigationBar>(weakSelf.lock())) self->rebuild();
                },
                watchToken_);
        }
    };
    // Left items are placed before right ones; on each side the first item sits nearest the bar's
    // edge.
    place(top->leftBarButtonItems(), true);
    place(top->rightBarButtonItems(), false);

    // A custom title view wins over the title text; with neither, no title is shown.
    if (top->titleView()) {
        titleView_ = top->titleView();
        titleView_->removeFromSuperview();
        addSubview(titleView_);
    } else if (!top->title().empty()) {
        // Without title attributes the label is bold 17pt and black.
        auto label = make<Label>();
        label->setText(top->title());
        TextAttributes attributes = titleTextAttributes();
        label->setFont(attributes.font.value_or(Font::boldSystem(kItemFontSize)));
        label->setTextColor(attributes.color.value_or(Color::black()));
        label->sizeToFit();
        titleView_ = label;
        addSubview(label);
    }
    setNeedsLayout();
    layoutIfNeeded();
}

// Back button and left items advance from the left margin, right items from the right, each
// centred vertically; the title is centred, then kept between them. With width 320, a 60pt back
// button and one 40pt right item, left ends at 76 and right at 264, so a 100pt title sits at 110
// and a 200pt one at 76.
void NavigationBar::layoutSubviews() {
    View::layoutSubviews();
    Rect b = bounds();
    auto centreY = [&](View& v) {
        Rect f = v.frame();
        return (b.height() - f.height()) / 2;
    };
    double left = kEdgeMargin;
    if (backButton_) {
        Rect f = backButton_->frame();
        backButton_->setFrame({left, centreY(*backButton_), f.width(), f.height()});
        left += f.width() + kItemSpacing;
    }
    double right = b.width() - kEdgeMargin;
    for (auto& placed : placed_) {
        // A space has no view, so its item's width is used.
        double width = placed.view ? placed.view->frame().width() : placed.item->width();
        if (placed.left) {
            if (placed.view) placed.view->setFrame({left, centreY(*placed.view), width, placed.view->frame().height()});
            left += width + kItemSpacing;
        } else {
            right -= width;
            if (placed.view) placed.view->setFrame({right, centreY(*placed.view), width, placed.view->frame().height()});
            right -= kItemSpacing;
        }
    }
    if (titleView_) {
        Rect f = titleView_->frame();
        double x = (b.width() - f.width()) / 2;
        x = std::max(x, left);
        // A title too wide for the middle moves left to clear the right items, but never past the
        // left ones.
        if (x + f.width() > right) x = std::max(left, right - f.width());
        titleView_->setFrame({x, centreY(*titleView_), f.width(), f.height()});
    }
}

// ---- Looks -----------------------------------------------------------------------------------------

void NavigationBar::setBarBackgroundColor(std::optional<Color> color) {
    mainThreadOnly("NavigationBar::setBarBackgroundColor");
    barBackgroundColor_ = color;
}

// Unset values fall back to the shared navigation bar appearance, as do the images and title
// attributes below.
std::optional<Color> NavigationBar::barTintColor() const {
    return barTintColor_ ? barTintColor_ : appearance().navigationBar.barTintColor;
}

void NavigationBar::setBarTintColor(std::optional<Color> color) {
    mainThreadOnly("NavigationBar::setBarTintColor");
    barTintColor_ = color;
}

std::shared_ptr<const Image> NavigationBar::backgroundImage() const {
    return backgroundImage_ ? backgroundImage_ : appearance().navigationBar.backgroundImage;
}

void NavigationBar::setBackgroundImage(std::shared_ptr<const Image> image) {
    mainThreadOnly("NavigationBar::setBackgroundImage");
    backgroundImage_ = std::move(image);
}

std::shared_ptr<const Image> NavigationBar::shadowImage() const {
    // hasShadowImage_ lets an explicitly set null image override the appearance's, which a plain
    // null check could not.
    return hasShadowImage_ ? shadowImage_ : appearance().navigationBar.shadowImage;
}

void NavigationBar::setShadowImage(std::shared_ptr<const Image> image) {
    mainThreadOnly("NavigationBar::setShadowImage");
    shadowImage_ = std::move(image);
    hasShadowImage_ = true;
}

TextAttributes NavigationBar::titleTextAttributes() const {
    return titleAttributes_ ? *titleAttributes_ : appearance().navigationBar.titleTextAttributes;
}

void NavigationBar::setTitleTextAttributes(std::optional<TextAttributes> attributes) {
    mainThreadOnly("NavigationBar::setTitleTextAttributes");
    titleAttributes_ = std::move(attributes);
    // Rebuilds because the title label takes its font and colour from these attributes.
    rebuild();
}

std::shared_ptr<const Image> NavigationBar::backIndicatorImage() const {
    return backIndicatorImage_ ? backIndicatorImage_ : appearance().navigationBar.backIndicatorImage;
}

void NavigationBar::setBackIndicatorImage(std::shared_ptr<const Image> image) {
    mainThreadOnly("NavigationBar::setBackIndicatorImage");
    backIndicatorImage_ = std::move(image);
    rebuild();
}

std::shared_ptr<const Image> NavigationBar::backIndicatorTransitionMaskImage() const {
    return backIndicatorMaskImage_ ? backIndicatorMaskImage_
                                   : appearance().navigationBar.backIndicatorTransitionMaskImage;
}

void NavigationBar::setBackIndicatorTransitionMaskImage(std::shared_ptr<const Image> image) {
    mainThreadOnly("NavigationBar::setBackIndicatorTransitionMaskImage");
    backIndicatorMaskImage_ = std::move(image);
}

// The bar's own tint, then the appearance's navigation bar tint, then tintColor().
Color NavigationBar::effectiveTintColor() const {
    if (auto own = ownTintColor()) return *own;
    if (auto shared = appearance().navigationBar.tintColor) return *shared;
    return tintColor();
}

std::string NavigationBar::describeContents() const {
    std::string text = "title=\"" + title() + "\"";
    if (isBackButtonShown()) text += " back=\"" + backButtonTitle() + "\"";
    return text;
}

}  // namespace platform::ui
