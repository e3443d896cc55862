// The flow-layout grid: item frames from sizes, insets and spacings (the 320-pt management grid),
// visible cells only, and a user tap selecting once.
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/collection_view.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/window.h"
#include "support/environment_fixture.h"

namespace ui = platform::ui;
using platform::EdgeInsets;
using platform::Rect;
using platform::Size;
using ui::IndexPath;

namespace {

// The management grid's answers: two columns of (W − 1) / 2 × 150 with 0.5-pt lines between.
class Grid : public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    // items is what numberOfItems answers, and tests change it before reloading; made counts calls
    // to the registered cell factory.
    int items = 8;
    std::vector<IndexPath> selected;
    int made = 0;

    int numberOfItems(ui::CollectionView&, int) override { return items; }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& view, const IndexPath& path) override {
        return view.dequeue("ManageCell", path);
    }
    // (320 − 1) × 0.5 = 159.5 wide, so two columns plus the 0.5 spacing and the 0.5 right inset
    // fill exactly 320.
    std::optional<Size> sizeForItem(ui::CollectionView& view, const IndexPath&) override {
        return Size{(view.bounds().width() - 1) * 0.5, 150};
    }
    std::optional<EdgeInsets> insetForSection(ui::CollectionView&, int) override { return EdgeInsets{0.5, 0, 0, 0.5}; }
    std::optional<double> minimumInteritemSpacing(ui::CollectionView&, int) override { return 0.5; }
    std::optional<double> minimumLineSpacing(ui::CollectionView&, int) override { return 0.5; }
    void didSelectItem(ui::CollectionView&, const IndexPath& path) override { selected.push_back(path); }
};

class CollectionViewTest : public testsupport::EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        grid = std::make_shared<Grid>();
        // 480 − 64 − 49 = 367 points high, starting 64 points down.
        view = ui::make<ui::CollectionView>(Rect(0, 64, 320, 480 - 64 - 49));
        // The factory captures this, so it counts into whichever grid the fixture holds; it runs
        // only when a dequeue finds no spare cell.
        view->registerCell("ManageCell", [this] {
            ++grid->made;
            return ui::make<ui::CollectionViewCell>();
        });
        view->setDataSource(grid);
        view->setDelegate(grid);
    }
    std::shared_ptr<Grid> grid;
    std::shared_ptr<ui::CollectionView> view;
};

TEST_F(CollectionViewTest, TwoColumnGridOnA320PointScreen) {
    view->reloadData();
    ASSERT_EQ(view->numberOfItems(0), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // The column step is 159.5 + 0.5 = 160; the row step is 150 plus the 0.5 line spacing,
        // 150.5, after the 0.5 top inset.
        double x = (i % 2) * 160.0;
        double y = 0.5 + (i / 2) * 150.5;
        EXPECT_EQ(view->frameForItem({0, i}), Rect(x, y, 159.5, 150));
    }
    // The height is the top inset plus four rows and three line gaps: 0.5 + 600 + 1.5 = 602.
    EXPECT_EQ(view->contentSize(), (Size{320, 0.5 + 4 * 150 + 3 * 0.5}));
    // 367 points high: rows 0-2 show (the third starts at 301.5), the fourth does not.
    EXPECT_EQ(view->indexPathsForVisibleItems().size(), 6u);
    EXPECT_EQ(view->cellForItem({0, 6}), nullptr);
    EXPECT_EQ(view->cellForItem({0, 3})->frame(), Rect(160, 151, 159.5, 150));
    // At offset 200 the visible band runs from 200 to 567, so row 0 (0.5 to 150.5) leaves and row
    // 3 (452 to 602) enters.
    view->setContentOffset({0, 200});
    EXPECT_NE(view->cellForItem({0, 7}), nullptr);
    EXPECT_EQ(view->cellForItem({0, 0}), nullptr);
    EXPECT_EQ(grid->made, 6) << "items scrolled in reuse the cells that left";
}

