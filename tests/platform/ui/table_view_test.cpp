// Table rows: only visible rows have cells, scrolling rebinds pooled cells, updates are checked
// against the data source, template cells measure wrapped text, and a user tap selects once.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/environment.h"
#include "platform/base/text_metrics.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "support/environment_fixture.h"

namespace ui = platform::ui;
using platform::Rect;
using ui::IndexPath;

namespace {

// Counts constructions in the static made, which SetUp resets, and counts this cell's own
// prepareForReuse calls. boundTo holds the path that cellForRow last bound the cell to.
class CountingCell : public ui::TableViewCell {
public:
    static int made;
    CountingCell() : TableViewCell(ui::TableViewCellStyle::Default) { ++made; }
    void prepareForReuse() override {
        TableViewCell::prepareForReuse();
        ++reuses;
    }
    int reuses = 0;
    IndexPath boundTo;
};
int CountingCell::made = 0;

// Rows per section from a vector the test edits; records every cell request and delegate call.
class Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // One entry per section. The default is a single section of 100 rows.
    std::vector<int> counts{100};
    std::vector<IndexPath> asked;
    std::vector<IndexPath> selected;
    std::vector<IndexPath> deselected;

    int numberOfSections(ui::TableView&) override { return static_cast<int>(counts.size()); }
    int numberOfRows(ui::TableView&, int section) override { return counts[section]; }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, const IndexPath& path) override {
        asked.push_back(path);
        // The cast relies on every fixture in this file registering "row" with a CountingCell
        // factory.
        auto cell = std::static_pointer_cast<CountingCell>(table.dequeue("row", path));
        cell->boundTo = path;
        // The label text lets a test check that a reused cell shows its new row.
        cell->textLabel()->setText("row " + std::to_string(path.section) + "." + std::to_string(path.row));
        return cell;
    }
    void didSelectRow(ui::TableView&, const IndexPath& path) override { selected.push_back(path); }
    void didDeselectRow(ui::TableView&, const IndexPath& path) override { deselected.push_back(path); }
};

class TableViewTest : public testsupport::EnvironmentTest {
protected:
    // The table is 320x400. With 44-point rows, ten rows meet its bounds, and the 100 default rows
    // make 4400 points of content.
    void SetUp() override {
        EnvironmentTest::SetUp();
        CountingCell::made = 0;
        rows = std::make_shared<Rows>();
        table = ui::make<ui::TableView>(Rect(0, 0, 320, 400));
        table->registerCell("row", [] { return ui::make<CountingCell>(); });
        table->setDataSource(rows);
        table->setDelegate(rows);
        // Misuse reports go into misuse so that tests can count them and search their text.
        environment().get<ui::Diagnostics>().setHandler([this](const std::string& m) { misuse.push_back(m); });
    }

    std::vector<int> visibleRows() {
        std::vector<int> out;
        for (const auto& path : table->indexPathsForVisibleRows()) out.push_back(path.row);
        return out;
    }
    // Both ends are included: range(0, 9) has ten rows.
    static std::vector<int> range(int from, int to) {
        std::vector<int> out;
        for (int i = from; i <= to; ++i) out.push_back(i);
        return out;
    }

    std::shared_ptr<Rows> rows;
    std::shared_ptr<ui::TableView> table;
    std::vector<std::string> misuse;
};

// Rows are 44 high, so row 50 starts at 50 * 44 = 2200. A row outside the bounds has no cell, and
// neither does a row past the row count.
TEST_F(TableViewTest, OnlyRowsMeetingTheBoundsHaveCells) {
    table->reloadData();
    EXPECT_EQ(visibleRows(), range(0, 9));  // row 9 spans 396..440, row 10 starts at 440
    EXPECT_EQ(CountingCell::made, 10);
    EXPECT_EQ(table->contentSize().height, 4400);
    EXPECT_EQ(table->rectForRow({0, 50}), Rect(0, 2200, 320, 44));
    ASSERT_NE(table->cellForRow({0, 9}), nullptr);
    EXPECT_EQ(table->cellForRow({0, 9})->frame(), Rect(0, 396, 320, 44));
    EXPECT_EQ(table->cellForRow({0, 50}), nullptr);
    EXPECT_EQ(table->cellForRow({0, 100}), nullptr);
    auto cell = table->cellForRow({0, 3});
    EXPECT_EQ(table->indexPathForCell(*cell), (IndexPath{0, 3}));
    EXPECT_EQ(cell->superview(), table);
}

