/*
 * Hosts the onboarding kit's row cells, avatar header, agreement footer and pickers in a grouped
 * table fed by a section list, for tests to drive. viewDidLoad builds the table and three bottom
 * buttons that open a pop-up of records, a pop-up of texts, or the region picker, using the pop
 * and picker fields that tests set beforehand. cellForRow gets each cell from the kit, makes the
 * screen its delegate and binds the model. Every callback appends one line to reports in arrival
 * order, and the edit and choice callbacks also write the value back into the row's model.
 */
#pragma once
// A small screen that hosts the onboarding kit's row views and pickers the way the application
// forms will: a grouped table fed by a section list, the avatar header, the agreement footer, and
// three buttons that open a pop-up list (of records or of texts) and the region picker. It is the
// delegate of everything, records every report in order and writes typed text back into the rows.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/shell/shop_base_view_controller.h"
#include "onboarding_kit/form_cells/bussiness_cells.h"
#include "onboarding_kit/form_cells/cell_types.h"
#include "onboarding_kit/form_cells/choice_cells.h"
#include "onboarding_kit/form_cells/protocol_view.h"
#include "onboarding_kit/form_model/bussiness_model.h"
#include "onboarding_kit/pickers/city_change_picker.h"
#include "onboarding_kit/pickers/send_pop_view.h"
#include "platform/ui/button.h"
#include "platform/ui/make.h"
#include "platform/ui/table_view.h"

