#pragma once
// The rows of the account-security and merchant-information menus: groups of members read from a
// bundle list, and the plain settings cell. A member is an avatar row exactly when its `icon` is
// present; `option` is the row's action, attached in code.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/table_view_cell.h"

namespace platform {
template <class T>
class Fields;
}
namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

struct PersonalMember {
    std::optional<std::string> name;
    std::optional<std::string> nickname;
    std::optional<std::string> icon;
    bool lineHidden = false;
    std::function<void()> option;

    static const platform::Fields<PersonalMember>& fields();
};

struct PersonalGroup {
    std::vector<std::shared_ptr<PersonalMember>> items;
};

namespace account {

using PersonalGroups = std::vector<std::shared_ptr<PersonalGroup>>;

// The groups of a bundle list; an unreadable or foreign list gives no groups and one log line.
PersonalGroups readPersonalList(std::string_view name);
// The member at (group, row), or null when the lists are shorter.
std::shared_ptr<PersonalMember> memberAt(const PersonalGroups& groups, std::size_t group, std::size_t row);

}  // namespace account

class PersonalCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "kPersonalCellID";

    PersonalCell() : TableViewCell(platform::ui::TableViewCellStyle::Default, kReuseIdentifier) {}
    void init() override;
    std::string className() const override { return "PersonalCell"; }
    void layoutSubviews() override;

    const std::shared_ptr<PersonalMember>& member() const { return member_; }
    void setMember(std::shared_ptr<PersonalMember> member);
    const std::string& payName() const { return payName_; }
    void setPayName(std::string payName);

    std::shared_ptr<platform::ui::Label> nameLabel() const { return nameLabel_.lock(); }
    std::shared_ptr<platform::ui::Label> nicknameLabel() const { return nicknameLabel_.lock(); }
    std::shared_ptr<platform::ui::ImageView> rightArrow() const { return rightArrow_.lock(); }
    std::shared_ptr<platform::ui::ImageView> lineImage() const { return lineImage_.lock(); }

private:
    std::shared_ptr<PersonalMember> member_;
    std::string payName_;
    std::weak_ptr<platform::ui::Label> nameLabel_;
    std::weak_ptr<platform::ui::Label> nicknameLabel_;
    std::weak_ptr<platform::ui::ImageView> rightArrow_;
    std::weak_ptr<platform::ui::ImageView> lineImage_;
    // Kept for the row's image; nothing makes it.
    std::weak_ptr<platform::ui::ImageView> icon_;
    bool hasSubViews_ = false;
    bool laidOut_ = false;
};
