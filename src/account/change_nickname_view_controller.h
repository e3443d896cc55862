#pragma once
// "修改昵称": a field pre-filled with the stored nickname, the nickname rule, and "保存". The form only
// checks that the field is not empty; the service judges the rest and answers the stored nickname.
#include <memory>
#include <optional>
#include <string>

#include "foundation/shell/shop_base_view_controller.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_field.h"

namespace platform {
template <class T>
class Fields;
}
namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

namespace account {
inline constexpr const char* kNicknameRule = "用户昵称规则：可使用中文、大写英文、小写中文、数字、下划线及其组合";
inline constexpr const char* kEmptyNickname = "请输入昵称";
inline constexpr const char* kNicknameChanged = "修改成功";
}  // namespace account

// The nickname change's reply: the nickname as the service stored it.
struct NickNameChangeModel {
    std::optional<std::string> newNickName;

    static const platform::Fields<NickNameChangeModel>& fields();
};

class ChangeNicknameView;

class ChangeNicknameViewDelegate {
public:
    virtual ~ChangeNicknameViewDelegate() = default;
    virtual void changeNicknameViewDidClickSaveBtnWithNickName(ChangeNicknameView& /*view*/,
                                                              const std::string& /*nickName*/) {}
};

class ChangeNicknameView : public platform::ui::ScrollView, public platform::ui::TextFieldDelegate {
public:
    void init() override;
    std::string className() const override { return "ChangeNicknameView"; }
    void layoutSubviews() override;
    std::optional<bool> textFieldShouldReturn(platform::ui::TextField& field) override;

    void setDelegate(std::weak_ptr<ChangeNicknameViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void didClickSaveBtn();

    std::shared_ptr<platform::ui::TextField> textField() const { return textField_; }
    std::shared_ptr<platform::ui::Label> warningLabel() const { return warningLabel_; }
    std::shared_ptr<platform::ui::Button> saveBtn() const { return saveBtn_; }

private:
    std::shared_ptr<platform::ui::TextField> textField_;
    std::shared_ptr<platform::ui::Label> warningLabel_;
    std::shared_ptr<platform::ui::Button> saveBtn_;
    std::weak_ptr<ChangeNicknameViewDelegate> delegate_;
    bool hasSubViews_ = false;
};

class ChangeNicknameViewController : public ShopBaseViewController, public ChangeNicknameViewDelegate {
public:
    std::string className() const override { return "ChangeNicknameViewController"; }
    void viewDidLoad() override;
    void changeNicknameViewDidClickSaveBtnWithNickName(ChangeNicknameView& view, const std::string& nickName) override;
    std::shared_ptr<ChangeNicknameView> nicknameView() const { return nicknameView_.lock(); }

private:
    std::weak_ptr<ChangeNicknameView> nicknameView_;
};
