/*
 * Wraps each wholesale and account request in a method that posts it, turns the reply into a
 * WholesalersModel and hands the caller's SignalBlock either a one-value signal or an error signal
 * carrying a FailureRecord. Network failures come through sellerFailure or its logging variant.
 * Empty lists and a missing certification object become the no-data record. Upload failures get
 * the upload domain and a fixed text. Lists are read through listAt and records through their
 * field tables. The region tree is cached before it is delivered, and withRegionTree serves the
 * cache first.
 */
#include "onboarding_kit/onboarding_service/wholesalers_view_model.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "account/login_view_model.h"
#include "account/sms_code.h"
#include "foundation/helpers/string_helpers.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/run_loop.h"
#include "platform/data/fields.h"
#include "platform/data/json.h"
#include "service_api/account_endpoints.h"
#include "service_api/app_config.h"
#include "service_api/onboarding_kit_endpoints.h"

namespace onboarding_kit {

namespace {

using Kind = foundation::ServiceFailure::Kind;

// The record, with the failure it stands for.
foundation::FailureRecord record(const char* domain, const foundation::ServiceFailure& failure, const std::string& shown) {
    // The shown text is placed under kErrorStrKey, and the numeric error code comes from the
    // failure's code through integerValueOfCode.
    const nlohmann::ordered_json userInfo{{foundation::kErrorStrKey, shown}};
    return {platform::Error(domain, foundation::integerValueOfCode(failure.code), userInfo), failure};
}

}  // namespace

foundation::FailureRecord sellerError(const foundation::ServiceFailure& failure) {
    // Seller errors show the server's own message, whereas upload errors show the fixed
    // kUploadFailureText.
    return record(kSellerDomain, failure, failure.message);
}

foundation::FailureRecord uploadError(const foundation::ServiceFailure& failure) {
    return record(kUploadImageDomain, failure, kUploadFailureText);
}

foundation::FailureRecord uploadWithoutPathError() { return uploadError(foundation::uploadWithoutPathFailure()); }

foundation::FailureRecord noDataError() {
    // This builds the no-data record from a fixed failure, so it never depends on any reply.
    return record(kNoDataDomain, {Kind::NoData, foundation::kCodeNoData, kNoDataText}, kNoDataText);
}

// Copies each top-level key of paramDict. A "moduleIds" string holding a JSON array is replaced by
// the parsed array, so "[\"1\"]" becomes ["1"], while "abc" or "{}" stay strings. A paramDict that
// is not an object gives "{}".
std::string applicationJsonText(const nlohmann::ordered_json& paramDict) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    if (paramDict.is_object()) {
        for (const auto& [key, value] : paramDict.items()) {
            if (key == "moduleIds" && value.is_string()) {
                auto parsed = platform::parseJson(value.get_ref<const std::string&>());
                // The string is used as parsed only when parsing succeeded and produced an array;
                // otherwise the original string is copied below.
                if (parsed && parsed.value->is_array()) {
                    body[key] = std::move(*parsed.value);
                    continue;
                }
            }
            body[key] = value;
        }
    }
    return platform::toJsonText(body, platform::Slashes::plain);
}

}  // namespace onboarding_kit

const platform::Fields<SellerModel>& SellerModel::fields() {
    static const auto table = platform::Fields<SellerModel>("SellerModel")
                                  .lenient("salesmanName", &SellerModel::salesmanName)
                                  .lenient("salesmanCode", &SellerModel::salesmanCode);
    return table;
}

// Only salesmanName and salesmanCode are read; every other key of the reply is ignored.
SellerModel SellerModel::fromReply(const nlohmann::ordered_json& reply) { return fields().fromJson(reply); }

