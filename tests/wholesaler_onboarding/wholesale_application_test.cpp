// The wholesaler application end to end, as a merchant does it: signed in through the log-in screen,
// the "管理" tab's "厂商批发城入驻", the market and modules, every row of the form filled, the photos
// from the album, the SMS code, "确认提交"; then the application reopened under review, re-chosen,
// approved and rejected. Against the sandbox on 127.0.0.1 with the virtual clock.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "account/account_screens.h"
#include "account/login_text.h"
#include "foundation/shell/tab_bar_controller.h"
#include "foundation/user_store/user_tool.h"
#include "onboarding_kit/form_cells/bussiness_cells.h"
#include "onboarding_kit/form_cells/choice_cells.h"
#include "onboarding_kit/pickers/city_change_picker.h"
#include "onboarding_kit/pickers/send_pop_view.h"
#include "operations/home_view_controller.h"
#include "platform/base/settings.h"
#include "platform/testing/driver.h"
#include "platform/ui/alert_presenter.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "sandbox/account_routes.h"
#include "sandbox/merchant_routes.h"
#include "sandbox/onboarding_routes.h"
#include "sandbox/server.h"
#include "service_api/app_config.h"
#include "support/form_rows.h"
#include "support/sandbox_app_fixture.h"
#include "wholesaler_onboarding/choose_shop_view_controller.h"
#include "wholesaler_onboarding/wholesaler_screens.h"
#include "wholesaler_onboarding/wholesalers_choose_view_controller.h"
#include "wholesaler_onboarding/wholesalers_view_controller.h"

