#pragma once
// The first-load indicator of a screen: a white overlay over the whole view with the animated
// "default.gif" centred on it, taking every touch until it fades out. The overlay and its GIF view are
// kept on the view as associated values ("overlayView", "gifImageView").
#include <memory>

#include "platform/base/geometry.h"

namespace platform::ui {
class Control;
class ImageView;
class View;
}  // namespace platform::ui

namespace UIViewGifLoading {

using ViewPtr = std::shared_ptr<platform::ui::View>;

// Covers the view with a new overlay and a centred GIF of that size; a zero width or height becomes
// 100. An overlay still attached from an earlier call is removed first, at once.
void addGifToViewWithGifSize(const ViewPtr& view, platform::Size size);
// Fades the overlay out over 0.3 s (ease-out) and removes it when the fade has finished; an
// interrupted fade leaves it attached and invisible. Nothing happens without an overlay.
void hideGif(const ViewPtr& view);

// The steps of addGifToViewWithGifSize.
void addOverlayView(const ViewPtr& view);
void addGifImageWithSize(const ViewPtr& view, platform::Size size);
// The overlay's touch-down: only logs "点击了view".
void didReceiveTouchEvent();

std::shared_ptr<platform::ui::Control> overlayView(const platform::ui::View& view);
void setOverlayView(platform::ui::View& view, std::shared_ptr<platform::ui::Control> overlay);
std::shared_ptr<platform::ui::ImageView> gifImageView(const platform::ui::View& view);
void setGifImageView(platform::ui::View& view, std::shared_ptr<platform::ui::ImageView> gifView);

}  // namespace UIViewGifLoading
