/*
 * Serves H5 page files from one folder: h5PageName turns a request path into a bare page name,
 * h5Page reads that file and swaps the shop id marker for the escaped "shopId" field, and
 * htmlEscape does the escaping. The name check runs before any file is opened, so only flat names
 * ever reach the filesystem.
 */
#include "sandbox/h5_pages.h"

#include <fstream>
#include <iterator>

#include "sandbox/replies.h"
#include "sandbox/server.h"

namespace sandbox {

std::optional<std::string> h5PageName(const std::string& path) {
    const std::string prefix = std::string(kH5Prefix) + "/";
    const std::string suffix = ".html";
    // The strict "<=" also rejects a path that is only the prefix followed by ".html", because it
    // would give an empty name.
    if (path.size() <= prefix.size() + suffix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nullopt;
    }
    std::string name = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    for (char c : name) {
        // Dots and slashes fail this test, so a name such as "../x" cannot leave the folder.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return std::nullopt;
    }
    return name;
}

std::string htmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

Reply h5Page(const std::filesystem::path& folder, const std::string& name, const Request& request) {
    std::ifstream in(folder / (name + ".html"), std::ios::binary);
    if (!in) return replyFail(kResultNotFound, "页面不存在", 404);
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto shopId = request.field("shopId");
    const std::string value = shopId ? htmlEscape(*shopId) : std::string("无");
    const std::string marker = kH5ShopIdMarker;
    // The search resumes after the inserted value, because escaping leaves braces alone and a
    // "shopId" that contains the marker text would otherwise be replaced again without end.
    for (auto at = page.find(marker); at != std::string::npos; at = page.find(marker, at + value.size())) {
        page.replace(at, marker.size(), value);
    }
    return Reply{200, kH5ContentType, std::move(page), {}};
}

}  // namespace sandbox
