/*
 * Builds the guide as a paging scroll view of three screen-sized pictures chosen by device class,
 * with a page control laid over the root view rather than the pages. Scrolling keeps the control's
 * dot in step with the offset, and the third picture's button installs a new tab shell as the key
 * window's root. The machine identifier maps to a device class and the class to a picture-name
 * prefix, so a class "iPhone 6" shows "61", "62" and "63". NewGuiderView makes its parts on init
 * and places them on the next layout pass only.
 */
#include "foundation/shell/guide_view_controller.h"

#include <cmath>
#include <initializer_list>

#include "foundation/helpers/color_helpers.h"
#include "foundation/shell/tab_bar_controller.h"
#include "platform/base/environment.h"
#include "platform/services/device_info.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/page_control.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

using platform::Rect;
using platform::Size;
namespace ui = platform::ui;

namespace {

// Exact, case-sensitive comparison; no match gives false.
bool oneOf(const std::string& text, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (text == name) return true;
    }
    return false;
}

}  // namespace

void NewGuderViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setupView();
}

// Any identifier not listed, for example "iPhone9,1", falls back to "iPhone 5", as does "".
std::string NewGuderViewController::deviceClassForMachine(const std::string& machine) {
    if (oneOf(machine, {"iPhone3,1", "iPhone3,2", "iPhone4,1"})) return "iPhone 4";
    if (oneOf(machine, {"iPhone5,1", "iPhone5,2", "iPhone5,3", "iPhone5,4", "iPhone6,1", "iPhone6,2"})) {
        return "iPhone 5";
    }
    if (machine == "iPhone7,1") return "iPhone 6P";
    if (oneOf(machine, {"iPhone7,2", "iPhone8,1"})) return "iPhone 6";
    if (machine == "iPhone8,2") return "iPhone 6P";
    return "iPhone 5";
}

// Any class not listed gets the "5" pictures; "iPhone 6P" gets "7", so its last page is "73".
std::string NewGuderViewController::picturePrefix(const std::string& deviceClass) {
    if (deviceClass == "iPhone 4") return "4";
    if (deviceClass == "iPhone 6") return "6";
    if (deviceClass == "iPhone 6P") return "7";
    return "5";
}

std::string NewGuderViewController::deviceString() const {
    return deviceClassForMachine(platform::env().get<platform::services::DeviceInfo>().machine());
}

void NewGuderViewController::setupView() {
    Size screen = ui::Screen::main().bounds().size;
    double W = screen.width, H = screen.height;
    auto root = view();
    root->setBackgroundColor(UIColorMy::colorFormHexRGB("f3f3f3"));

    auto scroll = ui::make<ui::ScrollView>(Rect(0, 0, W, H));
    root->addSubview(scroll);
    // The shared pointer to this controller lets the delegate pointer below share its ownership.
    auto self = sharedAs<NewGuderViewController>();
    // The scroll view holds its delegate weakly, so the guide goes when the window lets it go.
    scroll->setDelegate(std::shared_ptr<ui::ScrollViewDelegate>(self, static_cast<ui::ScrollViewDelegate*>(this)));
    scroll->setPagingEnabled(true);
    scroll->setShowsHorizontalScrollIndicator(false);
    scrollView_ = scroll;

    // Looked up once, so all three pages use the same prefix.
    std::string prefix = picturePrefix(deviceString());
    for (int i = 0; i < 3; ++i) {
        auto page = ui::make<ui::ImageView>();
        page->setFrame(Rect(i * W, 0, W, H));
        page->setImageNamed(prefix + std::to_string(i + 1));
        if (i == 2) {
            auto button = ui::make<ui::Button>(ui::ButtonType::Custom);
            // Centred 138 pt wide, raised by a margin scaled to a 667-pt screen: at 375×667 the
            // frame is (118.5, 577, 138, 42).
            button->setFrame(Rect(W / 2 - 69, H - 40 - 50 * H / 667, 138, 42));
            button->setImageNamed("newGuder_Normal", ui::ControlStates::Normal);
            button->setImageNamed("newGuder_Selected", ui::ControlStates::Highlighted);
            std::weak_ptr<NewGuderViewController> weak = self;
            button->addAction(
                ui::ControlEvent::TouchUpInside,
                [weak](ui::Control&) {
                    if (auto guide = weak.lock()) guide->NewGuiderViewJoinUsDidClick();
                },
                weak);
            page->addSubview(button);
            // An image view keeps its touches off unless told; the button needs them on.
            page->setUserInteractionEnabled(true);
        }
        // The control sits on the root view, not the scroll view, so it stays put while pages
        // slide; the null check keeps a second setupView from making another.
        if (i == 0 && !pageController_) {
            pageController_ = ui::make<ui::PageControl>();
            pageController_->setFrame(Rect((W - 20) / 2, H - 30, 20, 20));
            pageController_->setNumberOfPages(3);
            pageController_->setCurrentPage(0);
            pageController_->setPageIndicatorTintColor(UIColorMy::colorFormHexRGB("cee8f2"));
            pageController_->setCurrentPageIndicatorTintColor(UIColorMy::colorFormHexRGB("78cff0"));
            root->addSubview(pageController_);
        }
        scroll->addSubview(page);
    }
    // Three screen widths wide, so paging stops on each picture.
    scroll->setContentSize(Size{3 * W, H});
}

void NewGuderViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // The guard skips a zero width, which would divide by zero below.
    double W = ui::Screen::main().bounds().width();
    if (!pageController_ || W <= 0) return;
    // Truncates, so the dot moves only when a full page width has passed: W = 375, offset 560
    // gives 1.49, page 1.
    pageController_->setCurrentPage(static_cast<int>(std::trunc(scrollView.contentOffset().x / W)));
}

void NewGuderViewController::NewGuiderViewJoinUsDidClick() {
    auto window = platform::env().get<ui::Application>().keyWindow();
    if (!window) return;
    // Without a key window the tap does nothing; otherwise the new root replaces the one holding
    // this guide.
    auto shell = ShopTabBarController::create();
    window->setRootViewController(shell);
    window->makeKeyAndVisible();
}

void NewGuiderView::init() {
    View::init();
    setupView();
}

void NewGuiderView::setupView() {
    setBackgroundColor(UIColorMy::colorFormHexRGB("f3f3f3"));
    auto image = ui::make<ui::ImageView>();
    addSubview(image);
    imageView_ = image;
    auto subtitle = ui::make<ui::ImageView>();
    addSubview(subtitle);
    subTitleImageView_ = subtitle;
    auto button = ui::make<ui::Button>(ui::ButtonType::Custom);
    // The join button is made hidden.
    button->setHidden(true);
    button->setImageNamed("newGuder_Normal", ui::ControlStates::Normal);
    button->setImageNamed("newGuder_Selected", ui::ControlStates::Highlighted);
    std::weak_ptr<NewGuiderView> weak = sharedAs<NewGuiderView>();
    button->addAction(
        ui::ControlEvent::TouchUpInside,
        [weak](ui::Control&) {
            if (auto self = weak.lock()) self->joinUsButtonDidClick();
        },
        weak);
    addSubview(button);
    joinUsButton_ = button;
    // Lets the next layout pass place the parts.
    hasSubViews_ = true;
}

void NewGuiderView::joinUsButtonDidClick() {
    if (auto d = delegate()) d->NewGuiderViewJoinUsDidClick();
}

void NewGuiderView::layoutSubviews() {
    View::layoutSubviews();
    if (!hasSubViews_) return;
    Size screen = ui::Screen::main().bounds().size;
    double W = screen.width, H = screen.height, s = H / 667;
    // The picture's height is 0.99375 of its width: at 375×667 (s = 1) the frame is (30, 20, 315,
    // about 313).
    Rect imageFrame(30 * s, 20 * s, W - 60 * s, (W - 60 * s) * 0.99375);
    if (auto v = imageView()) v->setFrame(imageFrame);
    if (auto v = subTitleImageView()) {
        v->setFrame(Rect((W - 223 * s) / 2, imageFrame.maxY() + 50 * s, 223 * s, 70 * s));
    }
    // Centred on the view's own width, but its vertical place comes from the screen height.
    if (auto b = joinUsButton()) b->setFrame(Rect((bounds().width() - 139) / 2, H - 40 - 50 * s, 139, 40));
    // Cleared so later passes leave the frames as they are.
    hasSubViews_ = false;
}
