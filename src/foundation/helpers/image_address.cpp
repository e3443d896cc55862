#include "foundation/helpers/image_address.h"

#include "platform/net/url.h"
#include "service_api/app_config.h"

namespace foundation {

std::optional<std::string> imageAddressForPath(const std::optional<std::string>& path) {
    // A reply path must never steer the image loader to another host.
    if (!path || !platform::isPlainPath(*path)) return std::nullopt;
    return config().imageHost() + *path;
}

}  // namespace foundation
