#pragma once
// The text-entry rows of the onboarding forms. Each row view binds to one row record, applies the
// input rules its title asks for, and reports what the user does to a weak delegate, the form. A
// row view keeps no value of its own: the form writes reported values back into the record.
#include <memory>
#include <optional>
#include <string>

#include "platform/base/notifications.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/text_field.h"

struct BussinessBaseModel;

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

inline constexpr const char* kBussinessCellID = "kBussinessCellID";
inline constexpr const char* kBussinessCellCodeID = "kBussinessCellCodeID";
inline constexpr const char* kBussinessTopTitleCellID = "kBussinessTopTitleCellID";
inline constexpr const char* kBussinessCellLongitudeID = "kBussinessCellLongitudeID";

// Titles that carry input rules; compared exactly (they end with the full-width colon).
inline constexpr const char* kSellerCodeTitle = "代理商编号：";
inline constexpr const char* kIdentityCardTitle = "法人身份证：";
inline constexpr const char* kLicenceNumberTitle = "营业执照号：";
inline constexpr const char* kLicenceOrPermitTitle = "营业执照号或道路运输许可证号：";
inline constexpr const char* kGetCodeTitle = "获取验证码";

// What every row view of the kit has: the bound record, three hairlines, the title and the
// required mark. Hairlines are half a point thick.
class BussinessRowCell : public platform::ui::TableViewCell {
public:
    static constexpr double kLineThickness = 0.5;

    explicit BussinessRowCell(std::string reuseIdentifier);
    void init() override;
    std::string className() const override { return "BussinessRowCell"; }
    void layoutSubviews() override;

    const std::shared_ptr<BussinessBaseModel>& model() const { return model_; }
    const std::shared_ptr<platform::ui::ImageView>& topLine() const { return topLine_; }
    const std::shared_ptr<platform::ui::ImageView>& bottomLine() const { return bottomLine_; }
    const std::shared_ptr<platform::ui::ImageView>& longBottomLine() const { return longBottomLine_; }
    const std::shared_ptr<platform::ui::Label>& title() const { return title_; }
    const std::shared_ptr<platform::ui::Label>& tap() const { return tap_; }

protected:
    void keepModel(std::shared_ptr<BussinessBaseModel> model) { model_ = std::move(model); }
    void bindLines();
    // Title, and the required mark when the record asks for it.
    void bindTitleAndMark();
    // Where the bottom hairlines sit (the multi-choice row moves them under its buttons).
    virtual double bottomLineY() const;

    std::shared_ptr<BussinessBaseModel> model_;
    std::shared_ptr<platform::ui::ImageView> topLine_;
    std::shared_ptr<platform::ui::ImageView> bottomLine_;
    std::shared_ptr<platform::ui::ImageView> longBottomLine_;
    std::shared_ptr<platform::ui::Label> title_;
    std::shared_ptr<platform::ui::Label> tap_;
};

// A row view with one text field it is the delegate of and whose changes it watches.
class BussinessFieldCell : public BussinessRowCell, public platform::ui::TextFieldDelegate {
public:
    using BussinessRowCell::BussinessRowCell;
    void init() override;
    std::string className() const override { return "BussinessFieldCell"; }
    const std::shared_ptr<platform::ui::TextField>& textField() const { return textField_; }

    std::optional<bool> textFieldShouldReturn(platform::ui::TextField& field) override;

protected:
    // After each user change of the field's text.
    virtual void fieldTextDidChange() {}
    // Tags whose Return ends editing; any other tag moves the focus on.
    virtual bool returnEndsEditing(int /*tag*/) const { return false; }
    // The view tagged tag + 1 in the table takes the focus, when it can.
    void focusNext(int tag);
    // Placeholder, tag (kept when the record's is empty), keyboard and Return kinds.
    void bindField(bool keyboard);
    // A text row with a tap button at its end: enabled state, hairlines, title and mark, the field's
    // kinds and text; the button takes touches only on rows that choose.
    void bindTextRow(platform::ui::Button& tapButton);

    std::shared_ptr<platform::ui::TextField> textField_;
    platform::ObserverToken changeToken_;
};

class MVBussinessCell;
class MVBussinessCellDelegate {
public:
    virtual ~MVBussinessCellDelegate() = default;
    virtual void mvBussinessCellDidEditText(MVBussinessCell& /*cell*/, const std::string& /*text*/) {}
    virtual void mvBussinessCellDidEndText(MVBussinessCell& /*cell*/, const std::string& /*text*/,
                                           platform::ui::TextField& /*field*/) {}
    virtual void mvBussinessCellDidClickSelectedBtn(MVBussinessCell& /*cell*/, platform::ui::Button& /*button*/) {}
};

// Row type "0".
class MVBussinessCell : public BussinessFieldCell {
public:
    MVBussinessCell() : BussinessFieldCell(kBussinessCellID) {}
    void init() override;
    std::string className() const override { return "MVBussinessCell"; }
    double fittingHeight() const override { return 50; }
    void layoutSubviews() override;

    void setModel(std::shared_ptr<BussinessBaseModel> model);
    std::shared_ptr<MVBussinessCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MVBussinessCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<platform::ui::Button>& selectedBtn() const { return selectedBtn_; }

