// Lists, pickers, scrolling and refresh pulls through the driver, and how the renderer shows them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/label.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/wheel_picker.h"

namespace drivertest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Sections of titled rows; counts selections.
class Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // Titles per section, indexed by section then row; numberOfSections reports its size, so every
    // section the table asks about has an entry.
    std::vector<std::vector<std::string>> sections;
    // May be shorter than sections: titleForHeader checks the bounds, so a missing entry and a
    // nullopt entry both mean no header.
    std::vector<std::optional<std::string>> headers;
    std::vector<std::optional<std::string>> footers;
    // Every path that reached didSelectRow, in order, so a second tap on the same row shows up as
    // a second entry.
    std::vector<ui::IndexPath> selected;

    int numberOfSections(ui::TableView&) override { return static_cast<int>(sections.size()); }
    int numberOfRows(ui::TableView&, int section) override {
        return static_cast<int>(sections[static_cast<std::size_t>(section)].size());
    }
    // Cells come from the "row" factory that makeTable registers; the title is written on each
    // call, so a cell dequeued for another row shows that row's text.
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, const ui::IndexPath& path) override {
        auto cell = table.dequeue("row", path);
        cell->textLabel()->setText(sections[static_cast<std::size_t>(path.section)][static_cast<std::size_t>(path.row)]);
        return cell;
    }
    // For example, headers {"基本信息", nullopt} gives section 0 a title, and sections 1 and beyond
    // get none.
    std::optional<std::string> titleForHeader(ui::TableView&, int section) override {
        return static_cast<std::size_t>(section) < headers.size() ? headers[static_cast<std::size_t>(section)]
                                                                  : std::nullopt;
    }
    std::optional<std::string> titleForFooter(ui::TableView&, int section) override {
        return static_cast<std::size_t>(section) < footers.size() ? footers[static_cast<std::size_t>(section)]
                                                                  : std::nullopt;
    }
    void didSelectRow(ui::TableView&, const ui::IndexPath& path) override { selected.push_back(path); }
};

// Each test starts with a plain screen named ListScreen as the window's root, and `screen` is its
// view.
class DriverListTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        screen = showScreen("ListScreen");
    }

    // Replaces the shared Rows' sections, so tables made in one test all read the same data. It
    // wires rows as both data source and delegate, adds the table to the screen, and pumps once so
    // rows are laid out before the test reads cells.
    std::shared_ptr<ui::TableView> makeTable(Rect frame, std::vector<std::vector<std::string>> sections,
                                             ui::TableViewStyle style = ui::TableViewStyle::Plain) {
        rows->sections = std::move(sections);
        auto table = ui::make<ui::TableView>(frame, style);
        // The factory counts each cell it is asked to build, and the scrolling test uses that
        // count to bound how many cells were made.
        table->registerCell("row", [this] {
            ++cellsMade;
            return ui::make<ui::TableViewCell>(ui::TableViewCellStyle::Default, "row");
        });
        table->setDataSource(rows);
        table->setDelegate(rows);
        screen->addSubview(table);
        driver->pump();
        return table;
    }

    // numbered(3) gives "Row 0", "Row 1", "Row 2"; the titles are unique, so a text search matches
    // one row.
    static std::vector<std::string> numbered(int count) {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) out.push_back("Row " + std::to_string(i));
        return out;
    }

    std::shared_ptr<ui::View> screen;
    // Created with the fixture so it already exists when makeTable hands it to the table.
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    int cellsMade = 0;
};

TEST_F(DriverListTest, SelectRowByTextScrollsItIntoViewThenTapsItOnce) {
    auto table = makeTable({0, 64, 375, 400}, {numbered(100)});
    // Precondition: row 50 has no cell yet, so the driver cannot tap it without scrolling first.
    ASSERT_EQ(table->cellForRow({0, 50}), nullptr);

    auto selected = driver->selectRow(table, "Row 50");
    // Streaming the result into the assertion prints the refusal's reason if the selection fails.
    ASSERT_TRUE(selected) << selected;
    EXPECT_THAT(rows->selected, ElementsAre(ui::IndexPath{0, 50}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (ui::IndexPath{0, 50}));
    auto cell = table->cellForRow({0, 50});
    ASSERT_NE(cell, nullptr);
    // The cell's centre must lie inside the table's bounds, so the row was brought into view and
    // not only created.
    EXPECT_TRUE(table->bounds().contains(Point{cell->frame().midX(), cell->frame().midY()}));
    // A positive offset shows the table scrolled down to reach row 50.
    EXPECT_GT(table->contentOffset().y, 0);
    // The drag rebound pooled cells on the way: no more cells than fit the 400-pt view at once.
    EXPECT_LE(cellsMade, 11);
}

TEST_F(DriverListTest, SelectRowByIndexPathAboveTheViewScrollsBack) {
    auto table = makeTable({0, 64, 375, 400}, {numbered(100)});
    // Scrolls to the end first so that row 2 lies above the visible area and has no cell.
    ASSERT_TRUE(driver->scrollToEnd(table));
    ASSERT_EQ(table->cellForRow({0, 2}), nullptr);
    ASSERT_TRUE(driver->selectRow(table, ui::IndexPath{0, 2}));
    EXPECT_THAT(rows->selected, ElementsAre(ui::IndexPath{0, 2}));
    // 2 × 44 = 88: the test expects the offset to put row 2's top at the table's top, with rows 44
    // pt tall.
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 2 * 44);
}

