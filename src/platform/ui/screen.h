#pragma once
// The device screen: bounds (375 × 667 by default) and scale (2), settable by tests.
#include <memory>

#include "platform/base/geometry.h"

namespace platform {
class Environment;
}

namespace platform::ui {

class Screen {
public:
    static std::shared_ptr<Screen> create(Environment& env);
    // The current environment's screen.
    static Screen& main();

    Rect bounds() const { return bounds_; }
    void setBounds(Rect bounds) { bounds_ = bounds; }
    void setSize(Size size) { bounds_ = Rect({0, 0}, size); }
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale; }

private:
    Rect bounds_{0, 0, 375, 667};
    double scale_ = 2;
};

}  // namespace platform::ui
