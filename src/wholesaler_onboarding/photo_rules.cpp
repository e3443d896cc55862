/*
 * Decides which of the wholesaler form's 14 photo rows apply and maps each row to where its photo
 * lives. Rows are addressed by their index in kPhotoTitles. photoRowIndex turns a title into that
 * index, which certificationPhoto and uploadedPhotoKey then switch on. shownPhotoRows returns one
 * flag per index in the same order, and storedImagePath strips a configured image base from a
 * loaded photo field. No function keeps state; each reads only the header's constant tables.
 */
#include "wholesaler_onboarding/photo_rules.h"

#include <utility>

#include "onboarding_kit/onboarding_service/wholesalers_records.h"

namespace wholesaler_onboarding {

// A linear search; the title must match exactly, the trailing full-width colon included, so a
// title without it gives none.
std::optional<std::size_t> photoRowIndex(std::string_view title) {
    for (std::size_t i = 0; i < kPhotoRowCount; ++i) {
        if (title == kPhotoTitles[i]) return i;
    }
    return std::nullopt;
}

std::array<bool, kPhotoRowCount> shownPhotoRows(std::string_view shopMode, const std::vector<std::string>& moduleIds) {
    bool food = false, cosmetics = false, health = false, wine = false, grain = false;
    // Stays true only while every id is one of the five category modules; an empty list leaves it
    // true as well.
    bool everyCategory = true;
    for (const auto& id : moduleIds) {
        bool category = true;
        if (id == kFoodModuleId) food = true;
        else if (id == kCosmeticsModuleId) cosmetics = true;
        else if (id == kHealthModuleId) health = true;
        else if (id == kWineModuleId) wine = true;
        else if (id == kGrainModuleId) grain = true;
        else category = false;
        if (!category) everyCategory = false;
    }
    // Shop modes are compared with the shown text exactly; any other text, the empty one included,
    // counts as neither trader nor producer.
    const bool trader = shopMode == kTraderMode;
    const bool producer = shopMode == kProducerMode;
    const bool other = !trader && !producer;
    // Entries follow kPhotoTitles order. Example: a producer with only the food module gets rows
    // 0, 1, 2 and 8; adding any non-category module id also shows row 5.
    return {
        true,                         // 营业执照副本
        true,                         // 前台照片
        producer,                     // 生产车间照片
        trader,                       // 展厅／仓库照片
        other,                        // 门店照片
        producer && !everyCategory,   // 生产许可证
        trader,                       // 代理授权书
        other,                        // 商标注册证或受理通知书图片
        producer && food,             // 食品生产许可证
        !producer && food,            // 食品流通许可证
        cosmetics,                    // 化妆品生产(经营)许可证
        health,                       // 保健品生产(经营)许可证
        producer && wine,             // 生产许可证(酒水)
        producer && grain,            // 生产许可证(粮油)
    };
}

std::string storedImagePath(const std::string& field, const std::string& imageBase) {
    // The base is taken off only when it is non-empty and the field continues with "/": base "B"
    // and field "B/x.png" give "/x.png", slash kept, while "B" alone or "Bx.png" come back
    // unchanged.
    if (!imageBase.empty() && field.size() > imageBase.size() && field.compare(0, imageBase.size(), imageBase) == 0 &&
        field[imageBase.size()] == '/') {
        return field.substr(imageBase.size());
    }
    return field;
}

std::optional<std::string> certificationPhoto(const WholesalersShopModel& model, std::string_view title) {
    auto index = photoRowIndex(title);
    if (!index) return std::nullopt;
    // Rows 2 to 4 all read shopDisplayPath and rows 8 and 9 both read foodProductionPath, in line
    // with kPhotoKeys.
    switch (*index) {
    case 0: return model.businessLicenseImage;
    case 1: return model.frontdoorPath;
    case 2:
    case 3:
    case 4: return model.shopDisplayPath;
    case 5: return model.productionLicenseImage;
    case 6: return model.proxyAuthorizationImage;
    case 7: return model.trademarkRegistrationImage;
    case 8:
    case 9: return model.foodProductionPath;
    case 10: return model.cosmeticsProductionPath;
    case 11: return model.healthProductionPath;
    case 12: return model.wineProductionPath;
    // The index is below kPhotoRowCount here, so only row 13 reaches the default.
    default: return model.grainProductionPath;
    }
}

std::optional<std::string> uploadedPhotoKey(std::string_view imageType, std::string_view title) {
    static constexpr std::pair<const char*, const char*> kByType[] = {
        {"WholesaleBusinessLicense", "businessLicenseImage"},
        {"WholesaleFrontdoor", "frontdoorPath"},
        {"WholesaleShopDisplay", "shopDisplayPath"},
        {"WholesaleProxyAuthorization", "proxyAuthorizationImage"},
        {"WholesaleTrademarkRegistration", "trademarkRegistrationImage"},
    };
    for (const auto& [type, key] : kByType) {
        if (imageType == type) return std::string(key);
    }
    // Only the production-licence type, shared by rows 5 and 8 to 13, falls through to a lookup by
    // title.
    if (imageType != "WholesaleProductionLicense") return std::nullopt;
    static constexpr std::size_t kLicenceRows[] = {5, 8, 9, 10, 11, 12, 13};
    for (std::size_t row : kLicenceRows) {
        // Rows 8 and 9 both give "foodProductionPath"; a title of any other row gives none even
        // with this type.
        if (title == kPhotoTitles[row]) return std::string(kPhotoKeys[row]);
    }
    return std::nullopt;
}

}  // namespace wholesaler_onboarding
