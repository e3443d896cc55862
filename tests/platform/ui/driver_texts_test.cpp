// Views the toolkit does not know, found by the texts they list (ui::View::shownTexts) and shown by
// the renderer: an app's chart, a cell that draws its own row, a tile inside a plain cell.
#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "platform/ui/gesture.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/text_field.h"

namespace drivertest {
namespace {

// Draws its title and figure itself: no labels inside. Counts taps.
class SalesChart : public ui::View {
public:
    // title and figure are drawn by the chart itself and reported only through shownTexts. Tests
    // change figure to check that searches read the list fresh each time.
    std::string title = "本月销量";
    std::string figure = "1,204 件";
    // Counted by the tap recognizer added in init.
    int taps = 0;

    std::string className() const override { return "SalesChart"; }
    std::vector<std::string> shownTexts() const override { return {title, figure}; }
    // View::init runs first, then the tap recognizer is attached. Its target captures this and
    // bumps taps on each recognized tap.
    void init() override {
        View::init();
        auto recognizer = ui::make<ui::TapGestureRecognizer>();
        recognizer->addTarget([this](ui::GestureRecognizer&) { ++taps; });
        addGestureRecognizer(recognizer);
    }
};

// A row that draws its order number itself.
class OrderCell : public ui::TableViewCell {
public:
    using TableViewCell::TableViewCell;
    // cellForRow sets this on every dequeue, so a reused cell reports its current row's order.
    std::string order;
    std::string className() const override { return "OrderCell"; }
    std::vector<std::string> shownTexts() const override { return {order}; }
};

// Rows of OrderCell, or of plain cells holding a photo tile (a SalesChart stands in) beside a field.
class Orders : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // One row per entry. Rows index straight into this vector.
    std::vector<std::string> orders;
    // False gives OrderCell rows. True gives plain cells, each holding a tile and a field.
    bool plainCellsWithTiles = false;
    // Row numbers in the order didSelectRow reported them.
    std::vector<int> selected;

    int numberOfSections(ui::TableView&) override { return 1; }
    int numberOfRows(ui::TableView&, int) override { return static_cast<int>(orders.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, const ui::IndexPath& path) override {
        // numberOfRows returns orders.size(), so path.row is always in range here.
        const auto& order = orders[static_cast<std::size_t>(path.row)];
        if (!plainCellsWithTiles) {
            // The cast holds because makeTable registers "order" with a factory that builds an
            // OrderCell.
            auto cell = std::static_pointer_cast<OrderCell>(table.dequeue("order", path));
            cell->order = order;
            return cell;
        }
        auto cell = table.dequeue("plain", path);
        // Parts are added only to a fresh cell. A reused cell keeps its tile and field, and only
        // the tile's texts are reset below.
        if (cell->contentView()->subviews().empty()) addParts(*cell);
        // Index 0 is the tile because addParts adds it before the field.
        auto tile = std::static_pointer_cast<SalesChart>(cell->contentView()->subviews()[0]);
        tile->title = order;
        // The second text is the same for every row, so rows differ only by title.
        tile->figure = "照片";
        return cell;
    }
    void didSelectRow(ui::TableView&, const ui::IndexPath& path) override { selected.push_back(path.row); }

private:
    static void addParts(ui::TableViewCell& cell) {
        auto tile = ui::make<SalesChart>();
        tile->setFrame({15, 5, 120, 34});
        // With the tile's touches off, a tap on it does not stop at the tile.
        tile->setUserInteractionEnabled(false);
        cell.contentView()->addSubview(tile);
        auto note = ui::make<ui::TextField>();
        // The field sits at x 240, to the right of the tile at x 15 to 135.
        note->setFrame({240, 5, 120, 34});
        note->setPlaceholder("备注");
        cell.contentView()->addSubview(note);
    }
};

class DriverTextsTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        screen = showScreen("ReportScreen");
    }
    // Orders are set before the data source, so the first load sees them.
    std::shared_ptr<ui::TableView> makeTable(std::vector<std::string> orders, bool plainCellsWithTiles) {
        source->orders = std::move(orders);
        source->plainCellsWithTiles = plainCellsWithTiles;
        auto table = add<ui::TableView>(screen, {0, 100, 375, 300});
        table->registerCell("order", [] { return ui::make<OrderCell>(ui::TableViewCellStyle::Default, "order"); });
        table->registerCell("plain",
                            [] { return ui::make<ui::TableViewCell>(ui::TableViewCellStyle::Default, "plain"); });
        // Rows are 44 points in a 300-point table, so every row used in these tests fits on
        // screen.
        table->setRowHeight(44);
        table->setDataSource(source);
        table->setDelegate(source);
        // Pumping lets the table load its rows before any search runs.
        driver->pump();
        return table;
    }

