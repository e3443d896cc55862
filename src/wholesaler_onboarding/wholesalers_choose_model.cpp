/*
 * Declares how module and option records are read from JSON, through field tables for the
 * platform's Fields mapper, and adds two small helpers for the chooser. Each table is a
 * function-local static built on first use. The module table nests the option table under
 * "selectData", so options arrive as shared records.
 */
#include "wholesaler_onboarding/wholesalers_choose_model.h"

#include <nlohmann/json.hpp>

#include "foundation/helpers/image_address.h"
#include "platform/data/fields.h"

const platform::Fields<WholesalersChooseSortModel>& WholesalersChooseSortModel::fields() {
    using M = WholesalersChooseSortModel;
    static const auto table = platform::Fields<M>("WholesalersChooseSortModel")
                                  .lenient("key", &M::key)
                                  .lenient("value", &M::value)
                                  .field("hasSelected", &M::hasSelected);
    return table;
}

const platform::Fields<WholesalersChooseModel>& WholesalersChooseModel::fields() {
    using M = WholesalersChooseModel;
    static const auto table = platform::Fields<M>("WholesalersChooseModel")
                                  .lenient("moduleName", &M::moduleName)
                                  .lenient("moduleImage", &M::moduleImage)
                                  .lenient("moduleId", &M::moduleId)
                                  .sharedRecords("selectData", &M::selectData, WholesalersChooseSortModel::fields())
                                  .field("hasSelected", &M::hasSelected)
                                  .field("hasRotate", &M::hasRotate);
    return table;
}

std::shared_ptr<WholesalersChooseModel> WholesalersChooseModel::fromReply(const nlohmann::ordered_json& reply) {
    // The parsed record is wrapped in a shared object so the chooser and the form can hold the
    // same instance.
    return std::make_shared<WholesalersChooseModel>(fields().fromJson(reply));
}

namespace wholesaler_onboarding {

// True for any options at all, including a list holding only the all-option.
bool hasOptions(const WholesalersChooseModel& module) { return !module.selectData.empty(); }

std::optional<std::string> moduleIconAddress(const std::optional<std::string>& moduleImage) {
    // Delegates entirely to foundation::imageAddressForPath.
    return foundation::imageAddressForPath(moduleImage);
}

}  // namespace wholesaler_onboarding
