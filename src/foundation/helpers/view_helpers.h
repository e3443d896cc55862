#pragma once
// Frame accessors on any view. Each setter changes only its own value of the frame (or the centre)
// and keeps the rest.
#include "platform/base/geometry.h"

namespace platform::ui {
class View;
}

namespace UIViewExtension {

double x(const platform::ui::View& view);
void setX(platform::ui::View& view, double x);
double y(const platform::ui::View& view);
void setY(platform::ui::View& view, double y);
double centerX(const platform::ui::View& view);
void setCenterX(platform::ui::View& view, double centerX);
double centerY(const platform::ui::View& view);
void setCenterY(platform::ui::View& view, double centerY);
double width(const platform::ui::View& view);
void setWidth(platform::ui::View& view, double width);
double height(const platform::ui::View& view);
void setHeight(platform::ui::View& view, double height);
platform::Size size(const platform::ui::View& view);
void setSize(platform::ui::View& view, platform::Size size);
platform::Point origin(const platform::ui::View& view);
void setOrigin(platform::ui::View& view, platform::Point origin);

}  // namespace UIViewExtension