TEST_F(DriverListTest, RowSearchesFailWithWhatTheyFound) {
    auto table = makeTable({0, 64, 375, 400}, {{"北京", "上海", "北京"}});
    // "北京" is both row 0 and row 2, so the search is ambiguous, and the reason names both paths.
    auto twice = driver->selectRow(table, "北京");
    EXPECT_EQ(twice.refusal(), Refusal::Ambiguous);
    EXPECT_THAT(twice.reason(), HasSubstr("(0, 0), (0, 2)"));
    // A text that matches no row is refused, and the reason quotes the titles that were seen, such
    // as "上海".
    auto missing = driver->selectRow(table, "广州");
    EXPECT_EQ(missing.refusal(), Refusal::NotFound);
    EXPECT_THAT(missing.reason(), HasSubstr("\"上海\""));
    // Row 3 is past the three rows of section 0, so it is refused as Unavailable rather than
    // NotFound.
    EXPECT_EQ(driver->selectRow(table, ui::IndexPath{0, 3}).refusal(), Refusal::Unavailable);
    // The screen's view is not a table, so it is refused as the wrong kind.
    EXPECT_EQ(driver->selectRow(screen, ui::IndexPath{0, 0}).refusal(), Refusal::WrongKind);
    // No refused call reached didSelectRow.
    EXPECT_TRUE(rows->selected.empty());
}

TEST_F(DriverListTest, RendererListsVisibleRowsBySectionWithHeaderAndFooterTexts) {
    rows->headers = {"基本信息", std::nullopt};
    rows->footers = {"请如实填写", std::nullopt};
    auto table = makeTable({0, 64, 375, 300}, {{"店铺名称", "联系人"}, numbered(20)}, ui::TableViewStyle::Grouped);
    // The accessory is set on row 1's live cell, and the dump shows it as accessory=disclosure.
    table->cellForRow({0, 1})->setAccessoryType(ui::TableViewCellAccessory::DisclosureIndicator);
    // Selecting "联系人" is why row 1 carries "selected" in the dump below.
    ASSERT_TRUE(driver->selectRow(table, "联系人"));

    // Grouped: header 38 + 2 × 44 + footer 38 = 164, then section 1 from 174 (header 10): rows 0–2
    // meet the 300-pt bounds.
    EXPECT_EQ(driver->render(),
              "status bar: default\n"
              "ListScreen\n"
              "  TableView\n"
              "    section 0 header \"基本信息\"\n"
              "      row 0 TableViewCell\n"
              "        Label \"店铺名称\"\n"
              "      row 1 TableViewCell accessory=disclosure selected\n"
              "        Label \"联系人\"\n"
              "    section 0 footer \"请如实填写\"\n"
              "    section 1\n"
              "      row 0 TableViewCell\n"
              "        Label \"Row 0\"\n"
              "      row 1 TableViewCell\n"
              "        Label \"Row 1\"\n"
              "      row 2 TableViewCell\n"
              "        Label \"Row 2\"\n");
}