namespace testsupport {

// Titles of the three bottom buttons, which tests tap by text.
inline constexpr const char* kOpenRecordsPop = "弹出选项";
inline constexpr const char* kOpenTextsPop = "弹出文字";
inline constexpr const char* kOpenRegionPicker = "选择地区";

// Formats a region choice as {key=value,...} in the container's iteration order. A comma goes
// before every pair but the first, because text is longer than the opening brace only after a pair
// has been written; an empty choice gives {}.
inline std::string describeChoice(const RegionChoice& dict) {
    std::string text = "{";
    for (const auto& [key, value] : dict) text += (text.size() > 1 ? "," : "") + key + "=" + value;
    return text + "}";
}

class FormKitScreen : public ShopBaseViewController,
                      public platform::ui::TableViewDataSource,
                      public platform::ui::TableViewDelegate,
                      public MVBussinessCellDelegate,
                      public MVBussinessTopTitleCellDelegate,
                      public MVBussinessCodeCellDelegate,
                      public MVBussinessSelectedCellDelegate,
                      public MVBussinessSortMoreCellDelegate,
                      public MVBussinessImageCellDelegate,
                      public ShopBussinessPhotoViewDelegate,
                      public ProtocolViewDelegate,
                      public SendPopViewDelegate,
                      public CityChangePickerDelegate {
public:
    // Height of the bottom button bar. The table ends this far above the view's bottom, so the
    // table and the bar do not overlap.
    static constexpr double kButtonBarHeight = 44;

    explicit FormKitScreen(BussinessSections list) : sections(std::move(list)) {}
    std::string className() const override { return "FormKitScreen"; }

    void viewDidLoad() override {
        ShopBaseViewController::viewDidLoad();
        namespace ui = platform::ui;
        // Below the navigation bar, as the forms are.
        setEdgesForExtendedLayout(ui::RectEdge::None);
        auto root = view();
        const auto bounds = root->bounds();
        // The table fills the view above the button bar and resizes with it.
        table = ui::make<ui::TableView>(platform::Rect{0, 0, bounds.size.width, bounds.size.height - kButtonBarHeight},
                                        ui::TableViewStyle::Grouped);
        table->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
        // Cell kinds are registered before the table first asks for cells.
        onboarding_kit::registerRowCells(*table);
        header = ui::make<ShopBussinessPhotoView>();
        header->setFrame({0, 0, bounds.size.width, 141});
        // The header, footer and table hold the screen weakly, while the screen owns them through
        // its header, footer and table fields.
        header->setDelegate(weakAs<FormKitScreen>());
        table->setTableHeaderView(header);
        footer = ui::make<ProtocolView>(platform::Rect{0, 0, bounds.size.width, 50});
        footer->setDelegate(weakAs<FormKitScreen>());
        table->setTableFooterView(footer);
        table->setDataSource(weakAs<FormKitScreen>());
        table->setDelegate(weakAs<FormKitScreen>());
        root->addSubview(table);

        const char* titles[] = {kOpenRecordsPop, kOpenTextsPop, kOpenRegionPicker};
        // Each button takes a third of the width: 125 each on a view 375 wide.
        const double width = bounds.size.width / 3;
        for (int i = 0; i < 3; ++i) {
            auto button = ui::make<ui::Button>(ui::ButtonType::System);
            button->setTitle(titles[i]);
            button->setFrame({width * i, bounds.size.height - kButtonBarHeight, width, kButtonBarHeight});
            button->setAutoresizingMask(ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleWidth);
            // The action holds the screen weakly, so once the screen is gone a tap does nothing.
            std::weak_ptr<FormKitScreen> weak = weakAs<FormKitScreen>();
            button->addAction(ui::ControlEvent::TouchUpInside, [weak, i](ui::Control&) {
                auto self = weak.lock();
                if (!self) return;
                // Index 2 opens the region picker, 0 opens the record pop-up and 1 opens the text
                // pop-up.
                if (i == 2) {
                    self->openRegionPicker();
                } else {
                    self->openPop(i == 0 ? self->popRecords : self->popTexts);
                }
            });
            root->addSubview(button);
        }
    }

    // ---- Openers, as the forms will call them ------------------------------------------------------
    void openPop(const std::vector<SendPopElement>& elements) {
        auto pop = SendPopView::initWithTitleArray(elements);
        // If popDelegate is set, it is used even when it holds an empty pointer, which leaves the
        // pop-up without a delegate. If it is unset, the screen is the delegate.
        pop->setDelegate(popDelegate ? *popDelegate : std::weak_ptr<SendPopViewDelegate>(weakAs<FormKitScreen>()));
        pop->setTitleString(popTitle);
        pop->setTag(popTag);
        pop->addPopView();
        pop->startAnimation();
        // Kept weakly, so tests can reach the pop-up while it is shown without keeping it alive.
        lastPop = pop;
    }
    void openRegionPicker() {
        // The picker covers the whole view and gets its own copy of provinces, so changes to the
        // list after opening do not reach it.
        auto picker = platform::ui::make<CityChangePicker>(view()->bounds());
        picker->setComponent(pickerComponent);
        picker->setDelegate(weakAs<FormKitScreen>());
        picker->setModelArrays(std::make_shared<std::vector<RegionMember>>(*provinces));
        picker->addToView(view());
        picker->startAnimation();
        lastPicker = picker;
    }
    void startCodeCountDown() {
        // Acts only while the most recently built code cell still exists.
        if (auto cell = codeCell.lock()) cell->setupCountDownWithCodeBtn(cell->codeBtn());
    }

    // ---- Table -------------------------------------------------------------------------------------
    int numberOfSections(platform::ui::TableView&) override { return static_cast<int>(sections.size()); }
    // There are no range checks, so section and row must come from the table itself.
    int numberOfRows(platform::ui::TableView&, int section) override {
        return static_cast<int>(sections[static_cast<std::size_t>(section)]->items.size());
    }
    std::shared_ptr<BussinessBaseModel> row(const platform::ui::IndexPath& path) const {
        return sections[static_cast<std::size_t>(path.section)]->items[static_cast<std::size_t>(path.row)];
    }
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const platform::ui::IndexPath& path) override {
        // Asks the kit for the cell that matches the row's type, then makes the screen the
        // delegate of whichever delegating kind the cell is.
        auto model = row(path);
        auto cell = onboarding_kit::cellForRow(tableView, path, *model);
        auto self = weakAs<FormKitScreen>();
        if (auto text = std::dynamic_pointer_cast<MVBussinessCell>(cell)) text->setDelegate(self);
        if (auto top = std::dynamic_pointer_cast<MVBussinessTopTitleCell>(cell)) top->setDelegate(self);
        if (auto code = std::dynamic_pointer_cast<MVBussinessCodeCell>(cell)) {
            code->setDelegate(self);
            // Remembers the last code cell built, for startCodeCountDown.
            codeCell = code;
        }
        if (auto picker = std::dynamic_pointer_cast<MVBussinessSelectedCell>(cell)) picker->setDelegate(self);
        if (auto choice = std::dynamic_pointer_cast<MVBussinessSortMoreCell>(cell)) choice->setDelegate(self);
        if (auto photo = std::dynamic_pointer_cast<MVBussinessImageCell>(cell)) photo->setDelegate(self);
        // Every cell kind except the location cell has its selection style turned off.
        if (!std::dynamic_pointer_cast<MVBussinessLocationCell>(cell)) {
            cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
        }
        // The cell is filled from the model once its delegate is in place.
        onboarding_kit::bindRowCell(*cell, model);
        return cell;
    }
    std::optional<double> heightForRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override {
        return onboarding_kit::heightForRow(tableView, row(path));
    }
    // Deselects at once and reports the row as section.row, for example "row 0.3".
    void didSelectRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override {
        tableView.deselectRow(path, true);
        reports.push_back("row " + std::to_string(path.section) + "." + std::to_string(path.row));
    }

