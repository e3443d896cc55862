/*
 * Reads the wholesaler form list and copies a stored certification record into it.
 * fillFromCertification writes display text into rows addressed by section and row position, and
 * alongside writes the value to send under its request key in dict. A display value and its sent
 * value can come from different fields, as with shopMode and shopModeKey or plazaName and plazaId.
 * Positions must match the list's layout; any position the sections lack is skipped by setRowText.
 */
#include "wholesaler_onboarding/wholesaler_form_list.h"

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "foundation/helpers/string_helpers.h"

namespace wholesaler_onboarding {

BussinessSections getWholesalerArray() { return onboarding_kit::readFormList(kWholesalerFormList); }

void fillFromCertification(const WholesalersShopModel& m, const BussinessSections& sections,
                           nlohmann::ordered_json& dict) {
    using NSStringHelpers::nullWithStr;
    // Writes the row's text when the form has that position.
    auto setRowText = [&sections](int section, int row, const std::string& text) {
        // Bounds checks on section and row plus null checks on group and row let a short or
        // partial list pass without writing.
        if (static_cast<std::size_t>(section) >= sections.size()) return;
        const auto& group = sections[static_cast<std::size_t>(section)];
        if (!group || static_cast<std::size_t>(row) >= group->items.size()) return;
        if (const auto& r = group->items[static_cast<std::size_t>(row)]) r->inputText = text;
    };
    // With no modules nothing is written here, so an existing moduleIds entry in dict stays.
    if (!m.certModuleList.empty()) {
        std::string names;
        for (std::size_t i = 0; i < m.certModuleList.size(); ++i) {
            if (i > 0) names += ",";
            names += nullWithStr(m.certModuleList[i].moduleName);
        }
        setRowText(0, 0, names);
        // Without the list's JSON text the key gets "[]".
        dict["moduleIds"] = m.certModuleListJson.value_or("[]");
    }
    // A field fills its row and its key only when it is not empty.
    auto fill = [&](int section, int row, const std::optional<std::string>& shown, const char* key,
                    const std::optional<std::string>& sent) {
        // Emptiness is judged on the shown value only; the key then gets the sent value even when
        // that one is empty.
        std::string text = nullWithStr(shown);
        if (text.empty()) return;
        setRowText(section, row, text);
        dict[key] = nullWithStr(sent);
    };
    fill(0, 1, m.shopName, "shopName", m.shopName);
    fill(0, 2, m.chiefName, "chiefName", m.chiefName);
    fill(0, 3, m.idcardNo, "idcardNo", m.idcardNo);
    fill(0, 4, m.principal, "principal", m.principal);
    fill(1, 0, m.shopMode, "shopMode", m.shopModeKey);
    fill(1, 1, m.businesslicenseno, "businesslicenseno", m.businesslicenseno);
    fill(1, 2, m.businesslicensecomname, "businesslicensecomname", m.businesslicensecomname);
    fill(2, 0, m.plazaName, "plazaId", m.plazaId);

    const std::string saller = nullWithStr(m.saller);
    if (!saller.empty()) {
        const std::string sellerName = nullWithStr(m.sellerName);
        // With a seller name the row reads "name(code)", e.g. "A(123)"; without one, just the
        // code. The key always gets the code.
        setRowText(2, 1, sellerName.empty() ? saller : sellerName + "(" + saller + ")");
        dict["saller"] = saller;
    }
    for (auto [key, value] : {std::pair{"province", &m.province}, std::pair{"city", &m.city},
                              std::pair{"area", &m.area}, std::pair{"address", &m.address}}) {
        // Each address part is written only when non-empty, so empty parts leave earlier dict
        // values in place.
        if (!nullWithStr(*value).empty()) dict[key] = nullWithStr(*value);
    }

    // The region row and the two address rows are always written.
    const std::string province = nullWithStr(m.province), city = nullWithStr(m.city), area = nullWithStr(m.area);
    // City is appended only when myContainsString(province, city) is false, and area only when
    // myContainsString(city, area) is false, so a level that check finds above it is not repeated.
    std::string region = province;
    if (!NSStringMV::myContainsString(province, city)) region += city;
    if (!NSStringMV::myContainsString(city, area)) region += area;
    setRowText(3, 0, region);
    const std::string address = nullWithStr(m.address);
    // Splits at the first space: "A B C" puts "A" in row 1 and "B C" in row 2. With no space the
    // whole address goes to row 1 and row 2 is left as it was; an empty address writes an empty
    // row 1.
    const auto space = address.find(' ');
    setRowText(3, 1, address.substr(0, space));
    if (space != std::string::npos) setRowText(3, 2, address.substr(space + 1));

    for (auto [key, value] : {std::pair{"longitude", &m.longitude}, std::pair{"latitude", &m.latitude}}) {
        if (!nullWithStr(*value).empty()) dict[key] = nullWithStr(*value);
    }
    // As with shopMode, the shown text and the sent key come from different fields.
    fill(3, 3, m.settlementType, "settlementType", m.settlementTypeKey);
    fill(4, 0, m.phone, "phone", m.phone);
}

}  // namespace wholesaler_onboarding
