/*
 * Defines the two submit-check lists of a shop application, one for the auto-parts variant and one
 * for the general form. Small helpers build the common shapes: a required field with its message,
 * an optional field marked BlankWhenEmpty, and the licence-number field with licence cleaning.
 * Each list is a function-local static built on its first call and returned by reference after
 * that.
 */
#include "service_api/shop_application_rules.h"

#include <string>
#include <utility>

namespace shop_onboarding {

namespace {

using onboarding_kit::SubmitCheck;

// Sets only the key and the message; every other SubmitCheck member keeps its own default.
SubmitCheck required(std::string key, std::string message) { return {std::move(key), std::move(message)}; }
// Has an empty message and the BlankWhenEmpty display in place of a required message.
SubmitCheck optional(std::string key) { return {std::move(key), {}, SubmitCheck::Shown::BlankWhenEmpty}; }
// Cleaned of white space before it is judged.
SubmitCheck licence(std::string message) {
    SubmitCheck check = required("businessLicenseNumber", std::move(message));
    check.cleaning = SubmitCheck::Cleaning::Licence;
    // Set together with the cleaning, so the licence text is cleaned before its emptiness is
    // judged.
    check.cleanedFirst = true;
    return check;
}

}  // namespace

// Unlike the general list, this one requires "repairPlantType" and "businessLicenseCompanyName"
// and adds the transport-permit check, which depends on kPermitRowShown.
const std::vector<SubmitCheck>& autoPartsSubmitChecks() {
    static const std::vector<SubmitCheck> checks = {
        required("moduleId", "模块ID不能为空!"),
        optional(kAvatarKey),
        required("shopName", "请输入店铺名称!"),
        required("principalName", "请输入负责人姓名!"),
        required("repairPlantType", "请选择类别!"),
        required("corporateName", "请输入法人姓名!"),
        licence("请输入营业执照号或道路运输许可证号!"),
        required("businessLicenseCompanyName", "请输入营业执照公司名或道路运输公司名!"),
        required("province", "请选择发货区域!"),
        optional("city"),
        optional("area"),
        required("detailAddress", "请选择发货地址!"),
        required("longitude", "经度不能为空!"),
        required("latitude", "纬度不能为空!"),
        required("seller", "请输入代理商编号!"),
        required("businessLicensePath", "营业执照不能为空!"),
        // Also blanked while the tyre-shop variant hides the permit row.
        {kTransportPermitKey, {}, SubmitCheck::Shown::BlankWhenEmpty, kPermitRowShown, SubmitCheck::Hidden::Blanked},
        required("doorPath", "门头照片不能为空!"),
        required("storePath", "车间照片不能为空!"),
        required("corporatePhone", "请输入手机号码!"),
        required("code", "请输入验证码!"),
    };
    return checks;
}

// Here the company name is optional, and the hygiene licence and "storeType" are added; the
// store-photo message also differs.
const std::vector<SubmitCheck>& generalSubmitChecks() {
    static const std::vector<SubmitCheck> checks = {
        required("moduleId", "模块ID不能为空!"),
        optional(kAvatarKey),
        required("shopName", "请输入店铺名称!"),
        required("principalName", "请输入负责人姓名!"),
        required("corporateName", "请输入法人姓名!"),
        licence("请输入营业执照号!"),
        optional("businessLicenseCompanyName"),
        required("province", "请选择发货区域!"),
        optional("city"),
        optional("area"),
        required("detailAddress", "请选择发货地址!"),
        required("longitude", "经度不能为空!"),
        required("latitude", "纬度不能为空!"),
        required("seller", "请输入代理商编号!"),
        required("businessLicensePath", "营业执照不能为空!"),
        required("doorPath", "门头照片不能为空!"),
        required("storePath", "店内照片不能为空!"),
        optional("hygieneLicensePath"),
        required("corporatePhone", "请输入手机号码!"),
        required("code", "请输入验证码!"),
        // Sent only for the store-type module.
        {"storeType", {}, SubmitCheck::Shown::BlankWhenEmpty, kStoreTypeModuleChosen},
    };
    return checks;
}

}  // namespace shop_onboarding
