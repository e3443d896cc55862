#pragma once
// The table of row types a form table follows: for a row record's type, which row view shows it
// (by reuse identifier), how the factories are registered, and how high the row is. The forms still
// choose delegates, selection style and which kinds they show.
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct BussinessBaseModel;

namespace platform::ui {
class TableView;
class TableViewCell;
struct IndexPath;
}  // namespace platform::ui

namespace onboarding_kit {

// The reuse identifier of a row of any type outside the table: a new plain subtitle cell each time.
inline constexpr const char* kOtherRowCellID = "cee";

// "kBussinessCellID" for "0", ... "kBussinessSortMoreCellID" for "7"; "cee" for any other type.
std::string reuseIdentifierForType(const std::optional<std::string>& type);
// Whether a type has a row view of its own.
bool isKnownRowType(const std::optional<std::string>& type);
// Registers the row views for these types (every kind when empty); other types need nothing.
void registerRowCells(platform::ui::TableView& table, const std::vector<std::string>& types = {});
// The row view for the row: a dequeued one of its kind, or a new subtitle cell "cee". Not bound.
std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                        const platform::ui::IndexPath& indexPath,
                                                        const BussinessBaseModel& row);
// Binds the record into a row view of the kit (setModel of its kind); other cells are left alone.
void bindRowCell(platform::ui::TableViewCell& cell, const std::shared_ptr<BussinessBaseModel>& row);
// Template height for "0", "1", "4", "5", "6"; the template bound to the row for "2"; 50, or 50.5 +
// 40 × ⌊(n − 1)/3⌋ for n options, for "7"; 0 for any other type.
double heightForRow(platform::ui::TableView& table, const std::shared_ptr<BussinessBaseModel>& row);

}  // namespace onboarding_kit
