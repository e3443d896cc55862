/*
 * Implements the account helpers on the platform navigation and data layers. The stack checks
 * compare a screen's identity with its navigation controller's screens, so a push or pop started
 * from a late reply does nothing once the screen has left. The stored-value lookups never fail:
 * they return absent or empty instead.
 */
#include "account/account_helpers.h"

#include <algorithm>

#include "foundation/helpers/color_helpers.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/text.h"
#include "platform/data/defaults.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "service_api/app_config.h"

namespace ui = platform::ui;

namespace account {

void paintBar(ui::ViewController& screen) {
    if (auto navigation = screen.navigationController()) {
        navigation->navigationBar()->setBarBackgroundColor(UIColorMy::colorFormHexRGB("f75b47"));
    }
}

bool isInStack(const ui::ViewController& screen) {
    auto navigation = screen.navigationController();
    if (!navigation) return false;
    const auto& stack = navigation->viewControllers();
    // Matches by address, so only the very object counts, not an equal one.
    return std::any_of(stack.begin(), stack.end(), [&](const auto& s) { return s.get() == &screen; });
}

bool pushFrom(const std::shared_ptr<ui::ViewController>& from, std::shared_ptr<ui::ViewController> next) {
    // On false the moved-in `next` is simply dropped when the function returns.
    if (!from || !isInStack(*from)) return false;
    from->navigationController()->pushViewController(std::move(next), true);
    return true;
}

void popIfTop(const std::shared_ptr<ui::ViewController>& screen) {
    if (!screen) return;
    auto navigation = screen->navigationController();
    if (navigation && navigation->topViewController() == screen) navigation->popViewController(true);
}

std::optional<std::string> storedUserId() {
    auto user = UserTool::user();
    if (!user) return std::nullopt;
    return user->userId;
}

std::string storedPhone() { return platform::defaults().text(foundation::kPhoneStr).value_or(""); }

std::string serviceUrl(const char* path) { return foundation::config().serviceHost() + path; }

std::string maskPhone(const std::string& phone, std::size_t from) {
    std::u16string units = platform::text::toUtf16(phone);
    // Counts in UTF-16 units, so a multibyte character is one position. For example, "13800000001"
    // with from 3 gives "138****0001". A `from` at or past the end leaves the text unchanged.
    for (std::size_t i = from; i < from + 4 && i < units.size(); ++i) units[i] = u'*';
    return platform::text::toUtf8(units);
}

}  // namespace account