TEST_F(DriverListTest, PullsRefreshOnceAndNoMoreDataRefusesUntilReset) {
    auto table = makeTable({0, 64, 375, 400}, {numbered(30)});
    int refreshes = 0;
    int loads = 0;
    // The counters are captured by reference: the header's action counts refreshes and the
    // footer's counts loads.
    auto header = ui::RefreshHeader::withAction([&] { ++refreshes; });
    auto footer = ui::RefreshBackFooter::withAction([&] { ++loads; });
    // The title given for the Refreshing state is the text the dump shows while the header
    // refreshes.
    header->setTitle("正在刷新", ui::RefreshState::Refreshing);
    table->setRefreshHeader(header);
    table->setRefreshFooter(footer);
    driver->pump();

    ASSERT_TRUE(driver->pullDown(table));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(header->state(), ui::RefreshState::Refreshing);
    EXPECT_THAT(driver->render(), HasSubstr("RefreshHeader refreshing \"正在刷新\""));
    // A pull while the header is already refreshing still succeeds but does not run the action
    // again.
    ASSERT_TRUE(driver->pullDown(table));
    EXPECT_EQ(refreshes, 1);
    // endRefreshing returns the header to Idle, which lets the next pull fire the action again.
    header->endRefreshing();
    EXPECT_EQ(header->state(), ui::RefreshState::Idle);
    ASSERT_TRUE(driver->pullDown(table));
    EXPECT_EQ(refreshes, 2);
    header->endRefreshing();

    ASSERT_TRUE(driver->pullUp(table));
    EXPECT_EQ(loads, 1);
    // With no more data, a pull up still succeeds but loads nothing until resetNoMoreData rearms
    // the footer.
    footer->endRefreshingWithNoMoreData();
    ASSERT_TRUE(driver->pullUp(table));
    EXPECT_EQ(loads, 1);
    footer->resetNoMoreData();
    ASSERT_TRUE(driver->pullUp(table));
    EXPECT_EQ(loads, 2);
}

TEST_F(DriverListTest, AutomaticFooterLoadsWhenAUserScrollReachesTheEnd) {
    auto table = makeTable({0, 64, 375, 400}, {numbered(30)});
    int loads = 0;
    // An automatic footer loads when a scroll reaches the end; no pull is needed.
    auto footer = ui::RefreshAutoFooter::withAction([&] { ++loads; });
    // Only the NoMoreData title is set here, so the "loading" text the dump shows later is the
    // footer's own.
    footer->setTitle("没有更多了", ui::RefreshState::NoMoreData);
    table->setRefreshFooter(footer);
    driver->pump();
    // A scroll that stops short of the end does not trigger a load.
    ASSERT_TRUE(driver->scrollTo(table, {0, 200}));
    EXPECT_EQ(loads, 0);
    ASSERT_TRUE(driver->scrollToEnd(table));
    EXPECT_EQ(loads, 1);
    EXPECT_THAT(driver->render(), HasSubstr("RefreshAutoFooter refreshing \"正在加载更多的数据...\""));
    footer->endRefreshingWithNoMoreData();
    // After endRefreshingWithNoMoreData, even an explicit pull up does not load, and the dump
    // shows the NoMoreData title.
    ASSERT_TRUE(driver->pullUp(table));
    EXPECT_EQ(loads, 1);
    EXPECT_THAT(driver->render(), HasSubstr("RefreshAutoFooter no-more-data \"没有更多了\""));
}

TEST_F(DriverListTest, ScrollToIsAUserDragThatSnapsToPages) {
    auto pager = add<ui::ScrollView>(screen, {0, 100, 375, 200});
    // Three 375-pt pages side by side.
    pager->setContentSize({375 * 3, 200});
    pager->setPagingEnabled(true);
    int began = 0;
    // began points at the test's local counter while decelerated lives in the struct; the test
    // reads both.
    struct Counter : ui::ScrollViewDelegate {
        int* began;
        int decelerated = 0;
        void scrollViewWillBeginDragging(ui::ScrollView&) override { ++*began; }
        void scrollViewDidEndDecelerating(ui::ScrollView&) override { ++decelerated; }
    };
    auto counter = std::make_shared<Counter>();
    counter->began = &began;
    pager->setDelegate(counter);

    // 500 is nearer to 375 than to 750, and the test expects the drag to settle on page 1,
    // beginning once and decelerating once.
    ASSERT_TRUE(driver->scrollTo(pager, {500, 0}));
    EXPECT_EQ(pager->contentOffset(), (Point{375, 0}));
    EXPECT_EQ(began, 1);
    EXPECT_EQ(counter->decelerated, 1);
    ASSERT_TRUE(driver->scrollToEnd(pager));
    // The last page starts at the content width minus the view width: 1125 − 375 = 750.
    EXPECT_EQ(pager->contentOffset(), (Point{750, 0}));

    pager->setScrollEnabled(false);
    // With scrolling turned off the driver refuses and does not move the offset.
    EXPECT_EQ(driver->scrollTo(pager, {0, 0}).refusal(), Refusal::Unavailable);
}

