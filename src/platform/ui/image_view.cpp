/*
 * Shows one image, a highlighted alternative or a timer-driven sequence of frames, and tracks
 * where the image came from: a bundle name, decoded bytes or a URL. Every setter funnels into
 * setImage, which records the name, clears the URL, bumps a generation counter and hands animated
 * images to adoptFrames. A URL load shows the placeholder at once, and a later answer is applied
 * only while the counter still matches. The frame timer holds only a weak reference to the view,
 * and displayedImage picks in order: the current frame, then the highlighted image, then the plain
 * image.
 */
#include "platform/ui/image_view.h"

#include <algorithm>

#include "platform/base/environment.h"
#include "platform/media/image.h"
#include "platform/media/image_sources.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/named_images.h"
#include "platform/ui/remote_image.h"

namespace platform::ui {

// A null image gives a zero Size rather than an error.
Size imagePointSize(const Image* image) { return image ? image->size() : Size{}; }

ImageView::ImageView() = default;

// The timer callback also invalidates itself once the view is gone; this stops it sooner, on
// destruction.
ImageView::~ImageView() {
    if (frameTimer_) frameTimer_->invalidate();
}

// Only records the image and its name; sizing and frame adoption wait for init.
ImageView::ImageView(std::shared_ptr<const Image> image) : image_(std::move(image)) {
    if (image_) imageName_ = image_->name();
}

// An animated image given to the constructor starts playing here, after View::init.
void ImageView::init() {
    View::init();
    setUserInteractionEnabled(false);
    setOpaque(false);
    // Made with an image: the image's size.
    if (image_ && bounds().size.isEmpty()) setFrame(Rect({0, 0}, image_->size()));
    // Turns a multi-frame image into frames_ and starts the timer.
    if (image_ && image_->isAnimated()) adoptFrames(image_);
}

void ImageView::setImage(std::shared_ptr<const Image> image) {
    mainThreadOnly("ImageView::setImage");
    ++urlGeneration_;  // abandons a pending URL
    // setImage is the common path, so a bundle image or decoded bytes also drop any URL.
    url_.clear();
    imageName_ = image ? image->name() : std::string();
    image_ = std::move(image);
    // Runs for every new image, including null, so a still image can stop a playing one.
    adoptFrames(image_);
    invalidateIntrinsicContentSize();
}

// Frames set through setAnimationImages but not playing are kept when a still image arrives; only
// frames that are animating are cleared.
void ImageView::adoptFrames(const std::shared_ptr<const Image>& image) {
    if (image && image->isAnimated()) {
        // Stopping first clears animating_, otherwise startAnimating would return early and keep
        // the old timer.
        stopAnimating();
        frames_ = image->frames();
        animationDuration_ = image->duration();
        // An animated image plays by itself, as on the phone.
        startAnimating();
    } else if (animating_ && !frames_.empty()) {
        // A still image replaces a playing one.
        stopAnimating();
        frames_.clear();
    }
}

// imageNamed may return null; the view then shows nothing but still reports the name.
void ImageView::setImageNamed(const std::string& name) {
    mainThreadOnly("ImageView::setImageNamed");
    setImage(imageNamed(name));
    // Overwrites the name setImage took from the image, so the requested name wins even when
    // nothing was found.
    imageName_ = name;
}

bool ImageView::setImageData(const std::vector<std::uint8_t>& bytes) {
    mainThreadOnly("ImageView::setImageData");
    auto image = Image::fromData(bytes);
    if (!image) return false;
    // The image sources hear about the decode before the view switches to the image.
    if (auto* sources = imageSources()) sources->decoded(image, bytes);
    setImage(std::move(image));
    return true;
}

void ImageView::setHighlightedImage(std::shared_ptr<const Image> image) {
    mainThreadOnly("ImageView::setHighlightedImage");
    highlightedImage_ = std::move(image);
}

void ImageView::setHighlighted(bool highlighted) {
    mainThreadOnly("ImageView::setHighlighted");
    highlighted_ = highlighted;
}

// setImage(placeholder) bumps the generation, and that bumped value is what the stillWanted check
// compares against later.
void ImageView::setImageURL(const std::string& url, std::shared_ptr<const Image> placeholder,
                            std::function<void(std::shared_ptr<const Image>, const std::string&)> completion) {
    mainThreadOnly("ImageView::setImageURL");
    // The request takes its own copy of the placeholder because the next line moves it into the
    // view.
    RemoteImageRequest request{url, weakAs<View>(), RemoteImageSlot::Image, std::nullopt, placeholder};
    setImage(std::move(placeholder));
    url_ = url;
    // Any later setImage, setImageNamed or setImageURL changes urlGeneration_, so an answer for
    // this call then fails the check.
    std::uint64_t generation = urlGeneration_;
    std::weak_ptr<ImageView> weakSelf = weakAs<ImageView>();
    // A late answer for a URL this view has since given up is dropped.
    auto stillWanted = [weakSelf, generation] {
        auto self = weakSelf.lock();
        return self && self->urlGeneration_ == generation;
    };
    // Only runs after stillWanted passed, through requestRemoteImage.
    auto apply = [weakSelf](std::shared_ptr<const Image> image) {
        auto self = weakSelf.lock();
        if (!self) return;
        // setImage clears url_, so it is saved and restored to keep imageURL() reporting the
        // loaded address.
        std::string keptUrl = self->url_;
        self->setImage(std::move(image));
        self->url_ = keptUrl;
    };
    // The completion is passed through untouched; when it runs is decided by requestRemoteImage.
    requestRemoteImage(std::move(request), std::move(stillWanted), std::move(apply), std::move(completion));
}

// Does not start playback; the caller must call startAnimating.
void ImageView::setAnimationImages(std::vector<std::shared_ptr<const Image>> frames) {
    mainThreadOnly("ImageView::setAnimationImages");
    // Stopping first resets frameIndex_, so the index can never point past a shorter new list.
    stopAnimating();
    frames_ = std::move(frames);
}

void ImageView::setAnimationDuration(double seconds) {
    mainThreadOnly("ImageView::setAnimationDuration");
    animationDuration_ = seconds;
}

void ImageView::setAnimationRepeatCount(int count) {
    mainThreadOnly("ImageView::setAnimationRepeatCount");
    // Negative counts become 0, which means repeat forever.
    repeatCount_ = std::max(count, 0);
}

// Computes one frame interval from the whole duration and schedules a repeating timer that calls
// advanceFrame.
void ImageView::startAnimating() {
    mainThreadOnly("ImageView::startAnimating");
    // Calling it again while playing changes nothing, and there is nothing to play with no frames.
    if (frames_.empty() || animating_) return;
    animating_ = true;
    frameIndex_ = 0;
    cyclesDone_ = 0;
    // The phone's default: 30 frames a second.
    double total = animationDuration_ > 0 ? animationDuration_ : static_cast<double>(frames_.size()) / 30.0;
    // Example: 4 frames over 2 seconds give 0.5 s per frame; 10 frames with no duration give 10/30
    // s in total, so 1/30 s each.
    double interval = total / static_cast<double>(frames_.size());
    std::weak_ptr<ImageView> weakSelf = weakAs<ImageView>();
    // The callback captures a weak pointer, so the timer keeps the view from being destroyed.
    frameTimer_ = env().runLoop().scheduleTimer(interval, true, [weakSelf](Timer& timer) {
        auto self = weakSelf.lock();
        if (!self) {
            timer.invalidate();
            return;
        }
        self->advanceFrame();
    });
    // The label is reapplied to each new timer because stopAnimating drops the old one.
    if (!frameTimerLabel_.empty()) frameTimer_->setLabel(frameTimerLabel_);
}

void ImageView::setAnimationTimerLabel(std::string label) {
    frameTimerLabel_ = std::move(label);
    if (frameTimer_) frameTimer_->setLabel(frameTimerLabel_);
}

// Also resets to the first frame, so the next start plays from the beginning.
void ImageView::stopAnimating() {
    mainThreadOnly("ImageView::stopAnimating");
    if (frameTimer_) {
        frameTimer_->invalidate();
        frameTimer_.reset();
    }
    animating_ = false;
    frameIndex_ = 0;
}

// Steps the index and counts a cycle each time it wraps to 0.
void ImageView::advanceFrame() {
    if (!animating_ || frames_.empty()) return;
    frameIndex_ = (frameIndex_ + 1) % frames_.size();
    if (frameIndex_ == 0) {
        ++cyclesDone_;
        // Example: 3 frames and repeatCount 2 go 0,1,2,0 (cycle 1),1,2,0 (cycle 2), then stop and
        // stay on frame 0.
        if (repeatCount_ > 0 && cyclesDone_ >= repeatCount_) stopAnimating();
    }
}

std::shared_ptr<const Image> ImageView::displayedImage() const {
    // The modulo keeps the index in range even if frames_ has changed size since the index was
    // set.
    if (animating_ && !frames_.empty()) return frames_[frameIndex_ % frames_.size()];
    if (highlighted_ && highlightedImage_) return highlightedImage_;
    return image_;
}

// With no image the view asks for no size along either axis; otherwise it asks for the image's own
// size.
Size ImageView::intrinsicContentSize() const {
    if (!image_) return {kNoIntrinsicMetric, kNoIntrinsicMetric};
    return image_->size();
}

// Ignores the proposed size once an image is set.
Size ImageView::sizeThatFits(Size size) const {
    if (!image_) return View::sizeThatFits(size);
    return image_->size();
}

std::string ImageView::describeContents() const {
    std::string out;
    if (!imageName_.empty()) out += "image=\"" + imageName_ + "\"";
    if (!url_.empty()) out += std::string(out.empty() ? "" : " ") + "url=\"" + url_ + "\"";
    if (animating_) out += std::string(out.empty() ? "" : " ") + "animating";
    return out;
}

void ImageView::didMoveToWindow() { View::didMoveToWindow(); }

}  // namespace platform::ui
