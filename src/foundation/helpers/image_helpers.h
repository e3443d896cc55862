#pragma once
// Image operations of the app. Two prepare photos for upload: the application photos are redrawn 520
// wide before their JPEG is made, the avatar is fitted into 100 × 100. The others have no caller and are
// kept small. Every operation gives nothing for a missing or zero-sized image or target, and the
// callers treat nothing as an unusable photo.
#include <memory>
#include <string>

#include "platform/base/color.h"
#include "platform/base/geometry.h"

namespace platform {
class Image;
}
namespace platform::ui {
class View;
}

namespace UIImageMy {

using ImagePtr = std::shared_ptr<const platform::Image>;

// The image redrawn at targetWidth points, its height in proportion (smaller images are enlarged), into
// a bitmap at scale 1 that is not opaque; a fractional height rounds to the nearest pixel. When no image
// results, logs "scale image fail".
ImagePtr imageCompressForWidth(const ImagePtr& sourceImage, double targetWidth);
// Fitted into size on a clear background, centred along the axis with room to spare; scale 1.
ImagePtr thumbnailWithImageWithoutScale(const ImagePtr& image, platform::Size size);
// The named bundle image, stretchable about its middle.
ImagePtr resizeWithImageName(const std::string& name);
// The named bundle image with left cap trunc(width × left) and top cap trunc(height × top), in points.
// As with the phone's stretchable images, the stretched part is the one point after each cap, so the
// right and bottom caps are what remains after it.
ImagePtr resizeImageWithName(const std::string& name, double left, double top);
// The named image, resizable with caps of half its height (top, bottom) and half its width (left, right).
ImagePtr resizeableImage(const std::string& name);
// The named image, or its "-568h@2x" variant on a screen at least 568 points high.
ImagePtr fullScreenImageName(const std::string& name);
// A Gaussian blur with σ = level; the picture grows by ceil(3 × level) on every side. Scale 1.
ImagePtr blurryImage(const ImagePtr& image, double level);
// The blurred picture cut to a screen rectangle: x and width scaled by image width / screen width, y and
// height by image height / screen height, then 6 added to y (pixels of the blurred picture).
ImagePtr imageWithOriginalImage(const ImagePtr& image, platform::Rect cutRect, double level);
// The image drawn into (0, 0, size) at scale 2 when the screen's scale is 2, else 1.
ImagePtr scaleToSize(const ImagePtr& image, platform::Size size);
// A picture of the view at the screen's scale: the background colours and images of the view and its
// visible subviews, in tree order (there are no pixels behind the toolkit, so text is not drawn).
ImagePtr captureWithView(const platform::ui::View& view);

}  // namespace UIImageMy

namespace UIImageColorImage {
// A 1 × 1 image filled with the colour.
std::shared_ptr<const platform::Image> imageWithColor(const platform::Color& color);
}  // namespace UIImageColorImage

namespace UIImageRotate {
// The picture turned clockwise (as seen on screen) by `degrees` about its centre, on a canvas of its own
// pixel size: corners that leave it are cut. 0° leaves it unchanged.
std::shared_ptr<const platform::Image> imageRotatedByDegrees(const std::shared_ptr<const platform::Image>& image,
                                                             double degrees);
}  // namespace UIImageRotate
