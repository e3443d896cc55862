#pragma once
// A visible 375 × 667 window in a fresh environment; misuse reports are collected instead of
// failing the process, and taps go through the window's touch delivery like a finger.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/environment.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/make.h"
#include "platform/ui/touch.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "support/environment_fixture.h"
#include "support/geometry.h"

namespace coretest {

using platform::Point;
using platform::Rect;
using platform::Size;
namespace ui = platform::ui;

class CoreTest : public testsupport::EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        environment().get<ui::Diagnostics>().setHandler([this](const std::string& m) { misuse.push_back(m); });
        window = ui::make<ui::Window>();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window.reset();
        EnvironmentTest::TearDown();
    }

    // Window coordinates of a view's centre.
    Point centreOf(const std::shared_ptr<ui::View>& view) {
        Rect b = view->bounds();
        return view->convertPointTo(Point{b.midX(), b.midY()}, nullptr);
    }
    // Touch-down and release at a window point; the touch tells what took it.
    std::shared_ptr<ui::Touch> tapAt(Point point) {
        auto touch = window->beginTouch(point);
        window->endTouch(touch);
        return touch;
    }
    std::shared_ptr<ui::Touch> tap(const std::shared_ptr<ui::View>& view) { return tapAt(centreOf(view)); }

    template <class T, class... Args>
    std::shared_ptr<T> add(Rect frame, Args&&... args) {
        auto v = ui::make<T>(std::forward<Args>(args)...);
        v->setFrame(frame);
        window->addSubview(v);
        return v;
    }

    std::shared_ptr<ui::Window> window;
    std::vector<std::string> misuse;
};

}  // namespace coretest