namespace {

using nlohmann::ordered_json;
using Block = WholesalersViewModel::SignalBlock;
using Model = std::shared_ptr<WholesalersModel>;
using onboarding_kit::noDataError;
using onboarding_kit::sellerError;
using NSStringHelpers::nullWithStr;

// The record is made before the signal, so every subscriber receives the same one.
void deliver(const Block& block, Model model) {
    // With a null block, the result is dropped silently.
    if (block) block(WholesalersViewModel::ModelSignal::just(std::move(model)));
}

void deliverError(const Block& block, const foundation::FailureRecord& error) {
    if (block) block(WholesalersViewModel::ModelSignal::error(error));
}

MVManageTool::Failure sellerFailure(Block block) {
    // The block is captured by value, so the failure handler keeps it alive until the request
    // answers.
    return [block](const foundation::ServiceFailure& failure) { deliverError(block, sellerError(failure)); };
}

// The same, with the message and code written to the log first.
MVManageTool::Failure loggedSellerFailure(Block block, const char* what) {
    return [block, what](const foundation::ServiceFailure& failure) {
        // Only the failure's code and message are written, never the request parameters.
        platform::env().log().line(std::string(what) + " failed: " + failure.code + " " + failure.message);
        deliverError(block, sellerError(failure));
    };
}

// A list of a reply: missing, null or not an array counts as empty.
ordered_json listAt(const ordered_json& reply, const char* key) { return platform::json::array(reply, key); }

void postEnvelope(const std::string& url, bool hasSessionId, const ordered_json& params, MVManageTool::Success success,
                  MVManageTool::Failure failure) {
    // The parameters go through tranformParameter before the post; callers of postEnvelope pass
    // raw JSON.
    MVManageTool::mv_postWithURL(url, hasSessionId, MVManageTool::tranformParameter(params), std::move(success),
                                 std::move(failure));
}

std::shared_ptr<BussinessBaseModel> rowAt(const BussinessSections& sections, int section, int row) {
    // Negative indexes are rejected before the casts to size_t, because a cast alone would turn -1
    // into a huge index.
    if (section < 0 || row < 0 || static_cast<std::size_t>(section) >= sections.size()) return nullptr;
    const auto& group = sections[static_cast<std::size_t>(section)];
    // A null group is treated the same as a row past the end.
    if (!group || static_cast<std::size_t>(row) >= group->items.size()) return nullptr;
    return group->items[static_cast<std::size_t>(row)];
}

// The certification of a query reply, or nothing when "data" is not an object.
std::optional<WholesalersShopModel> certificationOf(const ordered_json& reply) {
    // A reply with no "data", or with "data" as null, an array or a string, yields nothing.
    const ordered_json* data = platform::json::find(reply, "data");
    if (!data || !data->is_object()) return std::nullopt;
    return WholesalersShopModel::fromReply(*data);
}

}  // namespace

void WholesalersViewModel::sendCodeMessageWithPhone(const std::string& phone, SignalBlock block) {
    postEnvelope(
        foundation::config().serviceHost() + account::kSendSmsPath, false, account::codeParameters(phone),
        [block](const ordered_json&) {
            auto model = std::make_shared<WholesalersModel>();
            model->message = account::kCodeSentMessage;
            deliver(block, model);
        },
        sellerFailure(block));
}

void WholesalersViewModel::getSortArrayWithType(const std::string& type, SignalBlock block) {
    postEnvelope(
        foundation::config().wholesaleHost() + onboarding_kit::kSelectDataPath, false, ordered_json{{"code", type}},
        [block](const ordered_json& reply) {
            auto options = BussinessShopSort::listFromReply(listAt(reply, "data"));
            // An empty or unreadable list becomes a no-data error rather than a model with no
            // options.
            if (options.empty()) return deliverError(block, noDataError());
            auto model = std::make_shared<WholesalersModel>();
            model->sortArray = std::move(options);
            deliver(block, model);
        },
        sellerFailure(block));
}

