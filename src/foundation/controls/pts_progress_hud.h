#pragma once
// The GIF HUD: the app's own loading indicator, one per Environment, shown and hidden through class
// operations. A show lays a touch-swallowing overlay over the target view (or the front-most normal
// window) with the animated GIF raised above the centre and an optional title under it; a hide fades it
// out over 0.5 s. Every step posts one of six notifications, which the HUD itself turns into status
// codes for its optional delegate and block.
//
// Settings (GIF name, title, colours, font, margin, ratio) persist across shows; the overlay, its
// container, the GIF view and the title label are made afresh after each dismissal.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/base/font.h"
#include "platform/base/notifications.h"
#include "platform/ui/constraint.h"
#include "platform/ui/view.h"

namespace platform {
class Environment;
}

namespace platform::ui {
class Control;
class ImageView;
class Label;
class Touch;
class Window;
}  // namespace platform::ui

// Hears the status codes; nothing in the app adopts it.
class PTSProgressHUDDelegate {
public:
    virtual ~PTSProgressHUDDelegate() = default;
    virtual void PTSProgressHUDGetHudViewStatus(std::int64_t /*status*/) {}
};

class PTSProgressHUD : public platform::ui::View {
public:
    // Status codes, in the order of the notifications below.
    enum Status : std::int64_t {
        kStatusReceiveTouchEvent = 0,
        kStatusTouchDownInside = 1,
        kStatusWillShow = 2,
        kStatusDidShow = 3,
        kStatusWillDisappear = 4,
        kStatusDidDisappear = 5,
    };
    // Object: the touch (std::shared_ptr<platform::ui::Touch>). No user info.
    static constexpr const char* kDidReceiveTouchEventNotification = "PTSProgressHUDDidReceiveTouchEventNotification";
    static constexpr const char* kDidTouchDownInsideNotification = "PTSProgressHUDDidTouchDownInsideNotification";
    // No object; user info {kStatusUserInfoKey: the title label's text} when the label has a text.
    static constexpr const char* kWillShowAnimationNotification = "PTSProgressHUDWillShowAnimationNotificationn";
    static constexpr const char* kDidShowAnimationNotification = "PTSProgressHUDDidShowAnimationNotificationn";
    static constexpr const char* kWillDisappearNotification = "PTSProgressHUDWillDisappearNotificationn";
    static constexpr const char* kDidDisappearNotification = "PTSProgressHUDDidDisappearNotificationn";
    static constexpr const char* kStatusUserInfoKey = "PTSProgressHUDStatusUserInfoKey";
    static constexpr const char* kDefaultGifName = "default.gif";

    using StatusBlock = std::function<void(std::int64_t status)>;
    using ViewPtr = std::shared_ptr<platform::ui::View>;

    // ---- Class operations (all on the shared instance) ----------------------------------------------
    // The instance of the current Environment, made on first use with the key window's bounds (the
    // screen's without a window).
    static std::shared_ptr<PTSProgressHUD> shareView();
    // "default.gif", no title.
    static void show();
    // A missing name means "default.gif"; a missing title leaves the label's text as it is.
    static void showWithGifImagePath(const std::optional<std::string>& gifName,
                                     const std::optional<std::string>& title);
    // Sets toView when the view is given, then shows.
    static void showWithGifImagePath(const std::optional<std::string>& gifName, const std::optional<std::string>& title,
                                     const ViewPtr& toView);
    static void showToView(const ViewPtr& view);
    // Dismisses when visible, else nothing.
    static void hide();
    // Dismisses when visible over `view` (the view it was last shown to): a screen that goes takes its
    // HUD down with it.
    static void hideOver(const ViewPtr& view);
    // The shared view's alpha is exactly 1.
    static bool isVisible();
    // Forward to the instance setters (below); only the ratio is clamped, to [−1, 1].
    static void setGifImageName(const std::optional<std::string>& name);
    static void setTitleStr(const std::optional<std::string>& title);
    static void setTitleColor(const platform::Color& color);
    static void setTitleSize(const platform::Font& font);
    static void setTitleMargin(double margin);
    static void setGifImgRatio(double ratio);
    static void setBgColor(const platform::Color& color);
    static void setToView(const ViewPtr& view);
    static void setviewForExtension(const ViewPtr& view);

    // ---- Instance -----------------------------------------------------------------------------------
    PTSProgressHUD();
    explicit PTSProgressHUD(platform::Rect frame);
    ~PTSProgressHUD() override;
    void init() override;
    std::string className() const override { return "PTSProgressHUD"; }

