/*
 * Each getter reads the view's frame or centre. Each setter reads that whole value, changes one
 * member and writes it back, so setters called in a row see each other's results.
 */
#include "foundation/helpers/view_helpers.h"

#include "platform/ui/view.h"

using platform::Point;
using platform::Rect;
using platform::Size;
using platform::ui::View;

namespace UIViewExtension {

double x(const View& view) { return view.frame().x(); }
// The size is kept, so the view moves rather than stretches.
void setX(View& view, double x) {
    Rect f = view.frame();
    f.origin.x = x;
    view.setFrame(f);
}

double y(const View& view) { return view.frame().y(); }
void setY(View& view, double y) {
    Rect f = view.frame();
    f.origin.y = y;
    view.setFrame(f);
}

double centerX(const View& view) { return view.center().x; }
// Goes through the centre, so the size stays and the frame's origin follows.
void setCenterX(View& view, double centerX) {
    Point c = view.center();
    c.x = centerX;
    view.setCenter(c);
}

double centerY(const View& view) { return view.center().y; }
void setCenterY(View& view, double centerY) {
    Point c = view.center();
    c.y = centerY;
    view.setCenter(c);
}

double width(const View& view) { return view.frame().width(); }
// The origin stays, so a new width grows or shrinks the view on its right side and moves its
// centre.
void setWidth(View& view, double width) {
    Rect f = view.frame();
    f.size.width = width;
    view.setFrame(f);
}

double height(const View& view) { return view.frame().height(); }
void setHeight(View& view, double height) {
    Rect f = view.frame();
    f.size.height = height;
    view.setFrame(f);
}

Size size(const View& view) { return view.frame().size; }
void setSize(View& view, Size size) {
    Rect f = view.frame();
    f.size = size;
    view.setFrame(f);
}

Point origin(const View& view) { return view.frame().origin; }
void setOrigin(View& view, Point origin) {
    Rect f = view.frame();
    f.origin = origin;
    view.setFrame(f);
}

}  // namespace UIViewExtension
