/*
 * Builds a place-list row's four subviews once, in init. It then positions and fills them each
 * time setGoFrame hands it a GoLocationFrame. The cell holds its subviews weakly, since the
 * content view owns them. The frame supplies both the rectangles and the place whose name, address
 * and tick the row shows.
 */
#include "onboarding_kit/location/go_location_cell.h"

#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "onboarding_kit/location/go_location_model.h"
#include "platform/base/font.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"

namespace ui = platform::ui;

void GoLocationCell::init() {
    // The base class's init must run first so that contentView exists before subviews are added to
    // it.
    TableViewCell::init();
    setupSubViews();
}

void GoLocationCell::setupSubViews() {
    auto arrow = ui::make<ui::ImageView>(ui::imageNamed("xuanzhong"));
    contentView()->addSubview(arrow);
    arrowImage_ = arrow;

    auto line = ui::make<ui::ImageView>(ui::imageNamed("lineGray"));
    contentView()->addSubview(line);
    line_ = line;

    auto title = ui::make<ui::Label>();
    title->setFont(platform::Font::system(15));
    title->setTextColor(UIColorMy::colorFormHexRGB("333333"));
    contentView()->addSubview(title);
    title_ = title;

    auto address = ui::make<ui::Label>();
    address->setFont(platform::Font::system(12));
    address->setTextColor(UIColorMy::colorFormHexRGB("666666"));
    contentView()->addSubview(address);
    address_ = address;
}

void GoLocationCell::setGoFrame(std::shared_ptr<GoLocationFrame> frame) {
    goFrame_ = std::move(frame);
    // A null frame is stored, but the old rectangles and text stay on screen.
    if (!goFrame_) return;
    auto arrow = arrowImage_.lock();
    auto line = line_.lock();
    auto title = title_.lock();
    auto address = address_.lock();
    // If any subview has already been freed, the row keeps its previous layout and text rather
    // than being filled in part.
    if (!arrow || !line || !title || !address) return;
    arrow->setFrame(goFrame_->arrowFrame);
    line->setFrame(goFrame_->lineFrame);
    title->setFrame(goFrame_->titleFrame);
    address->setFrame(goFrame_->addressFrame);
    const auto& member = goFrame_->member();
    // Without a member the tick is hidden, just as it is for a place that is not selected.
    arrow->setHidden(!(member && member->hasSelected));
    // Without a member, nullWithStr receives nothing rather than a string.
    title->setText(NSStringHelpers::nullWithStr(member ? std::optional<std::string>(member->name) : std::nullopt));
    address->setText(NSStringHelpers::nullWithStr(member ? std::optional<std::string>(member->address) : std::nullopt));
}