TEST_F(CollectionViewTest, FlowLayoutSpreadsFullLinesAndKeepsTheLastLineTight) {
    // The layout values are item size 80 × 40, insets of 10 on every side, then 10 and 5, which
    // the expected frames use as the gap between items and between lines.
    auto plain = ui::make<ui::CollectionView>(
        Rect(0, 0, 300, 500), ui::FlowLayout{Size{80, 40}, EdgeInsets{10, 10, 10, 10}, 10, 5});
    struct Five : ui::CollectionViewDataSource {
        int numberOfItems(ui::CollectionView&, int) override { return 5; }
        std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const IndexPath&) override {
            return ui::make<ui::CollectionViewCell>();
        }
    };
    auto five = std::make_shared<Five>();
    plain->setDataSource(five);
    // 280 available: three items of 80 fit (260 with spacing); the full line spreads its gaps to 20.
    EXPECT_EQ(plain->frameForItem({0, 0}), Rect(10, 10, 80, 40));
    EXPECT_EQ(plain->frameForItem({0, 1}), Rect(110, 10, 80, 40));
    EXPECT_EQ(plain->frameForItem({0, 2}), Rect(210, 10, 80, 40));
    EXPECT_EQ(plain->frameForItem({0, 3}), Rect(10, 55, 80, 40));
    EXPECT_EQ(plain->frameForItem({0, 4}), Rect(100, 55, 80, 40));
    EXPECT_EQ(plain->contentSize().height, 10 + 40 + 5 + 40 + 10);
}

TEST_F(CollectionViewTest, AUserTapSelectsOnce) {
    auto window = ui::make<ui::Window>(Rect(0, 0, 320, 480));
    window->addSubview(view);
    window->makeKeyAndVisible();
    // Lays out the window's views so that visible cells exist before the test looks for one.
    pump();
    ASSERT_NE(view->cellForItem({0, 3}), nullptr);
    // The item's centre is in the collection's content coordinates and is converted to the
    // window's; the cell highlights while the finger is down and is selected, with one delegate
    // call, on release.
    auto touch = window->beginTouch(view->convertPointTo(view->frameForItem({0, 3}).center(), nullptr));
    EXPECT_TRUE(view->cellForItem({0, 3})->isHighlighted());
    window->endTouch(touch);
    EXPECT_EQ(grid->selected, (std::vector<IndexPath>{{0, 3}}));
    EXPECT_TRUE(view->cellForItem({0, 3})->isSelected());

    // Only user-driven selections reach the delegate; userSelectItem returns false for index 8,
    // one past the last of the eight items, and tells nobody.
    view->selectItem(IndexPath{0, 1});
    EXPECT_EQ(grid->selected.size(), 1u) << "programmatic selection tells nobody";
    EXPECT_TRUE(view->userSelectItem({0, 2}));
    EXPECT_FALSE(view->userSelectItem({0, 8}));
    EXPECT_EQ(grid->selected, (std::vector<IndexPath>{{0, 3}, {0, 2}}));
}

TEST_F(CollectionViewTest, ReloadAsksAgainAndUnregisteredDequeueIsRefused) {
    std::vector<std::string> misuse;
    environment().get<ui::Diagnostics>().setHandler([&](const std::string& m) { misuse.push_back(m); });
    view->reloadData();
    grid->items = 3;
    // After a reload for three items only three cells show, taken from cells already made, so the
    // factory count stays at 6.
    view->reloadData();
    EXPECT_EQ(view->indexPathsForVisibleItems().size(), 3u);
    EXPECT_EQ(grid->made, 6);
    // Dequeueing an unregistered identifier still returns a cell, and reports one diagnostics
    // message that quotes the identifier.
    auto cell = view->dequeue("nope", {0, 0});
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(misuse.size(), 1u);
    EXPECT_NE(misuse[0].find("\"nope\""), std::string::npos);
}

}  // namespace
