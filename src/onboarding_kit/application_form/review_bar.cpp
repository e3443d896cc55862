/*
 * Maps an application's status text to a review state and drives the bar that shows it above a
 * form's table. makeReviewBar builds the bar hidden and disabled with its tap hooked up.
 * showReviewBar then reveals it for any state but None, and moveTableForReviewBar shifts the table
 * to make room, animated.
 */
#include "onboarding_kit/application_form/review_bar.h"

#include "platform/base/font.h"
#include "platform/ui/alert.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/make.h"
#include "platform/ui/screen.h"
#include "platform/ui/table_view.h"

namespace ui = platform::ui;

namespace onboarding_kit {

ReviewState reviewStateOf(const std::string& status) {
    // An empty status gives None, and showReviewBar leaves the bar as it is for None.
    if (status.empty()) return ReviewState::None;
    if (status == "1") return ReviewState::UnderReview;
    if (status == "2") return ReviewState::Approved;
    // Any text other than "1" or "2", such as "0" or "3", counts as rejected.
    return ReviewState::Rejected;
}

std::shared_ptr<ui::Button> makeReviewBar(double width, std::function<void()> tapped, std::weak_ptr<const void> owner) {
    auto bar = ui::make<ui::Button>(ui::ButtonType::Custom);
    bar->setFrame({0, 0, width, kReviewBarHeight});
    bar->setHidden(true);
    bar->setEnabled(false);
    bar->titleLabel()->setFont(platform::Font::system(15));
    bar->setTitleColor(platform::Color::white());
    bar->setBackgroundColor(platform::Color::rgb255(122, 182, 220, 0.6));
    bar->addAction(
        ui::ControlEvent::TouchUpInside, [tapped = std::move(tapped)](ui::Control&) { tapped(); }, std::move(owner));
    return bar;
}

void showReviewBar(ui::Button& bar, ReviewState state) {
    if (state == ReviewState::None) return;
    // The width is the main screen's at each show, not the width given to makeReviewBar.
    bar.setFrame({0, 0, ui::Screen::main().bounds().width(), kReviewBarHeight});
    bar.setHidden(false);
    bar.setEnabled(state == ReviewState::Rejected);
    bar.setTitle(std::string(state == ReviewState::UnderReview ? kUnderReviewText
                             : state == ReviewState::Approved  ? kApprovedText
                                                               : kRejectedText));
}

void moveTableForReviewBar(const std::shared_ptr<ui::TableView>& table, bool barHidden) {
    if (!table) return;
    auto frame = table->frame();
    // For a table at y 64, a shown bar moves it to 104; a hidden bar sends it to 0 whatever its
    // place.
    frame.origin.y = barHidden ? 0 : frame.origin.y + kReviewBarHeight;
    // The animation holds the table weakly, so a table freed before it runs is not moved.
    std::weak_ptr<ui::TableView> weakTable = table;
    ui::animate(kReviewBarMoveSeconds, [weakTable, frame] {
        if (auto moving = weakTable.lock()) moving->setFrame(frame);
    });
}

void showReviewReasons(const std::string& reasons) {
    if (reasons.empty()) return;
    ui::Alert::make(kReasonsTitle, reasons, {}, std::string("取消"))->show();
}

}  // namespace onboarding_kit
