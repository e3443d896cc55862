/*
 * Runs one app-wide loading HUD: a GIF with an optional title below it, inside a full-size overlay
 * control. All static calls go through shareView, which makes the HUD once per Environment and
 * forwards to instance setters; those setters ignore calls made during init. Showing attaches the
 * overlay, loads the GIF, sets the title and lays out. Dismissing fades over 0.5 s and then drops
 * every part, and the parts are rebuilt lazily at the next show. Each stage posts a notification,
 * which observers added at the first show turn into a status code for the delegate and the status
 * block.
 */
#include "foundation/controls/pts_progress_hud.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/base/environment.h"
#include "platform/data/bundle.h"
#include "platform/media/image.h"
#include "platform/ui/animation.h"
#include "platform/ui/control.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/screen.h"
#include "platform/ui/touch.h"
#include "platform/ui/window.h"

namespace ui = platform::ui;
using platform::Rect;

namespace {

// Environment component owning the one HUD. The HUD sits inside its own overlay while shown, which the
// overlay holds strongly, so the end of the Environment takes it out of every view to let both go.
class PTSProgressHUDShared {
public:
    static std::shared_ptr<PTSProgressHUDShared> create(platform::Environment&) {
        return std::make_shared<PTSProgressHUDShared>();
    }
    ~PTSProgressHUDShared() {
        if (hud) hud->tearDown();
    }
    std::shared_ptr<PTSProgressHUD> hud;
};

// This is only used when shareView first makes the HUD: the key window's bounds if there is a key
// window, otherwise the main screen's bounds.
Rect initialFrame() {
    if (auto key = platform::env().get<ui::WindowRegistry>().keyWindow()) return key->bounds();
    return ui::Screen::main().bounds();
}

// A missing resource gives null, and the GIF view then shows no image.
std::shared_ptr<const platform::Image> loadGif(const std::string& name) {
    auto bytes = platform::bundle().resource(name);
    if (!bytes) return nullptr;
    return platform::Image::fromData(std::move(*bytes));
}

}  // namespace

// ---- Class operations ---------------------------------------------------------------------------------

std::shared_ptr<PTSProgressHUD> PTSProgressHUD::shareView() {
    // The HUD is made lazily here and reused for as long as the Environment lasts.
    auto& shared = platform::env().get<PTSProgressHUDShared>();
    if (!shared.hud) shared.hud = ui::make<PTSProgressHUD>(initialFrame());
    return shared.hud;
}

// The default name is only the fallback: a name stored with setGifImageName still wins in
// showProgressWithImagePath.
void PTSProgressHUD::show() { showWithGifImagePath(std::string(kDefaultGifName), std::nullopt); }

void PTSProgressHUD::showWithGifImagePath(const std::optional<std::string>& gifName,
                                          const std::optional<std::string>& title) {
    shareView()->showProgressWithImagePath(gifName, title);
}

void PTSProgressHUD::showWithGifImagePath(const std::optional<std::string>& gifName,
                                          const std::optional<std::string>& title, const ViewPtr& toView) {
    auto hud = shareView();
    // A null view keeps the toView set earlier rather than clearing it.
    if (toView) hud->instanceSetToView(toView);
    hud->showProgressWithImagePath(gifName, title);
}

void PTSProgressHUD::showToView(const ViewPtr& view) {
    showWithGifImagePath(std::string(kDefaultGifName), std::nullopt, view);
}

void PTSProgressHUD::hide() {
    // isVisible goes through shareView, so calling hide before the HUD has ever been shown makes
    // the HUD without showing it.
    if (isVisible()) shareView()->dismiss();
}

void PTSProgressHUD::hideOver(const ViewPtr& view) {
    const auto& hud = platform::env().get<PTSProgressHUDShared>().hud;
    // This reads the component directly, so no HUD is made just to check. It hides only when the
    // HUD was set to show over this very view.
    if (view && hud && hud->toView() == view) hide();
}

// The comparison is exact: init leaves alpha at 0 and show sets it to 1, so any other alpha counts
// as not visible.
bool PTSProgressHUD::isVisible() { return shareView()->alpha() == 1.0; }

