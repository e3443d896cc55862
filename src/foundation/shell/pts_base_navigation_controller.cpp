/*
 * The app's navigation controller. Before the base init builds any bar, it writes the shared
 * navigation-bar and bar-item looks into the Environment's Appearance, once per Environment. On
 * each push it marks the incoming screen to hide the bottom bar, unless the stack is still empty.
 */
#include "foundation/shell/pts_base_navigation_controller.h"

#include "foundation/helpers/image_helpers.h"
#include "platform/base/environment.h"
#include "platform/media/image.h"
#include "platform/ui/appearance.h"
#include "platform/ui/control.h"

namespace ui = platform::ui;
using platform::Color;
using platform::Font;

void PTSBaseNavigationController::init() {
    // The looks are in place before the bar of the first controller is made.
    initialize();
    NavigationController::init();
}

void PTSBaseNavigationController::initialize() {
    // A later controller in the same Environment skips both setups, so changes made to the shared
    // Appearance after the first controller stay in place.
    if (!platform::env().once("PTSBaseNavigationController.initialize")) return;
    setupNavigationBar();
    setupBarButtonItem();
}

void PTSBaseNavigationController::setupNavigationBar() {
    auto& looks = platform::env().get<ui::Appearance>().navigationBar;
    looks.backgroundImage = UIImageMy::resizeWithImageName("nav");
    // An image with nothing to draw: no hairline under the bar.
    looks.shadowImage = platform::Image::fromPixels(platform::Pixels(1, 1));
    looks.tintColor = Color::white();
    looks.titleTextAttributes = ui::TextAttributes{Font::system(18), Color::white()};
}

void PTSBaseNavigationController::setupBarButtonItem() {
    auto& looks = platform::env().get<ui::Appearance>().barItem;
    looks.titleTextAttributes[ui::ControlStates::Normal] = ui::TextAttributes{Font::system(14), Color::white()};
    looks.tintColor = Color::white();
}

void PTSBaseNavigationController::pushViewController(std::shared_ptr<ui::ViewController> controller, bool animated) {
    // The check runs before the push, so the root screen keeps the bottom bar. A null controller
    // goes to the base push unchanged.
    if (controller && !viewControllers().empty()) controller->setHidesBottomBarWhenPushed(true);
    NavigationController::pushViewController(std::move(controller), animated);
}
