#pragma once
// Where image views and buttons get images for URLs. An Environment component: this layer's default
// only records the requests (tests answer them by hand); the services layer installs the real
// loader with env().install<RemoteImageSource>(...). Answers arrive on the main thread; a source
// may answer inside load() (a memory hit), and the views then show the image at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Environment;
class Image;
}  // namespace platform

namespace platform::ui {

class View;

// Which picture of a view a URL is for.
enum class RemoteImageSlot { Image, ButtonImage, ButtonBackground };

// What a view asks for: the URL, who asks and for which picture, and what it shows meanwhile.
struct RemoteImageRequest {
    std::string url;
    std::weak_ptr<View> view;
    RemoteImageSlot slot = RemoteImageSlot::Image;
    std::optional<std::uint32_t> state;  // a button's control state
    std::shared_ptr<const Image> placeholder;
};

class RemoteImageSource {
public:
    // image null = failed; error says why.
    using Completion = std::function<void(std::shared_ptr<const Image> image, const std::string& error)>;

    virtual ~RemoteImageSource() = default;
    static std::shared_ptr<RemoteImageSource> create(Environment& env);

    virtual void load(const std::string& url, Completion completion) = 0;
    // What views call; by default the URL alone goes to load().
    virtual void loadFor(const RemoteImageRequest& request, Completion completion) {
        load(request.url, std::move(completion));
    }
};

// Binds a view's picture to request.url through the environment's source. An empty URL asks nothing.
// `apply` runs with the image only while `stillWanted()` holds (the view has not moved on); the
// optional completion runs exactly once, never inside this call: with the image when it was applied,
// else with none and why.
void requestRemoteImage(RemoteImageRequest request, std::function<bool()> stillWanted,
                        std::function<void(std::shared_ptr<const Image>)> apply,
                        RemoteImageSource::Completion completion);

// The default: keeps every request until a test answers it.
class RecordingImageSource : public RemoteImageSource {
public:
    struct Request {
        std::string url;
        Completion completion;
        bool answered = false;
        // Set when a view asked (loadFor).
        std::weak_ptr<View> view;
        RemoteImageSlot slot = RemoteImageSlot::Image;
        std::optional<std::uint32_t> state;
        std::shared_ptr<const Image> placeholder;
    };

    void load(const std::string& url, Completion completion) override;
    void loadFor(const RemoteImageRequest& request, Completion completion) override;

    const std::vector<Request>& requests() const { return requests_; }
    std::vector<std::string> requestedURLs() const;
    // Answers every open request for url (oldest first); returns how many there were.
    std::size_t answer(const std::string& url, std::shared_ptr<const Image> image, const std::string& error = {});

private:
    std::vector<Request> requests_;
};

}  // namespace platform::ui
