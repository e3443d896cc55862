/*
 * Records every save attempt with its pixel size and wall time, then reports the outcome through a
 * completion posted to the run loop, so the completion never runs inside save itself.
 */
#include "platform/services/photo_album.h"

#include <nlohmann/json.hpp>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/run_loop.h"

namespace platform::services {

std::shared_ptr<PhotoAlbum> PhotoAlbum::create(Environment& env) { return std::make_shared<PhotoAlbum>(env); }

PhotoAlbum::PhotoAlbum(Environment& env) : env_(env) {}

void PhotoAlbum::save(ImagePtr image, Completion completion) {
    assertMainThread("PhotoAlbum::save");
    // A failure injected through setFailure takes precedence. A null image with a failure set is
    // recorded at 0×0 and reports the injected error, not the missing-image one.
    std::optional<Error> error = failure_;
    SaveRecord record;
    record.wallTime = env_.clock().wallNow();
    if (image) {
        record.pixelWidth = image->pixelWidth();
        record.pixelHeight = image->pixelHeight();
    } else if (!error) {
        error = Error(kPhotoAlbumErrorDomain, 1, nlohmann::ordered_json{{"description", "no image to save"}});
    }
    record.saved = !error;
    // Failed saves are appended too, so saves() lists attempts, each with its outcome.
    saves_.push_back(record);
    env_.log().line(std::string("photo album: save ") + (record.saved ? "done" : "failed"));
    if (!completion) return;
    // The error is captured by value, so a later setFailure call does not change what this
    // completion receives.
    env_.runLoop().post([completion = std::move(completion), error] { completion(error); });
}

}  // namespace platform::services
