/*
 * Builds the progress web screen and its share variant. The web view is made on first use; at view
 * load a WebViewProgress proxy becomes its delegate, hands each load callback on to this screen
 * first, then reports progress, which moves the bar on the navigation bar and, unless
 * hasShowNetTitle, refreshes the title from document.title. The back button steps through the page
 * history and, from the first step back, is joined by a close button. ShareShowViewController adds
 * a GIF HUD around the retry it offers when the device is offline as the screen appears.
 */
#include "foundation/web/progress_web_view_controller.h"

#include "foundation/controls/pts_progress_hud.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/web/back_button.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/net/reachability.h"
#include "platform/ui/application.h"
#include "platform/ui/bar_item.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"

namespace ui = platform::ui;
namespace services = platform::services;

namespace {

// Used when bgcolor is not set; passed through the same hex parser as a set value.
constexpr const char* kDefaultBackground = "f4f4f4";

// A request carrying only the address; loadURL and both retry actions go through it.
void loadPlainRequest(services::WebView& web, const std::string& url) {
    services::WebRequest request;
    request.url = url;
    web.loadRequest(request);
}

}  // namespace

std::shared_ptr<services::WebView> ProgressWebViewController::webView() {
    if (!webView_) {
        auto screen = ui::Screen::main().bounds();
        // The frame is the screen's width and 64 points less than its height.
        webView_ = ui::make<services::WebView>(platform::Rect(0, 0, screen.width(), screen.height() - 64));
        webView_->setBackgroundColor(platform::Color::white());
        // This delegate lasts only until viewDidLoad, which hands the web view to the progress
        // proxy and makes this screen the proxy's delegate instead.
        webView_->setDelegate(std::weak_ptr<services::WebViewDelegate>(sharedAs<ProgressWebViewController>()));
        webView_->setScalesPageToFit(true);
    }
    return webView_;
}

void ProgressWebViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    progressProxy_ = std::make_shared<WebViewProgress>();
    auto web = webView();
    // The proxy must be the delegate before loadURL below, or the first load's callbacks would
    // bypass the progress counting.
    web->setDelegate(progressProxy_);
    auto self = sharedAs<ProgressWebViewController>();
    progressProxy_->setWebViewProxyDelegate(std::weak_ptr<services::WebViewDelegate>(self));
    progressProxy_->setProgressDelegate(std::weak_ptr<WebViewProgressDelegate>(self));

    // Falls back to a 44-point bar when there is no navigation controller; with a 44-point bar the
    // 3-point progress view sits at y 41, along its bottom edge.
    platform::Rect barFrame(0, 0, ui::Screen::main().bounds().width(), 44);
    if (auto navigation = navigationController()) barFrame = navigation->navigationBar()->frame();
    const double progressBarHeight = 3;
    progressView_ = ui::make<WebViewProgressView>(
        platform::Rect(0, barFrame.height() - progressBarHeight, barFrame.width(), progressBarHeight));
    progressView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleTopMargin);
    // The tint is read only here, so a colour set after the view has loaded does not reach the
    // bar.
    if (loadingBarTintColor_) progressView_->progressBarView()->setBackgroundColor(*loadingBarTintColor_);

    auto background = UIColorHexString::colorFromHexString(bgcolor_ ? *bgcolor_ : std::string(kDefaultBackground));
    view()->setBackgroundColor(background);
    web->setBackgroundColor(background);
    view()->addSubview(web);
    loadURL();
    setupLeftNavigationBarBtnWithHiddenOneBtn();
}

void ProgressWebViewController::viewWillAppear(bool animated) {
    ShopBaseViewController::viewWillAppear(animated);
    if (auto navigation = navigationController(); navigation && progressView_) {
        // The navigation bar is shared with other screens, so the bar is added on each appearance
        // and removed in viewWillDisappear.
        navigation->navigationBar()->addSubview(progressView_);
    }
}

void ProgressWebViewController::viewWillDisappear(bool animated) {
    ShopBaseViewController::viewWillDisappear(animated);
    if (progressView_) progressView_->removeFromSuperview();
}

void ProgressWebViewController::loadURL() {
    // A blank url loads nothing and leaves the web view as it is.
    if (NSStringHelpers::isBlank(url_)) return;
    loadPlainRequest(*webView(), url_);
}

void ProgressWebViewController::reloadButtonPushed() { webView()->reload(); }

// ---- Progress -------------------------------------------------------------------------------------

void ProgressWebViewController::webViewProgressUpdateProgress(WebViewProgress& /*proxy*/, float progress) {
    if (progressView_) progressView_->setProgress(progress, true);
    // Runs on every progress step, so the title follows document.title as the page fills it in.
    if (!hasShowNetTitle_) setTitle(webView()->evaluateScript("document.title"));
}

void ProgressWebViewController::failLoadWebViewProgress(WebViewProgress& /*proxy*/) {
    std::weak_ptr<ProgressWebViewController> weakSelf = weakAs<ProgressWebViewController>();
    // The retry action holds only a weak reference, so a screen closed before the tap makes the
    // action do nothing.
    startRefreshViewOpenWithView(view(), [weakSelf] {
        auto self = weakSelf.lock();
        if (self && !NSStringHelpers::isBlank(self->url_)) loadPlainRequest(*self->webView(), self->url_);
    });
}

// ---- Left bar items -------------------------------------------------------------------------------

