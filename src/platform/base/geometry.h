/*
 * Plain value types for 2-D layout: points, sizes, insets, rectangles made of an origin and a
 * size, and affine transforms applied to points. Rect derives its edges and centre from origin and
 * size, and inset and offsetBy return new rectangles without changing the receiver.
 * AffineTransform composes through concat, whose receiver applies first; translated, scaled and
 * rotated put their step before the existing transform.
 */
#pragma once
#include <cmath>

namespace platform {

struct Point {
    double x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0, height = 0;

    // Spelled out so that Size(w, h) also compiles where parenthesised aggregate initialisation
    // does not (clang before 16, which the fuzz build uses).
    Size() = default;
    Size(double w, double h) : width(w), height(h) {}

    // A zero or negative width or height counts as empty, so Size(0, 5) and Size(3, -1) are both
    // empty.
    bool isEmpty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const Size&, const Size&) = default;
};

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    Rect(Point o, Size s) : origin(o), size(s) {}

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return {midX(), midY()}; }
    bool isEmpty() const { return size.isEmpty(); }

    // Half-open: the min edges are inside and the max edges outside, so Rect(0,0,10,10) contains
    // (0,0) but not (10,5).
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    // Strict comparisons, so rectangles that only share an edge, like (0,0,10,10) and (10,0,5,5),
    // do not intersect.
    bool intersects(const Rect& o) const {
        return minX() < o.maxX() && o.minX() < maxX() && minY() < o.maxY() && o.minY() < maxY();
    }
    // Rect(0,0,100,50) inset by top 5, left 10, bottom 5, right 10 gives (10,5,80,40); insets
    // larger than the size leave a negative size, which isEmpty reports as empty.
    Rect inset(const EdgeInsets& i) const {
        return {origin.x + i.left, origin.y + i.top, size.width - i.left - i.right, size.height - i.top - i.bottom};
    }
    Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A 2-D affine transform: [a b 0; c d 0; tx ty 1], applied as x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotation(double radians) {
        double cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }
    // this, then other.
    AffineTransform concat(const AffineTransform& o) const {
        // The result maps p to o.apply(apply(p)); e.g. translation(5,0).concat(scale(2,2)) maps
        // (1,0) to (6,0), then to (12,0).
        return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c,
                c * o.b + d * o.d, tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
    }
    // The translation acts on the point first: scale(2,2).translated(5,0) also maps (1,0) to
    // (12,0).
    AffineTransform translated(double x, double y) const { return translation(x, y).concat(*this); }
    AffineTransform scaled(double sx, double sy) const { return scale(sx, sy).concat(*this); }
    AffineTransform rotated(double radians) const { return rotation(radians).concat(*this); }
    // Exact comparison, so a rotation by 2*pi, whose sine is not exactly zero, is not the
    // identity.
    bool isIdentity() const { return *this == AffineTransform{}; }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace platform
