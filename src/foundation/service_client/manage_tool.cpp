/*
 * Sends the app's HTTP requests through the environment's HttpClient, in two families.
 * PTSManageTool's calls end in rawSend, which tells apart only a transport failure, a non-empty
 * JSON object and anything else. MVManageTool's calls go through checkReply, which logs the path
 * and code and then maps the service's verdict to Success or Failure; mv_postWithURL also adds the
 * signing and session headers. Every request starts from baseRequest with the settings of
 * setupHttpManageWithURL. uploadPhoto chains a multipart upload with reading the stored path from
 * the reply.
 */
#include "foundation/service_client/manage_tool.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "foundation/helpers/string_helpers.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/dates.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/data/json.h"
#include "platform/net/http_client.h"
#include "platform/net/url.h"
#include "service_api/app_config.h"
#include "service_api/foundation_endpoints.h"
#include "service_api/request_rules.h"

using nlohmann::ordered_json;

namespace {

// Names the request in log lines only; a URL that does not parse gives "?".
std::string pathOf(const std::string& url) {
    auto parsed = platform::parseUrl(url);
    return parsed ? parsed->path : std::string("?");
}

// Form field values are texts; anything else travels as its JSON text.
std::vector<platform::HttpFormField> formFields(const std::optional<ordered_json>& params) {
    std::vector<platform::HttpFormField> fields;
    if (!params || !params->is_object()) return fields;
    for (auto it = params->begin(); it != params->end(); ++it) {
        const auto& v = it.value();
        fields.push_back({it.key(), v.is_string() ? v.get<std::string>() : platform::toJsonText(v)});
    }
    return fields;
}

// Every request starts as a POST; GetWithURL changes the method afterwards.
platform::HttpRequest baseRequest(const std::string& url, const PTSManageTool::HttpSettings& settings) {
    platform::HttpRequest request;
    request.method = platform::HttpMethod::Post;
    request.url = url;
    request.idleTimeout = settings.timeout;
    request.overallLimit = settings.overallLimit;
    request.acceptedContentTypes = settings.acceptedContentTypes;
    // The signing headers and the session would go along to wherever a 3xx points: it fails the request.
    request.followRedirects = false;
    return request;
}

// The reply check every caller relies on, in its fixed order.
void checkReply(const platform::HttpResult& result, bool upload, const std::string& path,
                const MVManageTool::Success& success, const MVManageTool::Failure& failure) {
    // The log line, "post /path -> code" or "upload /path -> code", is written before either
    // callback runs.
    auto finish = [&](const std::string& code) { platform::logLine((upload ? "upload " : "post ") + path + " -> " + code); };
    // A transport failure never reaches the service check, and its message depends only on whether
    // the request was an upload.
    if (!result.ok()) {
        finish(foundation::kCodeTransport);
        failure({foundation::ServiceFailure::Kind::Transport, foundation::kCodeTransport,
                 upload ? foundation::kFailureUploadNetwork : foundation::kFailureNetwork});
        return;
    }
    auto verdict = foundation::checkReply(result.response.json.get());
    finish(verdict.code);
    // Only a verdict of success hands the reply on. Otherwise the check's kind, code and message
    // pass to failure unchanged.
    if (verdict.success) {
        success(*result.response.json);
    } else {
        failure({verdict.kind, verdict.code, verdict.message});
    }
}

// Three outcomes are possible. A transport failure reports the client's description. A reply that
// is a non-empty JSON object goes to success. No JSON, an empty object or any other JSON value
// fails with code "404". No service check or log line runs here.
void rawSend(platform::HttpRequest request, PTSManageTool::RawSuccess success, PTSManageTool::RawFailure failure) {
    platform::env().get<platform::HttpClient>().send(
        std::move(request), [success = std::move(success), failure = std::move(failure)](const platform::HttpResult& r) {
            if (!r.ok()) {
                failure(PTSError{"网络请求超时", r.failure->description});
            } else if (r.response.json && r.response.json->is_object() && !r.response.json->empty()) {
                success(*r.response.json);
            } else {
                failure(PTSError{"数据为空!", "404"});
            }
        });
}

// The one reading of an upload's reply: its first path, when the image host could serve it again.
std::optional<std::string> uploadedPath(const ordered_json& reply) {
    // Only a first element that is a text is read. The guard turns "(null)" into "", which fails
    // as an empty path, and isPlainPath decides the rest.
    const auto* paths = platform::json::find(reply, "paths");
    if (!paths || !paths->is_array() || paths->empty() || !paths->front().is_string()) return std::nullopt;
    std::string path = NSStringHelpers::nullWithStr(paths->front());
    if (path.empty() || !platform::isPlainPath(path)) return std::nullopt;
    return path;
}

}  // namespace

std::string foundation::errorStrOf(const platform::Error& error) {
    // A missing key, or a value the guard empties, gives "".
    return NSStringHelpers::nullWithStr(error.userInfo(), kErrorStrKey);
}

foundation::ServiceFailure foundation::uploadWithoutPathFailure() {
    return {ServiceFailure::Kind::NoData, kCodeNoData, kUploadFailureText};
}

// The file name is the wall-clock time in the compact format plus ".jpg", and it is sent in the
// "files" field.
CFormData CFormData::jpegFile(std::vector<std::uint8_t> jpeg) {
    std::string stamp = platform::dates::format(platform::env().clock().wallNow(), platform::dates::kCompact);
    return CFormData{std::move(jpeg), "files", stamp + ".jpg", "image/jpeg"};
}

