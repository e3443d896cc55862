#pragma once
// The device's photo album: saving a picture, with a completion on the next turn. Saves are recorded
// (pixel size, wall time); tests can make every save fail with a chosen error.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/geometry.h"
#include "platform/media/image.h"
#include "platform/reactive/error.h"

namespace platform {
class Environment;
}

namespace platform::services {

inline constexpr const char* kPhotoAlbumErrorDomain = "PhotoAlbum";

class PhotoAlbum {
public:
    using Completion = std::function<void(const std::optional<Error>& error)>;

    struct SaveRecord {
        int pixelWidth = 0;
        int pixelHeight = 0;
        Micros wallTime = 0;
        bool saved = false;  // false when the save failed
    };

    static std::shared_ptr<PhotoAlbum> create(Environment& env);
    explicit PhotoAlbum(Environment& env);

    // The completion (optional) runs on the main queue on a later turn. No image fails.
    void save(ImagePtr image, Completion completion);

    const std::vector<SaveRecord>& saves() const { return saves_; }
    // Every later save fails with this error (none: saves succeed again).
    void setFailure(std::optional<Error> error) { failure_ = std::move(error); }

private:
    Environment& env_;
    std::vector<SaveRecord> saves_;
    std::optional<Error> failure_;
};

}  // namespace platform::services
