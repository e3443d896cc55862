#pragma once
// The one way the app turns a path from a reply or a stored record into the address of an image:
// every screen that shows such an image asks here instead of joining texts of its own.
#include <optional>
#include <string>

namespace foundation {

// The configured image host followed directly by the path, when the path is a plain path on that
// host ("/images/a.png"). Anything else (empty, missing, relative, another host, a full address)
// gives nothing: the caller requests nothing and shows its placeholder.
std::optional<std::string> imageAddressForPath(const std::optional<std::string>& path);

}  // namespace foundation
