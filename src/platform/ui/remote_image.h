#pragma once
// Where image views and buttons get images for URLs. An Environment component: this layer's default
// only records the requests (tests answer them by hand); the services layer installs the real
// loader with env().install<RemoteImageSource>(...). Answers arrive on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Environment;
class Image;
}  // namespace platform

namespace platform::ui {

class RemoteImageSource {
public:
    // image null = failed; error says why.
    using Completion = std::function<void(std::shared_ptr<const Image> image, const std::string& error)>;

    virtual ~RemoteImageSource() = default;
    static std::shared_ptr<RemoteImageSource> create(Environment& env);

    virtual void load(const std::string& url, Completion completion) = 0;
};

// The default: keeps every request until a test answers it.
class RecordingImageSource : public RemoteImageSource {
public:
    struct Request {
        std::string url;
        Completion completion;
        bool answered = false;
    };

    void load(const std::string& url, Completion completion) override;

    const std::vector<Request>& requests() const { return requests_; }
    std::vector<std::string> requestedURLs() const;
    // Answers every open request for url (oldest first); returns how many there were.
    std::size_t answer(const std::string& url, std::shared_ptr<const Image> image, const std::string& error = {});

private:
    std::vector<Request> requests_;
};

}  // namespace platform::ui
