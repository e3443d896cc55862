/*
 * Shows and removes a loading cover on a view: addGifToViewWithGifSize attaches a white,
 * touch-catching control pinned to all four edges with a centred image view inside it, and hideGif
 * fades that control out and detaches it. The control and the image view are stored on the host
 * view under two keys, and that stored pair is the only state the add and hide paths share. An add
 * first detaches any cover still stored, so a view references at most one cover at a time. The
 * fade's completion clears the stored references only if they still point at what it faded.
 */
#include "foundation/controls/gif_loading.h"

#include <map>
#include <string>

#include "platform/base/log.h"
#include "platform/data/bundle.h"
#include "platform/media/image.h"
#include "platform/ui/animation.h"
#include "platform/ui/control.h"
#include "platform/ui/image_view.h"
#include "platform/ui/make.h"

namespace ui = platform::ui;

namespace UIViewGifLoading {

namespace {
constexpr const char* kOverlayKey = "overlayView";
constexpr const char* kGifKey = "gifImageView";
constexpr const char* kGifName = "default.gif";

// Zero-margin visual-format constraints in both axes, installed on the parent, tie the child to
// the parent's size; the dictionary key must match the name used inside both format strings.
void pinToEdges(const ViewPtr& parent, const ViewPtr& child) {
    const std::map<std::string, ViewPtr> views{{"overlayView", child}};
    parent->addConstraints(ui::LayoutConstraint::withVisualFormat("V:|-0-[overlayView]-0-|", views));
    parent->addConstraints(ui::LayoutConstraint::withVisualFormat("H:|-0-[overlayView]-0-|", views));
}
}  // namespace

// These four accessors are the only readers and writers of the two keys, so the add and hide paths
// always see the same objects.
std::shared_ptr<ui::Control> overlayView(const ui::View& view) { return view.associated<ui::Control>(kOverlayKey); }

void setOverlayView(ui::View& view, std::shared_ptr<ui::Control> overlay) { view.setAssociated(kOverlayKey, overlay); }

std::shared_ptr<ui::ImageView> gifImageView(const ui::View& view) { return view.associated<ui::ImageView>(kGifKey); }

void setGifImageView(ui::View& view, std::shared_ptr<ui::ImageView> gifView) { view.setAssociated(kGifKey, gifView); }

void didReceiveTouchEvent() { platform::logLine("点击了view"); }

void addOverlayView(const ViewPtr& view) {
    // An overlay left attached (a second add, or one added back before its fade ended) would cover the
    // view for ever once its reference is replaced: it goes now.
    if (auto earlier = overlayView(*view)) {
        if (earlier->superview()) earlier->removeFromSuperview();
        setOverlayView(*view, nullptr);
        setGifImageView(*view, nullptr);
    }
    // A control rather than a plain view, so that it can carry the touch-down action; autoresizing
    // translation is off so that the edge constraints, not a frame, size it.
    auto overlay = ui::make<ui::Control>();
    overlay->setTranslatesAutoresizingMaskIntoConstraints(false);
    overlay->setBackgroundColor(platform::Color::white());
    overlay->setClipsToBounds(true);
    overlay->setAlpha(1);
    overlay->addAction(ui::ControlEvent::TouchDown, [](ui::Control&) { didReceiveTouchEvent(); });
    setOverlayView(*view, overlay);

    // Brought to the front so it covers every subview added before it; the edge constraints are
    // added once it is a subview.
    view->addSubview(overlay);
    view->bringSubviewToFront(overlay);
    pinToEdges(view, overlay);
}

void addGifImageWithSize(const ViewPtr& view, platform::Size size) {
    auto overlay = overlayView(*view);
    // With no overlay there is nothing to hold the GIF, so the call does nothing;
    // addGifToViewWithGifSize always makes the overlay first.
    if (!overlay) return;
    auto gif = ui::make<ui::ImageView>();
    // A missing resource leaves the image view empty, though it is still sized and centred.
    if (auto bytes = platform::bundle().resource(kGifName)) gif->setImage(platform::Image::fromData(std::move(*bytes)));
    gif->setTranslatesAutoresizingMaskIntoConstraints(false);
    setGifImageView(*view, gif);
    overlay->addSubview(gif);

    using A = ui::LayoutAttribute;
    // Only an exact zero is replaced: Size{0, 40} gives a 100 × 40 GIF, while negative values pass
    // through unchanged.
    const double width = size.width == 0 ? 100 : size.width;
    const double height = size.height == 0 ? 100 : size.height;
    // The centring constraints relate two views and live on the overlay; the width and height
    // constants involve only the GIF and live on it.
    overlay->addConstraint(ui::LayoutConstraint::equal(gif, A::CenterX, overlay, A::CenterX, 0));
    overlay->addConstraint(ui::LayoutConstraint::equal(gif, A::CenterY, overlay, A::CenterY, 0));
    gif->addConstraint(ui::LayoutConstraint::equal(gif, A::Width, nullptr, A::NotAnAttribute, width));
    gif->addConstraint(ui::LayoutConstraint::equal(gif, A::Height, nullptr, A::NotAnAttribute, height));
}

void addGifToViewWithGifSize(const ViewPtr& view, platform::Size size) {
    if (!view) return;
    addOverlayView(view);
    addGifImageWithSize(view, size);
}

void hideGif(const ViewPtr& view) {
    if (!view) return;
    auto overlay = overlayView(*view);
    if (!overlay) return;
    // The GIF view that belongs to this overlay, if the view still names it.
    auto gif = gifImageView(*view);
    // A stored GIF that has since been moved out of this overlay is neither tracked nor cleared by
    // this fade.
    if (gif && gif->superview() != overlay) gif.reset();

    // Weak captures let the view, overlay or GIF be released during the 0.3 s fade; each closure
    // checks what is still alive before using it.
    std::weak_ptr<ui::View> weakView = view;
    std::weak_ptr<ui::Control> weakOverlay = overlay;
    std::weak_ptr<ui::ImageView> weakGif = gif;
    ui::AnimationOptions options;
    options.curve = ui::AnimationCurve::EaseOut;
    ui::animate(
        0.3, 0, options, [weakOverlay] {
            if (auto faded = weakOverlay.lock()) faded->setAlpha(0);
        },
        [weakView, weakOverlay, weakGif](bool finished) {
            // An unfinished fade stops here, leaving the overlay attached at alpha 0 with the
            // stored references in place; the next add removes it.
            if (!finished) return;
            auto faded = weakOverlay.lock();
            if (!faded) return;
            faded->removeFromSuperview();
            // Only references that still name what this fade removed; a newer overlay keeps its own.
            auto owner = weakView.lock();
            if (!owner) return;
            // Example: add, hide, then add again within 0.3 s. The second add has already replaced
            // both references, so both comparisons fail and the new overlay stays referenced.
            if (overlayView(*owner) == faded) setOverlayView(*owner, nullptr);
            auto gifView = weakGif.lock();
            if (gifView && gifImageView(*owner) == gifView) setGifImageView(*owner, nullptr);
        });
}

}  // namespace UIViewGifLoading
