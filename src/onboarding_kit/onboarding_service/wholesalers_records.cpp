/*
 * Builds the field tables that map reply JSON onto the wholesale records, and groups a market list
 * into sections. Each fields() builds its table once in a function-local static, and each
 * fromReply only runs fromJson with that table. The shop table nests the module table for its
 * certModuleList and also keeps the same key as raw JSON text. groupMarkets splits the markets by
 * name in one pass.
 */
#include "onboarding_kit/onboarding_service/wholesalers_records.h"

#include <nlohmann/json.hpp>

#include "platform/data/fields.h"

const platform::Fields<WholesalersBussinessListModel>& WholesalersBussinessListModel::fields() {
    using M = WholesalersBussinessListModel;
    // The table is built on the first call and reused afterwards; C++ guarantees the static is
    // initialised only once. Only the ID entry names a separate reply key.
    static const auto table = platform::Fields<M>("WholesalersBussinessListModel")
                                  .lenient("ID", &M::ID, "id")
                                  .lenient("name", &M::name)
                                  .lenient("proxyCode", &M::proxyCode)
                                  .lenient("province", &M::province)
                                  .lenient("city", &M::city)
                                  .lenient("area", &M::area)
                                  .lenient("address", &M::address)
                                  .lenient("sellerName", &M::sellerName);
    // A reference is returned, so callers share the single table instead of copying it.
    return table;
}

WholesalersBussinessListModel WholesalersBussinessListModel::fromReply(const nlohmann::ordered_json& reply) {
    return fields().fromJson(reply);
}

std::vector<WholesalersBussinessListGroup> groupMarkets(const std::vector<WholesalersBussinessListModel>& markets) {
    std::vector<WholesalersBussinessListGroup> sections;
    WholesalersBussinessListGroup others{kSpecialisedMarketsTitle, {}};
    for (const auto& market : markets) {
        // Comparing the optional name with a C string is false when the name is absent, so a
        // market without a name goes into the others section.
        if (market.name == kComprehensiveMarketName) {
            // For markets [A comprehensive, B, C comprehensive], this gives sections ("", [A]),
            // ("", [C]) and then (kSpecialisedMarketsTitle, [B]).
            sections.push_back({"", {market}});
        } else {
            others.listArray.push_back(market);
        }
    }
    // The specialised section is moved in last, after every comprehensive section.
    if (!others.listArray.empty()) sections.push_back(std::move(others));
    return sections;
}

const platform::Fields<WholesalersModelSortModel>& WholesalersModelSortModel::fields() {
    using M = WholesalersModelSortModel;
    // The shop table reuses this table to read each entry of certModuleList.
    static const auto table = platform::Fields<M>("WholesalersModelSortModel")
                                  .lenient("moduleId", &M::moduleId)
                                  .lenient("moduleName", &M::moduleName)
                                  .lenient("businessScope", &M::businessScope);
    return table;
}

const platform::Fields<WholesalersShopModel>& WholesalersShopModel::fields() {
    using M = WholesalersShopModel;
    // "certModuleList" is read twice: once as records through the module table, and once by
    // jsonText into certModuleListJson, so the parsed list and the original text both come from
    // the same reply key.
    static const auto table = platform::Fields<M>("WholesalersShopModel")
                                  .lenient("address", &M::address)
                                  .lenient("province", &M::province)
                                  .lenient("city", &M::city)
                                  .lenient("area", &M::area)
                                  .lenient("phone", &M::phone)
                                  .lenient("saller", &M::saller)
                                  .lenient("sellerName", &M::sellerName)
                                  .lenient("principal", &M::principal)
                                  .lenient("idcardNo", &M::idcardNo)
                                  .lenient("trademarkingno", &M::trademarkingno)
                                  .lenient("latitude", &M::latitude)
                                  .lenient("longitude", &M::longitude)
                                  .lenient("businesslicenseno", &M::businesslicenseno)
                                  .lenient("plazaId", &M::plazaId)
                                  .lenient("plazaName", &M::plazaName)
                                  .lenient("code", &M::code)
                                  .lenient("chiefName", &M::chiefName)
                                  .lenient("shopName", &M::shopName)
                                  .lenient("businesslicensecomname", &M::businesslicensecomname)
                                  .lenient("shopMode", &M::shopMode)
                                  .lenient("shopModeKey", &M::shopModeKey)
                                  .lenient("moduleid", &M::moduleid)
                                  .lenient("productionLicenseImage", &M::productionLicenseImage)
                                  .lenient("businessLicenseImage", &M::businessLicenseImage)
                                  .lenient("proxyAuthorizationImage", &M::proxyAuthorizationImage)
                                  .lenient("trademarkRegistrationImage", &M::trademarkRegistrationImage)
                                  .lenient("verifyStatus", &M::verifyStatus)
                                  .lenient("verifyInfo", &M::verifyInfo)
                                  .lenient("verifyDate", &M::verifyDate)
                                  .lenient("settlementType", &M::settlementType)
                                  .lenient("settlementTypeKey", &M::settlementTypeKey)
                                  .records("certModuleList", &M::certModuleList, WholesalersModelSortModel::fields())
                                  .lenient("frontdoorPath", &M::frontdoorPath)
                                  .lenient("shopDisplayPath", &M::shopDisplayPath)
                                  .lenient("foodProductionPath", &M::foodProductionPath)
                                  .lenient("cosmeticsProductionPath", &M::cosmeticsProductionPath)
                                  .lenient("healthProductionPath", &M::healthProductionPath)
                                  .lenient("wineProductionPath", &M::wineProductionPath)
                                  .lenient("grainProductionPath", &M::grainProductionPath)
                                  .jsonText("certModuleListJson", &M::certModuleListJson, "certModuleList");
    return table;
}

// This takes the "data" object itself, not the whole reply envelope; the view model unwraps "data"
// before calling it.
WholesalersShopModel WholesalersShopModel::fromReply(const nlohmann::ordered_json& reply) {
    return fields().fromJson(reply);
}