// The URL is not read. Configured times are capped: an idle setting of 45 gives 30, one of 10
// stays 10, and an absent one gives 30. The overall limit is capped at 60 the same way.
PTSManageTool::HttpSettings PTSManageTool::setupHttpManageWithURL(const std::string& /*url*/, bool forUpload) {
    HttpSettings settings;
    auto& configured = platform::env().settings();
    settings.timeout = std::min(30.0, configured.number(platform::kHttpIdleTimeoutSetting, 30));
    settings.overallLimit = std::min(60.0, configured.number(platform::kHttpOverallLimitSetting, 60));
    settings.acceptedContentTypes = platform::HttpRequest::defaultAcceptedContentTypes();
    if (forUpload) settings.acceptedContentTypes.push_back("application/javascript");
    return settings;
}

void PTSManageTool::PostWithURL(const std::string& url, const ordered_json& parameters, RawSuccess success,
                                RawFailure failure) {
    auto request = baseRequest(url, setupHttpManageWithURL(url));
    request.form = formFields(parameters);
    rawSend(std::move(request), std::move(success), std::move(failure));
}

void PTSManageTool::GetWithURL(const std::string& url, const ordered_json& parameters, RawSuccess success,
                               RawFailure failure) {
    auto request = baseRequest(url, setupHttpManageWithURL(url));
    request.method = platform::HttpMethod::Get;
    request.form = formFields(parameters);
    rawSend(std::move(request), std::move(success), std::move(failure));
}

void PTSManageTool::PostWithURL(const std::string& url, const ordered_json& parameters,
                                const std::vector<CFormData>& formDataArray, RawSuccess success, RawFailure failure) {
    // Uses the upload settings and a multipart body, with the params as text parts beside the
    // files.
    auto request = baseRequest(url, setupHttpManageWithURL(url, true));
    request.encoding = platform::HttpBodyEncoding::Multipart;
    request.form = formFields(parameters);
    for (const auto& part : formDataArray) request.files.push_back({part.name, part.fileName, part.mimeType, part.data});
    rawSend(std::move(request), std::move(success), std::move(failure));
}

// hasSessionId is not read, and a given sessionToken takes precedence over the stored user's
// token.
void MVManageTool::mv_postWithURL(const std::string& url, bool /*hasSessionId*/,
                                  const std::optional<ordered_json>& params, Success success, Failure failure,
                                  const std::optional<std::string>& sessionToken) {
    auto request = baseRequest(url, setupHttpManageWithURL(url));
    auto& config = foundation::config();
    // One snapshot of the store: no record sends "", a record without a token leaves the header out.
    std::optional<std::string> sessionId;
    if (sessionToken) {
        sessionId = sessionToken;
    } else if (auto user = UserTool::user()) {
        sessionId = user->token;
    } else {
        sessionId = std::string();
    }
    // Every request here carries the app key, the configured header secret, the session id, the
    // app version and a wall-clock timestamp formatted in the Shanghai zone whatever the device
    // zone is.
    request.headers = {
        {foundation::kAppKeyHeader, std::string(foundation::kAppKey)},
        {foundation::kSecretKeyHeader, config.headerSecret()},
        {foundation::kSessionIdHeader, sessionId},
        {foundation::kTimestampHeader, platform::dates::format(platform::env().clock().wallNow(), platform::dates::kDateTime,
                                                               platform::dates::TimeZone::shanghai())},
        {foundation::kVersionHeader, config.appVersion()},
    };
    request.form = formFields(params);
    std::string path = pathOf(url);
    platform::env().get<platform::HttpClient>().send(
        std::move(request), [path, success = std::move(success), failure = std::move(failure)](
                                const platform::HttpResult& result) { checkReply(result, false, path, success, failure); });
}

void MVManageTool::mv_postWithURLWithType(const std::string& url, const std::optional<std::string>& type,
                                          const std::optional<ordered_json>& params,
                                          const std::vector<CFormData>& formDataArray, Success success,
                                          Failure failure) {
    // Adds no app key, secret, session or timestamp headers, only the optional "type" header, and
    // the reply is checked as an upload.
    auto request = baseRequest(url, setupHttpManageWithURL(url, true));
    request.encoding = platform::HttpBodyEncoding::Multipart;
    if (type) request.headers.push_back({"type", *type});
    request.form = formFields(params);
    for (const auto& part : formDataArray) request.files.push_back({part.name, part.fileName, part.mimeType, part.data});
    std::string path = pathOf(url);
    platform::env().get<platform::HttpClient>().send(
        std::move(request), [path, success = std::move(success), failure = std::move(failure)](
                                const platform::HttpResult& result) { checkReply(result, true, path, success, failure); });
}

void MVManageTool::uploadPhoto(const std::optional<std::string>& type, std::vector<std::uint8_t> jpeg, Uploaded success,
                               Failure failure) {
    // Posts the JPEG as the only file to the image host's upload path, with no params. A reply
    // that passes the check but names no usable path still fails, with the no-data failure.
    // failure is copied into the success wrapper because it is also passed on for the other
    // failures.
    mv_postWithURLWithType(
        foundation::config().imageHost() + foundation::kUploadImagePath, type, std::nullopt,
        {CFormData::jpegFile(std::move(jpeg))},
        [success = std::move(success), failure](const ordered_json& reply) {
            if (auto path = uploadedPath(reply)) return success(*path);
            failure(foundation::uploadWithoutPathFailure());
        },
        failure);
}

ordered_json MVManageTool::tranformParameter(const ordered_json& dict) {
    // Wraps the whole dictionary as one field holding its JSON text: {"a": 1} becomes an object
    // whose JSON data field holds that object's text.
    return ordered_json{{foundation::kJsonDataField, platform::toJsonText(dict)}};
}
