#pragma once
// What sandbox handlers see and answer.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "service_api/reply_envelope.h"

namespace sandbox {

// The servers the app talks to, each with its own paths:
// service API "/app/…", wholesale "/apis/…", image host "/upload/uploadImg" and stored images,
// H5 pages "/morvenlife/html/…".
enum class Role { Service, Wholesale, ImageHost, H5 };
inline constexpr Role kAllRoles[] = {Role::Service, Role::Wholesale, Role::ImageHost, Role::H5};
// "service", "wholesale", "image", "h5".
const char* roleName(Role role);

inline constexpr const char* kJsonContentType = "application/json;charset=UTF-8";
inline constexpr const char* kResultOk = foundation::kSuccessResult;

using NameValues = std::vector<std::pair<std::string, std::string>>;

struct UploadedPart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string bytes;
};

struct Request {
    Role role = Role::Service;
    std::string method;  // "GET", "POST", …
    std::string path;
    std::string query;
    NameValues headers;   // sorted by name (as the HTTP library keeps them)
    NameValues fields;    // query and urlencoded form fields
    std::vector<UploadedPart> parts;  // multipart parts; parts of one name keep their order
    std::string body;

    // First header of that name, case-insensitive.
    std::optional<std::string> header(const std::string& name) const;
    std::optional<std::string> field(const std::string& name) const;
};

struct Reply {
    int status = 200;
    std::string contentType = kJsonContentType;
    std::string body;
    NameValues headers;
};

using Handler = std::function<Reply(const Request&)>;

}  // namespace sandbox
