#pragma once
// The platform's geometry as the tests show and compare it: GoogleTest finds these printers by the
// argument's namespace, so failures read "(x, y, width, height)" instead of raw bytes.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/geometry.h"

namespace platform {
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const Size& s, std::ostream* os) { *os << "(" << s.width << " x " << s.height << ")"; }
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
}  // namespace platform

namespace testsupport {

// Each edge within rounding of a computed layout, the failure naming the view and the edge.
inline void expectRect(const platform::Rect& actual, const platform::Rect& expected, const std::string& what) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what << " x";
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what << " y";
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << what << " width";
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << what << " height";
}

}  // namespace testsupport
