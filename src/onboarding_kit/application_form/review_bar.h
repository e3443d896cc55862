#pragma once
// The review state of an application and the bar that shows it over the top of a form: hidden while
// there is none, else its text; only a rejected application's bar can be tapped, for the reasons.
// While the bar shows, the form's table sits 40 points lower.
#include <functional>
#include <memory>
#include <string>

namespace platform::ui {
class Button;
class TableView;
}  // namespace platform::ui

namespace onboarding_kit {

inline constexpr double kReviewBarHeight = 40;
inline constexpr double kReviewBarMoveSeconds = 0.3;
inline constexpr const char* kUnderReviewText = "审核中允许修改";
inline constexpr const char* kApprovedText = "审核通过不可修改资料";
inline constexpr const char* kRejectedText = "审核不通过，请点击查看原因";
inline constexpr const char* kReasonsTitle = "审核失败原因";

// By the application's status text: "" none, "1" under review, "2" approved, any other rejected.
enum class ReviewState { None, UnderReview, Approved, Rejected };
ReviewState reviewStateOf(const std::string& status);

// The bar (0, 0, width, 40), hidden and not tappable; a tap runs `tapped` while `owner` lives.
std::shared_ptr<platform::ui::Button> makeReviewBar(double width, std::function<void()> tapped,
                                                    std::weak_ptr<const void> owner);
// Lays the bar out again and shows the state's text; only the rejected state can be tapped.
void showReviewBar(platform::ui::Button& bar, ReviewState state);
// Moves the table over 0.3 s: to y 0 when the bar is hidden, else 40 below where it is now.
void moveTableForReviewBar(const std::shared_ptr<platform::ui::TableView>& table, bool barHidden);
// The bar's tap: "审核失败原因" with the reasons, when there are any.
void showReviewReasons(const std::string& reasons);

}  // namespace onboarding_kit
