#pragma once
// The business modules of a wholesale market and their options (business scopes), shared between the
// module chooser and the wholesaler form: both hold the very same records, never copies.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct WholesalersBussinessListModel;

namespace platform {
template <class T>
class Fields;
}

// One option of a module.
struct WholesalersChooseSortModel {
    std::optional<std::string> key;
    std::optional<std::string> value;
    bool hasSelected = false;

    static const platform::Fields<WholesalersChooseSortModel>& fields();
};

// One module of a market.
struct WholesalersChooseModel {
    std::optional<std::string> moduleName;
    std::optional<std::string> moduleImage;
    std::optional<std::string> moduleId;
    std::vector<std::shared_ptr<WholesalersChooseSortModel>> selectData;
    bool hasSelected = false;
    bool hasRotate = false;

    static const platform::Fields<WholesalersChooseModel>& fields();
    // A module from one element of the reply's "data"; "selectData" elements become options.
    static std::shared_ptr<WholesalersChooseModel> fromReply(const nlohmann::ordered_json& reply);
};

using WholesalersChooseList = std::vector<std::shared_ptr<WholesalersChooseModel>>;

namespace wholesaler_onboarding {

// The all-option the chooser puts in front of every module that has options.
inline constexpr const char* kAllOptionKey = "10000";
inline constexpr const char* kAllOptionValue = "全部";

// Posted by the module chooser after a re-choice, once per form it returned to. Its object is a
// std::shared_ptr<SendBussinessAndSaller>.
inline constexpr const char* kSendBussinessAndSaller = "kSendBussinessAndSaller";
inline constexpr const char* kSelectedArrayKey = "selectedArray";
inline constexpr const char* kBussinessModelKey = "bussinessModel";

// The notification's object: {"selectedArray": the chosen modules, "bussinessModel": the market}.
struct SendBussinessAndSaller {
    WholesalersChooseList selectedArray;
    std::shared_ptr<WholesalersBussinessListModel> bussinessModel;
};

// Whether the module has options to unfold.
bool hasOptions(const WholesalersChooseModel& module);
// A plain image path ("/…", not "//…", no scheme, no "@") gives its address on the image host;
// anything else gives none, and the icon keeps its placeholder.
std::optional<std::string> moduleIconAddress(const std::optional<std::string>& moduleImage);

}  // namespace wholesaler_onboarding