    // ---- Row reports -------------------------------------------------------------------------------
    void mvBussinessCellDidEditText(MVBussinessCell& cell, const std::string& text) override {
        reports.push_back("edit " + cell.title()->text() + "=" + text);
        if (cell.model()) cell.model()->inputText = text;
    }
    void mvBussinessCellDidEndText(MVBussinessCell& cell, const std::string& text,
                                   platform::ui::TextField& field) override {
        // The end report adds the tag of the field that finished editing.
        reports.push_back("end " + cell.title()->text() + "=" + text + " tag " + std::to_string(field.tag()));
    }
    void mvBussinessCellDidClickSelectedBtn(MVBussinessCell& cell, platform::ui::Button&) override {
        reports.push_back("tapButton " + cell.title()->text());
    }
    void mvBussinessTopTitleCellDidEditText(MVBussinessTopTitleCell& cell, const std::string& text) override {
        reports.push_back("edit " + cell.title()->text() + "=" + text);
        if (cell.model()) cell.model()->inputText = text;
    }
    void mvBussinessTopTitleCellDidClickSelectedBtn(MVBussinessTopTitleCell& cell, platform::ui::Button&) override {
        reports.push_back("tapButton " + cell.title()->text());
    }
    void mvBussinessCodeCellDidEditText(MVBussinessCodeCell& cell, const std::string& text) override {
        reports.push_back("edit " + cell.title()->text() + "=" + text);
        if (cell.model()) cell.model()->inputText = text;
    }
    void mvBussinessCodeCellDidClickCodeBtn(MVBussinessCodeCell& cell, platform::ui::Button&) override {
        reports.push_back("codeButton " + cell.title()->text());
    }
    void mvBussinessSelectedCellDidClickSelectedBtn(MVBussinessSelectedCell& cell, platform::ui::Button&) override {
        // The tag comes from the cell's text field.
        reports.push_back("picker " + cell.title()->text() + " tag " + std::to_string(cell.textField()->tag()));
    }
    void mvBussinessSortMoreCellDidClickSortMoreWithStr(MVBussinessSortMoreCell& cell, const std::string& text) override {
        reports.push_back("choose " + text);
        // Writes the joined titles back as selectedTitle, so a later reload preselects them.
        if (cell.model()) cell.model()->selectedTitle = text;
    }
    void mvBussinessImageCellDidClickImageWithTag(MVBussinessImageCell& cell, int tag) override {
        reports.push_back("photo " + cell.title()->text() + " " + std::to_string(tag));
    }
    void shopBussinessPhotoViewDidClickPhoto(ShopBussinessPhotoView&, platform::ui::Button& button) override {
        // Compares the tapped button by identity with the header's logo button; any other button
        // reports "other".
        reports.push_back(std::string("avatar ") + (&button == header->logoImage().get() ? "logoImage" : "other"));
    }
    void protocolViewDidClickConfirmBtn(ProtocolView&, platform::ui::Button& button) override {
        // Reads the button's state when the callback arrives, so the report shows the state after
        // the toggle.
        reports.push_back(std::string("tick ") + (button.isSelected() ? "YES" : "NO"));
    }
    void protocolViewDidClickProtocolBtn(ProtocolView& view, platform::ui::Button&) override {
        reports.push_back("agreement " + view.protocolName());
    }
    void sendPopViewDidClickCellWithMember(SendPopView& pop, const SendPopElement& member) override {
        // Reports the entry's text, the pop-up's tag and whether the pop-up is still in a
        // superview, then keeps the entry in lastMember.
        reports.push_back("pop " + sendPopRowText(member) + " tag " + std::to_string(pop.tag()) +
                          (pop.superview() ? " shown" : " removed"));
        lastMember = member;
    }
    void sendPopViewDidClickSearchBarWithText(SendPopView&, const std::string& text,
                                              platform::ui::TableView&) override {
        reports.push_back("search " + text);
    }
    void cityChangePickerDidSelectedPickerViewWithDict(CityChangePicker&, RegionChoice dict) override {
        // Keeps every region choice it is handed, in arrival order, in handed.
        reports.push_back("region " + describeChoice(dict));
        handed.push_back(std::move(dict));
    }
    void cityChangePickerDidDoneWithDict(CityChangePicker& picker, RegionChoice dict) override {
        // Done and cancel both report whether the picker is still visible, judged by its alpha,
        // when the callback arrives.
        reports.push_back("done " + describeChoice(dict) + (picker.alpha() > 0 ? " open" : " closing"));
    }
    void cityChangePickerDidCancelWithDict(CityChangePicker& picker, RegionChoice dict) override {
        reports.push_back("cancel " + describeChoice(dict) + (picker.alpha() > 0 ? " open" : " closing"));
    }

