/*
 * Declares the place-list row used in the picker's table. The cell is registered and dequeued by
 * its reuse identifier. It holds its subviews weakly, and it shares ownership of the
 * GoLocationFrame whose rectangles and member it shows.
 */
#pragma once
// A row of the picker's place list: the tick, the name, the address and a hairline, placed by the row's
// GoLocationFrame.
#include <memory>
#include <string>

#include "platform/ui/table_view_cell.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

class GoLocationFrame;

class GoLocationCell : public platform::ui::TableViewCell {
public:
    // The reuse identifier is passed to the base constructor, so dequeuing this identifier gives
    // this class.
    static constexpr const char* kReuseIdentifier = "kGoLocationCellID";

    GoLocationCell() : TableViewCell(platform::ui::TableViewCellStyle::Default, kReuseIdentifier) {}
    void init() override;
    std::string className() const override { return "GoLocationCell"; }

    const std::shared_ptr<GoLocationFrame>& goFrame() const { return goFrame_; }
    void setGoFrame(std::shared_ptr<GoLocationFrame> frame);

    // Each of these accessors returns null once the content view has released that subview.
    std::shared_ptr<platform::ui::ImageView> arrowImage() const { return arrowImage_.lock(); }
    std::shared_ptr<platform::ui::Label> title() const { return title_.lock(); }
    std::shared_ptr<platform::ui::Label> address() const { return address_.lock(); }

private:
    void setupSubViews();

    // The subviews are weak because contentView holds the owning references.
    std::weak_ptr<platform::ui::ImageView> arrowImage_;
    std::weak_ptr<platform::ui::ImageView> line_;
    std::weak_ptr<platform::ui::Label> title_;
    std::weak_ptr<platform::ui::Label> address_;
    // The frame is shared, so the list that computed it and the cell both keep it alive.
    std::shared_ptr<GoLocationFrame> goFrame_;
};
