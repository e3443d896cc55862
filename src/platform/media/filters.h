#pragma once
// Pixel filters the bitmap context does not offer: a Gaussian blur and a turn about the centre.
#include <optional>

#include "platform/media/image.h"

namespace platform {

// A Gaussian blur with standard deviation sigma (pixels). Like the phone's blur filter, the output
// covers everything the blur reaches: it grows by ceil(3 × sigma) on every side, the area around the
// source counting as transparent. sigma <= 0 gives the pixels unchanged. Empty pixels, a sigma that is
// not finite, or an output beyond the image limits give none.
std::optional<Pixels> gaussianBlur(const Pixels& source, double sigma);

// The pixels turned about their centre by `radians`, clockwise as seen on screen, on a canvas of the
// same size: corners that leave it are cut, uncovered areas are transparent. Nearest-pixel sampling.
// Empty pixels or an angle that is not finite give none.
std::optional<Pixels> rotatedPixels(const Pixels& source, double radians);

}  // namespace platform
