#pragma once
// The rows of an application form's table (both shop forms and the wholesaler form stand on the form
// kit's row cells), reached as a finger reaches them: the table is dragged until the row is wholly in
// sight, then its cell is used. Made on the spot for the table shown now:
//
//   testsupport::FormRows rows() { return {*driver, form->tableView()}; }
//   ASSERT_TRUE(rows().typeInto({0, 1}, "张三"));
//
// Header only: the binaries that use it link the onboarding kit and the driver.
#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "onboarding_kit/form_cells/bussiness_cells.h"
#include "onboarding_kit/form_cells/choice_cells.h"
#include "platform/testing/driver.h"
#include "platform/ui/index_path.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/text_field.h"

namespace testsupport {

class FormRows {
public:
    FormRows(platform::testing::Driver& driver, std::shared_ptr<platform::ui::TableView> table)
        : driver_(driver), table_(std::move(table)) {}

    // The row's cell once it is wholly in sight; null (and a failure) when the table has none there.
    std::shared_ptr<platform::ui::TableViewCell> cell(platform::ui::IndexPath path) {
        const auto r = table_->rectForRow(path);
        const double maxOffset = std::max(0.0, table_->contentSize().height - table_->bounds().height());
        const double visibleTop = table_->contentOffset().y, visibleBottom = visibleTop + table_->bounds().height();
        if (r.minY() < visibleTop || r.maxY() > visibleBottom) {
            auto dragged = driver_.scrollTo(table_, {0, std::min(std::max(0.0, r.minY() - 20), maxOffset)});
            EXPECT_TRUE(dragged) << dragged.reason();
        }
        auto shown = table_->cellForRow(path);
        EXPECT_TRUE(shown) << "no cell at " << path.description();
        return shown;
    }
    template <class Cell>
    std::shared_ptr<Cell> cellAs(platform::ui::IndexPath path) {
        auto typed = std::dynamic_pointer_cast<Cell>(cell(path));
        EXPECT_TRUE(typed) << "the cell at " << path.description() << " is not the expected kind";
        return typed;
    }

    // The row's text field focused, what it holds deleted character by character as a user does, the
    // text typed; the field keeps the keyboard.
    ::testing::AssertionResult typeInto(platform::ui::IndexPath path, const std::string& text) {
        auto row = std::dynamic_pointer_cast<BussinessFieldCell>(cell(path));
        if (!row) return ::testing::AssertionFailure() << "no text row at " << path.description();
        const auto& field = row->textField();
        if (auto focused = driver_.focus(field); !focused) {
            return ::testing::AssertionFailure() << path.description() << ": " << focused.reason();
        }
        int characters = 0;
        for (unsigned char c : field->text()) characters += (c & 0xC0) != 0x80;
        if (characters > 0) {
            if (auto deleted = driver_.deleteBackward(characters); !deleted) {
                return ::testing::AssertionFailure() << path.description() << ": " << deleted.reason();
            }
        }
        if (!text.empty()) {
            if (auto typed = driver_.typeText(text); !typed) {
                return ::testing::AssertionFailure() << path.description() << ": " << typed.reason();
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The choice row's button tapped (its pop-up, picker or screen follows).
    ::testing::AssertionResult tapPicker(platform::ui::IndexPath path) {
        auto row = std::dynamic_pointer_cast<MVBussinessSelectedCell>(cell(path));
        if (!row) return ::testing::AssertionFailure() << "no choice row at " << path.description();
        if (auto tapped = driver_.tap(row->selectedBtn()); !tapped) {
            return ::testing::AssertionFailure() << path.description() << ": " << tapped.reason();
        }
        return ::testing::AssertionSuccess();
    }

private:
    platform::testing::Driver& driver_;
    std::shared_ptr<platform::ui::TableView> table_;
};

}  // namespace testsupport
