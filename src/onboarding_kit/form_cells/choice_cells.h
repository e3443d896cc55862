#pragma once
// The rows of the onboarding forms in which the applicant chooses rather than types, and the shop
// forms' avatar header.
#include <memory>
#include <string>
#include <vector>

#include "onboarding_kit/form_cells/bussiness_cells.h"
#include "platform/ui/button.h"
#include "platform/ui/view.h"

inline constexpr const char* kBussinessCellSelectedID = "kBussinessCellSelectedID";
inline constexpr const char* kBussinessSortMoreCellID = "kBussinessSortMoreCellID";
inline constexpr const char* kBussinessCellLocationID = "kBussinessCellLocationID";
inline constexpr const char* kBussinessCellImageID = "kBussinessCellImageID";
inline constexpr const char* kAddPhotoImage = "add1@2x";

class MVBussinessSelectedCell;
class MVBussinessSelectedCellDelegate {
public:
    virtual ~MVBussinessSelectedCellDelegate() = default;
    virtual void mvBussinessSelectedCellDidClickSelectedBtn(MVBussinessSelectedCell& /*cell*/,
                                                            platform::ui::Button& /*button*/) {}
};

// Row type "5": shows the chosen value; its tap button asks the form to open a picker.
class MVBussinessSelectedCell : public BussinessRowCell {
public:
    MVBussinessSelectedCell() : BussinessRowCell(kBussinessCellSelectedID) {}
    void init() override;
    std::string className() const override { return "MVBussinessSelectedCell"; }
    double fittingHeight() const override { return 50; }
    void layoutSubviews() override;

    void setModel(std::shared_ptr<BussinessBaseModel> model);
    std::shared_ptr<MVBussinessSelectedCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MVBussinessSelectedCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<platform::ui::TextField>& textField() const { return textField_; }
    const std::shared_ptr<platform::ui::Button>& selectedBtn() const { return selectedBtn_; }
    const std::shared_ptr<platform::ui::ImageView>& rightArrow() const { return rightArrow_; }

private:
    std::weak_ptr<MVBussinessSelectedCellDelegate> delegate_;
    std::shared_ptr<platform::ui::TextField> textField_;
    std::shared_ptr<platform::ui::Button> selectedBtn_;
    std::shared_ptr<platform::ui::ImageView> rightArrow_;
};

// An option of the multi-choice row: it restyles itself whenever its selection changes.
class SortMoreBtn : public platform::ui::Button {
public:
    SortMoreBtn() : platform::ui::Button(platform::ui::ButtonType::Custom) {}
    void init() override;
    std::string className() const override { return "SortMoreBtn"; }
    void setSelected(bool selected) override;
};

class MVBussinessSortMoreCell;
class MVBussinessSortMoreCellDelegate {
public:
    virtual ~MVBussinessSortMoreCellDelegate() = default;
    virtual void mvBussinessSortMoreCellDidClickSortMoreWithStr(MVBussinessSortMoreCell& /*cell*/,
                                                               const std::string& /*text*/) {}
};

// Row type "7": a grid of toggle buttons, three to a line, made once from the option list.
class MVBussinessSortMoreCell : public BussinessRowCell {
public:
    // The title label ends at x 95; the three columns of width w, 8 apart, fill the rest.
    static constexpr double kTitleRight = 95;

    MVBussinessSortMoreCell() : BussinessRowCell(kBussinessSortMoreCellID) {}
    void init() override;
    std::string className() const override { return "MVBussinessSortMoreCell"; }
    double fittingHeight() const override;
    void layoutSubviews() override;

    void setModel(std::shared_ptr<BussinessBaseModel> model);
    std::shared_ptr<MVBussinessSortMoreCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MVBussinessSortMoreCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::vector<std::shared_ptr<SortMoreBtn>>& btns() const { return btns_; }
    // w = (screen width − 95 − 10 − 24) / 3.
    static double buttonWidth();

protected:
    double bottomLineY() const override;

private:
    void makeButtons();
    void didClickBtn(SortMoreBtn& button);

    std::weak_ptr<MVBussinessSortMoreCellDelegate> delegate_;
    std::vector<std::shared_ptr<SortMoreBtn>> btns_;
};

// Row type "2": the address chosen on the map. It reports nothing; the form reacts to the row tap.
class MVBussinessLocationCell : public BussinessRowCell {
public:
    // The address label spans x 100 to the width less 52.
    static constexpr double kTextLeft = 100;
    static constexpr double kTextRightInset = 52;

    MVBussinessLocationCell() : BussinessRowCell(kBussinessCellLocationID) {}
    void init() override;
    std::string className() const override { return "MVBussinessLocationCell"; }
    // 30 + the address text's height, at least 50.
    double fittingHeight() const override;
    void layoutSubviews() override;

    void setModel(std::shared_ptr<BussinessBaseModel> model);
    const std::shared_ptr<platform::ui::Label>& text() const { return text_; }
    const std::shared_ptr<platform::ui::Button>& locationBtn() const { return locationBtn_; }

private:
    std::shared_ptr<platform::ui::Label> text_;
    std::shared_ptr<platform::ui::Button> locationBtn_;
};

class MVBussinessImageCell;
class MVBussinessImageCellDelegate {
public:
    virtual ~MVBussinessImageCellDelegate() = default;
    virtual void mvBussinessImageCellDidClickImageWithTag(MVBussinessImageCell& /*cell*/, int /*tag*/) {}
};

// Row type "4": up to three photo buttons, tagged 1, 2 and 3.
class MVBussinessImageCell : public BussinessRowCell {
public:
    MVBussinessImageCell() : BussinessRowCell(kBussinessCellImageID) {}
    void init() override;
    std::string className() const override { return "MVBussinessImageCell"; }
    double fittingHeight() const override { return 100; }
    void layoutSubviews() override;

    void setModel(std::shared_ptr<BussinessBaseModel> model);
    std::shared_ptr<MVBussinessImageCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MVBussinessImageCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<platform::ui::Button>& image1Btn() const { return buttons_[0]; }
    const std::shared_ptr<platform::ui::Button>& image2Btn() const { return buttons_[1]; }
    const std::shared_ptr<platform::ui::Button>& image3Btn() const { return buttons_[2]; }

private:
    std::weak_ptr<MVBussinessImageCellDelegate> delegate_;
    std::shared_ptr<platform::ui::Button> buttons_[3];
};

class ShopBussinessPhotoView;
class ShopBussinessPhotoViewDelegate {
public:
    virtual ~ShopBussinessPhotoViewDelegate() = default;
    virtual void shopBussinessPhotoViewDidClickPhoto(ShopBussinessPhotoView& /*view*/, platform::ui::Button& /*button*/) {
    }
};

// The round avatar button above the shop forms, with its caption. Laid out once.
class ShopBussinessPhotoView : public platform::ui::View {
public:
    void init() override;
    std::string className() const override { return "ShopBussinessPhotoView"; }
    void layoutSubviews() override;

    std::shared_ptr<ShopBussinessPhotoViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ShopBussinessPhotoViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<platform::ui::Button>& logoImage() const { return logoImage_; }
    const std::shared_ptr<platform::ui::Label>& photoName() const { return photoName_; }
    const std::shared_ptr<platform::ui::View>& topLine() const { return topLine_; }

private:
    std::weak_ptr<ShopBussinessPhotoViewDelegate> delegate_;
    std::shared_ptr<platform::ui::Button> logoImage_;
    std::shared_ptr<platform::ui::Label> photoName_;
    std::shared_ptr<platform::ui::View> topLine_;
    bool hasLayout_ = false;
};
