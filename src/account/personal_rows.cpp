/*
 * Reads the personal menu list from the app bundle into groups of shared members, and builds and
 * lays out the plain settings cell. readPersonalList turns each top-level list entry into one
 * group, keeping only the object rows of its "items" array, and memberAt is the bounds-checked
 * lookup into those groups. PersonalCell creates its labels, arrow and separator in init, places
 * them on the first layout pass after init, and fills them from a member in setMember.
 */
#include "account/personal_rows.h"

#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "platform/base/font.h"
#include "platform/base/log.h"
#include "platform/data/bundle.h"
#include "platform/data/fields.h"
#include "platform/data/plist.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/screen.h"

namespace ui = platform::ui;

// The key table is built once, as a function-local static. `option` has no key, so members made by
// fromJson always start with an empty action.
const platform::Fields<PersonalMember>& PersonalMember::fields() {
    static const auto table = platform::Fields<PersonalMember>("PersonalMember")
                                  .field("name", &PersonalMember::name)
                                  .field("nickname", &PersonalMember::nickname)
                                  .field("icon", &PersonalMember::icon)
                                  .field("lineHidden", &PersonalMember::lineHidden);
    return table;
}

namespace account {

PersonalGroups readPersonalList(std::string_view name) {
    auto path = platform::bundle().pathFor(name);
    // A file missing from the bundle goes down the same failure path as an unreadable one, and
    // "not in the bundle" is logged as the reason.
    auto read = path ? platform::readPropertyList(*path) : platform::JsonResult{std::nullopt, "not in the bundle"};
    // A readable file whose root is not an array is rejected as well, and the log then says "not a
    // list".
    if (!read || !read.value->is_array()) {
        platform::logLine(std::string(name) + " unreadable: " + (read ? std::string("not a list") : read.error));
        return {};
    }
    PersonalGroups groups;
    // Every top-level entry yields exactly one group, so group indices match the list. An entry
    // that is not an object, or has no array "items", becomes an empty group: [{items:[a,b]}, "x"]
    // gives two groups of sizes 2 and 0.
    for (const auto& entry : *read.value) {
        auto group = std::make_shared<PersonalGroup>();
        auto items = entry.is_object() ? entry.find("items") : entry.end();
        if (entry.is_object() && items != entry.end() && items->is_array()) {
            for (const auto& row : *items) {
                // Rows that are not objects are dropped, so a group can hold fewer members than
                // its "items" array has entries.
                if (!row.is_object()) continue;
                group->items.push_back(std::make_shared<PersonalMember>(PersonalMember::fields().fromJson(row)));
            }
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

std::shared_ptr<PersonalMember> memberAt(const PersonalGroups& groups, std::size_t group, std::size_t row) {
    // A null group pointer also gives null, as an out-of-range index does.
    if (group >= groups.size() || !groups[group] || row >= groups[group]->items.size()) return nullptr;
    return groups[group]->items[row];
}

}  // namespace account

void PersonalCell::init() {
    TableViewCell::init();
    auto name = ui::make<ui::Label>();
    name->setFont(platform::Font::system(15));
    name->setTextColor(UIColorMy::colorFormHexRGB("333333"));
    name->setTextAlignment(ui::TextAlignment::Left);
    contentView()->addSubview(name);
    nameLabel_ = name;
    auto nickname = ui::make<ui::Label>();
    nickname->setFont(platform::Font::system(15));
    nickname->setTextColor(UIColorMy::colorFormHexRGB("666666"));
    nickname->setTextAlignment(ui::TextAlignment::Right);
    contentView()->addSubview(nickname);
    nicknameLabel_ = nickname;
    auto arrow = ui::make<ui::ImageView>(ui::imageNamed("next"));
    contentView()->addSubview(arrow);
    rightArrow_ = arrow;
    auto line = ui::make<ui::ImageView>(ui::imageNamed("lineGray"));
    contentView()->addSubview(line);
    lineImage_ = line;
    hasSubViews_ = true;
}

void PersonalCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    // Frames are set only once after init. Later layout passes keep the first frames, which come
    // from the screen width rather than the cell's own width.
    if (!hasSubViews_ || laidOut_) return;
    laidOut_ = true;
    const double width = ui::Screen::main().bounds().width();
    const double height = bounds().height();
    auto arrow = rightArrow_.lock();
    // The arrow is 7.5 × 14, centred vertically, with its right edge 12 points from the screen
    // edge: on a 375-wide screen it sits at x 355.5.
    platform::Rect arrowFrame(width - 19.5, (height - 14) / 2, 7.5, 14);
    if (arrow) arrow->setFrame(arrowFrame);
    if (auto name = nameLabel_.lock()) name->setFrame(platform::Rect(12, 0, 100, 50));
    // The nickname label ends 10 points left of the arrow. On a 375-wide screen it spans x 245.5
    // to 345.5.
    if (auto nickname = nicknameLabel_.lock()) nickname->setFrame(platform::Rect(arrowFrame.x() - 110, 0, 100, 50));
    // The separator sits at y 49.5, which matches the 50-point label height.
    if (auto line = lineImage_.lock()) line->setFrame(platform::Rect(0, 49.5, width, 0.5));
}

void PersonalCell::setMember(std::shared_ptr<PersonalMember> member) {
    member_ = std::move(member);
    if (!member_) return;
    std::string name = NSStringHelpers::nullWithStr(member_->name);
    std::string nickname = NSStringHelpers::nullWithStr(member_->nickname);
    // Empty texts leave the labels untouched, so a reused cell keeps the previous member's name or
    // nickname when the new member has none.
    if (!name.empty()) {
        if (auto label = nameLabel_.lock()) label->setText(name);
    }
    if (!nickname.empty()) {
        if (auto label = nicknameLabel_.lock()) label->setText(nickname);
    }
    if (auto line = lineImage_.lock()) line->setHidden(member_->lineHidden);
}

void PersonalCell::setPayName(std::string payName) {
    payName_ = std::move(payName);
    // This overwrites the name label whatever member is set, so whichever of setMember and
    // setPayName runs last decides the text shown.
    if (auto label = nameLabel_.lock()) label->setText(payName_);
}