std::shared_ptr<ui::Button> ProgressWebViewController::makeBackButton() {
    std::weak_ptr<ProgressWebViewController> weakSelf = weakAs<ProgressWebViewController>();
    auto back = UIButtonBackButton::buttonBackWithImage(
        ui::imageNamed("backBtn"), "返回", weakSelf,
        [weakSelf](ui::Control&) {
            if (auto self = weakSelf.lock()) self->clickedbackBtn();
        },
        ui::ControlEvent::TouchUpInside);
    back->setFrame({0, 0, 44, 44});
    return back;
}

void ProgressWebViewController::setupLeftNavigationBarBtnWithHiddenOneBtn() {
    auto container = ui::make<ui::View>(platform::Rect(0, 0, 44, 44));
    container->addSubview(makeBackButton());
    navigationItem()->setLeftBarButtonItem(ui::BarItem::withCustomView(container));
}

// The close button starts at x 38, inside the 88-point container and overlapping the back button's
// right 6 points.
void ProgressWebViewController::setupLeftNavigationBarBtn() {
    auto container = ui::make<ui::View>(platform::Rect(0, 0, 88, 44));
    container->addSubview(makeBackButton());
    auto close = ui::make<ui::Button>(ui::ButtonType::System);
    close->setFrame({38, 0, 44, 44});
    close->setTitle("关闭", ui::ControlStates::Normal);
    close->setTitleColor(platform::Color::gray(0.5), ui::ControlStates::Highlighted);
    close->titleLabel()->setFont(platform::Font::system(16));
    std::weak_ptr<ProgressWebViewController> weakSelf = weakAs<ProgressWebViewController>();
    close->addAction(
        ui::ControlEvent::TouchUpInside,
        [weakSelf](ui::Control&) {
            if (auto self = weakSelf.lock()) self->clickedcloseBtn();
        },
        weakSelf);
    container->addSubview(close);
    navigationItem()->setLeftBarButtonItem(ui::BarItem::withCustomView(container));
}

void ProgressWebViewController::clickedbackBtn() {
    platform::logLine("back");
    auto web = webView();
    if (web->canGoBack()) {
        // The two-button item is set again on every step back and never returns to back alone for
        // this screen.
        setupLeftNavigationBarBtn();
        web->goBack();
    } else if (auto navigation = navigationController()) {
        // With no page history left, the back button leaves the screen instead.
        navigation->popViewController(true);
    }
}

void ProgressWebViewController::clickedcloseBtn() {
    platform::logLine("close");
    // Leaves the screen at once, however deep the page history is.
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

// ---- Share screen ---------------------------------------------------------------------------------

ShareShowViewController::~ShareShowViewController() {
    // With no current environment the HUD is not touched at all.
    if (!platform::Environment::currentOrNull()) return;
    platform::logLine("销毁了");
    // Closed before its retry's page loaded: its GIF HUD goes with it.
    if (gifShown_) PTSProgressHUD::hideOver(viewIfLoaded());
}

void ShareShowViewController::init() {
    ProgressWebViewController::init();
    // Set in init so that viewDidLoad finds loadingBarTintColor already set when it colours the
    // bar.
    setProgressViewColor(UIColorMy::colorFormHexRGB("feda13"));
}

void ShareShowViewController::viewDidLoad() {
    ProgressWebViewController::viewDidLoad();
    setEdgesForExtendedLayout(ui::RectEdge::None);
}

void ShareShowViewController::viewDidAppear(bool animated) {
    ProgressWebViewController::viewDidAppear(animated);
    if (auto navigation = navigationController()) {
        navigation->navigationBar()->setBarBackgroundColor(UIColorMy::colorFormHexRGB("f75b47"));
    }
    platform::env().get<ui::Application>().setStatusBarStyle(ui::StatusBarStyle::LightContent);
    // Reachability is checked only as the screen appears; a connection lost later opens no retry
    // view from here.
    if (platform::env().get<platform::Reachability>().status() == platform::Reachability::NotReachable) lostConnect();
}

void ShareShowViewController::setHideNetTitle(bool hide) {
    // Both flags take the same value, so hiding the net title also keeps the opener's title.
    hideNetTitle_ = hide;
    setHasShowNetTitle(hide);
}

void ShareShowViewController::setShare_url(std::string url) {
    share_url_ = url;
    setUrl(std::move(url));
}

void ShareShowViewController::setShareTitle(std::string title) {
    shareTitle_ = title;
    setTitle(std::move(title));
}

void ShareShowViewController::lostConnect() {
    std::weak_ptr<ShareShowViewController> weakSelf = weakAs<ShareShowViewController>();
    startRefreshViewOpenWithView(view(), [weakSelf] {
        auto self = weakSelf.lock();
        // A blank share_url makes the retry do nothing and shows no HUD.
        if (!self || NSStringHelpers::isBlank(self->share_url_)) return;
        PTSProgressHUD::showToView(self->view());
        // Set before the load starts so the finish or failure callback for this load sees it and
        // hides the HUD.
        self->gifShown_ = true;
        loadPlainRequest(*self->webView(), self->share_url_);
    });
}

// Reached through the progress proxy, which calls this screen before its own bookkeeping.
void ShareShowViewController::webViewDidFinishLoad(services::WebView& /*view*/) {
    if (!gifShown_) return;
    gifShown_ = false;
    PTSProgressHUD::hide();
}

void ShareShowViewController::webViewDidFailLoad(services::WebView& /*view*/, const services::WebError& error) {
    // A replaced load hands the HUD on to the load that replaced it.
    if (error.code == services::WebErrorCode::Cancelled || !gifShown_) return;
    gifShown_ = false;
    PTSProgressHUD::hide();
}
