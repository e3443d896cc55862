#pragma once
// Dots for pages. A tap on the right half goes one page on, on the left half one back (ValueChanged).
#include <optional>
#include <string>

#include "platform/ui/diagnostics.h"
#include "platform/ui/control.h"

namespace platform::ui {

class PageControl : public Control {
public:
    std::string className() const override { return "PageControl"; }

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int pages);
    int currentPage() const { return current_; }
    // Clamped to the pages; sends nothing.
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool on);
    std::optional<Color> pageIndicatorTintColor() const { return tint_; }
    void setPageIndicatorTintColor(std::optional<Color> color) {
        mainThreadOnly("PageControl::setPageIndicatorTintColor");
        tint_ = color;
    }
    std::optional<Color> currentPageIndicatorTintColor() const { return currentTint_; }
    void setCurrentPageIndicatorTintColor(std::optional<Color> color) {
        mainThreadOnly("PageControl::setCurrentPageIndicatorTintColor");
        currentTint_ = color;
    }
    // Whether anything shows (not for a single page when hidesForSinglePage).
    bool showsDots() const;

    // Width of the dots for a page count: 16 per page, 37 high.
    static Size sizeForNumberOfPages(int pages);
    Size sizeThatFits(Size size) const override;
    void endTracking(const Touch& touch) override;

protected:
    std::string describeContents() const override;

private:
    int pages_ = 0;
    int current_ = 0;
    bool hidesForSinglePage_ = false;
    std::optional<Color> tint_;
    std::optional<Color> currentTint_;
};

}  // namespace platform::ui
