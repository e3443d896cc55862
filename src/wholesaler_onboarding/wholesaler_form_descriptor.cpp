/*
 * Builds the wholesaler form's description for the shared application-form core once and hands out
 * that single instance. makeDescriptor fills a kit::ApplicationFormDescriptor with the form's list
 * name, address and agent-code keys, agreement texts, an ordered list of submit checks and the
 * answers to a failed load. Small lambdas build the repeated kinds of SubmitCheck. Photo checks
 * take their key from kPhotoKeys and use their row index as the shown condition, which ties them
 * to the order of shownPhotoRows.
 */
#include "wholesaler_onboarding/wholesaler_form_descriptor.h"

#include "foundation/service_client/manage_tool.h"
#include "onboarding_kit/onboarding_service/wholesalers_view_model.h"
#include "service_api/wholesaler_onboarding_endpoints.h"
#include "wholesaler_onboarding/photo_rules.h"
#include "wholesaler_onboarding/wholesaler_form_list.h"

namespace wholesaler_onboarding {

namespace {

namespace kit = onboarding_kit;
namespace ui = platform::ui;

kit::ApplicationFormDescriptor makeDescriptor() {
    using kit::SubmitCheck;
    using Shown = SubmitCheck::Shown;
    using Hidden = SubmitCheck::Hidden;
    using Answer = kit::LoadFailureRule::Answer;
    // A plain check: the key needs a value, otherwise the message is shown.
    auto required = [](std::string key, std::string message) { return SubmitCheck{std::move(key), std::move(message)}; };
    // Like required, with a cleaning mode for the value added.
    auto cleaned = [](std::string key, std::string message, SubmitCheck::Cleaning cleaning) {
        SubmitCheck check{std::move(key), std::move(message)};
        check.cleaning = cleaning;
        return check;
    };
    // Carries no message, unlike required, and is marked BlankWhenEmpty.
    auto blankWhenEmpty = [](std::string key) { return SubmitCheck{std::move(key), {}, Shown::BlankWhenEmpty}; };
    // A photo whose row is shown.
    auto photo = [](std::size_t row, std::string message, Hidden hidden) {
        // The row index doubles as the check's condition, so the check follows that photo row
        // being shown; the key is kPhotoKeys for the same row.
        return SubmitCheck{kPhotoKeys[row], std::move(message), Shown::Required, static_cast<int>(row), hidden};
    };
    // Used only for rows 5 and 6; unlike photo it carries no message and is always
    // Hidden::Blanked.
    auto optionalPhoto = [](std::size_t row) {
        return SubmitCheck{kPhotoKeys[row], {}, Shown::BlankWhenEmpty, static_cast<int>(row), Hidden::Blanked};
    };

    kit::ApplicationFormDescriptor d;
    d.className = "WholesalersViewController";
    d.listName = kWholesalerFormList;
    d.rowTypes = {"0", "1", "2", "4", "5", "6", "7"};
    d.tableBehindOtherViews = true;
    d.addressKey = "address";
    d.agentCodeKey = "saller";
    d.agentCodeFieldTag = 10;
    // Touches stay blocked while the code is asked for, so a second tap cannot send it twice.
    d.smsMask = ui::ProgressHUD::Mask::Clear;
    d.agreementName = "《批发商入驻协议》";
    d.agreementPageTitle = "批发商申请入驻协议";
    d.agreementPage = kWholesaleAgreementPage;
    d.knownApplicationGoesHome = true;
    // The photo checks refer to rows by index, so any change to the row tables in photo_rules.h
    // must be mirrored here.
    d.checks = {
        required("moduleIds", "模块ID不能为空!"),
        required("shopName", "请输入厂商名称!"),
        required("chiefName", "请输入法人姓名!"),
        required("idcardNo", "请输入法人身份证!"),
        required("principal", "请输入负责人姓名!"),
        required("shopMode", "请选择类型!"),
        cleaned("businesslicenseno", "请输入营业执照号!", SubmitCheck::Cleaning::Licence),
        required("businesslicensecomname", "请输入营业执照公司名!"),
        required("plazaId", "请选择入驻商城!"),
        required("saller", "请输入推荐人(商)编号!"),
        required("province", "请选择发货区域!"),
        blankWhenEmpty("city"),
        blankWhenEmpty("area"),
        cleaned("address", "请选择发货地址!", SubmitCheck::Cleaning::Trimmed),
        required("longitude", "经度不能为空!"),
        required("latitude", "纬度不能为空!"),
        required("settlementType", "请选择结算周期!"),
        {"trademarkingno", "请输入商标注册证号或受理通知书号码!", Shown::Required, kBrandShownCondition, Hidden::Blanked},
        required("businessLicenseImage", "营业执照不能为空!"),
        required("frontdoorPath", "前台照片不能为空!"),
        // Three rows share "shopDisplayPath": the first of them shown speaks for the empty value.
        photo(2, "生产车间照片不能为空!", Hidden::Skipped),
        photo(3, "展厅／仓库照片不能为空!", Hidden::Skipped),
        photo(4, "门店照片不能为空!", Hidden::Skipped),
        optionalPhoto(5),
        optionalPhoto(6),
        photo(7, "商标注册证或受理通知书图片不能为空!", Hidden::Blanked),
        // Two rows share "foodProductionPath".
        photo(8, "食品生产许可证不能为空!", Hidden::Skipped),
        photo(9, "食品流通许可证不能为空!", Hidden::BlankWhenEmpty),
        photo(10, "化妆品生产(经营)许可证不能为空!", Hidden::Blanked),
        photo(11, "保健品生产(经营)许可证不能为空!", Hidden::Blanked),
        photo(12, "生产许可证(酒水)不能为空!", Hidden::Blanked),
        photo(13, "生产许可证(粮油)不能为空!", Hidden::Blanked),
        required("phone", "请输入负责人号码!"),
        required("code", "请输入验证码!"),
    };
    // The text used by the rules whose answer is Answer::Hint.
    d.loadFailures.hint = kRetailHint;
    // The form hears of a failed load through the service's error record and keeps the record's code:
    // the integer value of the service's code, in decimal ("011" and "11" are both kept as "11").
    d.loadFailures.rules = {
        {std::nullopt, {"11", "10", "111"}, Answer::ClosingAlert},
        {std::nullopt, {"12"}, Answer::StayingAlert},
        // No application yet (6, or no certification record): the hint.
        {std::nullopt, {"6", foundation::kCodeNoData}, Answer::Hint},
        {foundation::ServiceFailure::Kind::Transport, {}, Answer::Retry},
    };
    // The same two codes the Hint rule answers: "6" and kCodeNoData.
    d.loadFailures.leaveAsksAfter = {"6", foundation::kCodeNoData};
    return d;
}

}  // namespace

const kit::ApplicationFormDescriptor& wholesalerFormDescriptor() {
    // A function-local static is built on the first call only, with its initialisation guarded by
    // the language, so every caller gets the same descriptor.
    static const kit::ApplicationFormDescriptor descriptor = makeDescriptor();
    return descriptor;
}

}  // namespace wholesaler_onboarding
