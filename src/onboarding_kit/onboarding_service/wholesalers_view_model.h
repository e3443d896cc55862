#pragma once
// The onboarding service model shared by the forms: the region tree, the SMS code, list options,
// markets, the salesman lookup, photo uploads and the wholesale certification. It knows no form's
// layout: a caller that fills rows from a certification brings its own fill.
// Class operations only. Each request operation sends one request through the service client and
// calls its signal block exactly once, on the main queue, inside the client's callback, with a cold
// signal that sends the one result record and completes, or sends an error record. Every path ends
// in one of the two, so a caller's HUD always comes down. No block given: nothing is delivered.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "foundation/service_client/manage_tool.h"
#include "onboarding_kit/form_model/bussiness_model.h"
#include "onboarding_kit/onboarding_service/wholesalers_records.h"
#include "onboarding_kit/regions/address_tool.h"
#include "platform/reactive/signal.h"
#include "platform/ui/index_path.h"

namespace platform {
template <class T>
class Fields;
}

namespace onboarding_kit {

// Error records: a domain, an integer code and userInfo {foundation::kErrorStrKey: text to show}.
inline constexpr const char* kSellerDomain = "sellerDomain";
inline constexpr const char* kUploadImageDomain = "uploadImageDomain";
inline constexpr const char* kNoDataDomain = "errorDomon";
inline constexpr const char* kNoDataText = "没有数据";
inline constexpr const char* kUploadFailureText = foundation::kUploadFailureText;

inline constexpr const char* kUploadSucceededMessage = "上传成功!";
inline constexpr const char* kApplySubmittedMessage = "提交申请成功!";

// Each record carries the failure it was made from.
// A client failure as the "sellerDomain" record: the code's integer value and the client's message.
foundation::FailureRecord sellerError(const foundation::ServiceFailure& failure);
// A failed upload: the code of the client, always the upload text.
foundation::FailureRecord uploadError(const foundation::ServiceFailure& failure);
// An upload that brought back no path, or had no row to upload for.
foundation::FailureRecord uploadWithoutPathError();
// A successful reply without the data it must carry.
foundation::FailureRecord noDataError();

// The submit's "jsonData" text: the dictionary as one JSON object, compact, "/" written plainly,
// with a "moduleIds" text that parses as a JSON array embedded as that array.
std::string applicationJsonText(const nlohmann::ordered_json& paramDict);

}  // namespace onboarding_kit

// A salesman.
struct SellerModel {
    std::optional<std::string> salesmanName;
    std::optional<std::string> salesmanCode;

    static const platform::Fields<SellerModel>& fields();
    static SellerModel fromReply(const nlohmann::ordered_json& reply);
};

// The result record; each call fills only its own fields.
class WholesalersModel : public SuccessModel {
public:
    WholesalersModel() = default;

    std::optional<std::vector<BussinessShopSort>> sortArray;
    std::optional<std::string> inputText;
    std::optional<std::string> path;
    std::optional<std::vector<WholesalersBussinessListGroup>> bussinessArray;
    std::optional<std::vector<RegionMember>> regionData;
    std::optional<BussinessSections> plistArray;
    // Request keys to texts (an object); null when not filled.
    std::shared_ptr<nlohmann::ordered_json> paramDict;
    std::optional<std::string> status;
    std::optional<std::vector<WholesalersModelSortModel>> certModuleList;
    std::optional<std::string> plazaName;
    std::optional<WholesalersShopModel> model;
    std::optional<std::string> imageType;
};

class WholesalersViewModel {
public:
    // An error is the record of the failure, which it carries (FailureRecord::failure).
    using ModelSignal = platform::Signal<std::shared_ptr<WholesalersModel>, foundation::FailureRecord>;
    using SignalBlock = std::function<void(ModelSignal signal)>;

    static void sendCodeMessageWithPhone(const std::string& phone, SignalBlock block);
    // Options of a list type; a reply without options gives the no-data error.
    static void getSortArrayWithType(const std::string& type, SignalBlock block);
    // inputText: "name(code)" with the typed code, or the typed code alone when no name comes back.
    static void getSellerMessageWithCode(const std::string& code, SignalBlock block);
    // Uploads the JPEG with the row's imageType as the upload type. A row outside the sections, or
    // a reply without a path, gives the upload error; the image tag takes no part.
    static void uploadImageWithIndexPath(platform::ui::IndexPath indexPath, const BussinessSections& sections,
                                         long imageTag, const std::vector<std::uint8_t>& data, SignalBlock block);
    // The markets of a city, grouped; none gives the no-data error.
    static void getDataWithCity(const std::optional<std::string>& city, const std::optional<std::string>& province,
                                SignalBlock block);
    // The region tree; a non-empty one replaces the cache before it is delivered, an empty one
    // gives the no-data error and leaves the cache alone.
    static void getRegionDataWithSignalBlock(SignalBlock block);
    // The region tree for a picker: the cached one when it holds a province, else downloaded as
    // above. `ready` hears only a tree with provinces: at once from the cache, or after the reply; a
    // failed download is not reported, so the next tap asks again.
    static void withRegionTree(std::function<void(std::vector<RegionMember>)> ready);

    // Submits the application dictionary (applicationJsonText). The reply is not read.
    static void sendApplyWithParam(const nlohmann::ordered_json& paramDict, SignalBlock block);
    // Writes a certification's values into the caller's rows and dictionary: the asking form knows
    // where they go.
    using CertificationFill = std::function<void(const WholesalersShopModel& record, const BussinessSections& sections,
                                                 nlohmann::ordered_json& dict)>;
    // The stored certification: `fill` writes it into the caller's own rows and dictionary (none:
    // they stay as given), and the result carries the record with copies of both. The module id
    // takes no part.
    static void updateApplyStatusWithArray(const BussinessSections& sections, const std::optional<std::string>& moduleId,
                                           std::shared_ptr<nlohmann::ordered_json> paramDict, SignalBlock block,
                                           CertificationFill fill);
    // status = the certification's verifyStatus.
    static void getApplyStatusWithSignalBlock(SignalBlock block);

    WholesalersViewModel() = delete;
};
