#include "platform/ui/remote_image.h"

#include "platform/media/image.h"

namespace platform::ui {

std::shared_ptr<RemoteImageSource> RemoteImageSource::create(Environment&) {
    return std::make_shared<RecordingImageSource>();
}

void RecordingImageSource::load(const std::string& url, Completion completion) {
    requests_.push_back({url, std::move(completion), false});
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
