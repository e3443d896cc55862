#pragma once
// The kit's test screen pushed on the app's navigation stack, at 375 × 667 (or another screen size),
// with the image host configured and image requests recorded.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/stack_fixture.h"
#include "onboarding_kit/form_model/bussiness_model.h"
#include "platform/base/environment.h"
#include "platform/ui/remote_image.h"
#include "platform/ui/screen.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "form_kit_screen.h"
#include "service_api/app_config.h"

namespace testsupport {

inline constexpr const char* kTestImageHost = "https://img.example";

// An enabled, tappable row; `edit` changes the rest.
inline std::shared_ptr<BussinessBaseModel> makeRow(std::string type, std::string title,
                                                   const std::function<void(BussinessBaseModel&)>& edit = {}) {
    auto row = std::make_shared<BussinessBaseModel>();
    row->type = std::move(type);
    row->title = std::move(title);
    row->enable = true;
    row->hasSelected = true;
    if (edit) edit(*row);
    return row;
}

inline BussinessSections oneSection(std::vector<std::shared_ptr<BussinessBaseModel>> rows) {
    auto group = std::make_shared<BussinessGroup>();
    group->items = std::move(rows);
    return {group};
}

class FormKitTest : public StackScreenTest {
protected:
    void configure(platform::Environment::Options& options) override {
        options.settings[foundation::kImageHostSetting] = kTestImageHost;
    }
    void SetUp() override {
        StackScreenTest::SetUp();
        images = std::make_shared<platform::ui::RecordingImageSource>();
        environment().install<platform::ui::RemoteImageSource>(images);
    }
    void releaseHeld() override {
        screen.reset();
        StackScreenTest::releaseHeld();
    }

    // Pushes the test screen over the root.
    std::shared_ptr<FormKitScreen> open(BussinessSections sections) {
        screen = platform::ui::make<FormKitScreen>(std::move(sections));
        navigation->pushViewController(screen, false);
        driver->pump();
        return screen;
    }

    // The row's view on screen (null when off screen or of another kind).
    template <class Cell>
    std::shared_ptr<Cell> cell(int section, int row) {
        return std::dynamic_pointer_cast<Cell>(screen->table->cellForRow(platform::ui::IndexPath{section, row}));
    }

    // The field that has the keyboard, if any.
    std::shared_ptr<platform::ui::TextField> focused() const {
        return std::dynamic_pointer_cast<platform::ui::TextField>(window->firstResponder());
    }

    std::shared_ptr<FormKitScreen> screen;
    std::shared_ptr<platform::ui::RecordingImageSource> images;
};

}  // namespace testsupport
