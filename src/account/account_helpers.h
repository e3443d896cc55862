#pragma once
// Small pieces the account screens share: the red bar, the stored user's id, and
// pushes that a late reply cannot turn on a stack its screen has left.
#include <memory>
#include <optional>
#include <string>

namespace platform::ui {
class ViewController;
}  // namespace platform::ui

namespace account {

// The bar colour "f75b47" through the navigation bar's colour setter, when the screen has a bar.
void paintBar(platform::ui::ViewController& screen);
// Whether the screen is still one of its navigation controller's screens.
bool isInStack(const platform::ui::ViewController& screen);
// Pushes `next` (animated) over `from` only while `from` is still in its stack; false otherwise.
bool pushFrom(const std::shared_ptr<platform::ui::ViewController>& from,
              std::shared_ptr<platform::ui::ViewController> next);
// Pops `screen` (animated) only while it is the top of its stack.
void popIfTop(const std::shared_ptr<platform::ui::ViewController>& screen);
// The stored user's id, absent without a record (or without an id).
std::optional<std::string> storedUserId();
// The phone saved by the last log-in; "" when there is none.
std::string storedPhone();
// The service API address of a path.
std::string serviceUrl(const char* path);
// The phone with the UTF-16 units [from, from + 4) that exist replaced by "*" one for one.
std::string maskPhone(const std::string& phone, std::size_t from);

}  // namespace account