void PTSProgressHUD::setGifImageName(const std::optional<std::string>& name) {
    shareView()->instanceSetGifImageName(name);
}
void PTSProgressHUD::setTitleStr(const std::optional<std::string>& title) { shareView()->instanceSetTitleStr(title); }
void PTSProgressHUD::setTitleColor(const platform::Color& color) { shareView()->instanceSetTitleColor(color); }
void PTSProgressHUD::setTitleSize(const platform::Font& font) { shareView()->instanceSetTitleSize(font); }
void PTSProgressHUD::setTitleMargin(double margin) { shareView()->instanceSetTitleMargin(margin); }
// The ratio is clamped to [-1, 1]: for example, 1.5 becomes 1.0 and -3 becomes -1.
void PTSProgressHUD::setGifImgRatio(double ratio) {
    // NaN is no ratio at all; it would spread into every frame.
    shareView()->instanceSetGifImgRatio(std::isnan(ratio) ? 0.0 : std::clamp(ratio, -1.0, 1.0));
}
void PTSProgressHUD::setBgColor(const platform::Color& color) { shareView()->instanceSetBgColor(color); }
void PTSProgressHUD::setToView(const ViewPtr& view) { shareView()->instanceSetToView(view); }
void PTSProgressHUD::setviewForExtension(const ViewPtr& view) { shareView()->instanceSetViewForExtension(view); }

// ---- Instance -----------------------------------------------------------------------------------------

PTSProgressHUD::PTSProgressHUD() = default;
PTSProgressHUD::PTSProgressHUD(Rect frame) : View(frame) {}
PTSProgressHUD::~PTSProgressHUD() = default;

void PTSProgressHUD::init() {
    View::init();
    // While this flag is set, every instance setter does nothing, until the end of init.
    isInitializing_ = true;
    setTranslatesAutoresizingMaskIntoConstraints(true);
    // The HUD view itself takes no touches; the overlay control receives them.
    setUserInteractionEnabled(false);
    // The setters ignore these while initialising, so the defaults are stored directly.
    bgColor_ = platform::Color::white();
    titleColor_ = platform::Color::black();
    titleSize_ = platform::Font::system(17);
    titleMargin_ = 10;
    gifImgRatio_ = 0.2;
    // The HUD starts transparent, so isVisible is false until the first show.
    setAlpha(0);
    isInitializing_ = false;
}

void PTSProgressHUD::instanceSetGifImageName(const std::optional<std::string>& name) {
    if (!isInitializing_) gifImageName_ = name;
}
void PTSProgressHUD::instanceSetTitleStr(const std::optional<std::string>& title) {
    if (!isInitializing_) titleStr_ = title;
}
void PTSProgressHUD::instanceSetTitleColor(const platform::Color& color) {
    if (!isInitializing_) titleColor_ = color;
}
void PTSProgressHUD::instanceSetTitleSize(const platform::Font& font) {
    if (!isInitializing_) titleSize_ = font;
}
void PTSProgressHUD::instanceSetTitleMargin(double margin) {
    if (!isInitializing_) titleMargin_ = margin;
}
void PTSProgressHUD::instanceSetGifImgRatio(double ratio) {
    if (!isInitializing_) gifImgRatio_ = ratio;
}
void PTSProgressHUD::instanceSetBgColor(const platform::Color& color) {
    if (isInitializing_) return;
    bgColor_ = color;
    // This is the only setter that also updates a live part. The title colour, font and margin
    // reach the label only when titleLabel() makes it, which is at the next show after a dismiss.
    if (overlayView_) overlayView_->setBackgroundColor(bgColor_);
}
void PTSProgressHUD::instanceSetViewForExtension(const ViewPtr& view) {
    if (!isInitializing_) viewForExtension_ = view;
}
void PTSProgressHUD::instanceSetToView(const ViewPtr& view) {
    if (!isInitializing_) toView_ = view;
}

// ---- Parts, made on first use -------------------------------------------------------------------------