class Cities : public ui::WheelPickerDataSource, public ui::WheelPickerDelegate {
public:
    std::vector<std::vector<std::string>> wheels{{"北京", "上海", "广州"}, {"东城区", "西城区"}};
    // Pairs are (row, component), in the order didSelectRow receives them.
    std::vector<std::pair<int, int>> picks;
    int numberOfComponents(ui::WheelPicker&) override { return static_cast<int>(wheels.size()); }
    int numberOfRows(ui::WheelPicker&, int c) override {
        return static_cast<int>(wheels[static_cast<std::size_t>(c)].size());
    }
    // Indexes wheels without bounds checks, so it relies on callers staying within
    // numberOfComponents and numberOfRows.
    std::optional<std::string> titleForRow(ui::WheelPicker&, int row, int c) override {
        return wheels[static_cast<std::size_t>(c)][static_cast<std::size_t>(row)];
    }
    void didSelectRow(ui::WheelPicker&, int row, int c) override { picks.emplace_back(row, c); }
};

TEST_F(DriverListTest, PickWheelByRowOrTitleSelectsOnceAndShowsInTheDump) {
    auto cities = std::make_shared<Cities>();
    auto picker = add<ui::WheelPicker>(screen, {0, 400, 375, 216});
    picker->setDataSource(cities);
    picker->setDelegate(cities);

    // "广州" is row 2 of component 0, recorded as {2, 0}.
    ASSERT_TRUE(driver->pickWheel(picker, 0, "广州"));
    // Picks by index: row 1 of component 1.
    ASSERT_TRUE(driver->pickWheel(picker, 1, 1));
    EXPECT_EQ(cities->picks, (std::vector<std::pair<int, int>>{{2, 0}, {1, 1}}));
    // The dump numbers wheels from 1 while components count from 0, and it marks the selected
    // title of each wheel.
    EXPECT_THAT(driver->render(), HasSubstr("  WheelPicker\n    wheel 1: \"北京\" | \"上海\" | \"广州\" selected\n"
                                            "    wheel 2: \"东城区\" | \"西城区\" selected\n"));
    // An out-of-range row and an unknown title are both refused before reaching the delegate, so
    // picks stays at two.
    EXPECT_EQ(driver->pickWheel(picker, 1, 5).refusal(), Refusal::Unavailable);
    EXPECT_EQ(driver->pickWheel(picker, 0, "深圳").refusal(), Refusal::NotFound);
    EXPECT_EQ(cities->picks.size(), 2u);
}

class Tiles : public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    std::vector<ui::IndexPath> selected;
    // Reports 40 items whatever section is asked for.
    int numberOfItems(ui::CollectionView&, int) override { return 40; }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& view, const ui::IndexPath& path) override {
        auto cell = view.dequeue("tile", path);
        std::shared_ptr<ui::Label> label;
        // A cell with an empty content view gets a label once; a cell that already has subviews
        // has its first subview cast back to a Label and retitled.
        if (cell->contentView()->subviews().empty()) {
            label = ui::make<ui::Label>(Rect{0, 0, 100, 20});
            cell->contentView()->addSubview(label);
        } else {
            label = std::static_pointer_cast<ui::Label>(cell->contentView()->subviews().front());
        }
        // The title follows the item index, for example "商品 31" for item 31.
        label->setText("商品 " + std::to_string(path.item()));
        return cell;
    }
    void didSelectItem(ui::CollectionView&, const ui::IndexPath& path) override { selected.push_back(path); }
};

TEST_F(DriverListTest, SelectItemFindsAnItemBelowTheFold) {
    auto tiles = std::make_shared<Tiles>();
    ui::FlowLayout layout;
    layout.itemSize = {150, 150};
    auto grid = ui::make<ui::CollectionView>(Rect{0, 64, 320, 400}, layout);
    grid->registerCell("tile", [] { return ui::make<ui::CollectionViewCell>(); });
    grid->setDataSource(tiles);
    grid->setDelegate(tiles);
    screen->addSubview(grid);
    driver->pump();

    // A text search must reach item 31, which the test treats as lying below the fold.
    ASSERT_TRUE(driver->selectItem(grid, "商品 31"));
    EXPECT_THAT(tiles->selected, ElementsAre(ui::IndexPath{0, 31}));
    ASSERT_TRUE(driver->selectItem(grid, ui::IndexPath{0, 0}));
    // Selections accumulate in order, one per call.
    EXPECT_THAT(tiles->selected, ElementsAre(ui::IndexPath{0, 31}, ui::IndexPath{0, 0}));
    EXPECT_THAT(driver->render(), HasSubstr("item (0, 0) CollectionViewCell selected"));
}

}  // namespace
}  // namespace drivertest
