#pragma once
// Table rows and section header/footer views. A cell holds a content view (the app's subviews go
// there), optional built-in text, detail and image views made on first use, an accessory, and the
// selected/highlighted state the table drives. Subclasses do their one-time set-up in init().
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/view.h"

namespace platform::ui {

class ImageView;
class Label;
class TableView;

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessory { None, DisclosureIndicator, DetailDisclosureButton, Checkmark, DetailButton };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
const char* accessoryName(TableViewCellAccessory accessory);

// The texts shown by the views inside `view`: those its visible descendants list, in tree order,
// where a view that lists texts stands for its parts. Editable texts stay with their fields and
// the texts of cells nested inside with those cells, so a search for them finds the field or the
// inner cell and not the row around it. Table and collection cells list these as their own.
std::vector<std::string> textsOfSubviews(const View& cell);

class TableViewCell : public View {
public:
    // Width kept free on the right for a built-in accessory.
    static constexpr double kAccessoryWidth = 34;
    // Left and right margin of the built-in views.
    static constexpr double kMargin = 15;

    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});
    void init() override;
    std::string className() const override { return "TableViewCell"; }
    std::vector<std::string> shownTexts() const override;

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    TableViewCellStyle style() const { return style_; }

    const std::shared_ptr<View>& contentView() const { return contentView_; }
    // Made on first use, in the content view.
    std::shared_ptr<Label> textLabel();
    // Null for the default style (it has no detail line); else made on first use.
    std::shared_ptr<Label> detailTextLabel();
    std::shared_ptr<ImageView> imageView();
    // Without making them.
    std::shared_ptr<Label> existingTextLabel() const { return textLabel_; }
    std::shared_ptr<Label> existingDetailTextLabel() const { return detailTextLabel_; }
    std::shared_ptr<ImageView> existingImageView() const { return imageView_; }

    TableViewCellAccessory accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessory type);
    // A custom accessory replaces the built-in one; it sits 15 pt from the right edge.
    std::shared_ptr<View> accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> view);
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle style);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    // Before the table hands a pooled cell out again. Base clears selection and highlight.
    virtual void prepareForReuse();
    // The height this cell wants once laid out at its current width (template-cell measuring).
    // Default: the lowest bottom edge among the content view's subviews.
    virtual double fittingHeight() const;

    void layoutSubviews() override;

protected:
    std::string describeContents() const override;

private:
    friend class TableView;
    void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }

    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    TableViewCellAccessory accessoryType_ = TableViewCellAccessory::None;
    std::shared_ptr<View> accessoryView_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
    bool selected_ = false;
    bool highlighted_ = false;
};

// A section header or footer. The table makes one with the section's title when the delegate
// gives a title but no view.
class TableViewHeaderFooterView : public View {
public:
    explicit TableViewHeaderFooterView(std::string reuseIdentifier = {});
    void init() override;
    std::string className() const override { return "TableViewHeaderFooterView"; }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    const std::shared_ptr<View>& contentView() const { return contentView_; }
    // Made on first use, in the content view.
    std::shared_ptr<Label> textLabel();
    std::shared_ptr<Label> existingTextLabel() const { return textLabel_; }

    virtual void prepareForReuse() {}
    void layoutSubviews() override;

private:
    friend class TableView;
    void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }

    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
};

}  // namespace platform::ui
