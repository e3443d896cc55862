#pragma once
#include <string>

namespace platform {

// The system font or its bold face, at a point size. Metrics come from TextMetrics.
struct Font {
    double size = 17;
    bool bold = false;

    static Font system(double size) { return {size, false}; }
    static Font boldSystem(double size) { return {size, true}; }
    double lineHeight() const { return size * 1.2; }
    std::string description() const;
    friend bool operator==(const Font&, const Font&) = default;
};

}  // namespace platform
