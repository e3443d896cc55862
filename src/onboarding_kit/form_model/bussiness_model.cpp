/*
 * Declares how the form rows, server choice lists and stored shop applications map to and from
 * key/value data, and builds sections from bundle property lists and archive files. Each record
 * type owns one static field table, built on the first call to its fields(), and every JSON,
 * property-list and archive conversion goes through that table. Sections are read from JSON
 * through formListFromJson. They are written to archives through archiveValue and read back
 * through groupFromArchive. The readFormList and archive file functions only add a file step
 * around those conversions.
 */
#include "onboarding_kit/form_model/bussiness_model.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "platform/data/bundle.h"
#include "platform/data/fields.h"
#include "platform/data/plist.h"

namespace {

// The class name a section is archived under; groupFromArchive rejects any object whose class name
// differs.
constexpr const char* kGroupClass = "BussinessGroup";
// The same key holds a section's rows in the property lists and in archives.
constexpr const char* kItemsKey = "items";

}  // namespace

const platform::Fields<BussinessBaseModel>& BussinessBaseModel::fields() {
    using M = BussinessBaseModel;
    // A function-local static, so the table is built once, on the first call, and every later call
    // shares it. Each key is the member's own name, which is why archives and property lists use
    // the field names as they stand.
    static const auto table = platform::Fields<M>("BussinessBaseModel")
                                  .field("title", &M::title)
                                  .field("subTitle", &M::subTitle)
                                  .field("topLineHidden", &M::topLineHidden)
                                  .field("bottomLineHidden", &M::bottomLineHidden)
                                  .field("longBottomLineHidden", &M::longBottomLineHidden)
                                  .field("type", &M::type)
                                  .field("placeHolder", &M::placeHolder)
                                  .field("tag", &M::tag)
                                  .field("returnType", &M::returnType)
                                  .field("keyType", &M::keyType)
                                  .field("hasSelected", &M::hasSelected)
                                  .field("selectedTitle", &M::selectedTitle)
                                  .field("image1Hidden", &M::image1Hidden)
                                  .field("image2Hidden", &M::image2Hidden)
                                  .field("image3Hidden", &M::image3Hidden)
                                  .field("image1Path", &M::image1Path)
                                  .field("image2Path", &M::image2Path)
                                  .field("image3Path", &M::image3Path)
                                  .field("inputText", &M::inputText)
                                  .field("inputText1", &M::inputText1)
                                  .field("hasDisable", &M::hasDisable)
                                  .field("enable", &M::enable)
                                  .field("hasWrite", &M::hasWrite)
                                  .field("hasMoreArrow", &M::hasMoreArrow)
                                  .field("codeNum", &M::codeNum)
                                  .field("imageType", &M::imageType);
    return table;
}

const platform::Fields<BussinessShopSort>& BussinessShopSort::fields() {
    // Uses lenient entries, unlike the row table, which uses field entries.
    static const auto table = platform::Fields<BussinessShopSort>("BussinessShopSort")
                                  .lenient("key", &BussinessShopSort::key)
                                  .lenient("value", &BussinessShopSort::value);
    return table;
}

BussinessShopSort BussinessShopSort::fromReply(const nlohmann::ordered_json& reply) {
    return fields().fromJson(reply);
}

std::vector<BussinessShopSort> BussinessShopSort::listFromReply(const nlohmann::ordered_json& array) {
    return fields().listFromJson(array);
}

const platform::Fields<BussinessShopModel>& BussinessShopModel::fields() {
    using M = BussinessShopModel;
    // One lenient entry per member, keyed by the member's own name as the reply spells it.
    static const auto table = platform::Fields<M>("BussinessShopModel")
                                  .lenient("storeType", &M::storeType)
                                  .lenient("verifer", &M::verifer)
                                  .lenient("corporatePhone", &M::corporatePhone)
                                  .lenient("province", &M::province)
                                  .lenient("seller", &M::seller)
                                  .lenient("sellerName", &M::sellerName)
                                  .lenient("repairPlantType", &M::repairPlantType)
                                  .lenient("moduleName", &M::moduleName)
                                  .lenient("verifiedInfo", &M::verifiedInfo)
                                  .lenient("businessLicensePath", &M::businessLicensePath)
                                  .lenient("trademarkPath", &M::trademarkPath)
                                  .lenient("verifiedTime", &M::verifiedTime)
                                  .lenient("shopName", &M::shopName)
                                  .lenient("latitude", &M::latitude)
                                  .lenient("city", &M::city)
                                  .lenient("transportPermitPath", &M::transportPermitPath)
                                  .lenient("verifiedStatus", &M::verifiedStatus)
                                  .lenient("doorPath", &M::doorPath)
                                  .lenient("corporateName", &M::corporateName)
                                  .lenient("businessLicenseCompanyName", &M::businessLicenseCompanyName)
                                  .lenient("detailAddress", &M::detailAddress)
                                  .lenient("longitude", &M::longitude)
                                  .lenient("storePath", &M::storePath)
                                  .lenient("area", &M::area)
                                  .lenient("moduleId", &M::moduleId)
                                  .lenient("principalName", &M::principalName)
                                  .lenient("businessLicenseNumber", &M::businessLicenseNumber)
                                  .lenient("hygieneLicensePath", &M::hygieneLicensePath);
    return table;
}