    // The table reads rows from these shared models, so tests can change a model and then reload.
    BussinessSections sections;
    // Every report in arrival order, which tests compare as a whole.
    std::vector<std::string> reports;
    std::shared_ptr<platform::ui::TableView> table;
    std::shared_ptr<ShopBussinessPhotoView> header;
    std::shared_ptr<ProtocolView> footer;
    std::weak_ptr<MVBussinessCodeCell> codeCell;

    // Entries for the record and text pop-ups, read when the matching button is tapped.
    std::vector<SendPopElement> popRecords;
    std::vector<SendPopElement> popTexts;
    std::string popTitle = "请选择类型:";
    int popTag = 0;
    // Another delegate for the next pop-up (an empty one: no delegate).
    std::optional<std::weak_ptr<SendPopViewDelegate>> popDelegate;
    std::weak_ptr<SendPopView> lastPop;
    std::optional<SendPopElement> lastMember;

    // Passed to the picker's setComponent each time the picker opens.
    int pickerComponent = 3;
    // Tests fill this list, and each opening of the picker copies it.
    std::shared_ptr<std::vector<RegionMember>> provinces = std::make_shared<std::vector<RegionMember>>();
    std::weak_ptr<CityChangePicker> lastPicker;
    // Every dictionary the picker handed over, as received (tests change them to show they are copies).
    std::vector<RegionChoice> handed;
};

}  // namespace testsupport
