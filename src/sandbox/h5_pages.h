#pragma once
// The H5 role's pages: "<prefix>/NAME.html" is the file NAME.html of the pages folder, with the marker
// "{{shopId}}" replaced by the request's "shopId" (HTML-escaped), or by "无" when it has none. Names are
// letters, digits, "-" and "_" only, so nothing outside the folder is reachable.
#include <filesystem>
#include <optional>
#include <string>

#include "sandbox/http_types.h"

namespace sandbox {

inline constexpr const char* kH5ShopIdMarker = "{{shopId}}";
inline constexpr const char* kH5ContentType = "text/html; charset=utf-8";

// NAME of an H5 page path ("/morvenlife/html/business.html" → "business"); absent for other paths.
std::optional<std::string> h5PageName(const std::string& path);
// The page, or a 404 failure when the folder has no such page.
Reply h5Page(const std::filesystem::path& folder, const std::string& name, const Request& request);
// &, <, >, " and ' as character references.
std::string htmlEscape(const std::string& text);

}  // namespace sandbox
