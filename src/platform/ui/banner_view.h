#pragma once
// An auto-scrolling image carousel with a page control. Pages show images by URL (through
// ImageView::setImageURL, with the placeholder) or by name. While the banner is in a window and has
// more than one page it turns one page every autoScrollInterval seconds on the clock (from the last
// page back to the first); a user drag holds the timer until the drag ends. A tap reports the page.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/run_loop.h"
#include "platform/ui/view.h"

namespace platform {
class Image;
}

namespace platform::ui {

class BannerView;
class ImageView;
class PageControl;
class ScrollView;

class BannerViewDelegate {
public:
    virtual ~BannerViewDelegate() = default;
    virtual void bannerDidSelectItem(BannerView& /*banner*/, int /*index*/) {}
};

enum class BannerPageControlStyle { Classic, None };

class BannerView : public View {
public:
    static constexpr double kDefaultInterval = 3;

    BannerView();
    explicit BannerView(Rect frame);
    ~BannerView() override;
    void init() override;
    std::string className() const override { return "BannerView"; }

    // Replaces the pages; the carousel starts again at the first.
    void setImageURLs(std::vector<std::string> urls);
    const std::vector<std::string>& imageURLs() const { return urls_; }
    void setImageNames(std::vector<std::string> names);
    const std::vector<std::string>& imageNames() const { return names_; }
    // Shown by URL pages until their image arrives (for pages made after this call).
    std::shared_ptr<const Image> placeholderImage() const { return placeholder_; }
    void setPlaceholderImage(std::shared_ptr<const Image> image);
    ContentMode imageContentMode() const { return imageContentMode_; }
    void setImageContentMode(ContentMode mode);

    BannerPageControlStyle pageControlStyle() const { return pageControlStyle_; }
    void setPageControlStyle(BannerPageControlStyle style);
    std::optional<Color> pageDotColor() const;
    void setPageDotColor(std::optional<Color> color);
    std::optional<Color> currentPageDotColor() const;
    void setCurrentPageDotColor(std::optional<Color> color);

    std::shared_ptr<BannerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<BannerViewDelegate> delegate);

    bool autoScroll() const { return autoScroll_; }
    void setAutoScroll(bool on);
    double autoScrollInterval() const { return interval_; }
    void setAutoScrollInterval(double seconds);
    // The timer is running (in a window, auto-scroll on, more than one page, no drag).
    bool isAutoScrolling() const;

    int numberOfItems() const { return static_cast<int>(pages_.size()); }
    // The page shown (0 when empty).
    int currentIndex() const { return current_; }
    void scrollToIndex(int index, bool animated);

    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<PageControl>& pageControl() const { return pageControl_; }
    const std::vector<std::shared_ptr<ImageView>>& pageViews() const { return pages_; }

    void layoutSubviews() override;
    void didMoveToWindow() override;
    // A tap anywhere on the banner selects the current page.
    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void touchesCancelled(const Touches& touches) override;

protected:
    std::string describeContents() const override;

private:
    class Pager;
    friend class Pager;

    void rebuildPages(std::size_t count);
    void placePages();
    void updateTimer();
    void stopTimer();
    void turnPage();
    void syncIndexFromOffset();

    std::vector<std::string> urls_;
    std::vector<std::string> names_;
    std::shared_ptr<const Image> placeholder_;
    ContentMode imageContentMode_ = ContentMode::ScaleToFill;
    BannerPageControlStyle pageControlStyle_ = BannerPageControlStyle::Classic;
    std::weak_ptr<BannerViewDelegate> delegate_;
    bool autoScroll_ = true;
    double interval_ = kDefaultInterval;
    int current_ = 0;
    bool dragging_ = false;
    std::shared_ptr<ScrollView> scrollView_;
    std::shared_ptr<PageControl> pageControl_;
    std::shared_ptr<Pager> pager_;
    std::vector<std::shared_ptr<ImageView>> pages_;
    TimerPtr timer_;
};

}  // namespace platform::ui