namespace {

namespace ui = platform::ui;
namespace by = platform::testing::by;
using nlohmann::ordered_json;
using platform::ui::IndexPath;


// Drives the wholesaler application through the real screens against the sandbox server, stepping
// the virtual clock so replies arrive before each check. Each fixture helper does one user action
// and then settles: opening the grid entry, picking a market and modules, typing into or picking
// for a row, fetching the SMS code, attaching an album photo, submitting. applyAsNewMerchant
// chains these into a first application. The tests then read the form's params, row texts and
// photo rows, the sent body and the record the sandbox stored. The trim helper strips spaces only
// and returns an empty string for empty or all-space text.
std::string trimmedCopy(const std::string& text) {
    const auto begin = text.find_first_not_of(' ');
    const auto end = text.find_last_not_of(' ');
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

class WholesaleApplicationTest : public testsupport::SandboxAppTest {
protected:
    void SetUp() override {
        SandboxAppTest::SetUp();
        // The camera is set off before each test. Every photo is then attached from the album.
        environment().settings().set("device.camera", "false");
    }
    void TearDown() override {
        // Neither the issued token, the password digest nor the SMS code reaches the log.
        expectNoSecretsInLog({sandbox::kSmsCode, "e14fcd72fc01736928c70c08a0328de5"});
        // The log check runs before the base teardown releases the app.
        SandboxAppTest::TearDown();
    }
    void releaseHeld() override {
        // The form pointer is dropped first so this fixture does not keep the controller alive
        // past the base release.
        form.reset();
        SandboxAppTest::releaseHeld();
    }

    // The app's clock moves in steps, each after the sandbox has answered the requests in flight.
    void settle(double seconds = 0.6) {
        // Time moves in whole 0.2 steps while t is below the target. The default 0.6 gives three
        // steps, while settle(0.3) gives two steps, that is 0.4 seconds.
        for (double t = 0; t < seconds; t += 0.2) {
            waitForReplies();
            driver->advance(0.2);
        }
        driver->pump();
    }
    std::string hudText() {
        auto current = hud().current();
        // Returns "(none)" when no HUD is showing, which never equals a real message.
        return current ? current->text : std::string("(none)");
    }
    bool hudShowed(const std::string& text) {
        // Searches the HUD history, so a message already dismissed still counts.
        for (const auto& record : hud().history()) {
            if (record.text == text) return true;
        }
        return false;
    }
    std::shared_ptr<ui::ViewController> top() { return tabStack(3)->topViewController(); }
    void waitForTop(const std::string& name) {
        // Each poll advances 0.1 seconds. On failure the message names the screen that was on top
        // instead.
        ASSERT_TRUE(driver->waitFor([&] {
            driver->advance(0.1);
            return top()->className() == name;
        })) << "top is " << top()->className();
        settle(0.6);
    }

    // The grid's entry; with an earlier application it opens the form directly.
    void tapEntry() {
        auto entry = driver->tap(by::text("厂商批发城入驻"));
        ASSERT_TRUE(entry) << entry.reason();
        ASSERT_TRUE(driver->waitFor([&] {
            driver->advance(0.1);
            // The wait ends on whichever screen the entry leads to: the market chooser for a first
            // application, the form otherwise.
            return top()->className() != "ManageViewController" && top()->className() != "RootScreen";
        }));
        settle(1);
    }
    // The form as the module chooser's "确定" leaves it, after its load has answered.
    void confirmModules() {
        ASSERT_TRUE(driver->tapBarItem("确定"));
        waitForTop("WholesalersViewController");
        form = std::dynamic_pointer_cast<WholesalersViewController>(top());
        ASSERT_TRUE(driver->waitFor([&] {
            driver->advance(0.1);
            // hasShowLoading going false marks the end of the form's load.
            return !form->hasShowLoading();
        }));
        settle(1);
    }
    void pickMarket(const std::string& name) {
        // The market list comes from the sandbox, so the name is polled for before it is tapped.
        // Afterwards the module chooser is waited for until its list is filled.
        ASSERT_TRUE(driver->waitFor([&] {
            driver->advance(0.1);
            return driver->exists(by::text(name));
        })) << driver->render();
        settle(0.5);
        ASSERT_TRUE(driver->tap(by::text(name)));
        waitForTop("WholesalersChooseViewController");
        auto chooser = std::dynamic_pointer_cast<WholesalersChooseViewController>(top());
        ASSERT_TRUE(driver->waitFor([&] {
            driver->advance(0.1);
            return !chooser->viewModel().WholesalersChooseArray().empty();
        }));
        settle(0.5);
    }
    void tapText(const std::string& text) {
        auto tapped = driver->tap(by::text(text));
        ASSERT_TRUE(tapped) << text << ": " << tapped.reason();
        settle(0.3);
    }

    std::string param(const std::string& key) const {
        auto found = form->paramDict().find(key);
        // Returns "(absent)" for a missing key or a non-string value, keeping both apart from a
        // stored empty string.
        return found != form->paramDict().end() && found->is_string() ? found->get<std::string>() : "(absent)";
    }
    // Returns "(none)" when the row has no input text.
    std::string text(int s, int r) const { return form->rowAt(s, r)->inputText.value_or("(none)"); }
    testsupport::FormRows rows() { return {*driver, form->tableView()}; }
    std::shared_ptr<ui::TableViewCell> cell(IndexPath path) { return rows().cell(path); }
    void type(IndexPath path, const std::string& typed) {
        // Editing is ended after typing, and the tests read the param right after this.
        ASSERT_TRUE(rows().typeInto(path, typed));
        ASSERT_TRUE(driver->endEditing()) << path.description();
        settle();
    }
    void chooseOption(IndexPath path, const std::string& value) {
        ASSERT_TRUE(rows().tapPicker(path));
        // The option list is a SendPopView, and it is waited for before an option text is tapped.
        ASSERT_TRUE(driver->waitFor([&] { return driver->exists(by::type<SendPopView>()); }));
        settle();
        tapText(value);
        settle();
    }
    void pickRegion() {
        // Opens the region picker on row 0 of section 3 and confirms whatever it shows.
        ASSERT_TRUE(rows().tapPicker({3, 0}));
        ASSERT_TRUE(driver->waitFor([&] { return driver->exists(by::type<CityChangePicker>()); }));
        settle();
        ASSERT_TRUE(driver->tap(by::text("完成")));
        settle(1);
    }
    void locate() {
        ASSERT_TRUE(driver->tap(cell({3, 1})));
        // Taps the location row, waits five virtual seconds in half-second steps, confirms with
        // the right bar item and waits again. The presented screen must then be gone.
        for (int i = 0; i < 10; ++i) driver->advance(0.5);
        ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Right));
        for (int i = 0; i < 10; ++i) driver->advance(0.5);
        ASSERT_FALSE(driver->presentedScreen());
    }
    void requestCode(IndexPath code) {
        auto row = std::dynamic_pointer_cast<MVBussinessCodeCell>(cell(code));
        ASSERT_TRUE(row);
        ASSERT_TRUE(driver->tap(row->codeBtn()));
        // After the sent message the code button must stay disabled for a while, and then the
        // sandbox code is typed in.
        ASSERT_TRUE(driver->waitFor([&] { return hudText() == "验证码已发送!"; }));
        settle(3);
        EXPECT_FALSE(row->codeBtn()->isEnabled());
        type(code, sandbox::kSmsCode);
    }
    void attach(IndexPath path) {
        auto photo = std::dynamic_pointer_cast<MVBussinessImageCell>(cell(path));
        ASSERT_TRUE(photo) << path.description();
        ASSERT_TRUE(driver->tap(photo->image1Btn()));
        ASSERT_TRUE(driver->pressAlertButton("从相册中选取"));
        settle(1);
        ASSERT_TRUE(driver->pickSamplePhoto());
        // The wait ends on success or on any HUD text containing the failure word, and the
        // expectation below then tells them apart.
        ASSERT_TRUE(driver->waitFor([&] { return hudText() == "上传成功!" || hudText().find("失败") != std::string::npos; }));
        EXPECT_EQ(hudText(), "上传成功!");
        settle(3);
    }
    void submit() {
        // Scrolls to the bottom so the confirm button is on screen and can be tapped.
        form->tableView()->setContentOffset({0, form->tableView()->contentSize().height - form->tableView()->bounds().height()});
        settle(0.2);
        auto tapped = driver->tap(form->confirmBtn());
        ASSERT_TRUE(tapped) << tapped.reason();
        // The wait ends once the HUD leaves the submitting text, whatever result follows.
        ASSERT_TRUE(driver->waitFor([&] { return hudText() != "正在提交"; }));
        settle(3);
    }
    std::vector<std::string> photoTitles() {
        std::vector<std::string> titles;
        for (auto& row : form->bussinessArray().at(static_cast<std::size_t>(form->imageSectionIndex()))->items) {
            // An untitled row shows as "?".
            titles.push_back(row->title.value_or("?"));
        }
        return titles;
    }