    std::shared_ptr<ui::View> screen;
    // One object serves as both data source and delegate. It is shared so the table can hold it.
    std::shared_ptr<Orders> source = std::make_shared<Orders>();
};

TEST_F(DriverTextsTest, AViewThatListsItsTextsIsFoundTappedAndRendered) {
    auto chart = add<SalesChart>(screen, {20, 100, 200, 120});
    driver->pump();

    // Both listed texts match exactly, and a substring of the figure matches through
    // textContaining. Each finds the chart itself.
    for (const auto& query : {by::text("本月销量"), by::text("1,204 件"), by::textContaining("1,204")}) {
        SCOPED_TRACE(query.describe());
        auto found = driver->find(query);
        ASSERT_TRUE(found) << found.reason();
        EXPECT_EQ(found.get(), chart);
    }
    // The tap reaches the tap recognizer added in init.
    ASSERT_TRUE(driver->tap(by::text("本月销量")));
    EXPECT_EQ(chart->taps, 1);
    // With frames on, each listed text is quoted after the class name, followed by the frame.
    EXPECT_EQ(driver->render({.frames = true}),
              "status bar: default\n"
              "ReportScreen\n"
              "  SalesChart \"本月销量\" \"1,204 件\" @(20, 100, 200, 120)\n");

    // What it lists now is what is found and shown.
    chart->figure = "1,300 件";
    // After the figure changes, the old text no longer matches and the new one does.
    EXPECT_FALSE(driver->exists(by::text("1,204 件")));
    EXPECT_TRUE(driver->exists(by::text("1,300 件")));
    // Hiding the chart removes it from both searches and the render.
    chart->setHidden(true);
    EXPECT_FALSE(driver->exists(by::text("本月销量")));
    EXPECT_EQ(driver->render(), "status bar: default\nReportScreen\n");
}

TEST_F(DriverTextsTest, ACellThatDrawsItsTextIsFoundSelectedAndRenderedByIt) {
    auto table = makeTable({"订单 1001", "订单 1002", "订单 1003"}, false);
    // selectRow finds the row by the text the cell lists and sends didSelectRow for row 1.
    ASSERT_TRUE(driver->selectRow(table, "订单 1002"));
    EXPECT_EQ(source->selected, std::vector<int>{1});
    auto found = driver->find(by::text("订单 1003"));
    ASSERT_TRUE(found) << found.reason();
    // The match is the cell itself, since OrderCell is what lists the order text.
    EXPECT_EQ(found.get()->className(), "OrderCell");
    EXPECT_EQ(pt::renderView(table),
              "TableView\n"
              "  section 0\n"
              "    row 0 OrderCell \"订单 1001\"\n"
              "    row 1 OrderCell \"订单 1002\" selected\n"
              "    row 2 OrderCell \"订单 1003\"\n");
}

// A plain cell lists the texts of the views inside it, the app's own included, but not what a field
// in it holds: a search for the placeholder finds the field, not the row around it.
TEST_F(DriverTextsTest, APlainCellListsTheTextsOfAnAppViewInsideItButLeavesFieldsTheirOwn) {
    // Plain cells: each holds a tile and a field.
    auto table = makeTable({"门头照", "营业执照"}, true);
    // The row is found by a text that only its tile lists.
    ASSERT_TRUE(driver->selectRow(table, "营业执照"));
    EXPECT_EQ(source->selected, std::vector<int>{1});
    auto cell = table->cellForRow({0, 0});
    ASSERT_TRUE(cell);
    // The cell's list is the tile's two texts, without the field's placeholder.
    EXPECT_EQ(cell->shownTexts(), (std::vector<std::string>{"门头照", "照片"}));

    // One field per row, each with the same placeholder.
    EXPECT_EQ(driver->findAll(by::text("备注")).size(), 2u);
    // .in(cell) narrows the search to row 0, so the match is no longer ambiguous.
    auto field = driver->find(by::text("备注").in(cell));
    ASSERT_TRUE(field) << field.reason();
    EXPECT_EQ(field.get()->className(), "TextField");
    ASSERT_TRUE(driver->typeText(field.get(), "朝南"));
    // Typed text stays out of the cell's list, just as the placeholder did.
    EXPECT_EQ(cell->shownTexts(), (std::vector<std::string>{"门头照", "照片"})) << "typed text stays the field's";
    EXPECT_EQ(pt::renderView(table),
              "TableView\n"
              "  section 0\n"
              "    row 0 TableViewCell\n"
              "      SalesChart \"门头照\" \"照片\"\n"
              "      TextField \"朝南\" focused\n"
              "    row 1 TableViewCell selected\n"
              "      SalesChart \"营业执照\" \"照片\"\n"
              "      TextField placeholder \"备注\"\n");
}

}  // namespace
}  // namespace drivertest
