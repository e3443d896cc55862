#pragma once
// The wholesale platform's records: markets and the sections the market list is grouped into, and
// the merchant's wholesaler certification with its certified modules.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform {
template <class T>
class Fields;
}

inline constexpr const char* kComprehensiveMarketName = "综合批发商城";
inline constexpr const char* kSpecialisedMarketsTitle = "专业批发商城";

// One market; "id" is read into ID.
struct WholesalersBussinessListModel {
    std::optional<std::string> ID;
    std::optional<std::string> name;
    std::optional<std::string> proxyCode;
    std::optional<std::string> province;
    std::optional<std::string> city;
    std::optional<std::string> area;
    std::optional<std::string> address;
    std::optional<std::string> sellerName;

    static const platform::Fields<WholesalersBussinessListModel>& fields();
    static WholesalersBussinessListModel fromReply(const nlohmann::ordered_json& reply);
};

// One section of the market list.
struct WholesalersBussinessListGroup {
    std::string subTitle;
    std::vector<WholesalersBussinessListModel> listArray;
};

// Every comprehensive market gets a section of its own (heading ""), first, in list order; then
// one "专业批发商城" section with all other markets in list order, left out when empty.
std::vector<WholesalersBussinessListGroup> groupMarkets(const std::vector<WholesalersBussinessListModel>& markets);

// One certified module.
struct WholesalersModelSortModel {
    std::optional<std::string> moduleId;
    std::optional<std::string> moduleName;
    std::optional<std::string> businessScope;

    static const platform::Fields<WholesalersModelSortModel>& fields();
};

// The merchant's wholesaler certification, the "data" of the certification query.
struct WholesalersShopModel {
    std::optional<std::string> address;
    std::optional<std::string> province;
    std::optional<std::string> city;
    std::optional<std::string> area;
    std::optional<std::string> phone;
    std::optional<std::string> saller;
    std::optional<std::string> sellerName;
    std::optional<std::string> principal;
    std::optional<std::string> idcardNo;
    std::optional<std::string> trademarkingno;
    std::optional<std::string> latitude;
    std::optional<std::string> longitude;
    std::optional<std::string> businesslicenseno;
    std::optional<std::string> plazaId;
    std::optional<std::string> plazaName;
    std::optional<std::string> code;
    std::optional<std::string> chiefName;
    std::optional<std::string> shopName;
    std::optional<std::string> businesslicensecomname;
    std::optional<std::string> shopMode;
    std::optional<std::string> shopModeKey;
    std::optional<std::string> moduleid;
    std::optional<std::string> productionLicenseImage;
    std::optional<std::string> businessLicenseImage;
    std::optional<std::string> proxyAuthorizationImage;
    std::optional<std::string> trademarkRegistrationImage;
    std::optional<std::string> verifyStatus;
    std::optional<std::string> verifyInfo;
    std::optional<std::string> verifyDate;
    std::optional<std::string> settlementType;
    std::optional<std::string> settlementTypeKey;
    std::vector<WholesalersModelSortModel> certModuleList;
    std::optional<std::string> frontdoorPath;
    std::optional<std::string> shopDisplayPath;
    std::optional<std::string> foodProductionPath;
    std::optional<std::string> cosmeticsProductionPath;
    std::optional<std::string> healthProductionPath;
    std::optional<std::string> wineProductionPath;
    std::optional<std::string> grainProductionPath;

    // The reply's own "certModuleList" as JSON text (every key as received, written by the envelope
    // writer), which the certification query hands on as "moduleIds" when the list has modules.
    // Absent when the reply has none.
    std::optional<std::string> certModuleListJson;

    static const platform::Fields<WholesalersShopModel>& fields();
    static WholesalersShopModel fromReply(const nlohmann::ordered_json& reply);
};