    std::optional<bool> textFieldShouldChangeCharacters(platform::ui::TextField& field, platform::ui::TextRange range,
                                                        const std::string& replacement) override;

protected:
    void fieldTextDidChange() override;
    bool returnEndsEditing(int tag) const override { return tag == 9 || tag == 11; }

private:
    std::weak_ptr<MVBussinessCellDelegate> delegate_;
    std::shared_ptr<platform::ui::Button> selectedBtn_;
    platform::ObserverToken endToken_;
};

class MVBussinessTopTitleCell;
class MVBussinessTopTitleCellDelegate {
public:
    virtual ~MVBussinessTopTitleCellDelegate() = default;
    virtual void mvBussinessTopTitleCellDidEditText(MVBussinessTopTitleCell& /*cell*/, const std::string& /*text*/) {}
    virtual void mvBussinessTopTitleCellDidClickSelectedBtn(MVBussinessTopTitleCell& /*cell*/,
                                                            platform::ui::Button& /*button*/) {}
};

// Row type "6": the title above the field, its own filter and its own keyboard-closing tags.
class MVBussinessTopTitleCell : public BussinessFieldCell {
public:
    MVBussinessTopTitleCell() : BussinessFieldCell(kBussinessTopTitleCellID) {}
    void init() override;
    std::string className() const override { return "MVBussinessTopTitleCell"; }
    double fittingHeight() const override { return 80; }
    void layoutSubviews() override;

    void setModel(std::shared_ptr<BussinessBaseModel> model);
    std::shared_ptr<MVBussinessTopTitleCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MVBussinessTopTitleCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<platform::ui::Button>& selectedBtn() const { return selectedBtn_; }

    std::optional<bool> textFieldShouldChangeCharacters(platform::ui::TextField& field, platform::ui::TextRange range,
                                                        const std::string& replacement) override;

protected:
    void fieldTextDidChange() override;
    bool returnEndsEditing(int tag) const override { return tag == 8 || tag == 12; }

private:
    std::weak_ptr<MVBussinessTopTitleCellDelegate> delegate_;
    std::shared_ptr<platform::ui::Button> selectedBtn_;
};

class MVBussinessCodeCell;
class MVBussinessCodeCellDelegate {
public:
    virtual ~MVBussinessCodeCellDelegate() = default;
    virtual void mvBussinessCodeCellDidEditText(MVBussinessCodeCell& /*cell*/, const std::string& /*text*/) {}
    virtual void mvBussinessCodeCellDidClickCodeBtn(MVBussinessCodeCell& /*cell*/, platform::ui::Button& /*button*/) {}
};

// Row type "1": the code field and the button that asks for a code, with its count-down.
class MVBussinessCodeCell : public BussinessFieldCell {
public:
    MVBussinessCodeCell() : BussinessFieldCell(kBussinessCellCodeID) {}
    void init() override;
    std::string className() const override { return "MVBussinessCodeCell"; }
    double fittingHeight() const override { return 50; }
    void layoutSubviews() override;

    void setModel(std::shared_ptr<BussinessBaseModel> model);
    std::shared_ptr<MVBussinessCodeCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MVBussinessCodeCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<platform::ui::Button>& codeBtn() const { return codeBtn_; }

    // 120 s on the button, one tick a second; each tick is written into the record bound then, so
    // a reload mid-count shows the current count. The run keeps this row view until it ends.
    void setupCountDownWithCodeBtn(const std::shared_ptr<platform::ui::Button>& button);

protected:
    void fieldTextDidChange() override;

private:
    std::weak_ptr<MVBussinessCodeCellDelegate> delegate_;
    std::shared_ptr<platform::ui::Button> codeBtn_;
};

class MVBussinessLongitudeCell;
class MVBussinessLongitudeCellDelegate {
public:
    virtual ~MVBussinessLongitudeCellDelegate() = default;
    virtual void mvBussinessLongitudeCellDidEditText(MVBussinessLongitudeCell& /*cell*/, const std::string& /*text*/) {}
    virtual void mvBussinessLongitudeCellDidEditText1(MVBussinessLongitudeCell& /*cell*/, const std::string& /*text*/) {
    }
};

// Two fields (longitude, latitude). No form shows it.
class MVBussinessLongitudeCell : public BussinessFieldCell {
public:
    MVBussinessLongitudeCell() : BussinessFieldCell(kBussinessCellLongitudeID) {}
    void init() override;
    std::string className() const override { return "MVBussinessLongitudeCell"; }
    double fittingHeight() const override { return 50; }
    void layoutSubviews() override;

    void setModel(std::shared_ptr<BussinessBaseModel> model);
    std::shared_ptr<MVBussinessLongitudeCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MVBussinessLongitudeCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<platform::ui::Label>& longitudeText() const { return title_; }
    const std::shared_ptr<platform::ui::Label>& latitudeText() const { return latitudeText_; }
    const std::shared_ptr<platform::ui::TextField>& textField2() const { return textField2_; }

protected:
    void fieldTextDidChange() override;

private:
    std::weak_ptr<MVBussinessLongitudeCellDelegate> delegate_;
    std::shared_ptr<platform::ui::Label> latitudeText_;
    std::shared_ptr<platform::ui::TextField> textField2_;
};
