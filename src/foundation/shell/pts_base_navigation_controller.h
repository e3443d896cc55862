#pragma once
// The app's navigation controller. The first one made in an Environment sets the application-wide
// looks of navigation bars and bar items; every push above the root hides the tab bar.
#include <memory>
#include <string>

#include "platform/ui/navigation_controller.h"

class PTSBaseNavigationController : public platform::ui::NavigationController {
public:
    PTSBaseNavigationController() = default;
    explicit PTSBaseNavigationController(std::shared_ptr<platform::ui::ViewController> root)
        : NavigationController(std::move(root)) {}
    void init() override;
    std::string className() const override { return "PTSBaseNavigationController"; }

    // Once per Environment: both setups below.
    static void initialize();
    // Bars: the "nav" image stretched about its middle, no hairline, white tint and a white title in
    // system 18.
    static void setupNavigationBar();
    // Bar items: white titles in system 14, white tint.
    static void setupBarButtonItem();

    // A screen pushed onto a non-empty stack hides the bottom bar.
    void pushViewController(std::shared_ptr<platform::ui::ViewController> controller, bool animated) override;
};
