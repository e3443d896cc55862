/*
 * The common screen base. On load it sets the back arrow and a full-screen layout under the bars,
 * and before each appearance it strips the system tab bar's controls. It also gates the back swipe
 * with a flag: a swipe sets the flag, and viewDidAppear clears it. Observer tokens live in a
 * vector, and clearing the vector ends those registrations. madeAs_ is taken in init so that the
 * destructor can name the class.
 */
#include "foundation/shell/pts_base_view_controller.h"

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/ui/bar_item.h"
#include "platform/ui/control.h"
#include "platform/ui/named_images.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view.h"

namespace ui = platform::ui;

PTSBaseViewController::~PTSBaseViewController() {
    // Dropping the tokens here ends every observe() registration before the log line and the base
    // teardown run.
    observers_.clear();
    // A screen outliving its environment has nowhere to log.
    if (platform::Environment::currentOrNull()) platform::log().line(madeAs_ + "已经销毁");
}

void PTSBaseViewController::init() {
    ViewController::init();
    // This runs after the base init, so className() already reaches the most derived override. A
    // destructor call would only reach this class's name.
    madeAs_ = className();
}

void PTSBaseViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setupBackBtn();
    // Insets are not adjusted for the bars, so scroll views laid out under them (see the next
    // line) must set their own.
    setAutomaticallyAdjustsScrollViewInsets(false);
    setEdgesForExtendedLayout(ui::RectEdge::All);
}

void PTSBaseViewController::setupBackBtn() {
    // The indicator images are set on the controller's shared bar, so they affect every screen in
    // that stack, not just this one.
    if (auto navigation = navigationController()) {
        auto bar = navigation->navigationBar();
        auto arrow = ui::imageNamed("nav_back_btn");
        bar->setBackIndicatorImage(arrow);
        bar->setBackIndicatorTransitionMaskImage(arrow);
    }
    // An empty-titled item is used as the back item for screens pushed over this one.
    navigationItem()->setBackBarButtonItem(ui::BarItem::withTitle("", ui::BarItem::Style::Plain));
}

void PTSBaseViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    auto tabs = tabBarController();
    if (!tabs) return;
    auto bar = tabs->tabBar();
    // A copy: removing changes the list.
    auto subviews = bar->subviews();
    // Only subviews that are Controls are removed; any other views inside the tab bar stay.
    for (const auto& subview : subviews)
        if (std::dynamic_pointer_cast<ui::Control>(subview)) subview->removeFromSuperview();
}

void PTSBaseViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // This reopens the swipe guard once this screen is fully on screen.
    isPoping_ = false;
}

void PTSBaseViewController::setupNavTitle(const std::string& title, const platform::Color& /*color*/) {
    setTitle(title);
}

void PTSBaseViewController::setupNavImage(std::shared_ptr<const platform::Image> image) {
    auto navigation = navigationController();
    if (!navigation) return;
    auto bar = navigation->navigationBar();
    bar->setBackgroundImage(std::move(image));
    bar->setTintColor(platform::Color::white());
}

void PTSBaseViewController::back() {
    if (auto navigation = navigationController()) navigation->popToRootViewController(true);
}

std::optional<bool> PTSBaseViewController::gestureRecognizerShouldBegin(ui::GestureRecognizer& /*recognizer*/) {
    // A swipe begins only while no pop is marked. For example, a first swipe returns true and sets
    // the flag, and a second swipe before viewDidAppear (or setIsPoping(false)) returns false.
    if (isPoping_) return false;
    isPoping_ = true;
    return true;
}

std::optional<bool> PTSBaseViewController::gestureRecognizerShouldRequireFailureOf(ui::GestureRecognizer& recognizer,
                                                                                   ui::GestureRecognizer& other) {
    // This makes `other` wait for `recognizer` to fail. The false answer means this delegate adds
    // no requirement the other way round.
    other.requireGestureRecognizerToFail(recognizer.shared_from_this());
    return false;
}
