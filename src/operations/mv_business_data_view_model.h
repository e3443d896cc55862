#pragma once
// The home screen's figures: the record of the figures reply and the view model the screen reads.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "service_api/service_failure.h"

namespace platform {
template <class T>
class Fields;
}

namespace operations {
inline constexpr const char* kSellerIdKey = "sellerId";
}

struct MVBusinessDataModel {
    double dayTotal = 0;
    std::int64_t payQuantity = 0;
    double allTotal = 0;
    std::optional<std::string> image;
    std::optional<std::string> dateStr;
    std::int64_t deliveryQuantity = 0;
    std::int64_t monthCount = 0;
    std::int64_t dayQuantity = 0;
    double monthAmount = 0;
    std::int64_t allQuantity = 0;
    std::optional<std::string> nickName;
    std::int64_t orderCompleted = 0;
    std::int64_t returnGoods = 0;
    double currentMoney = 0;
    double completeMoney = 0;

    static const platform::Fields<MVBusinessDataModel>& fields();
    static MVBusinessDataModel fromReply(const nlohmann::ordered_json& reply);
};

// The same fifteen fields; a copy of the record's values, never the record itself.
class MVBusinessDataViewModel : public MVBusinessDataModel,
                                public std::enable_shared_from_this<MVBusinessDataViewModel> {
public:
    // (success, message, the failure when there was one).
    using Completion = std::function<void(bool success, const std::string& message,
                                          const std::optional<foundation::ServiceFailure>& failure)>;
    void setBussinessDataModel(const MVBusinessDataModel& model) { static_cast<MVBusinessDataModel&>(*this) = model; }
    // The figures request; fills this view model (when it is still kept) on success and calls the
    // completion once. Make it with std::make_shared.
    void getBussinessDataOnComplete(Completion completion);
};