    bool isInitializing() const { return isInitializing_; }
    bool hasLoadImg() const { return hasLoadImg_; }
    void setHasLoadImg(bool value) { hasLoadImg_ = value; }
    const std::optional<std::string>& gifImageName() const { return gifImageName_; }
    const std::optional<std::string>& titleStr() const { return titleStr_; }
    const platform::Color& titleColor() const { return titleColor_; }
    const platform::Font& titleSize() const { return titleSize_; }
    double titleMargin() const { return titleMargin_; }
    double gifImgRatio() const { return gifImgRatio_; }
    const platform::Color& bgColor() const { return bgColor_; }
    ViewPtr viewForExtension() const { return viewForExtension_; }
    // Held weakly: a closed screen's view is not kept alive by the HUD.
    ViewPtr toView() const { return toView_.lock(); }
    std::int64_t status() const { return status_; }
    void setStatus(std::int64_t status) { status_ = status; }

    // The instance setters the class setters forward to. Each ignores its argument while the instance
    // initialises; the ratio is stored as given. The background colour repaints an existing overlay.
    void instanceSetGifImageName(const std::optional<std::string>& name);
    void instanceSetTitleStr(const std::optional<std::string>& title);
    void instanceSetTitleColor(const platform::Color& color);
    void instanceSetTitleSize(const platform::Font& font);
    void instanceSetTitleMargin(double margin);
    void instanceSetGifImgRatio(double ratio);
    void instanceSetBgColor(const platform::Color& color);
    void instanceSetViewForExtension(const ViewPtr& view);
    void instanceSetToView(const ViewPtr& view);

    // Held weakly.
    void setDelegate(std::weak_ptr<PTSProgressHUDDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<PTSProgressHUDDelegate> delegate() const { return delegate_.lock(); }
    void setStatusBlock(StatusBlock block) { statusBlock_ = std::move(block); }
    const StatusBlock& statusBlock() const { return statusBlock_; }

    // Made on first use. The GIF view is public so that screens can add their own size constraints.
    std::shared_ptr<platform::ui::Control> overlayView();
    std::shared_ptr<platform::ui::View> hudView();
    std::shared_ptr<platform::ui::ImageView> gifImageView();
    std::shared_ptr<platform::ui::Label> titleLabel();
    // The GIF view's centring constraints (null until the GIF view is made).
    const platform::ui::ConstraintPtr& gitImageCenterX() const { return gitImageCenterX_; }
    const platform::ui::ConstraintPtr& gitImageCenterY() const { return gitImageCenterY_; }

    // The steps behind the class operations.
    void showProgressWithImagePath(const std::optional<std::string>& gifName, const std::optional<std::string>& title);
    void dismiss();
    void didReceiveTouchEvent(const std::shared_ptr<platform::ui::Touch>& touch);
    void willSendStatusToDelegate(std::int64_t status);

    // Whether the HUD listens to its notifications now (from a show until its dismissal ends).
    bool isObserving() const { return !observers_.empty(); }
    // Takes the HUD out of every view and forgets its parts (the Environment ends).
    void tearDown();

private:
    void startObserving();
    void stopObserving();
    void postStatus(const char* name);
    std::shared_ptr<platform::ui::Window> frontNormalWindow() const;
    static void pinToEdges(const ViewPtr& parent, const ViewPtr& child, const std::string& name);

    bool isInitializing_ = false;
    bool hasLoadImg_ = false;
    std::optional<std::string> gifImageName_;
    std::optional<std::string> titleStr_;
    platform::Color titleColor_ = platform::Color::black();
    platform::Font titleSize_ = platform::Font::system(17);
    double titleMargin_ = 10;
    double gifImgRatio_ = 0.2;
    platform::Color bgColor_ = platform::Color::white();
    ViewPtr viewForExtension_;
    std::weak_ptr<platform::ui::View> toView_;
    std::shared_ptr<platform::ui::ImageView> gifImageView_;
    std::weak_ptr<PTSProgressHUDDelegate> delegate_;
    StatusBlock statusBlock_;
    std::int64_t status_ = 0;
    std::shared_ptr<platform::ui::Control> overlayView_;
    std::shared_ptr<platform::ui::View> hudView_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
    platform::ui::ConstraintPtr gitImageCenterX_;
    platform::ui::ConstraintPtr gitImageCenterY_;

    std::vector<platform::ObserverToken> observers_;
    // Counts shows, so that a dismissal's end can tell whether the HUD was shown again meanwhile.
    std::uint64_t showCount_ = 0;
};
