#pragma once
// A shop application form pushed on the app's navigation stack, as the module chooser opens it, with
// the service API and the image host on two fake servers. A test may give the form a list of its own
// (written into a resources folder that otherwise mirrors the project's).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/stack_fixture.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "onboarding_kit/form_cells/bussiness_cells.h"
#include "onboarding_kit/form_cells/choice_cells.h"
#include "platform/base/environment.h"
#include "platform/data/defaults.h"
#include "platform/testing/driver.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/table_view.h"
#include "service_api/app_config.h"
#include "shop_onboarding/shop_form_descriptor.h"
#include "shop_onboarding/shop_form_view_controller.h"
#include "support/fake_server.h"
#include "support/form_rows.h"
#include "support/plist_fixtures.h"

namespace shoptest {

using nlohmann::ordered_json;
using platform::ui::IndexPath;
using shop_onboarding::ShopFormDescriptor;
using testsupport::Answer;

namespace ui = platform::ui;
namespace by = platform::testing::by;

inline constexpr const char* kPhone = "13800000001";
inline constexpr const char* kAutoParts = shop_onboarding::kAutoPartsModuleId;
inline constexpr const char* kStoreType = shop_onboarding::kStoreTypeModuleId;

enum class Form { AutoParts, General };

inline const char* formName(Form form) { return form == Form::AutoParts ? "auto-parts" : "general"; }

inline Answer ok(const std::string& payload = "") {
    return Answer::json(R"({"result":"000","desc":"成功")" + (payload.empty() ? "" : "," + payload) + "}");
}
inline Answer fail(const std::string& code, const std::string& desc) {
    return Answer::json(R"({"result":")" + code + R"(","desc":")" + desc + R"("})");
}

class ShopFormTest : public testsupport::StackScreenTest {
protected:
    void configure(platform::Environment::Options& options) override {
        options.settings[foundation::kServiceHostSetting] = service.baseUrl();
        options.settings[foundation::kImageHostSetting] = image.baseUrl();
        // A resources folder mirroring the project's, so a test can add lists of its own. Its files
        // are copies: the app reads no file through a link.
        resources = testsupport::makeTempDir("shop-form-resources");
        for (const auto& entry : std::filesystem::directory_iterator(testsupport::resourcesDir())) {
            if (entry.is_regular_file()) {
                std::filesystem::copy_file(entry.path(), resources / entry.path().filename());
            } else {
                std::filesystem::create_directory_symlink(entry.path(), resources / entry.path().filename());
            }
        }
        options.resourcesDir = resources;
    }
    void SetUp() override {
        StackScreenTest::SetUp();
        platform::defaults().setText(foundation::kPhoneStr, kPhone);
    }
    void TearDown() override {
        StackScreenTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(resources, ignored);
    }
    void releaseHeld() override {
        form.reset();
        StackScreenTest::releaseHeld();
    }

    // A list of the test's own under `name`, in place of nothing or of a shipped one.
    void writeList(const std::string& name, const ordered_json& sections) {
        std::filesystem::remove(resources / name);
        std::ofstream(resources / name) << testsupport::xmlPlist(sections);
    }

    std::shared_ptr<ShopFormViewController> open(Form kind, std::optional<std::string> moduleId,
                                                 std::optional<std::string> moduleName = std::string("便利店")) {
        std::shared_ptr<ShopFormViewController> made;
        if (custom) {
            made = platform::ui::make<ShopFormViewController>(*custom);
        } else if (kind == Form::AutoParts) {
            made = platform::ui::make<ShopBussinessViewController>();
        } else {
            made = platform::ui::make<MVNewBussinessInsideViewController>();
        }
        return push(made, std::move(moduleId), std::move(moduleName));
    }
    std::shared_ptr<ShopFormViewController> push(std::shared_ptr<ShopFormViewController> made,
                                                 std::optional<std::string> moduleId,
                                                 std::optional<std::string> moduleName) {
        form = std::move(made);
        form->setModuleId(std::move(moduleId));
        form->setModuleName(std::move(moduleName));
        navigation->pushViewController(form, false);
        driver->pump();
        // The loading overlay fades out.
        driver->advance(0.5);
        return form;
    }
    // The form as the module chooser opens it for that kind: the auto-parts module, or the general
    // form for the store-type module (s = 1) or another one (s = 0).
    std::shared_ptr<ShopFormViewController> openForm(Form kind, int s = 0) {
        if (kind == Form::AutoParts) return open(kind, std::string(kAutoParts), std::string("汽配"));
        return open(kind, s == 1 ? std::string(kStoreType) : std::string("0b1c2d3e4f"), std::string("便利店"));
    }

    std::shared_ptr<ui::TableView> table() const { return form->tableView(); }
    const ordered_json& params() const { return form->paramDict(); }
    std::string param(const std::string& key) const {
        auto found = params().find(key);
        return found != params().end() && found->is_string() ? found->get<std::string>() : std::string("(absent)");
    }
    std::shared_ptr<BussinessBaseModel> row(IndexPath path) const { return form->rowAt(path); }

    testsupport::FormRows rows() { return {*driver, table()}; }
    std::shared_ptr<ui::TableViewCell> cell(IndexPath path) { return rows().cell(path); }
    template <class Cell>
    std::shared_ptr<Cell> cellAs(IndexPath path) {
        return rows().cellAs<Cell>(path);
    }
    // Types into the text field of the row (replacing its text), then leaves the field as it is.
    void typeInto(IndexPath path, const std::string& text) { ASSERT_TRUE(rows().typeInto(path, text)); }
    // Ends editing the way the keyboard's owner does.
    void endEditing() { EXPECT_TRUE(driver->endEditing()) << "the field keeps the keyboard"; }

    ui::ProgressHUD& hud() { return environment().get<ui::ProgressHUD>(); }
    std::string hudText() {
        auto current = hud().current();
        return current ? current->text : std::string("(none)");
    }

    testsupport::FakeServer service;
    testsupport::FakeServer image;
    std::filesystem::path resources;
    std::shared_ptr<ShopFormViewController> form;
    // A descriptor of the test's own for the next open.
    std::optional<ShopFormDescriptor> custom;
};

}  // namespace shoptest
