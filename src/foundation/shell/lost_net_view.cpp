/*
 * Gives the strip its dark background and warning image on init; layout vertically centres the
 * 27-pt image once.
 */
#include "foundation/shell/lost_net_view.h"

#include "foundation/helpers/color_helpers.h"
#include "platform/ui/make.h"

namespace ui = platform::ui;

void LostNetView::init() {
    View::init();
    setBackgroundColor(UIColorMy::colorFormHexRGB("444444"));
    auto image = ui::make<ui::ImageView>();
    image->setImageNamed("gantanhao");
    addSubview(image);
    errorImage_ = image;
}

void LostNetView::layoutSubviews() {
    View::layoutSubviews();
    if (hasLayout_) return;
    // In a 44-pt strip the image lands at y 8.5.
    if (auto image = errorImage_.lock()) image->setFrame({15, (bounds().height() - 27) / 2, 285, 27});
    hasLayout_ = true;
}