void WholesalersViewModel::getSellerMessageWithCode(const std::string& code, SignalBlock block) {
    postEnvelope(
        foundation::config().serviceHost() + onboarding_kit::kSearchSalesmenPath, false,
        ordered_json{{"salesmanCode", code}},
        [block, code](const ordered_json& reply) {
            SellerModel seller = SellerModel::fromReply(reply);
            auto model = std::make_shared<WholesalersModel>();
            const std::string name = nullWithStr(seller.salesmanName);
            // Name "A" with code "1001" gives "A(1001)"; with no name the text is just "1001".
            model->inputText = name.empty() ? code : name + "(" + code + ")";
            deliver(block, model);
        },
        sellerFailure(block));
}

void WholesalersViewModel::uploadImageWithIndexPath(platform::ui::IndexPath indexPath, const BussinessSections& sections,
                                                    long /*imageTag*/, const std::vector<std::uint8_t>& data,
                                                    SignalBlock block) {
    auto row = rowAt(sections, indexPath.section, indexPath.row);
    if (!row) {
        // No row to upload for: the same answer as an upload that brought no path, on a later turn
        // like every other answer.
        platform::env().runLoop().post([block] {
            // Posting to the run loop keeps this answer asynchronous, so subscribers never hear it
            // before uploadImageWithIndexPath returns.
            deliverError(block, onboarding_kit::uploadWithoutPathError());
        });
        return;
    }
    // The image type is copied out of the row before the upload, so the success handler never
    // reads the row.
    std::optional<std::string> imageType = row->imageType;
    MVManageTool::uploadPhoto(
        imageType, data,
        [block, imageType](const std::string& path) {
            auto model = std::make_shared<WholesalersModel>();
            model->message = onboarding_kit::kUploadSucceededMessage;
            model->path = path;
            model->imageType = imageType;
            deliver(block, model);
        },
        [block](const foundation::ServiceFailure& failure) {
            deliverError(block, onboarding_kit::uploadError(failure));
        });
}

void WholesalersViewModel::getDataWithCity(const std::optional<std::string>& city,
                                           const std::optional<std::string>& province, SignalBlock block) {
    postEnvelope(
        foundation::config().wholesaleHost() + onboarding_kit::kPlazaListPath, false,
        ordered_json{{"city", nullWithStr(city)}, {"province", nullWithStr(province)}},
        [block](const ordered_json& reply) {
            auto markets = WholesalersBussinessListModel::fields().listFromJson(listAt(reply, "data"));
            // As with the sort options, an empty market list is reported as no data.
            if (markets.empty()) return deliverError(block, noDataError());
            auto model = std::make_shared<WholesalersModel>();
            model->bussinessArray = groupMarkets(markets);
            deliver(block, model);
        },
        sellerFailure(block));
}

void WholesalersViewModel::getRegionDataWithSignalBlock(SignalBlock block) {
    // This posts without parameters and goes straight to mv_postWithURL, so tranformParameter is
    // not applied.
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + onboarding_kit::kRegionListPath, false, std::nullopt,
        [block](const ordered_json& reply) {
            auto regions = RegionMember::listFromReply(listAt(reply, "regions"));
            if (regions.empty()) return deliverError(block, noDataError());
            // Cached before anyone hears of it, so a subscriber reading the cache sees this tree.
            AddressTool::addRegionArray(regions);
            auto model = std::make_shared<WholesalersModel>();
            model->regionData = std::move(regions);
            deliver(block, model);
        },
        sellerFailure(block));
}

void WholesalersViewModel::withRegionTree(std::function<void(std::vector<RegionMember>)> ready) {
    // An empty cached tree would only bring the caller straight back here.
    if (auto cached = AddressTool::getRegionArray(); cached && !cached->empty()) {
        ready(std::move(*cached));
        return;
    }
    getRegionDataWithSignalBlock([ready = std::move(ready)](ModelSignal signal) {
        signal.subscribe(
            [ready](const std::shared_ptr<WholesalersModel>& model) {
                // An error, or a tree that arrives empty, never calls ready.
                if (model && model->regionData && !model->regionData->empty()) ready(*model->regionData);
            },
            [](const platform::Error&) {});
    });
}

