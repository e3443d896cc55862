/*
 * Supplies the default image source, which only records what it is asked, and the helper that
 * sends a view's request through the environment's installed source. requestRemoteImage wraps the
 * caller's stillWanted, apply and completion in one answer callback and passes it to loadFor. The
 * callback shares an inCall flag with this helper, which is true only while loadFor is running.
 * RecordingImageSource::answer later replays the recorded completions for a URL.
 */
#include "platform/ui/remote_image.h"

#include "platform/base/environment.h"
#include "platform/base/run_loop.h"
#include "platform/media/image.h"

namespace platform::ui {

std::shared_ptr<RemoteImageSource> RemoteImageSource::create(Environment&) {
    // The default source answers nothing by itself; a test calls answer() for each URL.
    return std::make_shared<RecordingImageSource>();
}

void RecordingImageSource::load(const std::string& url, Completion completion) {
    // A plain load carries no view, the Image slot, no state and no placeholder.
    requests_.push_back({url, std::move(completion), false, {}, RemoteImageSlot::Image, std::nullopt, nullptr});
}

void RecordingImageSource::loadFor(const RemoteImageRequest& request, Completion completion) {
    requests_.push_back(
        {request.url, std::move(completion), false, request.view, request.slot, request.state, request.placeholder});
}

void requestRemoteImage(RemoteImageRequest request, std::function<bool()> stillWanted,
                        std::function<void(std::shared_ptr<const Image>)> apply,
                        RemoteImageSource::Completion completion) {
    auto& env = platform::env();
    if (request.url.empty()) {
        // A missing URL still fails on a later turn, never inside this call.
        if (completion) env.runLoop().post([completion] { completion(nullptr, "no URL"); });
        return;
    }
    // Set while load() runs: an answer given inside it (a memory hit) shows at once, but the
    // caller's completion still waits for the next turn.
    auto inCall = std::make_shared<bool>(true);
    auto answer = [inCall, stillWanted = std::move(stillWanted), apply = std::move(apply),
                   completion = std::move(completion)](std::shared_ptr<const Image> image, const std::string& error) {
        std::string why = error;
        // Checked when the answer arrives, not when the request was made, so a view that moved to
        // another URL drops the old image.
        bool wanted = stillWanted();
        if (wanted && image) {
            apply(image);
        } else {
            // An unwanted image is turned into a failure, so completion only ever receives an
            // image that apply has shown.
            if (image) why = "the view no longer shows this URL";
            else if (why.empty()) why = "no image";
            image = nullptr;
        }
        if (!completion) return;
        // A memory hit answers while loadFor is still running: apply has already run, but the
        // completion is posted to the next turn.
        if (*inCall) {
            platform::env().runLoop().post([completion, image, why] { completion(image, why); });
        } else {
            completion(image, why);
        }
    };
    env.get<RemoteImageSource>().loadFor(request, std::move(answer));
    *inCall = false;
}

std::vector<std::string> RecordingImageSource::requestedURLs() const {
    std::vector<std::string> out;
    for (auto& r : requests_) out.push_back(r.url);
    return out;
}

std::size_t RecordingImageSource::answer(const std::string& url, std::shared_ptr<const Image> image,
                                         const std::string& error) {
    // Completions may load again; take them out first.
    std::vector<Completion> due;
    // Only unanswered requests match, so answering a URL again reaches no completion twice; with
    // two open requests for a URL the result is 2.
    for (auto& r : requests_) {
        if (r.url == url && !r.answered) {
            r.answered = true;
            due.push_back(std::move(r.completion));
            r.completion = nullptr;
        }
    }
    for (auto& c : due) {
        if (c) c(image, error);
    }
    return due.size();
}

}  // namespace platform::ui