    // Flow 1: a new application from the grid to "确认提交".
    void applyAsNewMerchant() {
        signIn("13800000001");
        openManageTab();
        tapEntry();
        ASSERT_EQ(top()->className(), "ChooseShopViewController");
        pickMarket("华东酒水批发城");
        tapText("酒水");
        tapText("白酒");
        tapText("啤酒");
        tapText("日用百货");
        confirmModules();
        EXPECT_TRUE(hudShowed("主营零售，附带批发的商家请入驻线下店!"));
        // The return code reads 11000 on this first form and 299 after the submit.
        EXPECT_EQ(form->returnCode(), "11000");
        settle(4);

        type({0, 1}, "华东酒业");
        type({0, 2}, "王五");
        type({0, 3}, "3301021990010112345");
        // An ID typed with 19 characters keeps only the first 18 in the param.
        EXPECT_EQ(param("idcardNo"), "330102199001011234") << "the 19th character is cut";
        type({0, 4}, "赵六");
        // Spaces in the licence number are removed, so " 91 31 0000 " is sent as 91310000.
        type({1, 1}, " 91 31 0000 ");
        type({1, 2}, "华东酒业有限公司");
        chooseOption({1, 0}, "生产商");
        // The producer mode stores key "1" and shows no brand number. Its photo rows for wine plus
        // an uncategorised module include the general and wine production licences.
        EXPECT_EQ(param("shopMode"), "1");
        EXPECT_FALSE(form->hasShowBrandNum());
        EXPECT_EQ(photoTitles(), (std::vector<std::string>{"营业执照副本：", "前台照片：", "生产车间照片：", "生产许可证：",
                                                          "生产许可证(酒水)："}));
        pickRegion();
        locate();
        type({3, 2}, "3号楼");
        chooseOption({3, 3}, "月结");
        EXPECT_EQ(param("settlementType"), "3");
        // Attaches a photo to each of the five photo rows in section 4.
        for (int row = 0; row < 5; ++row) attach({4, row});
        requestCode({5, 1});
        submit();
    }

