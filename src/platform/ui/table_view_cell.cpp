/*
 * Builds table rows and section header/footer views: each creates its content view in init(),
 * makes its built-in labels (and, for a cell, an image view) on first use inside that content
 * view, and places them in layoutSubviews. The lazy getters and the accessory setters call
 * setNeedsLayout, so the next layout pass picks up what they changed. A cell's layout first trims
 * the content width for its accessory, then places the image and labels by style. textsOfSubviews
 * walks a view tree to gather shown texts, and the cell reports its texts through it.
 */
#include "platform/ui/table_view_cell.h"

#include <algorithm>

#include "platform/ui/collection_view.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/text_input.h"

namespace platform::ui {

namespace {

// Both cell kinds count, so the walk stops at a nested row or collection item and its texts stay
// with it.
bool isCell(const View& view) {
    return dynamic_cast<const TableViewCell*>(&view) || dynamic_cast<const CollectionViewCell*>(&view);
}

// Depth-first in subview order. A hidden child, a nearly transparent one (alpha under 0.01) or a
// nested cell is skipped with its whole subtree. Any other child that lists texts, unless it is a
// text input, adds them and is not descended into. Otherwise the walk recurses into it, so a text
// input adds only what its own subviews list.
void collectTexts(const View& view, std::vector<std::string>& out) {
    for (const auto& child : view.subviews()) {
        if (child->isHidden() || child->alpha() < 0.01 || isCell(*child)) continue;
        if (!dynamic_cast<const TextInput*>(child.get())) {
            auto texts = child->shownTexts();
            if (!texts.empty()) {
                out.insert(out.end(), texts.begin(), texts.end());
                continue;
            }
        }
        collectTexts(*child, out);
    }
}

}  // namespace

std::vector<std::string> textsOfSubviews(const View& cell) {
    std::vector<std::string> texts;
    collectTexts(cell, texts);
    return texts;
}

// These are the short names describeContents prints; "?" is returned only for a value outside the
// enum.
const char* accessoryName(TableViewCellAccessory accessory) {
    switch (accessory) {
        case TableViewCellAccessory::None: return "none";
        case TableViewCellAccessory::DisclosureIndicator: return "disclosure";
        case TableViewCellAccessory::DetailDisclosureButton: return "detail-disclosure";
        case TableViewCellAccessory::Checkmark: return "checkmark";
        case TableViewCellAccessory::DetailButton: return "detail";
    }
    return "?";
}

// ---- TableViewCell ----------------------------------------------------------------------------

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0, 0, 320, 44)), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {}

// contentView_ is made here and not in the constructor, so textLabel, detailTextLabel and
// imageView dereference null if called before init(). It starts at the cell's bounds (320x44 by
// default), and layoutSubviews sets its frame later.
void TableViewCell::init() {
    View::init();
    setBackgroundColor(Color::white());
    contentView_ = make<View>(bounds());
    contentView_->setBackgroundColor(Color::clear());
    addSubview(contentView_);
}

std::shared_ptr<Label> TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = make<Label>();
        textLabel_->setFont(Font::system(17));
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
    // The default style gets null on every call and never gets a detail label, so callers must
    // check the result.
    if (style_ == TableViewCellStyle::Default) return nullptr;
    if (!detailTextLabel_) {
        detailTextLabel_ = make<Label>();
        // Subtitle gets a smaller 12 pt second line, Value1 and Value2 use 17 pt, and only Value1
        // right-aligns the text.
        detailTextLabel_->setFont(Font::system(style_ == TableViewCellStyle::Subtitle ? 12 : 17));
        detailTextLabel_->setTextColor(Color::rgb255(142, 142, 147));
        if (style_ == TableViewCellStyle::Value1) detailTextLabel_->setTextAlignment(TextAlignment::Right);
        contentView_->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = make<ImageView>();
        // Index 0 puts the image behind any labels already in the content view.
        contentView_->insertSubview(imageView_, 0);
        setNeedsLayout();
    }
    return imageView_;
}

void TableViewCell::setAccessoryType(TableViewCellAccessory type) {
    mainThreadOnly("TableViewCell::setAccessoryType");
    accessoryType_ = type;
    setNeedsLayout();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
    mainThreadOnly("TableViewCell::setAccessoryView");
    // Passing the current view again does nothing, so it is not removed and re-added.
    if (accessoryView_ == view) return;
    // The new accessory goes on the cell itself, not the content view, so it sits in the strip
    // that layout cuts off the content width.
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_) addSubview(accessoryView_);
    setNeedsLayout();
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
    mainThreadOnly("TableViewCell::setSelectionStyle");
    selectionStyle_ = style;
}

void TableViewCell::setSelected(bool selected, bool /*animated*/) {
    mainThreadOnly("TableViewCell::setSelected");
    selected_ = selected;
}

void TableViewCell::setHighlighted(bool highlighted, bool /*animated*/) {
    mainThreadOnly("TableViewCell::setHighlighted");
    highlighted_ = highlighted;
}

// The resets go through the virtual setters so an override sees them, and each is skipped when its
// flag is already clear.
void TableViewCell::prepareForReuse() {
    if (selected_) setSelected(false, false);
    if (highlighted_) setHighlighted(false, false);
}

