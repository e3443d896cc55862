/*
 * Loads the modules open in one market and computes each module row's layout. The view model's
 * command posts the plazaId, turns the reply's data array into modules, puts an all option in
 * front of the options of each module that has options, restores earlier choices from the input's
 * list, and wraps every module in a folded frame. The result goes out on the returned signal as
 * one value followed by completion. A frame's rects and cellHeight are only computed by
 * setOpenUnfoldView, so it must be called before the layout is read, and again after each fold or
 * unfold.
 */
#include "wholesaler_onboarding/wholesalers_choose_view_model.h"

#include <nlohmann/json.hpp>

#include "foundation/helpers/string_helpers.h"
#include "onboarding_kit/onboarding_service/wholesalers_view_model.h"
#include "platform/base/font.h"
#include "platform/ui/screen.h"
#include "service_api/app_config.h"
#include "service_api/wholesaler_onboarding_endpoints.h"

namespace {

using nlohmann::ordered_json;
using NSStringHelpers::nullWithStr;

// The height limit of 1e7 leaves the text free to wrap onto as many lines as it needs within
// maxWidth; a missing text is measured as nullWithStr's replacement.
platform::Size textSize(const std::optional<std::string>& text, double fontSize, double maxWidth) {
    return NSStringMV::calculatorLableRectWithSize(nullWithStr(text), platform::Size(maxWidth, 1e7), fontSize).size;
}

// Ids decide only when both modules carry a non-empty one; otherwise the names are compared, so
// two modules with no id and no name count as the same.
bool sameModule(const WholesalersChooseModel& a, const WholesalersChooseModel& b) {
    const std::string idA = nullWithStr(a.moduleId), idB = nullWithStr(b.moduleId);
    if (!idA.empty() && !idB.empty()) return idA == idB;
    return nullWithStr(a.moduleName) == nullWithStr(b.moduleName);
}

}  // namespace

// ---- WholesalersChooseFrame -------------------------------------------------------------------------

WholesalersChooseFrame::WholesalersChooseFrame(std::shared_ptr<WholesalersChooseModel> model)
    : model_(std::move(model)) {}

// The title may take the width less 96 points at font size 16, and the mark sits 5 points to its
// right, centred on the title's midline.
void WholesalersChooseFrame::setOpenUnfoldView(bool open) {
    openUnfoldView_ = open;
    const double w = platform::ui::Screen::main().bounds().width();
    const double rowHeight = wholesaler_onboarding::kFoldedRowHeight;
    const auto name = textSize(model_ ? model_->moduleName : std::nullopt, 16, w - 96);
    const auto mark = textSize(std::string(wholesaler_onboarding::kChosenMark), 13, 100);

    contentRect = platform::Rect(0, 0, w, rowHeight);
    iconRect = platform::Rect(15, 10.5, 30, 30);
    arrowRect = platform::Rect(w - 36, 22, 14, 7);
    titleRect = platform::Rect(60, (rowHeight - name.height) / 2, name.width, name.height);
    hasSelectedRect = platform::Rect(titleRect.maxX() + 5, titleRect.midY() - mark.height / 2, mark.width, mark.height);
    centerLineRect = platform::Rect(15, 50.5, w - 15, 0.5);
    // Folded, the row ends under the centre line at 50.5 + 0.5 = 51 points, and btnRects keeps
    // whatever an earlier unfolding left in it.
    if (!open) {
        cellHeight = centerLineRect.maxY();
        return;
    }
    btnRects.clear();
    // Four option buttons per row share the width left after 60 points on the left and three
    // 15-point gaps. With a width of 375, b = 63.75, and option 5 falls in column 1, row 1 at x =
    // 60 + 78.75 = 138.75 and y = 15 + 45 = 60.
    const double b = (w - 120) / 4;
    const std::size_t n = model_ ? model_->selectData.size() : 0;
    double bottom = 0;
    for (std::size_t i = 0; i < n; ++i) {
        platform::Rect rect(60 + static_cast<double>(i % 4) * (b + 15), 15 + static_cast<double>(i / 4) * 45, b, 30);
        btnRects.push_back(rect);
        bottom = rect.maxY();
    }
    // The option grid starts below the folded row and ends 15 points under the last button. With
    // no options it is still 15 points tall.
    collRect = platform::Rect(0, rowHeight, w, bottom + 15);
    bottomLineRect = platform::Rect(0, collRect.size.height - 0.5, w, 0.5);
    cellHeight = rowHeight + collRect.size.height;
}

// ---- WholesalersChooseViewModel -----------------------------------------------------------------------

WholesalersChooseViewModel::DataCommand& WholesalersChooseViewModel::dataCommand() {
    // The command is built on first use and then reused, so every call runs the same command over
    // run.
    if (!command_) {
        command_.emplace([this](const Input& input) { return run(input); });
    }
    return *command_;
}

