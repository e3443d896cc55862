/*
 * Names the source each image came from. fetched records the last path part of a download against
 * its image, or marks the URL failed. encoded files that name under a hash of the bytes, and
 * decoded gives the name to an image later made from the same bytes. Images are keyed by address
 * and held weakly, and each lookup checks the weak pointer still reaches that same address, so a
 * new image at a reused address gets no stale name. One mutex guards all three maps.
 */
#include "platform/media/image_sources.h"

#include <functional>
#include <string_view>

#include "platform/base/environment.h"
#include "platform/media/image.h"

namespace platform {

namespace {

std::size_t hashOf(const std::vector<std::uint8_t>& bytes) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

std::shared_ptr<ImageSources> ImageSources::create(Environment&) { return std::make_shared<ImageSources>(); }

std::string ImageSources::lastPart(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    return path.substr(path.find_last_of('/') + 1);
}

void ImageSources::rememberLocked(const std::shared_ptr<const Image>& image, std::string source) {
    // Images gone since leave their entries; they are dropped as new ones come.
    for (auto it = images_.begin(); it != images_.end();) {
        // Sweeps expired entries on every call, so the map holds only images still alive plus any
        // that died since the last call.
        it = it->second.first.expired() ? images_.erase(it) : std::next(it);
    }
    images_[image.get()] = {image, std::move(source)};
}

void ImageSources::fetched(const std::string& url, const std::shared_ptr<const Image>& image) {
    std::lock_guard lock(mutex_);
    if (!image) {
        failed_.insert(url);
        return;
    }
    // A later successful fetch of the same URL clears its failure.
    failed_.erase(url);
    rememberLocked(image, lastPart(url));
}

void ImageSources::encoded(const Image& image, const std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(mutex_);
    auto found = images_.find(&image);
    // Only an image already named can pass its name on to bytes.
    if (found == images_.end() || found->second.first.lock().get() != &image) return;
    bytes_[hashOf(bytes)] = found->second.second;
}

void ImageSources::decoded(const std::shared_ptr<const Image>& image, const std::vector<std::uint8_t>& bytes) {
    if (!image) return;
    std::lock_guard lock(mutex_);
    auto found = bytes_.find(hashOf(bytes));
    // Bytes that were never recorded by encoded leave the image without a name.
    if (found != bytes_.end()) rememberLocked(image, found->second);
}

std::optional<std::string> ImageSources::sourceOf(const Image* image) const {
    std::lock_guard lock(mutex_);
    auto found = images_.find(image);
    if (found == images_.end() || found->second.first.lock().get() != image) return std::nullopt;
    return found->second.second;
}

bool ImageSources::failed(const std::string& url) const {
    std::lock_guard lock(mutex_);
    return failed_.count(url) > 0;
}

ImageSources* imageSources() {
    Environment* env = Environment::currentOrNull();
    return env ? &env->get<ImageSources>() : nullptr;
}

}  // namespace platform
