#pragma once
// What tells the two shop application forms apart: the application-form core's descriptor, grown by
// what the shop forms have of their own (their rows by position, photo slots, load steps). Everything
// else, every operation included, is one implementation (ShopFormViewController) on the core.
//
// Positions are (section, row) of the form as shown. s is 1 in the general form for the store-type
// module (its list keeps the store-type section at index 1) and 0 otherwise; every position table has
// one entry per value of s.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "onboarding_kit/application_form/form_descriptor.h"
#include "platform/ui/index_path.h"
#include "service_api/shop_application_rules.h"

namespace shop_onboarding {

inline constexpr const char* kTyreShopCategory = "轮胎店（维修或销售）";
inline constexpr const char* kAvatarUploadType = "PjTrademark";

// Where each role sits, for one value of s. A role the form lacks is absent.
struct ShopFormRoles : onboarding_kit::FormRoles {
    std::optional<platform::ui::IndexPath> category;
    std::optional<platform::ui::IndexPath> storeType;
    int photoSection = 0;
};

// One photo row: what it is uploaded as and where its path is stored.
struct PhotoSlot {
    std::string uploadType;
    std::string key;
};

using PositionKeys = std::map<platform::ui::IndexPath, std::string>;

// One step of applying an earlier application, in order.
struct LoadStep {
    enum class Kind {
        Avatar,       // the header's logo and "trademarkPath"
        KeyOnly,      // the request key alone
        Text,         // the row the key writes (text rows) and the key
        Category,     // the category row and key, then the permit rule
        Photo,        // the photo row the key belongs to, for the section's current row count
        StoreType,    // only with s = 1: the chosen options and the key
        RegionKeys,   // "province", "city", "area", "detailAddress"
        RegionText,   // always rewritten
        AddressSplit, // always rewritten
        Coordinates,  // "longitude", "latitude"
        Seller,       // "name(code)" or the code; the key is the code
        Reasons,      // "verifiedInfo" appended to the reasons
    };
    Kind kind;
    std::string key;
};

struct ShopFormDescriptor : onboarding_kit::ApplicationFormDescriptor {
    enum class Kind { AutoParts, General };

    Kind kind = Kind::General;
    // The auto-parts form's fixed title; none: the module's name.
    std::optional<std::string> fixedTitle;
    // The list's section 1 stays only for this module id (compared exactly); none: always kept.
    std::optional<std::string> storeTypeModuleId;
    // Index 0 for s = 0, 1 for s = 1.
    ShopFormRoles roles[2];
    // Request keys by position, per reporting row kind.
    PositionKeys textKeys[2];      // type "0"
    PositionKeys topTitleKeys[2];  // type "6"
    PositionKeys codeKeys[2];      // the SMS-code row
    // The photo rows in order, by the photo section's current row count (the tyre-shop variant
    // shortens the auto-parts section).
    std::map<int, std::vector<PhotoSlot>> photoSlots;

    // The earlier application's load.
    std::string loadPath;
    std::string submitPath;
    std::vector<LoadStep> loadSteps;

    // Where a text key is written (text and top-title rows), for one value of s.
    std::optional<platform::ui::IndexPath> textPosition(int s, const std::string& key) const;
    // The slot of a photo row position, when the section has a table for its current row count.
    std::optional<PhotoSlot> photoSlot(int s, const platform::ui::IndexPath& position, int sectionRowCount) const;
};

// The auto-parts / tyre-shop form.
const ShopFormDescriptor& autoPartsFormDescriptor();
// The general shop form.
const ShopFormDescriptor& generalFormDescriptor();

}  // namespace shop_onboarding