TEST_F(TableViewTest, ScrollingPoolsLeavingRowsAndRebindsThemToArrivingRows) {
    table->reloadData();
    std::set<ui::TableViewCell*> first;
    for (auto& cell : table->visibleCells()) first.insert(cell.get());
    rows->asked.clear();

    // At offset 2200 the bounds cover 2200..2600, so rows 50..59 are visible. All ten old cells
    // leave for the pool, and each is dequeued once for an arriving row. So made stays 10, every
    // reuse count is 1 and the pool ends empty.
    table->setContentOffset({0, 2200});  // row 50 at the top
    EXPECT_EQ(visibleRows(), range(50, 59));
    EXPECT_EQ(CountingCell::made, 10) << "arriving rows reuse pooled cells";
    std::vector<IndexPath> expectedAsked;
    for (int r = 50; r <= 59; ++r) expectedAsked.push_back({0, r});
    EXPECT_EQ(rows->asked, expectedAsked);
    for (auto& cell : table->visibleCells()) {
        EXPECT_TRUE(first.count(cell.get())) << "a fresh cell was made instead of a pooled one";
        auto counting = std::static_pointer_cast<CountingCell>(cell);
        EXPECT_EQ(counting->reuses, 1);
        EXPECT_EQ(table->indexPathForCell(*cell), counting->boundTo);
        EXPECT_EQ(counting->textLabel()->text(), "row 0." + std::to_string(counting->boundTo.row));
    }
    EXPECT_EQ(table->cellForRow({0, 0}), nullptr);
    EXPECT_EQ(table->pooledCellCount(), 0u);

    // A small user drag: two rows leave at the top, two arrive at the bottom, eight stay bound.
    rows->asked.clear();
    ASSERT_TRUE(table->beginDragging());
    // A finger move of -88 is exactly two rows. Offset 2288 shows rows 52..61: only 60 and 61 are
    // asked for, and rows 52..59 keep their bound cells.
    table->dragBy(0, -88);
    table->endDragging();
    EXPECT_EQ(visibleRows(), range(52, 61));
    EXPECT_EQ(rows->asked, (std::vector<IndexPath>{{0, 60}, {0, 61}}));
}

TEST_F(TableViewTest, ReloadDataPoolsEveryCellAndAsksAgain) {
    table->reloadData();
    rows->asked.clear();
    rows->counts = {3};
    // The reload pools all ten cells and dequeues three of them back, leaving 7 in the pool.
    // Content height becomes 3 * 44 = 132.
    table->reloadData();
    EXPECT_EQ(visibleRows(), range(0, 2));
    EXPECT_EQ(rows->asked.size(), 3u);
    EXPECT_EQ(table->pooledCellCount(), 7u);
    EXPECT_EQ(CountingCell::made, 10);
    EXPECT_EQ(table->contentSize().height, 132);
}

TEST_F(TableViewTest, CheckedInsertsAndDeletesKeepBoundCellsAndAskOnlyForNewRows) {
    rows->counts = {5};
    table->reloadData();
    auto oldFirst = table->cellForRow({0, 0});
    auto oldLast = table->cellForRow({0, 4});
    rows->asked.clear();

    rows->counts = {6};
    // Only the inserted row is asked for. Existing cells move down one row, so the old last row,
    // now row 5, sits at 5 * 44 = 220.
    table->insertRows({{0, 0}});
    EXPECT_TRUE(misuse.empty());
    EXPECT_EQ(rows->asked, (std::vector<IndexPath>{{0, 0}}));
    EXPECT_EQ(table->cellForRow({0, 1}), oldFirst);
    EXPECT_EQ(table->cellForRow({0, 5}), oldLast);
    EXPECT_EQ(oldLast->frame().y(), 220);

    rows->asked.clear();
    rows->counts = {4};
    // Deleting old rows 0 and 3 of six moves the old first cell from row 1 to row 0 and the old
    // last from row 5 to row 3. Every remaining row already has a cell, so none is asked for, and
    // the height is 4 * 44 = 176.
    table->deleteRows({{0, 0}, {0, 3}});
    EXPECT_TRUE(misuse.empty());
    EXPECT_TRUE(rows->asked.empty());
    EXPECT_EQ(table->cellForRow({0, 0}), oldFirst);
    EXPECT_EQ(table->cellForRow({0, 3}), oldLast);
    EXPECT_EQ(table->contentSize().height, 176);
}