    // Set by confirmModules and by the tests, and released in releaseHeld.
    std::shared_ptr<WholesalersViewController> form;
};

TEST_F(WholesaleApplicationTest, ANewApplicationIsSubmittedAndReopensUnderReview) {
    applyAsNewMerchant();
    ASSERT_TRUE(hudShowed("提交申请成功!")) << hudText();
    EXPECT_EQ(form->statusLabel()->currentTitle(), std::optional<std::string>("审核中允许修改"));
    EXPECT_FALSE(form->statusLabel()->isHidden());
    EXPECT_EQ(form->returnCode(), "299");

    auto stored = sandbox::storedCertification(*server, "10001");
    EXPECT_EQ(stored["verifyStatus"], "1");
    auto body = ordered_json::parse(sandbox::lastCertificationSubmit(*server));
    // One entry per chosen module. The two sub-choices under wine are joined by a comma into its
    // business scope.
    ASSERT_TRUE(body["moduleIds"].is_array());
    EXPECT_EQ(body["moduleIds"].size(), 2u);
    EXPECT_EQ(body["moduleIds"][0]["businessScope"], "白酒,啤酒");
    EXPECT_EQ(body["businesslicenseno"], "91310000");
    const std::string address = body["address"].get<std::string>();
    EXPECT_TRUE(address.ends_with(" 3号楼")) << address;
    // The address ends with the typed detail after a space and has no leading or trailing spaces.
    EXPECT_EQ(address, trimmedCopy(address)) << "sent trimmed";
    const std::string wire = sandbox::lastCertificationSubmit(*server);
    // The raw body must hold no backslash-escaped slash. rfind with position 0 is a prefix test,
    // so the licence path must start with the upload path.
    EXPECT_EQ(wire.find("\\/"), std::string::npos) << "paths are written with a plain slash";
    EXPECT_EQ(body["businessLicenseImage"].get<std::string>().rfind("/upload/images/", 0), 0u);

    // Back goes to the grid; the entry now opens the form, which loads the application under review.
    ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Left));
    settle(1);
    ASSERT_EQ(top()->className(), "ManageViewController");
    tapEntry();
    waitForTop("WholesalersViewController");
    form = std::dynamic_pointer_cast<WholesalersViewController>(top());
    ASSERT_TRUE(driver->waitFor([&] {
        driver->advance(0.1);
        return !form->hasShowLoading();
    }));
    settle(1);
    EXPECT_EQ(form->statusLabel()->currentTitle(), std::optional<std::string>("审核中允许修改"));
    // While the status label shows, the table starts 40 points down.
    EXPECT_DOUBLE_EQ(form->tableView()->frame().origin.y, 40);
    EXPECT_EQ(text(0, 0), "酒水,日用百货");
    EXPECT_EQ(text(2, 0), "华东酒水批发城");
    EXPECT_EQ(text(2, 1), "李明(A01)");
    EXPECT_EQ(text(3, 2), "3号楼");
    EXPECT_EQ(text(3, 3), "月结");
    EXPECT_EQ(text(1, 0), "生产商");
    // The phone row is disabled once an application has loaded.
    EXPECT_FALSE(form->rowAt(form->phoneSectionIndex(), 0)->enable);
    EXPECT_EQ(photoTitles(), (std::vector<std::string>{"营业执照副本：", "前台照片：", "生产车间照片：", "生产许可证：",
                                                      "生产许可证(酒水)："}));
    for (const char* key : {"businessLicenseImage", "frontdoorPath", "shopDisplayPath", "productionLicenseImage",
                            "wineProductionPath"}) {
        EXPECT_EQ(param(key).rfind("/upload/images/", 0), 0u) << key << " " << param(key);
    }
    EXPECT_EQ(form->returnCode(), "299");
    EXPECT_TRUE(screenMatchesGolden("under_review"));

    // The market chosen again in that form: the market decides the referrer, the photos of rows that
    // stay are kept, and the submit stores the new market with its module.
    const std::string licence = param("businessLicenseImage");
    const std::string workshop = param("shopDisplayPath");
    ASSERT_TRUE(rows().tapPicker({2, 0}));
    waitForTop("ChooseShopViewController");
    pickMarket("日用百货批发城");
    tapText("日用百货");
    ASSERT_TRUE(driver->tapBarItem("确定"));
    waitForTop("WholesalersViewController");
    // The chooser returns to the same form instance rather than a new one.
    ASSERT_EQ(top(), form);
    EXPECT_EQ(text(2, 0), "日用百货批发城");
    // The new market sets the referrer row to its code alone and disables it.
    EXPECT_EQ(text(2, 1), "A02");
    EXPECT_FALSE(form->rowAt(2, 1)->enable);
    EXPECT_EQ(text(0, 0), "日用百货");
    // With only the uncategorised module, the wine licence row goes and its key is emptied, while
    // the kept rows hold their earlier photos.
    EXPECT_EQ(photoTitles(), (std::vector<std::string>{"营业执照副本：", "前台照片：", "生产车间照片：", "生产许可证："}));
    EXPECT_EQ(param("businessLicenseImage"), licence);
    EXPECT_EQ(param("shopDisplayPath"), workshop);
    EXPECT_EQ(param("wineProductionPath"), "");
    requestCode({5, 1});
    submit();
    auto again = sandbox::storedCertification(*server, "10001");
    // The resubmitted record holds the new market and its single module.
    EXPECT_EQ(again["plazaId"], "P1002");
    ASSERT_EQ(again["certModuleList"].size(), 1u);
    EXPECT_EQ(again["certModuleList"][0]["moduleId"], "M-DAILY-0001");
}

