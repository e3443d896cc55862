#pragma once
// The wholesaler form's photo section: its 14 rows, the request key each row's photo goes under, the
// five licensed category modules, and the rule table that says which rows a shop mode and a set of
// chosen modules call for.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct WholesalersShopModel;

namespace wholesaler_onboarding {

inline constexpr std::size_t kPhotoRowCount = 14;

// The photo rows in list order, by their exact titles.
inline constexpr std::array<const char*, kPhotoRowCount> kPhotoTitles = {
    "营业执照副本：",   "前台照片：",       "生产车间照片：",           "展厅／仓库照片：",
    "门店照片：",       "生产许可证：",     "代理授权书：",             "商标注册证或受理通知书图片：",
    "食品生产许可证：", "食品流通许可证：", "化妆品生产(经营)许可证：", "保健品生产(经营)许可证：",
    "生产许可证(酒水)：", "生产许可证(粮油)：",
};

// The request key of each row's photo (three rows share "shopDisplayPath", two "foodProductionPath").
inline constexpr std::array<const char*, kPhotoRowCount> kPhotoKeys = {
    "businessLicenseImage", "frontdoorPath",      "shopDisplayPath",         "shopDisplayPath",
    "shopDisplayPath",      "productionLicenseImage", "proxyAuthorizationImage", "trademarkRegistrationImage",
    "foodProductionPath",   "foodProductionPath", "cosmeticsProductionPath", "healthProductionPath",
    "wineProductionPath",   "grainProductionPath",
};

// The keys a run of the rules resets; the first two photos survive every run.
inline constexpr std::array<const char*, 9> kResetPhotoKeys = {
    "shopDisplayPath",         "productionLicenseImage", "proxyAuthorizationImage",
    "trademarkRegistrationImage", "foodProductionPath",  "cosmeticsProductionPath",
    "healthProductionPath",    "wineProductionPath",     "grainProductionPath",
};

// The licensed category modules, by platform record id.
inline constexpr const char* kFoodModuleId = "37BCEE5324B1E375E050A8C002640284";
inline constexpr const char* kCosmeticsModuleId = "3575031EC648F225E050A8C0026463F6";
inline constexpr const char* kHealthModuleId = "3575031EC646F225E050A8C0026463F6";
inline constexpr const char* kWineModuleId = "3575031EC649F225E050A8C0026463F6";
inline constexpr const char* kGrainModuleId = "3575031EC637F225E050A8C0026463F6";

inline constexpr const char* kTraderMode = "贸易商/经销商/代理商";
inline constexpr const char* kProducerMode = "生产商";

// The row index of a photo title; none for any other title.
std::optional<std::size_t> photoRowIndex(std::string_view title);

// Which rows show for the shop mode's shown text (matched exactly) and the chosen modules' ids.
std::array<bool, kPhotoRowCount> shownPhotoRows(std::string_view shopMode, const std::vector<std::string>& moduleIds);

// A photo field of a loaded application as the form keeps it: the configured image base is taken off
// only when the field starts with that base followed by "/"; anything else stays as it is.
std::string storedImagePath(const std::string& field, const std::string& imageBase);

// The certification field that fills the row with that title; none for another title.
std::optional<std::string> certificationPhoto(const WholesalersShopModel& model, std::string_view title);

// The request key an uploaded photo goes under, by the row's upload type; the production-licence type
// is shared by several rows and goes by the row's title. None for any other type or title.
std::optional<std::string> uploadedPhotoKey(std::string_view imageType, std::string_view title);

}  // namespace wholesaler_onboarding