platform::Signal<WholesalersChooseViewModel::Result> WholesalersChooseViewModel::run(const Input& input) {
    platform::Subject<Result> subject;
    // Only the vector is copied; its records are shared with the caller, so restoring choices
    // reads the caller's current flags.
    const WholesalersChooseList earlier = input.selectedArray;  // a snapshot of the list, not of the records
    // Each request emits exactly one result, success or error, and then completes, so a subscriber
    // sees a single value per execution.
    auto finish = [subject](Result result) {
        subject.sendNext(result);
        subject.sendCompleted();
    };
    auto signal = subject.signal();
    MVManageTool::mv_postWithURL(
        foundation::config().wholesaleHost() + wholesaler_onboarding::kModuleListByPlazaPath, false,
        MVManageTool::tranformParameter(ordered_json{{"plazaId", input.plazaId}}),
        [this, finish, earlier, alive = std::weak_ptr<void>(alive_)](const ordered_json& reply) {
            auto result = std::make_shared<WholesalersChooseSuccessModel>();
            // A reply that is not an object, lacks data, or has null data becomes the NoData error
            // with kNoModulesCode instead of an empty module list.
            auto data = reply.is_object() ? reply.find("data") : reply.end();
            if (!reply.is_object() || data == reply.end() || data->is_null()) {
                result->error = foundation::FailureRecord(
                    platform::Error(onboarding_kit::kSellerDomain, wholesaler_onboarding::kNoModulesCode,
                                    ordered_json{{foundation::kErrorStrKey, wholesaler_onboarding::kNoModulesText}}),
                    {foundation::ServiceFailure::Kind::NoData, std::to_string(wholesaler_onboarding::kNoModulesCode),
                     wholesaler_onboarding::kNoModulesText});
                return finish(result);
            }
            std::vector<std::shared_ptr<WholesalersChooseFrame>> frames;
            for (auto& module : modulesFromData(*data, earlier)) {
                auto frame = std::make_shared<WholesalersChooseFrame>(module);
                frame->setOpenUnfoldView(false);
                frames.push_back(std::move(frame));
            }
            // rows_ is written only while alive_ still exists, so a reply arriving after the view
            // model is gone only reaches the signal.
            if (!alive.expired()) rows_ = frames;
            result->WholesalersChooseArray = std::move(frames);
            finish(result);
        },
        [finish](const foundation::ServiceFailure& failure) {
            auto result = std::make_shared<WholesalersChooseSuccessModel>();
            result->error = onboarding_kit::sellerError(failure);
            finish(result);
        });
    return signal;
}

WholesalersChooseList WholesalersChooseViewModel::modulesFromData(const ordered_json& data,
                                                                  const WholesalersChooseList& earlier) {
    WholesalersChooseList modules;
    // Data that is not an array yields no modules, and items that are not objects are skipped one
    // by one.
    if (!data.is_array()) return modules;
    for (const auto& item : data) {
        if (!item.is_object()) continue;
        auto module = WholesalersChooseModel::fromReply(item);
        // The all option goes in front only when the module has options, so a module without
        // options keeps an empty selectData.
        if (!module->selectData.empty()) {
            auto all = std::make_shared<WholesalersChooseSortModel>();
            all->key = wholesaler_onboarding::kAllOptionKey;
            all->value = wholesaler_onboarding::kAllOptionValue;
            module->selectData.insert(module->selectData.begin(), std::move(all));
        }
        modules.push_back(std::move(module));
    }
    if (!earlier.empty()) restoreChoice(modules, earlier);
    return modules;
}

void WholesalersChooseViewModel::restoreChoice(const WholesalersChooseList& modules,
                                               const WholesalersChooseList& earlier) {
    for (const auto& module : modules) {
        std::shared_ptr<WholesalersChooseModel> match;
        for (const auto& old : earlier) {
            // The loop does not stop at a match, so the last matching entry in the earlier list
            // wins.
            if (old && sameModule(*module, *old)) match = old;
        }
        if (!match) continue;
        module->hasSelected = match->hasSelected;
        // The all option can only end up chosen when there is at least one real option beside it.
        bool everyOther = module->selectData.size() > 1;
        for (std::size_t i = 0; i < module->selectData.size(); ++i) {
            auto& option = module->selectData[i];
            // The leading all option is left out here; its state is derived from the others
            // afterwards. An option with no earlier match keeps the flag fromReply gave it.
            if (i == 0 && nullWithStr(option->value) == wholesaler_onboarding::kAllOptionValue) continue;
            for (const auto& oldOption : match->selectData) {
                if (oldOption && nullWithStr(oldOption->value) == nullWithStr(option->value)) {
                    option->hasSelected = oldOption->hasSelected;
                }
            }
            everyOther = everyOther && option->hasSelected;
        }
        // With options [全部, A, B], A chosen earlier and B not, everyOther ends false, so 全部 shows
        // unchosen. With both chosen it shows chosen.
        if (!module->selectData.empty() &&
            nullWithStr(module->selectData[0]->value) == wholesaler_onboarding::kAllOptionValue) {
            module->selectData[0]->hasSelected = everyOther;
        }
    }
}
