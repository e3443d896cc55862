/*
 * Maps a row record's type string to the row view that shows it, through one static table holding
 * a reuse identifier and a factory per known type. Every public function goes through kindOf, so
 * an absent type or one missing from the table falls back the same way: the plain subtitle cell
 * "cee" for display, nothing registered, and height 0. registerRowCells puts the factories on a
 * table, and cellForRow dequeues by the same identifiers. bindRowCell hands the record to
 * whichever kit cell it receives. heightForRow either computes the height or asks the table to
 * measure a template.
 */
#include "onboarding_kit/form_cells/cell_types.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "foundation/helpers/string_helpers.h"
#include "onboarding_kit/form_cells/bussiness_cells.h"
#include "onboarding_kit/form_cells/choice_cells.h"
#include "onboarding_kit/form_model/bussiness_model.h"
#include "platform/ui/make.h"
#include "platform/ui/table_view.h"

namespace ui = platform::ui;

namespace onboarding_kit {

namespace {

struct RowKind {
    const char* reuseIdentifier;
    ui::TableView::CellFactory factory;
};

template <class Cell>
ui::TableView::CellFactory factoryOf() {
    return [] { return ui::make<Cell>(); };
}

// Built on the first call and shared afterwards. Keys are type strings, so "3" and any other
// unlisted type have no kind.
const std::map<std::string, RowKind>& kinds() {
    static const std::map<std::string, RowKind> table = {
        {"0", {kBussinessCellID, factoryOf<MVBussinessCell>()}},
        {"1", {kBussinessCellCodeID, factoryOf<MVBussinessCodeCell>()}},
        {"2", {kBussinessCellLocationID, factoryOf<MVBussinessLocationCell>()}},
        {"4", {kBussinessCellImageID, factoryOf<MVBussinessImageCell>()}},
        {"5", {kBussinessCellSelectedID, factoryOf<MVBussinessSelectedCell>()}},
        {"6", {kBussinessTopTitleCellID, factoryOf<MVBussinessTopTitleCell>()}},
        {"7", {kBussinessSortMoreCellID, factoryOf<MVBussinessSortMoreCell>()}},
    };
    return table;
}

const RowKind* kindOf(const std::optional<std::string>& type) {
    if (!type) return nullptr;
    auto found = kinds().find(*type);
    return found == kinds().end() ? nullptr : &found->second;
}

// Counts options the same way the multi-choice cell splits them, empty parts included: "A,,B"
// gives 3, and an empty or absent placeholder gives 0.
std::size_t optionCount(const BussinessBaseModel& row) {
    auto options = NSStringHelpers::nullWithStr(row.placeHolder);
    if (options.empty()) return 0;
    std::size_t n = 1;
    for (char c : options) n += c == ',' ? 1 : 0;
    return n;
}

}  // namespace

std::string reuseIdentifierForType(const std::optional<std::string>& type) {
    auto kind = kindOf(type);
    return kind ? kind->reuseIdentifier : kOtherRowCellID;
}

bool isKnownRowType(const std::optional<std::string>& type) { return kindOf(type) != nullptr; }

void registerRowCells(ui::TableView& table, const std::vector<std::string>& types) {
    for (const auto& [type, kind] : kinds()) {
        // An empty list registers every kind. A listed type missing from the table is never
        // visited, so it is ignored.
        if (!types.empty() && std::find(types.begin(), types.end(), type) == types.end()) continue;
        table.registerCell(kind.reuseIdentifier, kind.factory);
    }
}

std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, const ui::IndexPath& indexPath,
                                              const BussinessBaseModel& row) {
    // Dequeues by the same identifier registerRowCells registers. Unknown types get a new,
    // unregistered subtitle cell on each call.
    if (auto kind = kindOf(row.type)) return table.dequeue(kind->reuseIdentifier, indexPath);
    return ui::make<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, kOtherRowCellID);
}

void bindRowCell(ui::TableViewCell& cell, const std::shared_ptr<BussinessBaseModel>& row) {
    if (auto* text = dynamic_cast<MVBussinessCell*>(&cell)) return text->setModel(row);
    if (auto* code = dynamic_cast<MVBussinessCodeCell*>(&cell)) return code->setModel(row);
    if (auto* top = dynamic_cast<MVBussinessTopTitleCell*>(&cell)) return top->setModel(row);
    if (auto* longitude = dynamic_cast<MVBussinessLongitudeCell*>(&cell)) return longitude->setModel(row);
    if (auto* picker = dynamic_cast<MVBussinessSelectedCell*>(&cell)) return picker->setModel(row);
    if (auto* choice = dynamic_cast<MVBussinessSortMoreCell*>(&cell)) return choice->setModel(row);
    if (auto* location = dynamic_cast<MVBussinessLocationCell*>(&cell)) return location->setModel(row);
    if (auto* photo = dynamic_cast<MVBussinessImageCell*>(&cell)) return photo->setModel(row);
}

double heightForRow(ui::TableView& table, const std::shared_ptr<BussinessBaseModel>& row) {
    if (!row) return 0;
    auto kind = kindOf(row->type);
    if (!kind) return 0;
    const std::string& type = *row->type;
    if (type == "7") {
        auto n = optionCount(*row);
        if (n == 0) return 50;
        // Mirrors the grid of three buttons per line, adding 40 per extra line. For example,
        // "A,B,C,D" gives n = 4, ⌊3/3⌋ = 1 and a height of 90.5, while three options stay at 50.5.
        return 50.5 + 40 * std::floor(static_cast<double>(n - 1) / 3);
    }
    if (type == "2") {
        // The location row's fitting height depends on its address text, so the template is bound
        // to this record before it is measured.
        return table.heightWithTemplate(kind->reuseIdentifier, [&row](ui::TableViewCell& cell) {
            if (auto* location = dynamic_cast<MVBussinessLocationCell*>(&cell)) location->setModel(row);
        });
    }
    return table.heightWithTemplate(kind->reuseIdentifier);
}

}  // namespace onboarding_kit
