// The shipped lists of the two shop forms have the shape the forms address by position.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "onboarding_kit/form_model/bussiness_model.h"
#include "platform/base/environment.h"
#include "shop_onboarding/shop_form_descriptor.h"
#include "support/environment_fixture.h"

namespace {

using shop_onboarding::ShopFormDescriptor;

class ShopFormListsTest : public testsupport::EnvironmentTest {};

// Out-of-range indexes come back as placeholder strings rather than being read, so a list that is
// too short fails as a readable mismatch. A row without a type gives "(none)"; for example, asking
// a six-section list for section 6 gives "(no section)".
std::string typeOf(const BussinessSections& list, int section, int row) {
    if (section >= static_cast<int>(list.size())) return "(no section)";
    const auto& items = list[static_cast<std::size_t>(section)]->items;
    if (row >= static_cast<int>(items.size())) return "(no row)";
    return items[static_cast<std::size_t>(row)]->type.value_or("(none)");
}

TEST_F(ShopFormListsTest, TheShippedListsHaveEveryRowTheFormsAddress) {
    // Both shipped forms are checked by the same steps, and the trace names the list that failed.
    for (const ShopFormDescriptor* d : {&shop_onboarding::autoPartsFormDescriptor(), &shop_onboarding::generalFormDescriptor()}) {
        SCOPED_TRACE(d->listName);
        const auto list = onboarding_kit::readFormList(d->listName);
        // ASSERT returns from the whole test, so a wrong section count also skips the second
        // descriptor.
        ASSERT_EQ(list.size(), 6u);
        // As the form keeps it for the store-type module (s = 1): the roles' rows and types.
        const auto& roles = d->roles[d->kind == ShopFormDescriptor::Kind::General ? 1 : 0];
        // items.at throws for a missing row, and gtest counts the exception as a failure; the
        // section index is used as given.
        auto at = [&](platform::ui::IndexPath p) { return list[static_cast<std::size_t>(p.section)]->items.at(static_cast<std::size_t>(p.row)); };
        // The region row must be type "5" with tag "115", while the auto-parts category row below
        // is type "5" with any other tag.
        EXPECT_EQ(typeOf(list, roles.region.section, roles.region.row), "5");
        EXPECT_EQ(at(roles.region)->tag, "115");
        EXPECT_TRUE(at(roles.region)->hasSelected);
        EXPECT_EQ(typeOf(list, roles.located.section, roles.located.row), "2");
        EXPECT_EQ(at(roles.located)->inputText, "点击定位发货地址");
        EXPECT_EQ(at(roles.houseNumber)->tag, "11");
        EXPECT_EQ(at(roles.agentCode)->tag, "9");
        EXPECT_EQ(at(roles.agentCode)->title, "代理商编号：");
        EXPECT_EQ(typeOf(list, roles.phone.section, roles.phone.row), "0");
        EXPECT_EQ(typeOf(list, roles.code.section, roles.code.row), "1");
        EXPECT_TRUE(at(roles.code)->hasDisable);
        EXPECT_FALSE(at(roles.code)->codeNum.value_or("").empty());
        // The photo section must hold exactly four type-"4" rows, each showing only its first
        // button.
        const auto& photos = list[static_cast<std::size_t>(roles.photoSection)]->items;
        ASSERT_EQ(photos.size(), 4u);
        for (const auto& photo : photos) {
            EXPECT_EQ(photo->type, "4");
            EXPECT_TRUE(photo->image2Hidden);
            EXPECT_TRUE(photo->image3Hidden);
        }
        // The rest of the layout differs by kind, and these fixed positions are the ones the forms
        // use.
        if (d->kind == ShopFormDescriptor::Kind::AutoParts) {
            EXPECT_EQ(typeOf(list, 0, 2), "5");
            EXPECT_NE(at(*roles.category)->tag, "115");
            EXPECT_TRUE(at(*roles.category)->hasSelected);
            EXPECT_EQ(typeOf(list, 1, 0), "6");
            EXPECT_EQ(typeOf(list, 2, 0), "6");
            EXPECT_EQ(list[1]->items[0]->title, "营业执照号或道路运输许可证号：");
        } else {
            EXPECT_EQ(typeOf(list, 1, 0), "7");
            EXPECT_TRUE(list[1]->items[0]->hasSelected);
            // The general form's type-"7" row must have a placeholder containing at least one
            // comma.
            EXPECT_NE(list[1]->items[0]->placeHolder.value_or("").find(','), std::string::npos);
            EXPECT_EQ(list[2]->items[0]->title, "营业执照号：");
            EXPECT_EQ(typeOf(list, 2, 0), "0");
            EXPECT_EQ(typeOf(list, 2, 1), "0");
        }
        // Every row the user may change is enabled.
        for (const auto& section : list) {
            // The row's title is streamed into the failure message so the disabled row can be
            // named.
            for (const auto& row : section->items) EXPECT_TRUE(row->enable) << row->title.value_or("");
        }
    }
}

}  // namespace
