// Any JSON through every record table of the app: the reply itself, each element of a list and each
// object or list under a key, read as a record. What a record writes reads back to the same record,
// and its archive form reads back to the same too.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "account/change_nickname_view_controller.h"
#include "account/personal_message_view_controller.h"
#include "account/personal_rows.h"
#include "foundation/startup/version_update_model.h"
#include "foundation/user_store/user_tool.h"
#include "onboarding_kit/form_model/bussiness_model.h"
#include "onboarding_kit/form_model/module_model.h"
#include "onboarding_kit/onboarding_service/wholesalers_records.h"
#include "onboarding_kit/onboarding_service/wholesalers_view_model.h"
#include "onboarding_kit/regions/address_tool.h"
#include "operations/mv_business_data_view_model.h"
#include "operations/mv_order_detail_view_controller.h"
#include "operations/mv_order_handler.h"
#include "operations/product_detail_info_view_controller.h"
#include "operations/product_survey_view_controller.h"
#include "operations/sign_list_view_controller.h"
#include "operations/survey_product.h"
#include "platform/data/fields.h"
#include "platform/data/json.h"
#include "wholesaler_onboarding/wholesalers_choose_model.h"

namespace {

using platform::Json;

template <class T>
void readAndWriteBack(const platform::Fields<T>& table, const Json& value) {
    const Json written = table.toJson(table.fromJson(value));
    if (table.toJson(table.fromJson(written)) != written) __builtin_trap();
    auto archived = table.fromArchive(table.toArchive(table.fromJson(value)));
    if (!archived || table.toJson(*archived) != written) __builtin_trap();
    for (const T& item : table.listFromJson(value)) (void)table.toJson(item);
}

template <class... T>
void everyTable(const Json& value) {
    (readAndWriteBack(T::fields(), value), ...);
}

void readAsRecords(const Json& value) {
    everyTable<LoginMember, CartMember, CartMessageMember, MVVersionUpdateModel, PersonalMember, PersonInfoModel,
               NickNameChangeModel, ModuleModel, BussinessBaseModel, BussinessShopSort, BussinessShopModel, RegionArea,
               RegionCity, RegionMember, WholesalersBussinessListModel, WholesalersModelSortModel, WholesalersShopModel,
               SellerModel, WholesalersChooseSortModel, WholesalersChooseModel, MVBusinessDataModel,
               MVshowOrderProductListListModel, MVOrderModel, MVOrderListResult, MVOrderDetailCellModel,
               MVOrderDetailModel, SurveyProduct, ProductInfoModel, ProductDetailInfoModel, SignListModel,
               SignListPage>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = platform::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed) return 0;
    const Json& reply = *parsed.value;
    readAsRecords(reply);
    // Payloads under a key ("categories", "data", "orderSellerList") are records too.
    if (reply.is_object()) {
        for (const auto& [key, inner] : reply.items()) {
            if (inner.is_object() || inner.is_array()) readAsRecords(inner);
        }
    }
    return 0;
}
