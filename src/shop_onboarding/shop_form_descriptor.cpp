/*
 * Builds the two static shop-form descriptors and answers position lookups on them. Each maker
 * starts from the shared settings in fillCommon, then fills row positions, request keys, photo
 * slot tables, endpoints and the ordered load steps. Position tables are filled for both values of
 * s, so a lookup by s always finds its slot. textPosition searches one s's text and top-title keys
 * for a request key. photoSlot maps a photo-section position to its slot through the table for the
 * section's current row count. Each descriptor is built once on first use and handed out by const
 * reference.
 */
#include "shop_onboarding/shop_form_descriptor.h"

#include "service_api/shop_onboarding_endpoints.h"

namespace shop_onboarding {

namespace {

using platform::ui::IndexPath;
using Mask = platform::ui::ProgressHUD::Mask;

// Arguments are (section, row): at(3, 1) is section 3, row 1.
IndexPath at(int section, int row) { return {section, row}; }

using K = LoadStep::Kind;
using Failure = foundation::ServiceFailure::Kind;
using Answer = onboarding_kit::LoadFailureRule::Answer;

// What both shop forms share.
void fillCommon(ShopFormDescriptor& d) {
    d.addressKey = "detailAddress";
    d.agentCodeKey = "seller";
    d.agentCodeFieldTag = 9;
    d.lookupFailureHidesLoading = true;
    // Each rule pairs an optional failure kind with a set of reply codes and an answer. The code
    // rules leave the kind empty, and the transport rule leaves the codes empty.
    d.loadFailures.rules = {
        {std::nullopt, {"011", "010", "111"}, Answer::ClosingAlert},
        {std::nullopt, {"012"}, Answer::StayingAlert},
        // "006": no application yet; the form stays new (and asks before it is left, below).
        {std::nullopt, {"006"}, Answer::Nothing},
        // Stated by the client's transport message ("网络请求失败，请检查您的网络设置"): the reply it means
        // is the client's own transport failure.
        {Failure::Transport, {}, Answer::Retry},
    };
    d.loadFailures.leaveAsksAfter = {"006"};
}

ShopFormDescriptor makeAutoParts() {
    // This form has no store-type section, and storeTypeModuleId stays unset, so s() is always 0
    // here. The one set of roles and keys is still copied into both s slots so that indexing by s
    // never reads an empty table.
    ShopFormDescriptor d;
    fillCommon(d);
    d.kind = ShopFormDescriptor::Kind::AutoParts;
    d.className = "ShopBussinessViewController";
    d.fixedTitle = "修理厂及轮胎店";
    d.listName = "ShopBussiness.plist";
    ShopFormRoles roles;
    roles.category = at(0, 2);
    roles.region = at(3, 0);
    roles.located = at(3, 1);
    roles.houseNumber = at(3, 2);
    roles.agentCode = at(3, 3);
    roles.phone = at(5, 0);
    roles.code = at(5, 1);
    roles.photoSection = 4;
    // The agent-code and phone keys take their positions from roles, so moving one of those roles
    // also moves where its key is read.
    PositionKeys text = {{at(0, 0), "shopName"},      {at(0, 1), "principalName"}, {at(0, 3), "corporateName"},
                         {roles.agentCode, "seller"}, {roles.phone, "corporatePhone"}};
    // The licence number and company name sit in sections 1 and 2 as top-title rows, so
    // textPosition finds them only through its second map.
    PositionKeys top = {{at(1, 0), "businessLicenseNumber"}, {at(2, 0), "businessLicenseCompanyName"}};
    PositionKeys code = {{roles.code, "code"}};
    for (int s = 0; s < 2; ++s) {
        d.roles[s] = roles;
        d.textKeys[s] = text;
        d.topTitleKeys[s] = top;
        d.codeKeys[s] = code;
    }
    // Tables are keyed by the photo section's row count. The four-row table has the transport
    // permit at row 1. The three-row table is the one used after the tyre-shop variant removes
    // that row, so its row 1 is the door photo. Slot order must follow the list's photo rows.
    d.photoSlots[4] = {{"PjBusinessLicense", "businessLicensePath"},
                       {"PjTransportPermitPath", kTransportPermitKey},
                       {"PjDoor", "doorPath"},
                       {"PjWorkshopPath", "storePath"}};
    d.photoSlots[3] = {{"PjBusinessLicense", "businessLicensePath"}, {"PjDoor", "doorPath"}, {"PjWorkshopPath", "storePath"}};
    d.smsMask = Mask::Clear;
    d.loadPath = kAutopartsApplyDataPath;
    d.submitPath = kAutopartsApplyPath;
    // applyApplication runs these steps in this order. Category precedes the Photo steps, so a
    // tyre-shop record has already shortened the photo section to 3 rows when the photos are
    // matched against the current row count.
    d.loadSteps = {{K::Avatar, kAvatarKey},
                   {K::KeyOnly, "moduleId"},
                   {K::Text, "shopName"},
                   {K::Text, "principalName"},
                   {K::Category, "repairPlantType"},
                   {K::Photo, "businessLicensePath"},
                   {K::Photo, "doorPath"},
                   {K::Photo, "storePath"},
                   {K::Text, "corporateName"},
                   {K::Text, "businessLicenseNumber"},
                   {K::Text, "businessLicenseCompanyName"},
                   {K::RegionKeys, ""},
                   {K::RegionText, ""},
                   {K::AddressSplit, ""},
                   {K::Coordinates, ""},
                   {K::Seller, "seller"},
                   {K::Text, "corporatePhone"},
                   {K::Reasons, "verifiedInfo"}};
    d.checks = autoPartsSubmitChecks();
    d.agreementPageTitle = "汽配申请入驻协议";
    d.agreementPage = kAutoPartsAgreementPage;
    d.agreementName = "《汽配申请入驻协议》";
    d.rowTypes = {"0", "1", "2", "4", "5", "6"};
    return d;
}

// With the store-type section present (s = 1), every later section sits one lower. For example,
// region is (2, 0) for s = 0 and (3, 0) for s = 1, and the photo section is 3 or 4.
ShopFormDescriptor makeGeneral() {
    ShopFormDescriptor d;
    fillCommon(d);
    d.kind = ShopFormDescriptor::Kind::General;
    d.className = "MVNewBussinessInsideViewController";
    d.listName = "NewBussiness.plist";
    // This makes s() return 1 for that module, and it makes getData drop list section 1 for every
    // other module.
    d.storeTypeModuleId = kStoreTypeModuleId;
    for (int s = 0; s < 2; ++s) {
        ShopFormRoles roles;
        // Only s = 1 has a store-type row. For s = 0 the row stays absent, so the StoreType load
        // step does nothing.
        if (s == 1) roles.storeType = at(1, 0);
        roles.region = at(2 + s, 0);
        roles.located = at(2 + s, 1);
        roles.houseNumber = at(2 + s, 2);
        roles.agentCode = at(2 + s, 3);
        roles.phone = at(4 + s, 0);
        roles.code = at(4 + s, 1);
        roles.photoSection = 3 + s;
        d.roles[s] = roles;
        // This form leaves topTitleKeys empty. The licence number and company name are text rows
        // in section 1 (s = 0) or section 2 (s = 1).
        d.textKeys[s] = {{at(0, 0), "shopName"},
                         {at(0, 1), "principalName"},
                         {at(0, 2), "corporateName"},
                         {at(1 + s, 0), "businessLicenseNumber"},
                         {at(1 + s, 1), "businessLicenseCompanyName"},
                         {roles.agentCode, "seller"},
                         {roles.phone, "corporatePhone"}};
        d.codeKeys[s] = {{roles.code, "code"}};
    }
    // Only a four-row table exists, so photoSlot yields nothing unless the photo section has
    // exactly four rows.
    d.photoSlots[4] = {{"PjBusinessLicense", "businessLicensePath"},
                       {"PjDoor", "doorPath"},
                       {"PjWorkshopPath", "storePath"},
                       {"HygieneLicenseImage", "hygieneLicensePath"}};
    d.smsMask = Mask::None;
    d.loadPath = kSellerApplyDataPath;
    d.submitPath = kSellerApplyPath;
    d.loadSteps = {{K::Avatar, kAvatarKey},
                   {K::KeyOnly, "moduleId"},
                   {K::Text, "shopName"},
                   {K::Text, "principalName"},
                   {K::Text, "corporateName"},
                   {K::StoreType, "storeType"},
                   {K::Text, "businessLicenseNumber"},
                   {K::Text, "businessLicenseCompanyName"},
                   {K::RegionKeys, ""},
                   {K::RegionText, ""},
                   {K::AddressSplit, ""},
                   {K::Coordinates, ""},
                   {K::Seller, "seller"},
                   {K::Photo, "businessLicensePath"},
                   {K::Photo, "doorPath"},
                   {K::Photo, "storePath"},
                   {K::Photo, "hygieneLicensePath"},
                   {K::Text, "corporatePhone"},
                   {K::Reasons, "verifiedInfo"}};
    d.checks = generalSubmitChecks();
    d.agreementPageTitle = "专供店申请入驻协议";
    d.agreementPage = kExclusiveAgreementPage;
    d.agreementName = "《专供店申请入驻协议》";
    d.rowTypes = {"0", "1", "2", "4", "5", "6", "7"};
    return d;
}

}  // namespace

// Returns nullopt for s outside 0..1 or for a key in neither map. The maps are keyed by position,
// so the search is a linear scan over names. textKeys is searched first, so a key present in both
// maps resolves to its text position.
std::optional<IndexPath> ShopFormDescriptor::textPosition(int s, const std::string& key) const {
    if (s < 0 || s > 1) return std::nullopt;
    for (const auto* keys : {&textKeys[s], &topTitleKeys[s]}) {
        for (const auto& [position, name] : *keys) {
            if (name == key) return position;
        }
    }
    return std::nullopt;
}

std::optional<PhotoSlot> ShopFormDescriptor::photoSlot(int s, const IndexPath& position, int sectionRowCount) const {
    // A position outside this s's photo section never has a slot.
    if (s < 0 || s > 1 || position.section != roles[s].photoSection) return std::nullopt;
    // The table is picked by the live row count. For example, an auto-parts section with 3 rows
    // maps row 1 to doorPath. A count with no table, or a row past the table's end, yields
    // nullopt.
    auto table = photoSlots.find(sectionRowCount);
    if (table == photoSlots.end() || position.row < 0 || position.row >= static_cast<int>(table->second.size())) {
        return std::nullopt;
    }
    return table->second[static_cast<std::size_t>(position.row)];
}

const ShopFormDescriptor& autoPartsFormDescriptor() {
    // The function-local static is initialised once, even under concurrent first calls, and lives
    // for the whole program. This meets the form's need for its descriptor to outlive it.
    static const ShopFormDescriptor descriptor = makeAutoParts();
    return descriptor;
}

const ShopFormDescriptor& generalFormDescriptor() {
    static const ShopFormDescriptor descriptor = makeGeneral();
    return descriptor;
}

}  // namespace shop_onboarding
