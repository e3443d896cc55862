#include "service_api/shop_application_rules.h"

#include <utility>

namespace shop_onboarding {

namespace {

using Sp = SubmitCheck::Special;

SubmitCheck required(std::string key, std::string message, Sp special = Sp::None) {
    return {std::move(key), true, std::move(message), special};
}
SubmitCheck optional(std::string key, Sp special = Sp::None) { return {std::move(key), false, {}, special}; }

}  // namespace

const std::vector<SubmitCheck>& autoPartsSubmitChecks() {
    static const std::vector<SubmitCheck> checks = {
        required("moduleId", "模块ID不能为空!"),
        optional(kAvatarKey),
        required("shopName", "请输入店铺名称!"),
        required("principalName", "请输入负责人姓名!"),
        required("repairPlantType", "请选择类别!"),
        required("corporateName", "请输入法人姓名!"),
        required("businessLicenseNumber", "请输入营业执照号或道路运输许可证号!", Sp::TrimmedLicence),
        required("businessLicenseCompanyName", "请输入营业执照公司名或道路运输公司名!"),
        required("province", "请选择发货区域!"),
        optional("city"),
        optional("area"),
        required("detailAddress", "请选择发货地址!"),
        required("longitude", "经度不能为空!"),
        required("latitude", "纬度不能为空!"),
        required("seller", "请输入代理商编号!"),
        required("businessLicensePath", "营业执照不能为空!"),
        optional(kTransportPermitKey, Sp::TransportPermit),
        required("doorPath", "门头照片不能为空!"),
        required("storePath", "车间照片不能为空!"),
        required("corporatePhone", "请输入手机号码!"),
        required("code", "请输入验证码!"),
    };
    return checks;
}

const std::vector<SubmitCheck>& generalSubmitChecks() {
    static const std::vector<SubmitCheck> checks = {
        required("moduleId", "模块ID不能为空!"),
        optional(kAvatarKey),
        required("shopName", "请输入店铺名称!"),
        required("principalName", "请输入负责人姓名!"),
        required("corporateName", "请输入法人姓名!"),
        required("businessLicenseNumber", "请输入营业执照号!", Sp::TrimmedLicence),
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
        optional("storeType", Sp::StoreTypeOnly),
    };
    return checks;
}

}  // namespace shop_onboarding