BussinessShopModel BussinessShopModel::fromReply(const nlohmann::ordered_json& reply) {
    return fields().fromJson(reply);
}

namespace onboarding_kit {

BussinessSections formListFromJson(const nlohmann::ordered_json& root) {
    BussinessSections sections;
    // A root of any other kind, such as an object or null, gives an empty list rather than an
    // error.
    if (!root.is_array()) return sections;
    for (const auto& section : root) {
        // Non-object entries are skipped, so the section count can be lower than the array length.
        if (!section.is_object()) continue;
        // A section object with no "items", or with "items" that is not an array, still adds a
        // section, with no rows.
        auto group = std::make_shared<BussinessGroup>();
        auto items = section.find(kItemsKey);
        if (items != section.end() && items->is_array()) {
            for (const auto& row : *items) {
                if (!row.is_object()) continue;
                // Every row gets a new shared record, so two calls never share rows and edits made
                // through row views stay within one list.
                group->items.push_back(std::make_shared<BussinessBaseModel>(BussinessBaseModel::fields().fromJson(row)));
            }
        }
        sections.push_back(std::move(group));
    }
    return sections;
}

BussinessSections readFormList(std::string_view name) {
    auto path = platform::bundle().pathFor(name);
    // No bundle path for the name gives an empty list, the same result as an unreadable file.
    if (!path) return {};
    auto read = platform::readPropertyList(*path);
    if (!read) return {};
    return formListFromJson(*read.value);
}

platform::ArchiveValue archiveValue(const BussinessGroup& group) {
    platform::ArchiveValue::Array rows;
    rows.reserve(group.items.size());
    for (const auto& row : group.items) {
        // A null row pointer is written as an archive null, so the row count and row order are
        // kept.
        rows.push_back(row ? BussinessBaseModel::fields().toArchive(*row) : platform::ArchiveValue::null());
    }
    return platform::ArchiveValue::object(kGroupClass, {{kItemsKey, platform::ArchiveValue::array(std::move(rows))}});
}

std::shared_ptr<BussinessGroup> groupFromArchive(const platform::ArchiveValue& value) {
    const auto* object = value.asObject();
    // Anything other than an object of the section class gives nothing.
    if (!object || object->className != kGroupClass) return nullptr;
    auto group = std::make_shared<BussinessGroup>();
    const platform::ArchiveValue* items = object->find(kItemsKey);
    // A section object with no items entry reads back as a section with no rows.
    if (!items) return group;
    const auto* rows = items->asArray();
    // An items entry that is present but not an array rejects the whole section rather than giving
    // it no rows.
    if (!rows) return nullptr;
    for (const auto& row : *rows) {
        auto made = BussinessBaseModel::fields().fromArchive(row);
        // One row that cannot be read rejects the whole section, so the caller never gets part of
        // a section. For example, with three rows where the second fails, the result is nothing,
        // not one row.
        if (!made) return nullptr;
        group->items.push_back(std::make_shared<BussinessBaseModel>(std::move(*made)));
    }
    return group;
}

platform::DataResult archiveGroup(std::string_view fileName, const BussinessGroup& group) {
    // Whether the write succeeded is taken from platform::archive as it is; this function adds no
    // check of its own.
    return platform::archive(fileName, archiveValue(group));
}

std::shared_ptr<BussinessGroup> unarchiveGroup(std::string_view fileName) {
    auto read = platform::unarchive(fileName);
    // A file that is missing or unreadable gives nothing, just as a value that is not a section
    // does.
    if (!read) return nullptr;
    return groupFromArchive(*read.value);
}

}  // namespace onboarding_kit