std::shared_ptr<ui::Control> PTSProgressHUD::overlayView() {
    // The overlay is built lazily and rebuilt after dismiss resets it, taking bgColor_ as it is at
    // that moment.
    if (!overlayView_) {
        auto overlay = ui::make<ui::Control>();
        overlay->setTranslatesAutoresizingMaskIntoConstraints(false);
        overlay->setBackgroundColor(bgColor_);
        overlay->setClipsToBounds(true);
        std::weak_ptr<PTSProgressHUD> weak = sharedAs<PTSProgressHUD>();
        // Every touch-down forwards the window's active touch, or null when there is no window.
        // The HUD is captured weakly so the overlay does not hold it, and weak is passed again as
        // the action's owner.
        overlay->addAction(
            ui::ControlEvent::TouchDown,
            [weak](ui::Control& sender) {
                auto self = weak.lock();
                if (!self) return;
                auto window = sender.window();
                self->didReceiveTouchEvent(window ? window->activeTouch() : nullptr);
            },
            weak);
        overlayView_ = overlay;
    }
    return overlayView_;
}

std::shared_ptr<ui::View> PTSProgressHUD::hudView() {
    if (!hudView_) {
        hudView_ = ui::make<ui::View>();
        hudView_->setBackgroundColor(platform::Color::clear());
    }
    // This is checked on every call, so the HUD view is put into the overlay even when it was made
    // before the current overlay.
    if (!hudView_->superview()) {
        auto overlay = overlayView();
        overlay->addSubview(hudView_);
        pinToEdges(overlay, hudView_, "hudView");
    }
    return hudView_;
}

std::shared_ptr<ui::ImageView> PTSProgressHUD::gifImageView() {
    if (!gifImageView_) {
        auto container = hudView();
        auto gif = ui::make<ui::ImageView>();
        gif->setTranslatesAutoresizingMaskIntoConstraints(false);
        container->addSubview(gif);
        using A = ui::LayoutAttribute;
        // Both centre constraints are kept; each show changes the Y one to lift the GIF.
        gitImageCenterX_ = ui::LayoutConstraint::equal(gif, A::CenterX, container, A::CenterX, 0);
        gitImageCenterY_ = ui::LayoutConstraint::equal(gif, A::CenterY, container, A::CenterY, 0);
        container->addConstraint(gitImageCenterX_);
        container->addConstraint(gitImageCenterY_);
        // The GIF view is a fixed 100×100 box, whatever the GIF's own size.
        gif->addConstraint(ui::LayoutConstraint::equal(gif, A::Width, nullptr, A::NotAnAttribute, 100));
        gif->addConstraint(ui::LayoutConstraint::equal(gif, A::Height, nullptr, A::NotAnAttribute, 100));
        // The HUD is the app's: its GIF plays while it shows, whichever screen showed it.
        gif->setAnimationTimerLabel("GIF HUD animation");
        gifImageView_ = gif;
    }
    return gifImageView_;
}

std::shared_ptr<ui::Label> PTSProgressHUD::titleLabel() {
    if (!titleLabel_) {
        auto container = hudView();
        // The GIF view is made first, because the label is placed below it.
        auto gif = gifImageView();
        auto label = ui::make<ui::Label>();
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        label->setFont(titleSize_);
        label->setTextColor(titleColor_);
        label->setTextAlignment(ui::TextAlignment::Center);
        container->addSubview(label);
        using A = ui::LayoutAttribute;
        container->addConstraint(ui::LayoutConstraint::equal(label, A::CenterX, gif, A::CenterX, 0));
        // titleMargin_ is read only here, so a new margin applies only to the next label that is
        // made.
        container->addConstraint(ui::LayoutConstraint::equal(label, A::Top, gif, A::Bottom, titleMargin_));
        container->addConstraint(ui::LayoutConstraint::equal(label, A::Left, container, A::Left, 0));
        container->addConstraint(ui::LayoutConstraint::equal(label, A::Right, container, A::Right, 0));
        titleLabel_ = label;
    }
    return titleLabel_;
}

