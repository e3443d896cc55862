#include "operations/mv_business_data_view_model.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "foundation/config/app_config.h"
#include "foundation/helpers/image_address.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "operations/endpoints.h"
#include "operations/reply_values.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/data/defaults.h"
#include "platform/media/codecs.h"
#include "platform/media/image.h"
#include "platform/net/image_loader.h"

using nlohmann::ordered_json;

namespace {

std::int64_t integerAt(const ordered_json& reply, const char* key) {
    if (!reply.is_object() || !reply.contains(key)) return 0;
    return operations::integerValue(reply[key]).value_or(0);
}

double numberAt(const ordered_json& reply, const char* key) { return operations::numberValue(reply, key).value_or(0); }

}  // namespace

MVBusinessDataModel MVBusinessDataModel::fromReply(const ordered_json& reply) {
    MVBusinessDataModel model;
    model.dayTotal = numberAt(reply, "dayTotal");
    model.payQuantity = integerAt(reply, "payQuantity");
    model.allTotal = numberAt(reply, "allTotal");
    model.image = operations::optionalText(reply, "image");
    model.dateStr = operations::optionalText(reply, "dateStr");
    model.deliveryQuantity = integerAt(reply, "deliveryQuantity");
    model.monthCount = integerAt(reply, "monthCount");
    model.dayQuantity = integerAt(reply, "dayQuantity");
    model.monthAmount = numberAt(reply, "monthAmount");
    model.allQuantity = integerAt(reply, "allQuantity");
    model.nickName = operations::optionalText(reply, "nickName");
    model.orderCompleted = integerAt(reply, "orderCompleted");
    model.returnGoods = integerAt(reply, "returnGoods");
    model.currentMoney = numberAt(reply, "currentMoney");
    model.completeMoney = numberAt(reply, "completeMoney");
    return model;
}

void MVBusinessDataViewModel::getBussinessDataOnComplete(Completion completion) {
    ordered_json params = ordered_json::object();
    auto user = UserTool::user();
    if (user && user->userId) params[operations::kSellerIdKey] = *user->userId;
    // A view model dropped meanwhile (log-out replaces it) is not filled; the completion still runs.
    std::weak_ptr<MVBusinessDataViewModel> weakSelf = weak_from_this();
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + operations::kOrderCountPath, true, MVManageTool::tranformParameter(params),
        [weakSelf, completion](const ordered_json& reply) {
            if (auto self = weakSelf.lock()) self->setBussinessDataModel(MVBusinessDataModel::fromReply(reply));
            if (auto address = foundation::imageAddressForPath(operations::optionalText(reply, "image"))) {
                platform::env().get<platform::ImageLoader>().download(*address, true, [](const platform::ImagePtr& avatar) {
                    if (!avatar) return;
                    if (auto jpeg = platform::encodeJpeg(*avatar, 1.0)) {
                        platform::defaults().setBytes(foundation::kUserIcon, *jpeg);
                        // A failed write is logged and retried with the next change.
                        (void)platform::defaults().synchronize();
                    }
                });
            }
            if (auto name = operations::optionalText(reply, "nickName")) {
                platform::defaults().setText(foundation::kUserName, *name);
            } else {
                platform::defaults().remove(foundation::kUserName);
            }
            (void)platform::defaults().synchronize();  // a failed write is logged and retried with the next change
            completion(true, operations::textValue(reply, "desc"));
        },
        [completion](const std::string& message, const std::string&) {
            platform::logLine(message);
            completion(false, message);
        });
}