void WholesalersViewModel::sendApplyWithParam(const ordered_json& paramDict, SignalBlock block) {
    // The application holds ID card numbers, phones and names: the log gets the keys only.
    std::string keys;
    if (paramDict.is_object()) {
        // For {"name": ..., "phone": ...}, keys becomes "name,phone"; a non-object paramDict logs
        // no keys.
        for (const auto& item : paramDict.items()) keys += (keys.empty() ? "" : ",") + item.key();
    }
    platform::env().log().line(std::string("wholesaler application to ") + onboarding_kit::kCertificationSubmitPath +
                               " keys: " + keys);
    // This post passes true for hasSessionId, whereas the posts through postEnvelope pass false;
    // the whole application travels as one string under "jsonData".
    MVManageTool::mv_postWithURL(
        foundation::config().wholesaleHost() + onboarding_kit::kCertificationSubmitPath, true,
        ordered_json{{"jsonData", onboarding_kit::applicationJsonText(paramDict)}},
        [block](const ordered_json&) {
            auto model = std::make_shared<WholesalersModel>();
            model->message = onboarding_kit::kApplySubmittedMessage;
            deliver(block, model);
        },
        loggedSellerFailure(block, "wholesaler application"));
}

void WholesalersViewModel::updateApplyStatusWithArray(const BussinessSections& sections,
                                                      const std::optional<std::string>& /*moduleId*/,
                                                      std::shared_ptr<ordered_json> paramDict, SignalBlock block,
                                                      CertificationFill fill) {
    // moduleId is not used; only the certification query's reply drives the result.
    MVManageTool::mv_postWithURL(
        foundation::config().wholesaleHost() + onboarding_kit::kCertificationQueryPath, true, std::nullopt,
        [block, sections, paramDict, fill = std::move(fill)](const ordered_json& reply) {
            auto record = certificationOf(reply);
            if (!record) return deliverError(block, noDataError());
            auto model = std::make_shared<WholesalersModel>();
            model->model = *record;
            // The caller's own rows and dictionary are filled in place.
            BussinessSections copied = sections;
            // A null paramDict gets a fresh object, and a caller's dictionary that is not an
            // object is overwritten with {}.
            auto dict = paramDict ? paramDict : std::make_shared<ordered_json>(ordered_json::object());
            if (!dict->is_object()) *dict = ordered_json::object();
            // fill may be empty, in which case the rows and the dictionary go back unchanged.
            if (fill) fill(*record, copied, *dict);
            // Empty values are skipped, so the model keeps its defaults for the module list, plaza
            // name and message.
            if (!record->certModuleList.empty()) model->certModuleList = record->certModuleList;
            if (!nullWithStr(record->plazaName).empty()) model->plazaName = nullWithStr(record->plazaName);
            const std::string info = nullWithStr(record->verifyInfo);
            if (!info.empty()) model->message = info;
            model->status = record->verifyStatus;
            // The model gets a snapshot of the dictionary after fill, so later edits to the
            // caller's dictionary do not reach it.
            model->paramDict = std::make_shared<ordered_json>(*dict);
            model->plistArray = copied;
            deliver(block, model);
        },
        loggedSellerFailure(block, "certification query"));
}

void WholesalersViewModel::getApplyStatusWithSignalBlock(SignalBlock block) {
    MVManageTool::mv_postWithURL(
        foundation::config().wholesaleHost() + onboarding_kit::kCertificationQueryPath, true, std::nullopt,
        [block](const ordered_json& reply) {
            auto record = certificationOf(reply);
            if (!record) return deliverError(block, noDataError());
            auto model = std::make_shared<WholesalersModel>();
            // Only the verify status is copied; the rest of the certification is discarded.
            model->status = record->verifyStatus;
            deliver(block, model);
        },
        loggedSellerFailure(block, "application status"));
}