void PTSProgressHUD::pinToEdges(const ViewPtr& parent, const ViewPtr& child, const std::string& name) {
    const std::map<std::string, ViewPtr> views{{name, child}};
    // These constraints pin all four edges with zero insets. For example, the name "hudView" gives
    // "V:|-0-[hudView]-0-|".
    parent->addConstraints(ui::LayoutConstraint::withVisualFormat("V:|-0-[" + name + "]-0-|", views));
    parent->addConstraints(ui::LayoutConstraint::withVisualFormat("H:|-0-[" + name + "]-0-|", views));
}

std::shared_ptr<ui::Window> PTSProgressHUD::frontNormalWindow() const {
    // Every window here is on the one main screen.
    for (const auto& window : platform::env().get<ui::WindowRegistry>().windows()) {
        if (!window->isHidden() && window->alpha() > 0 && window->windowLevel() == ui::kWindowLevelNormal)
            return window;
    }
    return nullptr;
}

// ---- Show, dismiss, touches ---------------------------------------------------------------------------

void PTSProgressHUD::showProgressWithImagePath(const std::optional<std::string>& gifName,
                                               const std::optional<std::string>& title) {
    platform::assertMainThread("PTSProgressHUD show");
    // showCount_ lets a dismiss completion that is still pending see that a show happened during
    // its fade.
    ++showCount_;
    // Observers are added only when none exist, so repeated shows do not add them twice.
    startObserving();

    auto overlay = overlayView();
    // An overlay that is already attached is only raised. toView_ and the front window are tried
    // only for a detached overlay, so a new toView takes effect after a dismiss. If neither
    // exists, the overlay stays detached.
    if (auto parent = overlay->superview()) {
        parent->bringSubviewToFront(overlay);
    } else if (auto target = toView_.lock()) {
        target->addSubview(overlay);
        pinToEdges(target, overlay, "overlayView");
    } else if (auto window = frontNormalWindow()) {
        window->addSubview(overlay);
        pinToEdges(window, overlay, "overlayView");
    }
    if (!superview()) overlay->addSubview(sharedAs<View>());

    // The name is chosen in this order: the one stored with setGifImageName, then the argument,
    // then the default.
    const std::string name = gifImageName_ ? *gifImageName_ : gifName ? *gifName : std::string(kDefaultGifName);
    auto image = loadGif(name);
    auto gif = gifImageView();
    gif->setImage(image);

    // A stored title wins over the argument. With neither, the label keeps its text and is not
    // made.
    if (titleStr_) {
        titleLabel()->setText(*titleStr_);
    } else if (title) {
        titleLabel()->setText(*title);
    }

    const double imageHeight = image ? image->size().height : 0.0;
    // This lifts the GIF by a share of the image's height. For example, a 120-high image at ratio
    // 0.2 moves the centre up 24; a negative ratio moves it down, and with no image there is no
    // offset.
    gitImageCenterY_->setConstant(-(imageHeight * gifImgRatio_));
    // Laying out the overlay's parent gives the pinned overlay its size.
    if (auto parent = overlay->superview()) {
        parent->layoutIfNeeded();
    } else {
        overlay->layoutIfNeeded();
    }

    // When the HUD is already fully shown, no notifications are posted, so a repeated show only
    // updates the image and the title.
    if (alpha() == 1.0 && overlay->alpha() == 1.0) return;
    postStatus(kWillShowAnimationNotification);
    // The alphas jump to 1 without animation, so the will and did notifications go out back to
    // back.
    ui::performWithoutAnimation([&] {
        overlay->setAlpha(1);
        setAlpha(1);
    });
    postStatus(kDidShowAnimationNotification);
}

