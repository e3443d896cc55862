/*
 * Maps the figures reply onto MVBusinessDataModel through a field table, and runs the figures
 * request for the view model. getBussinessDataOnComplete posts the seller id and copies the parsed
 * figures into the view model if it is still kept. As side effects, it stores the avatar and shop
 * name in the defaults. The completion gets true with the reply's description, or false with the
 * failure's message and the failure itself.
 */
#include "operations/mv_business_data_view_model.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "foundation/helpers/image_address.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/data/defaults.h"
#include "platform/data/fields.h"
#include "platform/media/codecs.h"
#include "platform/media/image.h"
#include "platform/net/image_loader.h"
#include "service_api/app_config.h"
#include "service_api/operations_endpoints.h"
#include "service_api/reply_envelope.h"

using nlohmann::ordered_json;

// The table is built once, on the first call, and every later parse reuses it.
const platform::Fields<MVBusinessDataModel>& MVBusinessDataModel::fields() {
    using M = MVBusinessDataModel;
    // The shop name's absence is told apart from "": the title falls back to the phone only then.
    static const auto table = platform::Fields<M>("MVBusinessDataModel")
                                  .field("dayTotal", &M::dayTotal)
                                  .field("payQuantity", &M::payQuantity)
                                  .field("allTotal", &M::allTotal)
                                  .lenient("image", &M::image)
                                  .lenient("dateStr", &M::dateStr)
                                  .field("deliveryQuantity", &M::deliveryQuantity)
                                  .field("monthCount", &M::monthCount)
                                  .field("dayQuantity", &M::dayQuantity)
                                  .field("monthAmount", &M::monthAmount)
                                  .field("allQuantity", &M::allQuantity)
                                  .lenientOrAbsent("nickName", &M::nickName)
                                  .field("orderCompleted", &M::orderCompleted)
                                  .field("returnGoods", &M::returnGoods)
                                  .field("currentMoney", &M::currentMoney)
                                  .field("completeMoney", &M::completeMoney);
    return table;
}

MVBusinessDataModel MVBusinessDataModel::fromReply(const ordered_json& reply) { return fields().fromJson(reply); }

void MVBusinessDataViewModel::getBussinessDataOnComplete(Completion completion) {
    ordered_json params = ordered_json::object();
    auto user = UserTool::user();
    // Without a stored user id, the request goes out with no seller key.
    if (user && user->userId) params[operations::kSellerIdKey] = *user->userId;
    // A view model dropped meanwhile (log-out replaces it) is not filled; the completion still runs.
    std::weak_ptr<MVBusinessDataViewModel> weakSelf = weak_from_this();
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + operations::kOrderCountPath, true, MVManageTool::tranformParameter(params),
        [weakSelf, completion](const ordered_json& reply) {
            // The record is parsed even when the view model is gone, because the stored avatar and
            // name below do not depend on it.
            const auto figures = MVBusinessDataModel::fromReply(reply);
            if (auto self = weakSelf.lock()) self->setBussinessDataModel(figures);
            // Only an image path that yields an address starts a download. The image, encoded as
            // JPEG at full quality, replaces the stored user icon, and a null image leaves the
            // stored icon as it was.
            if (auto address = foundation::imageAddressForPath(figures.image)) {
                platform::env().get<platform::ImageLoader>().download(*address, true, [](const platform::ImagePtr& avatar) {
                    if (!avatar) return;
                    if (auto jpeg = platform::encodeJpeg(*avatar, 1.0)) {
                        platform::defaults().setBytes(foundation::kUserIcon, *jpeg);
                        // A failed write is logged and retried with the next change.
                        (void)platform::defaults().synchronize();
                    }
                });
            }
            // A present name, even an empty one, is stored. Only an absent name removes the stored
            // one.
            if (const auto& name = figures.nickName) {
                platform::defaults().setText(foundation::kUserName, *name);
            } else {
                platform::defaults().remove(foundation::kUserName);
            }
            (void)platform::defaults().synchronize();  // a failed write is logged and retried with the next change
            // The success message is the reply's description, and no failure is passed.
            completion(true, foundation::replyDesc(reply), std::nullopt);
        },
        [completion](const foundation::ServiceFailure& failure) {
            // Failures are logged, then reported with their message and the failure itself.
            platform::logLine(failure.message);
            completion(false, failure.message, failure);
        });
}
