#pragma once
// The product fields that the survey list and the product detail both read from their replies.
#include <optional>
#include <string>

namespace platform {
template <class T>
class Fields;
}

struct SurveyProduct {
    // Left out of the survey's submit entry when the reply has none.
    std::optional<std::string> survey;
    std::string productName;
    std::string spec;
    std::string orderprice;
    std::string retailprice;
    std::string rebateRatio;

    static const platform::Fields<SurveyProduct>& fields();
};
