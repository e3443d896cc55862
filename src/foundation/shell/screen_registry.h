#pragma once
// Screens of the layers above foundation, reached by name. Each of those layers fills the registry
// at start-up through its registerScreens(); a layer asks for a screen of a layer above it by its class
// name. The input interfaces of a screen live in the layer that owns it; an opener below that layer
// hands its inputs over by name instead, as a ScreenInput the owner's registration passes on.
// Asking for a name nobody registered is a programming error: it aborts with the name.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Environment;
}

class ShopBaseViewController;

namespace foundation {

inline constexpr const char* kHomeScreen = "HomeViewController";
inline constexpr const char* kStatisticsScreen = "StatisticsViewController";
inline constexpr const char* kManageScreen = "ManageViewController";
inline constexpr const char* kAgreementScreen = "EnterBussinessViewController";
inline constexpr const char* kLoginScreen = "LoginViewController";
// The onboarding screens the management grid opens.
inline constexpr const char* kShopModuleChooserScreen = "ChooseViewController";
inline constexpr const char* kWholesalerFormScreen = "WholesalersViewController";
inline constexpr const char* kMarketChooserScreen = "ChooseShopViewController";
inline constexpr const char* kWholesalerModuleChooserScreen = "WholesalersChooseViewController";

// The home screen's reload, sent by the tab shell when its first tab is tapped.
class HomeDataLoading {
public:
    virtual ~HomeDataLoading() = default;
    virtual void loadData() = 0;
};

// What an opener below a screen's layer hands it: each value under its name, of the type the screen's
// own input interface takes (texts, flags and records of foundation or below).
using ScreenInput = std::map<std::string, std::any>;

// The log-in screen's: bool, shown modally as the root of its own navigation controller.
inline constexpr const char* kIsPresentInput = "isPresent";
// The agreement screen's: std::optional<std::string> the shop type and the seller id, and
// std::optional<LoginMember> the merchant who signed in.
inline constexpr const char* kShopTypeInput = "shopType";
inline constexpr const char* kSellerIdInput = "sellerId";
inline constexpr const char* kMemberInput = "member";

// A value of the wrong type under a name is a programming error: it aborts with the name.
[[noreturn]] void wrongScreenInput(const std::string& name);
// The value under `name`, when the input holds one.
template <class T>
std::optional<T> inputValue(const ScreenInput& input, const std::string& name) {
    auto it = input.find(name);
    if (it == input.end()) return std::nullopt;
    const T* value = std::any_cast<T>(&it->second);
    if (!value) wrongScreenInput(name);
    return *value;
}

// Environment component.
class ScreenRegistry {
public:
    using Factory = std::function<std::shared_ptr<ShopBaseViewController>()>;
    // Sets a screen the factory made from an input handed over by name.
    using Receiver = std::function<void(ShopBaseViewController& screen, const ScreenInput& input)>;

    static std::shared_ptr<ScreenRegistry> create(platform::Environment& env);

    // A later registration of the same name replaces the earlier one. A screen opened from below its
    // layer with inputs registers the receiver that sets them.
    void add(const std::string& name, Factory factory, Receiver receiver = {});
    bool has(const std::string& name) const;
    std::vector<std::string> names() const;
    // A new screen with the input set; aborts, naming it, when the name was never registered, the
    // factory made nothing, or an input is given to a screen registered without a receiver.
    std::shared_ptr<ShopBaseViewController> make(const std::string& name, const ScreenInput& input = {}) const;
    // A new screen, or null for a name nobody registered (or a factory that made nothing): for screens
    // that come with a later part of the app and may not be there yet.
    std::shared_ptr<ShopBaseViewController> tryMake(const std::string& name) const;

private:
    struct Entry {
        Factory factory;
        Receiver receiver;
    };
    std::map<std::string, Entry> entries_;
};

// The current environment's registry.
ScreenRegistry& screenRegistry();
inline std::shared_ptr<ShopBaseViewController> makeScreen(const std::string& name, const ScreenInput& input = {}) {
    return screenRegistry().make(name, input);
}

}  // namespace foundation
