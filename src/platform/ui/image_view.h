#pragma once
// Shows an image: by name (the name is kept for finding and dumps), from bytes, from a URL through
// the Environment's RemoteImageSource (placeholder at once; a late answer for an abandoned URL is
// dropped), or as an animation of frames (animated GIFs). Starts touches-off.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/run_loop.h"
#include "platform/ui/view.h"

namespace platform {
class Image;
}

namespace platform::ui {

class ImageView : public View {
public:
    ImageView();
    explicit ImageView(std::shared_ptr<const Image> image);
    // Stops the frame timer: an image that is gone plays no more.
    ~ImageView() override;
    void init() override;
    std::string className() const override { return "ImageView"; }

    std::shared_ptr<const Image> image() const { return image_; }
    // Keeps the image's own name and clears the URL; an image with several frames (GIF) becomes the
    // animation frames and starts playing, as on the phone.
    void setImage(std::shared_ptr<const Image> image);
    // Named image from the bundle; the name is kept even when nothing is found.
    void setImageNamed(const std::string& name);
    const std::string& imageName() const { return imageName_; }
    // Decodes encoded bytes (PNG, JPEG, GIF); false when they are not an image or one over the pixel
    // budget ("image.pixelBudget").
    bool setImageData(const std::vector<std::uint8_t>& bytes);
    std::shared_ptr<const Image> highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<const Image> image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    // Placeholder now; the source's answer later, if the URL is still the current one. The optional
    // completion runs once, on a later turn, with the image shown or with none and why.
    void setImageURL(const std::string& url, std::shared_ptr<const Image> placeholder = nullptr,
                     std::function<void(std::shared_ptr<const Image> image, const std::string& error)> completion =
                         nullptr);
    const std::string& imageURL() const { return url_; }

    // Frame animation (GIFs). Frames advance on the clock while animating.
    const std::vector<std::shared_ptr<const Image>>& animationImages() const { return frames_; }
    void setAnimationImages(std::vector<std::shared_ptr<const Image>> frames);
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds);
    int animationRepeatCount() const { return repeatCount_; }  // 0 = forever
    void setAnimationRepeatCount(int count);
    void startAnimating();
    void stopAnimating();
    bool isAnimatingImages() const { return animating_; }
    // The label (Timer::label) of the timer that advances the frames, for an app-wide view whose
    // animation may outlive the screens that showed it.
    void setAnimationTimerLabel(std::string label);
    // The frame shown now (the image when not animating).
    std::size_t currentFrameIndex() const { return frameIndex_; }
    std::shared_ptr<const Image> displayedImage() const;

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override;

protected:
    std::string describeContents() const override;
    void didMoveToWindow() override;

private:
    void advanceFrame();
    void adoptFrames(const std::shared_ptr<const Image>& image);

    std::shared_ptr<const Image> image_;
    std::shared_ptr<const Image> highlightedImage_;
    bool highlighted_ = false;
    std::string imageName_;
    std::string url_;
    std::uint64_t urlGeneration_ = 0;
    std::vector<std::shared_ptr<const Image>> frames_;
    double animationDuration_ = 0;
    int repeatCount_ = 0;
    bool animating_ = false;
    std::size_t frameIndex_ = 0;
    int cyclesDone_ = 0;
    TimerPtr frameTimer_;
    std::string frameTimerLabel_;
};

// The size of an image in points (pixels / its scale); zero for null.
Size imagePointSize(const Image* image);
inline Size imagePointSize(const std::shared_ptr<const Image>& image) { return imagePointSize(image.get()); }

}  // namespace platform::ui
