/*
 * Maps the region tree to and from JSON and the archive, and keeps its cache file. Each level's
 * field table is built once, on first use, and nests the table of the level below. A province's
 * table therefore reads and writes its cities and their districts in one pass. The cache calls
 * name only the file, and write and remove failures are logged, never returned.
 */
#include "onboarding_kit/regions/address_tool.h"

#include <nlohmann/json.hpp>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/data/archive.h"
#include "platform/data/fields.h"
#include "platform/data/files.h"

const platform::Fields<RegionArea>& RegionArea::fields() {
    // A function-local static, built on the first call and reused after. The city table below
    // nests it.
    static const auto table = platform::Fields<RegionArea>("RegionArea")
                                  .lenient("DisName", &RegionArea::DisName)
                                  .lenient("CityID", &RegionArea::CityID)
                                  .lenient("DisSort", &RegionArea::DisSort)
                                  .lenient("Id", &RegionArea::Id);
    return table;
}

const platform::Fields<RegionCity>& RegionCity::fields() {
    // The district table goes in for AreaList, and its own static is built during this first call
    // if it does not exist yet.
    static const auto table = platform::Fields<RegionCity>("RegionCity")
                                  .lenient("name", &RegionCity::name)
                                  .records("AreaList", &RegionCity::AreaList, RegionArea::fields())
                                  .lenient("CitySort", &RegionCity::CitySort)
                                  .lenient("CityID", &RegionCity::CityID)
                                  .lenient("ProID", &RegionCity::ProID);
    return table;
}

const platform::Fields<RegionMember>& RegionMember::fields() {
    // The top of the tree: CityList nests the city table, which in turn nests the district table.
    static const auto table = platform::Fields<RegionMember>("RegionMember")
                                  .lenient("name", &RegionMember::name)
                                  .records("CityList", &RegionMember::CityList, RegionCity::fields())
                                  .lenient("ProSort", &RegionMember::ProSort)
                                  .lenient("ProID", &RegionMember::ProID)
                                  .lenient("ProRemark", &RegionMember::ProRemark);
    return table;
}

std::vector<RegionMember> RegionMember::listFromReply(const nlohmann::ordered_json& array) {
    // Delegates to the province table, whose nesting fills cities and districts as well.
    return fields().listFromJson(array);
}

void AddressTool::addRegionArray(const std::vector<RegionMember>& regions) {
    auto written = platform::archive(kFileName, RegionMember::fields().toArchive(regions));
    // On failure the result converts to false and carries its reason in error(). Only that reason
    // is logged.
    if (!written) platform::env().log().line(std::string("region cache not written: ") + written.error());
}

std::optional<std::vector<RegionMember>> AddressTool::getRegionArray() {
    auto read = platform::unarchive(kFileName);
    // A missing or unreadable file gives no tree, which is distinct from an empty list.
    if (!read) return std::nullopt;
    return RegionMember::fields().listFromArchive(*read.value);
}

void AddressTool::removeRegionArray() {
    auto removed = platform::files().remove(kFileName);
    // A failed removal is only logged, so callers cannot tell it from success.
    if (!removed) platform::env().log().line(std::string("region cache not removed: ") + removed.error());
}

// The environment parameter is unused because the tool has no state to set up.
std::shared_ptr<AddressTool> AddressTool::create(platform::Environment& /*env*/) {
    return std::make_shared<AddressTool>();
}

// Each call asks the current environment for the shared instance rather than keeping a static of
// its own.
std::shared_ptr<AddressTool> AddressTool::shareInstance() { return platform::env().getShared<AddressTool>(); }
