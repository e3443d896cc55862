#pragma once
// The module chooser's data: the layout record of one row (computed when its fold state changes,
// never while the cell lays out) and the view model whose command runs the module request.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/service_client/manage_tool.h"
#include "platform/base/geometry.h"
#include "platform/reactive/command.h"
#include "platform/reactive/error.h"
#include "wholesaler_onboarding/wholesalers_choose_model.h"

namespace wholesaler_onboarding {

inline constexpr double kFoldedRowHeight = 51;
inline constexpr const char* kChosenMark = "(已选)";
// A successful reply without "data".
inline constexpr long kNoModulesCode = 232323;
inline constexpr const char* kNoModulesText = "暂无数据!";

}  // namespace wholesaler_onboarding

// The rectangles and height of one module row.
class WholesalersChooseFrame {
public:
    explicit WholesalersChooseFrame(std::shared_ptr<WholesalersChooseModel> model);

    const std::shared_ptr<WholesalersChooseModel>& model() const { return model_; }
    bool isOpenUnfoldView() const { return openUnfoldView_; }
    // Stores the flag and computes every rectangle and the height for the screen's width.
    void setOpenUnfoldView(bool open);

    platform::Rect contentRect, iconRect, titleRect, arrowRect, hasSelectedRect, centerLineRect, collRect,
        bottomLineRect;
    std::vector<platform::Rect> btnRects;
    double cellHeight = 0;

private:
    std::shared_ptr<WholesalersChooseModel> model_;
    bool openUnfoldView_ = false;
};

// The result of one run: exactly one of the two is set.
class WholesalersChooseSuccessModel : public SuccessModel {
public:
    WholesalersChooseSuccessModel() = default;
    std::optional<std::vector<std::shared_ptr<WholesalersChooseFrame>>> WholesalersChooseArray;
    std::optional<foundation::FailureRecord> error;
};

class WholesalersChooseViewModel {
public:
    struct Input {
        std::string plazaId;
        WholesalersChooseList selectedArray;
    };
    using Result = std::shared_ptr<WholesalersChooseSuccessModel>;
    using DataCommand = platform::Command<Input, Result>;

    // Made on first use; refuses to start while a run is in progress.
    DataCommand& dataCommand();
    const std::vector<std::shared_ptr<WholesalersChooseFrame>>& WholesalersChooseArray() const { return rows_; }

    // The modules of a reply's "data", each with "全部" in front of its options when it has any, the
    // earlier choice restored on them (restoreChoice).
    static WholesalersChooseList modulesFromData(const nlohmann::ordered_json& data,
                                                 const WholesalersChooseList& earlier);
    // A new module takes its chosen state, and its options' states by value, from the earlier record
    // of the same module only (same id when both have one, else same name). "全部" is then on exactly
    // when every other option is.
    static void restoreChoice(const WholesalersChooseList& modules, const WholesalersChooseList& earlier);

private:
    platform::Signal<Result> run(const Input& input);

    std::optional<DataCommand> command_;
    // A reply that comes after the view model has gone keeps its rows to itself.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::vector<std::shared_ptr<WholesalersChooseFrame>> rows_;
};
