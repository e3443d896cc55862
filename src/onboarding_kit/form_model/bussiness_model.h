#pragma once
// The table-driven form model: a form is a list of sections, a section a list of rows, each row
// record saying which row view shows it and what that view shows and allows. The rows of the
// application forms come from bundle property lists.
//
// Sections and rows are shared objects: row views, the SMS count-down and the certification query
// change rows in place, and a copy of a section list copies only the pointers.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/data/archive.h"
#include "platform/data/data_result.h"

namespace platform {
template <class T>
class Fields;
}

// One row. A text that was never set is absent, which is not "" (a row view shows it as empty,
// except the SMS-code button, which shows "(null)"). Flags start false.
struct BussinessBaseModel {
    std::optional<std::string> title;
    std::optional<std::string> subTitle;
    bool topLineHidden = false;
    bool bottomLineHidden = false;
    bool longBottomLineHidden = false;
    std::optional<std::string> type;
    std::optional<std::string> placeHolder;
    std::optional<std::string> tag;
    std::optional<std::string> returnType;
    std::optional<std::string> keyType;
    bool hasSelected = false;
    std::optional<std::string> selectedTitle;
    bool image1Hidden = false;
    bool image2Hidden = false;
    bool image3Hidden = false;
    std::optional<std::string> image1Path;
    std::optional<std::string> image2Path;
    std::optional<std::string> image3Path;
    std::optional<std::string> inputText;
    std::optional<std::string> inputText1;
    // Enables the row's own button (SMS code, locate), despite its name.
    bool hasDisable = false;
    bool enable = false;
    bool hasWrite = false;
    bool hasMoreArrow = false;
    std::optional<std::string> codeNum;
    std::optional<std::string> imageType;

    static const platform::Fields<BussinessBaseModel>& fields();
};

// One section.
struct BussinessGroup {
    std::vector<std::shared_ptr<BussinessBaseModel>> items;
};

using BussinessSections = std::vector<std::shared_ptr<BussinessGroup>>;

// One option of a choice list the server sends.
struct BussinessShopSort {
    std::optional<std::string> key;
    std::optional<std::string> value;

    static const platform::Fields<BussinessShopSort>& fields();
    static BussinessShopSort fromReply(const nlohmann::ordered_json& reply);
    // One option per object of the array; anything else gives none.
    static std::vector<BussinessShopSort> listFromReply(const nlohmann::ordered_json& array);
};

// A stored shop application, mapped from the whole load reply.
struct BussinessShopModel {
    std::optional<std::string> storeType;
    std::optional<std::string> verifer;
    std::optional<std::string> corporatePhone;
    std::optional<std::string> province;
    std::optional<std::string> seller;
    std::optional<std::string> sellerName;
    std::optional<std::string> repairPlantType;
    std::optional<std::string> moduleName;
    std::optional<std::string> verifiedInfo;
    std::optional<std::string> businessLicensePath;
    std::optional<std::string> trademarkPath;
    std::optional<std::string> verifiedTime;
    std::optional<std::string> shopName;
    std::optional<std::string> latitude;
    std::optional<std::string> city;
    std::optional<std::string> transportPermitPath;
    std::optional<std::string> verifiedStatus;
    std::optional<std::string> doorPath;
    std::optional<std::string> corporateName;
    std::optional<std::string> businessLicenseCompanyName;
    std::optional<std::string> detailAddress;
    std::optional<std::string> longitude;
    std::optional<std::string> storePath;
    std::optional<std::string> area;
    std::optional<std::string> moduleId;
    std::optional<std::string> principalName;
    std::optional<std::string> businessLicenseNumber;
    std::optional<std::string> hygieneLicensePath;

    static const platform::Fields<BussinessShopModel>& fields();
    static BussinessShopModel fromReply(const nlohmann::ordered_json& reply);
};

namespace onboarding_kit {

// The sections of a form list: an array of section dictionaries, each with "items", an array of
// row dictionaries keyed by field name. Unknown keys are ignored and elements that are not
// dictionaries skipped; a root that is not an array gives no sections. Every call makes new rows.
BussinessSections formListFromJson(const nlohmann::ordered_json& root);
// The bundle property list of that name (XML or binary). Missing or unreadable: no sections.
BussinessSections readFormList(std::string_view name);

// A section and its rows as keyed-archive objects ("BussinessGroup", "BussinessBaseModel"), every
// field under its own name; an absent text stays absent.
platform::ArchiveValue archiveValue(const BussinessGroup& group);
// Nothing unless the value is such a section.
std::shared_ptr<BussinessGroup> groupFromArchive(const platform::ArchiveValue& value);
// The section as the root of the named documents file, and back (an unreadable file is nothing).
platform::DataResult archiveGroup(std::string_view fileName, const BussinessGroup& group);
std::shared_ptr<BussinessGroup> unarchiveGroup(std::string_view fileName);

}  // namespace onboarding_kit