TEST_F(WholesaleApplicationTest, ModulesReChosenApprovedAndRejected) {
    // This account already has an application, so the entry opens the form directly.
    signIn("13800000021");
    openManageTab();
    tapEntry();
    waitForTop("WholesalersViewController");
    form = std::dynamic_pointer_cast<WholesalersViewController>(top());
    ASSERT_TRUE(driver->waitFor([&] {
        driver->advance(0.1);
        return !form->hasShowLoading();
    }));
    settle(1);
    EXPECT_EQ(text(2, 1), "李明(A01)");

    // The modules chooser shows the loaded choice; adding one brings its licence row.
    ASSERT_TRUE(rows().tapPicker({0, 0}));
    waitForTop("WholesalersChooseViewController");
    auto chooser = std::dynamic_pointer_cast<WholesalersChooseViewController>(top());
    ASSERT_TRUE(driver->waitFor([&] {
        driver->advance(0.1);
        return !chooser->viewModel().WholesalersChooseArray().empty();
    }));
    settle(0.5);
    // The chooser marks the loaded modules as already chosen.
    EXPECT_TRUE(driver->exists(by::textContaining("(已选)")));
    tapText("粮油");
    tapText("大米");
    ASSERT_TRUE(driver->tapBarItem("确定"));
    waitForTop("WholesalersViewController");
    ASSERT_EQ(top(), form);
    auto modules = ordered_json::parse(param("moduleIds"));
    // moduleIds is held as a JSON string. Adding grain makes three entries, and the first keeps
    // its earlier scope.
    ASSERT_EQ(modules.size(), 3u) << modules.dump();
    EXPECT_EQ(modules[0]["businessScope"], "白酒,啤酒");
    auto titles = photoTitles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), "生产许可证(粮油)："), titles.end());
    // The loaded image paths survive the re-choice.
    EXPECT_EQ(param("businessLicenseImage"), "/images/cert/licence.jpg");
    EXPECT_EQ(param("wineProductionPath"), "/images/cert/wine_production.jpg");
    EXPECT_EQ(text(2, 1), "李明(A01)");

    // Approved: everything locked but the modules row, whose chooser returns to an unchanged form.
    ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Left));
    settle(1);
    // The sandbox marks the stored application approved for the next load.
    sandbox::setCertificationStatus(*server, "10021", "2", "");
    tapEntry();
    waitForTop("WholesalersViewController");
    form = std::dynamic_pointer_cast<WholesalersViewController>(top());
    ASSERT_TRUE(driver->waitFor([&] {
        driver->advance(0.1);
        return !form->hasShowLoading();
    }));
    settle(1);
    EXPECT_EQ(form->statusLabel()->currentTitle(), std::optional<std::string>("审核通过不可修改资料"));
    EXPECT_FALSE(form->confirmBtn()->isEnabled());
    EXPECT_TRUE(screenMatchesGolden("approved"));
    // The params are saved so that the trip through the modules chooser can be shown to change
    // nothing.
    const auto before = form->paramDict();
    for (IndexPath picker : {IndexPath{1, 0}, IndexPath{2, 0}, IndexPath{3, 0}, IndexPath{3, 3}}) {
        auto cellView = std::dynamic_pointer_cast<MVBussinessSelectedCell>(cell(picker));
        ASSERT_TRUE(cellView);
        // Each picker cell refuses the tap while approved, and so does the photo button below. No
        // alert or new screen follows.
        EXPECT_FALSE(driver->tap(cellView->selectedBtn())) << picker.description();
    }
    auto photo = std::dynamic_pointer_cast<MVBussinessImageCell>(cell({4, 0}));
    ASSERT_TRUE(photo);
    EXPECT_FALSE(driver->tap(photo->image1Btn()));
    settle(1);
    EXPECT_EQ(top(), form);
    EXPECT_FALSE(environment().get<ui::AlertPresenter>().currentAlert());
    ASSERT_TRUE(rows().tapPicker({0, 0}));
    waitForTop("WholesalersChooseViewController");
    chooser = std::dynamic_pointer_cast<WholesalersChooseViewController>(top());
    ASSERT_TRUE(driver->waitFor([&] {
        driver->advance(0.1);
        return !chooser->viewModel().WholesalersChooseArray().empty();
    }));
    settle(0.5);
    ASSERT_TRUE(driver->tapBarItem("确定"));
    waitForTop("WholesalersViewController");
    EXPECT_EQ(form->paramDict(), before);
    EXPECT_EQ(form->statusLabel()->currentTitle(), std::optional<std::string>("审核通过不可修改资料"));

    // Rejected with a reason: the bar says so, the hint stays 4 s, a tap shows the reason.
    ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Left));
    settle(1);
    // Rejected with a reason that the status label's tap will show.
    sandbox::setCertificationStatus(*server, "10021", "3", "营业执照不清晰");
    tapEntry();
    waitForTop("WholesalersViewController");
    form = std::dynamic_pointer_cast<WholesalersViewController>(top());
    ASSERT_TRUE(driver->waitFor([&] {
        driver->advance(0.1);
        return !form->hasShowLoading();
    }));
    EXPECT_EQ(form->statusLabel()->currentTitle(), std::optional<std::string>("审核不通过，请点击查看原因"));
    bool held = false;
    for (const auto& record : hud().history()) {
        // The hint counts only if its HUD record lasted at least 4 seconds.
        if (record.text == "主营零售，附带批发的商家请入驻线下店!" && record.duration && *record.duration >= 4) held = true;
    }
    EXPECT_TRUE(held);
    // Lets the hint expire. The table is then scrolled to the top so the status label can be
    // tapped.
    settle(5);
    form->tableView()->setContentOffset({0, 0});
    ASSERT_TRUE(driver->tap(form->statusLabel()));
    auto alert = environment().get<ui::AlertPresenter>().currentAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), std::optional<std::string>("审核失败原因"));
    EXPECT_EQ(alert->message(), std::optional<std::string>("营业执照不清晰"));
    // Dismisses the reason alert.
    ASSERT_TRUE(driver->pressAlertButton("取消"));
}

}  // namespace