// Subview frames are in content-view coordinates. Labels ending at y 22 and 40 give 40, and an
// empty content view gives 0.
double TableViewCell::fittingHeight() const {
    double bottom = 0;
    for (const auto& sub : contentView_->subviews()) bottom = std::max(bottom, sub->frame().maxY());
    return bottom;
}

void TableViewCell::layoutSubviews() {
    View::layoutSubviews();
    Rect b = bounds();
    double contentWidth = b.width();
    if (accessoryView_) {
        Rect a = accessoryView_->frame();
        // At width 320 with a 24 pt custom accessory: x = 320 − 15 − 24 = 281, and the content
        // width is 271 after a 10 pt gap. A built-in accessory gives 320 − 34 = 286, and none
        // leaves 320.
        double x = b.width() - kMargin - a.width();
        accessoryView_->setFrame(Rect(x, (b.height() - a.height()) / 2, a.width(), a.height()));
        contentWidth = std::max(0.0, x - 10);
    } else if (accessoryType_ != TableViewCellAccessory::None) {
        contentWidth = std::max(0.0, b.width() - kAccessoryWidth);
    }
    contentView_->setFrame(Rect(0, 0, contentWidth, b.height()));

    // Built-in views only; the app's own subviews keep their frames.
    double x = kMargin;
    // The image view is placed only when it has an image, at the image's point size, centred
    // vertically. A 29 pt image moves the text start to 15 + 29 + 15 = 59.
    if (imageView_ && imageView_->image()) {
        Size image = imagePointSize(imageView_->image());
        imageView_->setFrame(Rect(kMargin, (b.height() - image.height) / 2, image.width, image.height));
        x = kMargin + image.width + kMargin;
    }
    // This is the room between the text start and the right margin. Content width 320 with no
    // image gives 320 − 15 − 15 = 290.
    double width = std::max(0.0, contentWidth - x - kMargin);
    switch (style_) {
        case TableViewCellStyle::Default:
            if (textLabel_) textLabel_->setFrame(Rect(x, 0, width, b.height()));
            break;
        case TableViewCellStyle::Subtitle: {
            // The two lines are stacked and centred as one block, each as tall as its font's line
            // height. A missing label adds 0.
            double top = textLabel_ ? textLabel_->font().lineHeight() : 0;
            double bottom = detailTextLabel_ ? detailTextLabel_->font().lineHeight() : 0;
            double y = (b.height() - top - bottom) / 2;
            if (textLabel_) textLabel_->setFrame(Rect(x, y, width, top));
            if (detailTextLabel_) detailTextLabel_->setFrame(Rect(x, y + top, width, bottom));
            break;
        }
        case TableViewCellStyle::Value1:
        case TableViewCellStyle::Value2: {
            double detailWidth = 0;
            if (detailTextLabel_) {
                // Value1 and Value2 size the detail label to its natural width, capped at the room
                // available, and pin it to the right margin. The text label takes what is left.
                detailWidth = std::min(width, detailTextLabel_->sizeThatFits({0, 0}).width);
                detailTextLabel_->setFrame(Rect(contentWidth - kMargin - detailWidth, 0, detailWidth, b.height()));
            }
            if (textLabel_) textLabel_->setFrame(Rect(x, 0, std::max(0.0, width - detailWidth), b.height()));
            break;
        }
    }
}

std::vector<std::string> TableViewCell::shownTexts() const { return textsOfSubviews(*this); }

// The parts are joined by spaces, e.g. reuse="row" selected accessory=checkmark. Empty parts are
// omitted and no leading space is added.
std::string TableViewCell::describeContents() const {
    std::string out;
    if (!reuseIdentifier_.empty()) out += "reuse=\"" + reuseIdentifier_ + "\"";
    if (selected_) out += std::string(out.empty() ? "" : " ") + "selected";
    if (accessoryType_ != TableViewCellAccessory::None)
        out += std::string(out.empty() ? "" : " ") + "accessory=" + accessoryName(accessoryType_);
    return out;
}

// ---- TableViewHeaderFooterView ----------------------------------------------------------------

TableViewHeaderFooterView::TableViewHeaderFooterView(std::string reuseIdentifier)
    : View(Rect(0, 0, 320, 28)), reuseIdentifier_(std::move(reuseIdentifier)) {}

void TableViewHeaderFooterView::init() {
    View::init();
    // Unlike the cell's, this content view autoresizes with its parent, and layoutSubviews also
    // resets it to the full bounds.
    contentView_ = make<View>(bounds());
    contentView_->setBackgroundColor(Color::clear());
    contentView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    addSubview(contentView_);
}

std::shared_ptr<Label> TableViewHeaderFooterView::textLabel() {
    if (!textLabel_) {
        textLabel_ = make<Label>();
        textLabel_->setFont(Font::system(14));
        textLabel_->setTextColor(Color::rgb255(109, 109, 114));
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

void TableViewHeaderFooterView::layoutSubviews() {
    View::layoutSubviews();
    Rect b = bounds();
    contentView_->setFrame(Rect(0, 0, b.width(), b.height()));
    // The label is inset by the cell margin on both sides: at width 320 it gets x 15 and width 290
    // at full height.
    if (textLabel_) textLabel_->setFrame(Rect(TableViewCell::kMargin, 0, std::max(0.0, b.width() - 2 * TableViewCell::kMargin), b.height()));
}

}  // namespace platform::ui
