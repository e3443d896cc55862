#pragma once
// The core's image loader as the toolkit's remote image source: image views and buttons bound to a URL
// get their pictures from its memory cache at once, else from its disk cache or the network on a later
// turn. One-off downloads (QR codes and the like) go to the same loader, env().get<ImageLoader>(),
// through its download().
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "platform/net/image_loader.h"
#include "platform/ui/remote_image.h"

namespace platform {
class Environment;
}

namespace platform::services {

class LoaderImageSource : public ui::RemoteImageSource, public std::enable_shared_from_this<LoaderImageSource> {
public:
    explicit LoaderImageSource(std::shared_ptr<ImageLoader> loader);
    ~LoaderImageSource() override;

    // Only http and https URLs are asked for; anything else fails on the next turn without a request.
    void load(const std::string& url, Completion completion) override;
    // As load(); a view's picture bound again gives up the request it made before (which then
    // completes with a failure on the next turn).
    void loadFor(const ui::RemoteImageRequest& request, Completion completion) override;

    const std::shared_ptr<ImageLoader>& loader() const { return loader_; }

private:
    // A view's picture: the view, which picture, the control state.
    using SlotKey = std::tuple<std::weak_ptr<ui::View>, ui::RemoteImageSlot, std::optional<std::uint32_t>>;
    struct SlotOrder {
        bool operator()(const SlotKey& a, const SlotKey& b) const;
    };
    struct Bound {
        ImageLoader::Token token = 0;
        Completion completion;
    };

    ImageLoader::Token start(const std::string& url, Completion completion, std::optional<SlotKey> slot);

    std::shared_ptr<ImageLoader> loader_;
    std::map<SlotKey, Bound, SlotOrder> bound_;  // open requests made for a view's picture
};

// Makes the environment's image loader the remote image source of image views and buttons.
void installImageLoaderSource(Environment& env);

// What starting the services does: the services' settings, and in the simulated mode the image
// loader behind image views and buttons. Tests that install scriptable services skip it.
void installDefaultServices(Environment& env);

}  // namespace platform::services