void PTSProgressHUD::dismiss() {
    platform::assertMainThread("PTSProgressHUD dismiss");
    // This is posted at once, before the fade starts.
    postStatus(kWillDisappearNotification);
    auto overlay = overlayView_;
    std::weak_ptr<PTSProgressHUD> weak = sharedAs<PTSProgressHUD>();
    const std::uint64_t showsBefore = showCount_;
    ui::AnimationOptions options;
    options.layoutSubviews = true;
    options.allowUserInteraction = true;
    // The fade lasts 0.5 s with no delay, laying out subviews and letting touches through while it
    // runs.
    ui::animate(
        0.5, 0, options,
        [this, overlay] {
            setAlpha(0);
            if (overlay) overlay->setAlpha(0);
        },
        [weak, showsBefore](bool) {
            auto self = weak.lock();
            // A show made while the fade ran owns the views now; leave them and the observation alone.
            if (!self || self->showCount_ != showsBefore) return;
            // Each part is detached, then the HUD itself, and then all of them are forgotten; the
            // next show rebuilds every part.
            for (const ViewPtr& part : std::initializer_list<ViewPtr>{self->overlayView_, self->hudView_,
                                                                      self->titleLabel_, self->gifImageView_}) {
                if (part) part->removeFromSuperview();
            }
            self->removeFromSuperview();
            self->overlayView_.reset();
            self->hudView_.reset();
            self->titleLabel_.reset();
            self->gifImageView_.reset();
            self->gitImageCenterX_.reset();
            self->gitImageCenterY_.reset();
            // This is posted before stopObserving, so the status handlers still receive the
            // disappear code.
            self->postStatus(kDidDisappearNotification);
            self->stopObserving();
        });
}

void PTSProgressHUD::didReceiveTouchEvent(const std::shared_ptr<ui::Touch>& touch) {
    auto& center = platform::env().notifications();
    center.post(kDidReceiveTouchEventNotification, std::any(touch), nullptr);
    // The general touch notification is posted even when there is no touch. The inside check needs
    // both a touch and a HUD view.
    if (!touch || !hudView_) return;
    // The location is in the HUD's coordinates and is compared with the HUD view's frame.
    const platform::Point location = touch->locationIn(this);
    if (hudView_->frame().contains(location)) {
        center.post(kDidTouchDownInsideNotification, std::any(touch), nullptr);
    }
}

void PTSProgressHUD::willSendStatusToDelegate(std::int64_t status) {
    // The delegate is told first, then the block; each is skipped when it is unset or the delegate
    // is gone.
    if (auto listener = delegate_.lock()) listener->PTSProgressHUDGetHudViewStatus(status);
    if (statusBlock_) statusBlock_(status);
}

void PTSProgressHUD::postStatus(const char* name) {
    auto& center = platform::env().notifications();
    // The label's text travels with the notification; a label not made (or forgotten) has none.
    if (titleLabel_ && !titleLabel_->text().empty()) {
        // The userInfo carries the label's text under kStatusUserInfoKey.
        center.post(name, std::any(), nullptr, nlohmann::ordered_json{{kStatusUserInfoKey, titleLabel_->text()}});
    } else {
        center.post(name);
    }
}

void PTSProgressHUD::startObserving() {
    if (!observers_.empty()) return;
    auto& center = platform::env().notifications();
    std::weak_ptr<PTSProgressHUD> weak = sharedAs<PTSProgressHUD>();
    // Each notification name maps to its status code, and every observer shares the weak HUD
    // pointer.
    const std::pair<const char*, std::int64_t> table[] = {
        {kDidReceiveTouchEventNotification, kStatusReceiveTouchEvent},
        {kDidTouchDownInsideNotification, kStatusTouchDownInside},
        {kWillShowAnimationNotification, kStatusWillShow},
        {kDidShowAnimationNotification, kStatusDidShow},
        {kWillDisappearNotification, kStatusWillDisappear},
        {kDidDisappearNotification, kStatusDidDisappear},
    };
    for (const auto& [name, code] : table) {
        // The returned tokens are kept in observers_, which stopObserving clears.
        observers_.push_back(center.addObserver(name, [weak, code = code](const platform::Notification&) {
            if (auto self = weak.lock()) self->willSendStatusToDelegate(code);
        }));
    }
}

void PTSProgressHUD::stopObserving() { observers_.clear(); }

// This is called from the Environment component's destructor. Besides what dismiss drops, it also
// forgets viewForExtension_, and it skips the fade and the notifications.
void PTSProgressHUD::tearDown() {
    stopObserving();
    if (overlayView_) overlayView_->removeFromSuperview();
    removeFromSuperview();
    overlayView_.reset();
    hudView_.reset();
    titleLabel_.reset();
    gifImageView_.reset();
    gitImageCenterX_.reset();
    gitImageCenterY_.reset();
    viewForExtension_.reset();
}
