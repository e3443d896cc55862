#pragma once
// The region tree (provinces, their cities, the cities' districts) and its cache "address.data" in
// the documents folder: written by every non-empty region download, read by the region pickers'
// openers. Reply order is kept at every level. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform {
class Environment;
template <class T>
class Fields;
}  // namespace platform

struct RegionArea {
    std::optional<std::string> DisName;
    std::optional<std::string> CityID;
    std::optional<std::string> DisSort;
    std::optional<std::string> Id;

    static const platform::Fields<RegionArea>& fields();
};

struct RegionCity {
    std::optional<std::string> name;
    std::vector<RegionArea> AreaList;
    std::optional<std::string> CitySort;
    std::optional<std::string> CityID;
    std::optional<std::string> ProID;

    static const platform::Fields<RegionCity>& fields();
};

struct RegionMember {
    std::optional<std::string> name;
    std::vector<RegionCity> CityList;
    std::optional<std::string> ProSort;
    std::optional<std::string> ProID;
    std::optional<std::string> ProRemark;

    static const platform::Fields<RegionMember>& fields();
    // One province per object of the array (with its cities and districts); other elements skipped.
    static std::vector<RegionMember> listFromReply(const nlohmann::ordered_json& array);
};

class AddressTool {
public:
    static constexpr const char* kFileName = "address.data";

    // Archives the tree as the root of "address.data", atomically replacing the file. A failed
    // write is logged, not reported.
    static void addRegionArray(const std::vector<RegionMember>& regions);
    // A new, independent tree on each call; nothing when the file is missing, unreadable or not an
    // array of provinces.
    static std::optional<std::vector<RegionMember>> getRegionArray();
    static void removeRegionArray();
    // One instance per environment; it keeps no state.
    static std::shared_ptr<AddressTool> shareInstance();

    static std::shared_ptr<AddressTool> create(platform::Environment& env);
};
