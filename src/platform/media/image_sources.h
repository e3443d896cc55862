#pragma once
// Where the pictures on screen came from, for the screen dumps: a phone shows a picture, a dump has to
// name it. An image downloaded from an address is known by the last part of its path; an image encoded
// to bytes passes that on to the bytes, so the same picture decoded again from them (the avatar and the
// QR code the app keeps in its defaults) is known by it too. An address whose download failed is kept,
// so a view still waiting for it can say so. An Environment component; safe from any thread.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

class Environment;
class Image;

class ImageSources {
public:
    static std::shared_ptr<ImageSources> create(Environment& env);

    // What a download from `url` gave: the image, or none when it failed.
    void fetched(const std::string& url, const std::shared_ptr<const Image>& image);
    void encoded(const Image& image, const std::vector<std::uint8_t>& bytes);
    void decoded(const std::shared_ptr<const Image>& image, const std::vector<std::uint8_t>& bytes);

    // "avatar.jpg" for an image from ".../avatar.jpg", or from bytes encoded from it.
    std::optional<std::string> sourceOf(const Image* image) const;
    bool failed(const std::string& url) const;

    // The last part of a URL's path, without query or fragment.
    static std::string lastPart(const std::string& url);

private:
    void rememberLocked(const std::shared_ptr<const Image>& image, std::string source);

    mutable std::mutex mutex_;
    std::map<const Image*, std::pair<std::weak_ptr<const Image>, std::string>> images_;
    std::unordered_map<std::size_t, std::string> bytes_;  // by a hash of the encoded bytes
    std::set<std::string> failed_;
};

// The current environment's, or none without one.
ImageSources* imageSources();

}  // namespace platform
