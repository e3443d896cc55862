#pragma once
// Two-phase construction for views, controllers and everything else that hands out shared_from_this
// while it sets itself up: make_shared first, then the virtual init(), so overrides run while a base
// initialises. Every init() override calls its base's init() first.
#include <memory>
#include <utility>

namespace platform::ui {

template <class T, class... Args>
std::shared_ptr<T> make(Args&&... args) {
    auto made = std::make_shared<T>(std::forward<Args>(args)...);
    made->init();
    return made;
}

}  // namespace platform::ui
