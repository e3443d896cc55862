#pragma once
// The one road to the servers: signed "jsonData" form POSTs, multipart photo uploads, one reply check
// and one failure contract (a ServiceFailure: its kind, code and message) for every caller.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "service_api/reply_envelope.h"
#include "service_api/service_failure.h"

namespace foundation {
// The key of an error record's userInfo under which the text to show is, and that text ("" when the
// record has none), for every layer that makes or reads the records.
inline constexpr const char* kErrorStrKey = "errorStr";
std::string errorStrOf(const platform::Error& error);
// What every screen says of a photo upload that stored nothing.
inline constexpr const char* kUploadFailureText = "您当前网络较差，图片上传失败，请更换网络或重新提交";
// The failure of an upload whose reply brought back no usable path (a NoData failure).
ServiceFailure uploadWithoutPathFailure();
}  // namespace foundation

// One file part of a multipart upload.
struct CFormData {
    std::vector<std::uint8_t> data;
    std::string name;
    std::string fileName;
    std::string mimeType;

    // The part every upload sends: "files", "<yyyyMMddHHmmss in the device zone>.jpg", "image/jpeg".
    static CFormData jpegFile(std::vector<std::uint8_t> jpeg);
};

// Base of the reply models view models hand to screens; never made on its own.
class SuccessModel {
public:
    virtual ~SuccessModel() = default;
    std::string message;

protected:
    SuccessModel() = default;
};

// A failure of the base class's own request helpers.
struct PTSError {
    std::string errorString;
    std::string errorCode;
};

class PTSManageTool {
public:
    // What every call's HTTP settings hold; made afresh per call.
    struct HttpSettings {
        // Seconds without data moving; a shorter "http.idleTimeout" wins.
        double timeout = 30;
        // Seconds for the whole request however the server trickles (a shorter "http.overallLimit"
        // wins): a spinner waits on a request at most this long.
        double overallLimit = 60;
        std::vector<std::string> acceptedContentTypes;
    };
    // The URL is not used: each request is given its full URL.
    static HttpSettings setupHttpManageWithURL(const std::string& url, bool forUpload = false);

    using RawSuccess = std::function<void(const nlohmann::ordered_json& reply)>;
    using RawFailure = std::function<void(const PTSError& error)>;
    // No envelope, no headers: the parameters go as given (as a query for the GET).
    static void PostWithURL(const std::string& url, const nlohmann::ordered_json& parameters, RawSuccess success,
                            RawFailure failure);
    static void GetWithURL(const std::string& url, const nlohmann::ordered_json& parameters, RawSuccess success,
                           RawFailure failure);
    static void PostWithURL(const std::string& url, const nlohmann::ordered_json& parameters,
                            const std::vector<CFormData>& formDataArray, RawSuccess success, RawFailure failure);

protected:
    PTSManageTool() = default;
};

class MVManageTool : public PTSManageTool {
public:
    using Success = std::function<void(const nlohmann::ordered_json& reply)>;
    using Failure = std::function<void(const foundation::ServiceFailure& failure)>;

    // The signed form POST. hasSessionId is accepted and changes nothing. params: form fields, in practice
    // {"jsonData": text}; absent or empty sends an empty form. Exactly one callback runs, on the main queue.
    // sessionToken, when given, is sent as "sessionId" in place of the stored record's token: for a
    // request on behalf of a merchant not stored yet.
    static void mv_postWithURL(const std::string& url, bool hasSessionId,
                               const std::optional<nlohmann::ordered_json>& params, Success success, Failure failure,
                               const std::optional<std::string>& sessionToken = std::nullopt);
    // The multipart upload: only the "type" header (left out when absent), then the parts in order.
    static void mv_postWithURLWithType(const std::string& url, const std::optional<std::string>& type,
                                       const std::optional<nlohmann::ordered_json>& params,
                                       const std::vector<CFormData>& formDataArray, Success success, Failure failure);
    // The photo upload every screen makes: the JPEG as the one "files" part to the image host's upload
    // path, with `type` as the "type" header. `success` hears the stored photo's path: the reply's first
    // "paths" element when it is a plain path on the image host. A reply without one (missing, null, "",
    // "(null)", or anything else) stored nothing, and `failure` hears uploadWithoutPathFailure().
    using Uploaded = std::function<void(const std::string& path)>;
    static void uploadPhoto(const std::optional<std::string>& type, std::vector<std::uint8_t> jpeg, Uploaded success,
                            Failure failure);
    // {"jsonData": compact UTF-8 JSON text of dict, in key order, "/" written "\/"}.
    static nlohmann::ordered_json tranformParameter(const nlohmann::ordered_json& dict);

private:
    MVManageTool() = default;
};