// Mend: counts that disagree with the data source are reported with both counts, then the table
// reloads fully and shows what the data source says.
TEST_F(TableViewTest, MismatchedUpdatesAreReportedWithBothCountsAndReloadFully) {
    // after is the data source's row count per section once the update runs. mentions are the
    // fragments the single misuse message must contain.
    struct Case {
        const char* name;
        std::vector<int> after;
        std::function<void(ui::TableView&)> update;
        std::vector<std::string> mentions;
    };
    const std::vector<Case> cases = {
        {"insert one row, two added", {102}, [](ui::TableView& t) { t.insertRows({{0, 100}}); }, {"102", "101"}},
        {"delete one row, none removed", {100}, [](ui::TableView& t) { t.deleteRows({{0, 5}}); }, {"100", "99"}},
        {"insert a section, none added", {100}, [](ui::TableView& t) { t.insertSections({1}); }, {"1 section", "2 are expected"}},
        {"insert past the end", {101}, [](ui::TableView& t) { t.insertRows({{0, 105}}); }, {"(0, 105)", "101 rows"}},
        {"delete a missing row", {99}, [](ui::TableView& t) { t.deleteRows({{0, 100}}); }, {"(0, 100)", "100 rows"}},
        {"reload rows, count changed", {98}, [](ui::TableView& t) { t.reloadRows({{0, 1}}); }, {"98", "100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        misuse.clear();
        // Each case starts from a fresh 100-row table at the top, so the mended state of one case
        // cannot leak into the next.
        rows->counts = {100};
        table->setContentOffset({0, 0});
        table->reloadData();
        rows->counts = c.after;
        c.update(*table);
        // Each bad update gives exactly one report.
        ASSERT_EQ(misuse.size(), 1u);
        for (const auto& word : c.mentions) EXPECT_NE(misuse[0].find(word), std::string::npos) << misuse[0];
        // Consistent afterwards: the table has what the data source has, and every cell is bound.
        EXPECT_EQ(table->numberOfSections(), static_cast<int>(c.after.size()));
        EXPECT_EQ(table->numberOfRows(0), c.after[0]);
        for (const auto& path : table->indexPathsForVisibleRows()) {
            auto cell = std::static_pointer_cast<CountingCell>(table->cellForRow(path));
            EXPECT_EQ(cell->boundTo, path);
        }
    }
    // Reports also reach the log with a prefix that names the method called.
    EXPECT_TRUE(logContains("ui misuse: TableView::insertRows"));
}

TEST_F(TableViewTest, SectionUpdatesMoveHeadersAndRows) {
    rows->counts = {2, 2};
    table->reloadData();
    auto lastCell = table->cellForRow({1, 1});
    rows->counts = {2, 3, 2};
    // Inserting section 1 shifts the old section 1 to section 2, and its cell at (1,1) follows to
    // (2,1). Deleting the section shifts it back.
    table->insertSections({1});
    EXPECT_TRUE(misuse.empty());
    EXPECT_EQ(table->cellForRow({2, 1}), lastCell);
    rows->counts = {2, 2};
    table->deleteSections({1});
    EXPECT_TRUE(misuse.empty());
    EXPECT_EQ(table->cellForRow({1, 1}), lastCell);
    rows->counts = {2, 4};
    // Unlike reloadRows, a reloaded section may change its row count without a misuse report.
    table->reloadSections({1});  // a reloaded section may change its rows
    EXPECT_TRUE(misuse.empty());
    EXPECT_EQ(table->numberOfRows(1), 4);
}

TEST_F(TableViewTest, DequeueForAnUnregisteredIdentifierIsRefusedButStillGivesACell) {
    table->reloadData();
    // Without an index path, an unknown identifier gives nullptr and no report.
    EXPECT_EQ(table->dequeue("missing"), nullptr);
    EXPECT_TRUE(misuse.empty());
    // With an index path, the table reports the identifier in quotes but still returns a cell
    // sized for that row, 320x44.
    auto cell = table->dequeue("missing", {0, 0});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->frame().size, (platform::Size{320, 44}));
    ASSERT_EQ(misuse.size(), 1u);
    EXPECT_NE(misuse[0].find("\"missing\""), std::string::npos);
}

// A cell whose label wraps within the content width; the default fittingHeight is its bottom.
class WrappingCell : public ui::TableViewCell {
public:
    void init() override {
        TableViewCell::init();
        label = ui::make<ui::Label>();
        // Zero lines lets the label wrap onto as many lines as the text needs.
        label->setNumberOfLines(0);
        label->setFont(platform::Font::system(15));
        contentView()->addSubview(label);
    }
    void layoutSubviews() override {
        TableViewCell::layoutSubviews();
        // A 10-point margin on each side and a label top of 8 with no bottom margin. The fitted
        // height is therefore 8 + the label height.
        double width = contentView()->bounds().width() - 20;
        double height = label->sizeThatFits({width, 0}).height;
        label->setFrame(Rect(10, 8, width, height));
    }
    std::shared_ptr<ui::Label> label;
};

TEST_F(TableViewTest, TemplateCellHeightFollowsWrappedText) {
    table->registerCell("wrap", [] { return ui::make<WrappingCell>(); });
    const ui::TableViewCell* templateCell = nullptr;
    auto measure = [&](const std::string& text) {
        // The configure callback records the cell it is given and checks that every "wrap"
        // measurement gets the same template cell.
        return table->heightWithTemplate("wrap", [&](ui::TableViewCell& cell) {
            if (templateCell) {
                EXPECT_EQ(templateCell, &cell) << "one template cell per identifier";
            }
            templateCell = &cell;
            static_cast<WrappingCell&>(cell).label->setText(text);
        });
    };
    platform::Font font = platform::Font::system(15);
    const std::string longText =
        "A long address that wraps over several lines in a narrow table: 上海市浦东新区世纪大道一百号";
    // The expected line count comes from the environment's own text metrics at 300 = 320 - 20.
    // This assumes the template's content view is as wide as the table.
    std::size_t lines = environment().textMetrics().wrap(longText, font, 300).size();
    ASSERT_GE(lines, 3u);

    EXPECT_DOUBLE_EQ(measure("Short"), 8 + font.lineHeight());
    EXPECT_DOUBLE_EQ(measure(longText), 8 + lines * font.lineHeight());
    // Measuring "Short" after the long text gives the one-line height again, so the result follows
    // the current text rather than an earlier measurement.
    EXPECT_DOUBLE_EQ(measure("Short"), 8 + font.lineHeight()) << "measured again, not cached";

    // A narrower table wraps into more lines.
    table->setFrame(Rect(0, 0, 200, 400));
    // At a table width of 200, the label width is 180.
    std::size_t narrowLines = environment().textMetrics().wrap(longText, font, 180).size();
    EXPECT_GT(narrowLines, lines);
    EXPECT_DOUBLE_EQ(measure(longText), 8 + narrowLines * font.lineHeight());

    EXPECT_EQ(table->heightWithTemplate("unknown"), ui::TableView::kDefaultRowHeight);
    // Only the unknown identifier reports misuse, so the earlier measurements made no reports.
    ASSERT_EQ(misuse.size(), 1u);
}

TEST_F(TableViewTest, AUserTapSelectsOnceAndProgrammaticSelectionTellsNobody) {
    auto window = ui::make<ui::Window>(Rect(0, 0, 320, 480));
    window->addSubview(table);
    // Showing the window and pumping lets the table lay out its cells before any touch.
    window->makeKeyAndVisible();
    pump();
    ASSERT_NE(table->cellForRow({0, 2}), nullptr);

    auto tapRow = [&](int row) {
        // The row's centre is converted to window coordinates, where beginTouch takes its points.
        // The cell stays highlighted while the touch is down, and the tap selects it when the
        // touch ends.
        platform::Point centre = table->convertPointTo(table->rectForRow({0, row}).center(), nullptr);
        auto touch = window->beginTouch(centre);
        EXPECT_TRUE(table->cellForRow({0, row})->isHighlighted());
        window->endTouch(touch);
    };
    tapRow(2);
    EXPECT_EQ(rows->selected, (std::vector<IndexPath>{{0, 2}}));
    EXPECT_TRUE(rows->deselected.empty());
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
    EXPECT_TRUE(table->cellForRow({0, 2})->isSelected());
    EXPECT_FALSE(table->cellForRow({0, 2})->isHighlighted());

    // Tapping another row deselects the selected one first, and the delegate hears about both.
    tapRow(3);
    EXPECT_EQ(rows->selected, (std::vector<IndexPath>{{0, 2}, {0, 3}}));
    EXPECT_EQ(rows->deselected, (std::vector<IndexPath>{{0, 2}}));
    EXPECT_FALSE(table->cellForRow({0, 2})->isSelected());

    // Programmatic selection and deselection make no delegate calls.
    table->selectRow(IndexPath{0, 5});
    table->deselectRow({0, 5});
    EXPECT_EQ(rows->selected.size(), 2u);
    EXPECT_EQ(rows->deselected.size(), 1u);

    // A row scrolled out and back in comes back selected.
    table->selectRow(IndexPath{0, 1});
    // Scrolling away pools row 1's cell. On return the table binds a cell to row 1 again and shows
    // it selected, so the selection is kept by path, not by cell.
    table->setContentOffset({0, 2200});
    table->setContentOffset({0, 0});
    EXPECT_TRUE(table->cellForRow({0, 1})->isSelected());

    table->setAllowsSelection(false);
    // With selection off, a tap and userSelectRow both select nothing, and userSelectRow returns
    // false.
    auto touch = window->beginTouch(table->convertPointTo(table->rectForRow({0, 4}).center(), nullptr));
    window->endTouch(touch);
    EXPECT_FALSE(table->userSelectRow({0, 4}));
    EXPECT_EQ(rows->selected.size(), 2u);
    window->removeFromSuperview();
}

// Gives every section a title and a 10-point footer height. These drive the grouped layout below.
class Titled : public Rows {
public:
    std::optional<std::string> titleForHeader(ui::TableView&, int section) override {
        return "Section " + std::to_string(section);
    }
    std::optional<double> heightForFooter(ui::TableView&, int) override { return 10; }
};

TEST_F(TableViewTest, GroupedSectionsLayOutHeadersRowsAndFooters) {
    auto titled = std::make_shared<Titled>();
    titled->counts = {2, 3};
    auto grouped = ui::make<ui::TableView>(Rect(0, 0, 320, 600), ui::TableViewStyle::Grouped);
    grouped->registerCell("row", [] { return ui::make<CountingCell>(); });
    grouped->setDataSource(titled);
    grouped->setDelegate(titled);
    auto header = ui::make<ui::View>(Rect(0, 0, 100, 50));
    grouped->setTableHeaderView(header);
    grouped->reloadData();

    // The header view keeps its height of 50 but takes the table's width.
    EXPECT_EQ(header->frame(), Rect(0, 0, 320, 50));
    EXPECT_EQ(grouped->rectForHeader(0), Rect(0, 50, 320, 38));
    EXPECT_EQ(grouped->rectForRow({0, 0}), Rect(0, 88, 320, 44));
    EXPECT_EQ(grouped->rectForFooter(0), Rect(0, 176, 320, 10));
    // Section 0 takes a 38-point header at 50, rows at 88 and 132, and a footer at 176..186.
    // Section 1's header ends at 186 + 38 = 224, so its row 2 starts at 224 + 2 * 44 = 312. The
    // total height is 186 + 38 + 3 * 44 + 10 = 366.
    EXPECT_EQ(grouped->rectForRow({1, 2}), Rect(0, 186 + 38 + 88, 320, 44));
    EXPECT_EQ(grouped->contentSize().height, 186 + 38 + 132 + 10);
    auto shown = std::dynamic_pointer_cast<ui::TableViewHeaderFooterView>(grouped->headerViewForSection(1));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->existingTextLabel()->text(), "Section 1");
    // Footer 0 has a height but neither a title nor a view, so no footer view exists.
    EXPECT_EQ(grouped->footerViewForSection(0), nullptr) << "no title and no view: nothing to show";
}

}  // namespace
