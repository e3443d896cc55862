/*
 * Image filters on RGBA Pixels: a Gaussian blur that grows the picture by its reach on every side,
 * and a rotation about the centre that keeps the size. The blur copies the source, premultiplied,
 * into a zero-padded plane of doubles. It runs a horizontal pass into a second plane, then a
 * vertical pass that divides alpha back out and rounds to bytes. Rotation maps each destination
 * pixel back into the source and copies the nearest pixel.
 */
#include "platform/media/filters.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/media/codecs.h"

namespace platform {

namespace {

// Weights exp(−i²/2σ²) for i from −radius to radius, divided by their sum so they add to 1; sigma
// 1 with radius 3 gives seven weights, the centre about 0.40 (1 / 2.506).
std::vector<double> gaussianKernel(double sigma, int radius) {
    std::vector<double> kernel(static_cast<std::size_t>(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double w = std::exp(-(i * i) / (2 * sigma * sigma));
        kernel[static_cast<std::size_t>(i + radius)] = w;
        sum += w;
    }
    for (double& w : kernel) w /= sum;
    return kernel;
}

}  // namespace

std::optional<Pixels> gaussianBlur(const Pixels& source, double sigma) {
    if (source.empty() || !std::isfinite(sigma)) return std::nullopt;
    // A sigma of zero or less returns the source as it is, with no padding.
    if (sigma <= 0) return source;
    // The radius is three sigma rounded up, and the output is padded by it on each side: sigma 1.5
    // gives radius 5, so a 100×80 source becomes 110×90.
    const double reach = std::ceil(3 * sigma);
    // Checked while still a double, so a huge sigma is refused before the cast to int.
    if (reach > Image::kMaxSide) return std::nullopt;
    const int radius = static_cast<int>(reach);
    const std::int64_t outW = static_cast<std::int64_t>(source.width) + 2 * radius;
    const std::int64_t outH = static_cast<std::int64_t>(source.height) + 2 * radius;
    if (!withinImageLimits(outW, outH)) return std::nullopt;
    const int w = static_cast<int>(outW);
    const int h = static_cast<int>(outH);
    const std::vector<double> kernel = gaussianKernel(sigma, radius);

    // Premultiplied, so transparent surroundings do not darken the colours.
    std::vector<double> plane(static_cast<std::size_t>(w) * h * 4, 0.0);
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* s = source.row(y);
        for (int x = 0; x < source.width; ++x, s += 4) {
            double* d = &plane[(static_cast<std::size_t>(y + radius) * w + (x + radius)) * 4];
            const double a = s[3] / 255.0;
            d[0] = s[0] * a;
            d[1] = s[1] * a;
            d[2] = s[2] * a;
            d[3] = s[3];
        }
    }
    // Holds the horizontal results for every row of the padded plane, which the vertical pass
    // reads down each column.
    std::vector<double> pass(plane.size(), 0.0);
    // Horizontal: only columns within reach of the source contribute.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double acc[4] = {0, 0, 0, 0};
            const int from = std::max(0, x - radius);
            const int to = std::min(w - 1, x + radius);
            for (int k = from; k <= to; ++k) {
                const double weight = kernel[static_cast<std::size_t>(k - x + radius)];
                const double* p = &plane[(static_cast<std::size_t>(y) * w + k) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += p[c] * weight;
            }
            double* d = &pass[(static_cast<std::size_t>(y) * w + x) * 4];
            for (int c = 0; c < 4; ++c) d[c] = acc[c];
        }
    }
    Pixels out(w, h);
    for (int y = 0; y < h; ++y) {
        const int from = std::max(0, y - radius);
        const int to = std::min(h - 1, y + radius);
        std::uint8_t* d = out.row(y);
        for (int x = 0; x < w; ++x, d += 4) {
            double acc[4] = {0, 0, 0, 0};
            for (int k = from; k <= to; ++k) {
                const double weight = kernel[static_cast<std::size_t>(k - y + radius)];
                const double* p = &pass[(static_cast<std::size_t>(k) * w + x) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += p[c] * weight;
            }
            // Clamped first, so the division that follows never uses a negative or oversized
            // alpha.
            const double alpha = std::clamp(acc[3], 0.0, 255.0);
            d[3] = static_cast<std::uint8_t>(std::lround(alpha));
            for (int c = 0; c < 3; ++c) {
                // Undoes the premultiply: a channel stored as c·α/255 comes back as acc·255/α;
                // where nothing is covered, colour is 0.
                const double straight = alpha > 0 ? acc[c] * 255.0 / alpha : 0.0;
                d[c] = static_cast<std::uint8_t>(std::lround(std::clamp(straight, 0.0, 255.0)));
            }
        }
    }
    return out;
}

// The output has the source's size, so corners turned past the frame are lost, and destination
// pixels whose source point falls outside are left as Pixels made them.
std::optional<Pixels> rotatedPixels(const Pixels& source, double radians) {
    if (source.empty() || !std::isfinite(radians)) return std::nullopt;
    const double cs = std::cos(radians);
    const double sn = std::sin(radians);
    const double cx = source.width / 2.0;
    const double cy = source.height / 2.0;
    Pixels out(source.width, source.height);
    for (int y = 0; y < out.height; ++y) {
        std::uint8_t* d = out.row(y);
        for (int x = 0; x < out.width; ++x, d += 4) {
            // y grows downwards, so turning the picture clockwise by θ takes the destination point back by −θ.
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            // Pixel centres are rotated about the picture's centre; for a quarter turn (cos 0, sin
            // 1) on 4×4, destination (0,0) at offset (−1.5,−1.5) reads source (0.5, 3.5), that is
            // pixel (0,3), the bottom left.
            const double sx = dx * cs + dy * sn + cx;
            const double sy = -dx * sn + dy * cs + cy;
            // Nudged so that exact quarter turns land on the pixel they mean despite rounding in sin/cos.
            const int px = static_cast<int>(std::floor(sx + 1e-9));
            const int py = static_cast<int>(std::floor(sy + 1e-9));
            if (px < 0 || py < 0 || px >= source.width || py >= source.height) continue;
            const std::uint8_t* s = source.row(py) + static_cast<std::size_t>(px) * 4;
            // Nearest neighbour: the whole pixel is copied, with no blending between neighbours.
            std::copy(s, s + 4, d);
        }
    }
    return out;
}

}  // namespace platform
