#pragma once
// Screens of the layers above foundation, reached by name. Each of those layers fills the registry
// at start-up through its registerScreens(); foundation asks for a screen by its class name and
// talks to it through the small interfaces below, so it never includes the layers above it.
// Asking for a name nobody registered is a programming error: it aborts with the name.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/user_store/user_tool.h"

namespace platform {
class Environment;
}

class ShopBaseViewController;
struct WholesalersBussinessListModel;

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

// The inputs of the settle-in agreement screen, set by whoever opens it before it is shown.
class AgreementScreenInputs {
public:
    virtual ~AgreementScreenInputs() = default;
    virtual void setShopType(const std::optional<std::string>& shopType) = 0;
    virtual void setSellerId(const std::optional<std::string>& sellerId) = 0;
    virtual void setMember(const std::optional<LoginMember>& member) = 0;
};

// The log-in screen's one input: shown modally as the root of its own navigation controller, it
// dismisses that presentation after a normal log-in instead of popping.
class LoginScreenInputs {
public:
    virtual ~LoginScreenInputs() = default;
    virtual void setIsPresent(bool isPresent) = 0;
};

// The shop module chooser's input: the kind of shop being applied for.
class ShopModuleChooserInput {
public:
    virtual ~ShopModuleChooserInput() = default;
    virtual void setShopType(const std::string& /*shopType*/) {}
};

// Hears which wholesale market the market chooser's user picked.
class ChooseShopViewControllerDeleagate {
public:
    virtual ~ChooseShopViewControllerDeleagate() = default;
    virtual void chooseShopViewController(ShopBaseViewController& /*chooser*/,
                                          std::shared_ptr<WholesalersBussinessListModel> /*market*/) {}
};

// The market chooser's input: who hears the chosen market (held weakly).
class MarketChooserInput {
public:
    virtual ~MarketChooserInput() = default;
    virtual void setDelegate(std::weak_ptr<ChooseShopViewControllerDeleagate> /*delegate*/) {}
};

// The wholesaler module chooser's inputs: the chosen market and its id.
class ModuleChooserInput {
public:
    virtual ~ModuleChooserInput() = default;
    virtual void setPlazaId(const std::string& /*plazaId*/) {}
    virtual void setBussinessModel(std::shared_ptr<WholesalersBussinessListModel> /*market*/) {}
};

// Environment component.
class ScreenRegistry {
public:
    using Factory = std::function<std::shared_ptr<ShopBaseViewController>()>;

    static std::shared_ptr<ScreenRegistry> create(platform::Environment& env);

    // A later registration of the same name replaces the earlier one.
    void add(const std::string& name, Factory factory);
    bool has(const std::string& name) const;
    std::vector<std::string> names() const;
    // A new screen; aborts, naming it, when the name was never registered or the factory made nothing.
    std::shared_ptr<ShopBaseViewController> make(const std::string& name) const;
    // A new screen, or null for a name nobody registered (or a factory that made nothing): for screens
    // that come with a later part of the app and may not be there yet.
    std::shared_ptr<ShopBaseViewController> tryMake(const std::string& name) const;

private:
    std::map<std::string, Factory> factories_;
};

// The current environment's registry.
ScreenRegistry& screenRegistry();
inline std::shared_ptr<ShopBaseViewController> makeScreen(const std::string& name) {
    return screenRegistry().make(name);
}

}  // namespace foundation
