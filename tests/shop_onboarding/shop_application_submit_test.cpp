// The submit of both shop forms: the log-in gate, the checks in the form's order with their messages,
// the request, and what a success or a failure changes; the agreement row's tick and link.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/helpers/color_helpers.h"
#include "foundation/web/progress_web_view_controller.h"
#include "platform/ui/button.h"
#include "service_api/app_config.h"
#include "shop_application_fixture.h"
#include "shop_onboarding/shop_form_descriptor.h"

namespace shoptest {
namespace {

// Adds helpers that open a form with every submit key filled and that count or settle submits.
class ShopSubmitTest : public ShopApplicationTest {
protected:
    // A form whose dictionary holds every key its submit carries.
    void openComplete(Form kind, int s = 0) {
        auto reply = applicationReply(kind);
        if (s == 1) reply["moduleId"] = kStoreType;
        openLoaded(kind, s, answerWith(reply));
        // The reply has no code, so it is put by hand. With s 1 a single store type replaces the
        // loaded pair.
        put(kind, "code", "888888");
        if (s == 1) put(kind, "storeType", "便利店");
    }
    const ShopFormDescriptor& descriptorOf(Form kind) {
        return kind == Form::AutoParts ? shop_onboarding::autoPartsFormDescriptor() : shop_onboarding::generalFormDescriptor();
    }
    std::size_t submits(Form kind) { return service.requestsTo(submitPathOf(kind)).size(); }
    void submitAndSettle() {
        tapConfirm();
        waitForReplies();
    }
};

TEST_F(ShopSubmitTest, EachRequiredKeyStopsWithItsMessageAndEachOptionalOneIsSentEmpty) {
    for (Form kind : {Form::AutoParts, Form::General}) {
        const int s = kind == Form::General ? 1 : 0;
        service.setDefault(submitPathOf(kind), ok());
        openComplete(kind, s);
        // The complete dictionary is captured once; each round puts every key back from it before
        // breaking one.
        const ordered_json complete = params();
        for (const auto& check : descriptorOf(kind).checks) {
            // Each check is tried three ways: key removed, empty string and "(null)". A required
            // check must stop with its message each time, while an optional one must let the
            // request through with "" for each of the three.
            for (const char* how : {"missing", "", "(null)"}) {
                SCOPED_TRACE(std::string(formName(kind)) + " " + check.key + " " + how);
                // Putting every captured key back also restores a key erased in the round before.
                for (const auto& [key, value] : complete.items()) put(kind, key, value.get<std::string>());
                if (std::string(how) == "missing") {
                    erase(kind, check.key);
                } else {
                    put(kind, check.key, how);
                }
                const std::size_t before = submits(kind);
                tapConfirm();
                if (check.required()) {
                    EXPECT_EQ(hudText(), check.message);
                    EXPECT_EQ(submits(kind), before);
                } else {
                    ASSERT_TRUE(driver->waitFor([&] { return submits(kind) == before + 1; }));
                    EXPECT_EQ(bodyOf(submitPathOf(kind), before)[check.key], "");
                    waitForReplies();
                }
                // The touch-blocking HUD goes before the next tap can land.
                driver->advance(5);
            }
        }
        waitForReplies();
        // No required check let a request through.
        std::size_t optional = 0;
        // Each optional check sends one request in each of its three rounds and a required one
        // sends none. For example, two optional checks should give 6 submits.
        for (const auto& check : descriptorOf(kind).checks) optional += check.required() ? 0 : 3;
        EXPECT_EQ(submits(kind), optional);
        navigation->popViewController(false);
        driver->pump();
        service.clearRequests();
    }
}

// Both storePath and shopName are missing, and the HUD shows the shop-name message, the check that
// comes earlier in the form's order.
TEST_F(ShopSubmitTest, TwoEmptyRequiredKeysShowTheEarlierMessage) {
    openComplete(Form::AutoParts);
    erase(Form::AutoParts, "storePath");
    erase(Form::AutoParts, "shopName");
    submitAndSettle();
    EXPECT_EQ(hudText(), "请输入店铺名称!");
    EXPECT_EQ(submits(Form::AutoParts), 0u);
}

TEST_F(ShopSubmitTest, ACompleteSubmitCarriesEveryKeyTheUserAndTheClientType) {
    for (Form kind : {Form::AutoParts, Form::General}) {
        for (int s : {0, 1}) {
            // AutoParts has no store-type module, so its s-1 round is skipped.
            if (kind == Form::AutoParts && s == 1) continue;
            SCOPED_TRACE(std::string(formName(kind)) + " s=" + std::to_string(s));
            service.setDefault(submitPathOf(kind), ok());
            openComplete(kind, s);
            // storeType is erased after openComplete put it, and the body is still expected to
            // carry it, as "".
            if (s == 1) erase(kind, "storeType");
            submitAndSettle();
            auto body = bodyOf(submitPathOf(kind));
            ASSERT_TRUE(body.is_object());
            EXPECT_EQ(body["userId"], "10001");
            EXPECT_EQ(body["clientType"], "1");
            EXPECT_EQ(body["code"], "888888");
            // Store type: only for its module, "" when nothing was chosen.
            if (kind == Form::General) {
                EXPECT_EQ(body.contains("storeType"), s == 1);
                if (s == 1) {
                    EXPECT_EQ(body["storeType"], "");
                }
            }
            for (const auto& check : descriptorOf(kind).checks) {
                // Checks that depend on the store-type module are not expected in the body when s
                // is 0.
                if (check.condition == shop_onboarding::kStoreTypeModuleChosen && s == 0) continue;
                EXPECT_TRUE(body.contains(check.key)) << check.key;
            }
            EXPECT_EQ(hudText(), "提交申请成功!");
            navigation->popViewController(false);
            driver->pump();
            service.clearRequests();
        }
    }
}

TEST_F(ShopSubmitTest, TheLicenceNumberIsSentWithoutSpacesWhileTheRowKeepsWhatWasTyped) {
    service.setDefault(submitPathOf(Form::General), ok());
    openComplete(Form::General, 0);
    // The licence row is found through the descriptor, since its index path differs between the
    // forms.
    const auto licence = form->descriptor().textPosition(0, "businessLicenseNumber").value();
    typeInto(licence, " 9144 0300 MA5 ");
    endEditing();
    submitAndSettle();
    // The spaces are stripped in the body only; the row keeps what was typed.
    EXPECT_EQ(bodyOf(submitPathOf(Form::General))["businessLicenseNumber"], "91440300MA5");
    EXPECT_EQ(row(licence)->inputText.value_or(""), " 9144 0300 MA5 ");
}

TEST_F(ShopSubmitTest, TheTyreShopSendsNoPermitEvenAfterAnUpload) {
    service.setDefault(submitPathOf(Form::AutoParts), ok());
    auto reply = applicationReply(Form::AutoParts);
    reply["repairPlantType"] = "轮胎店（维修或销售）";
    openLoaded(Form::AutoParts, 0, answerWith(reply));
    put(Form::AutoParts, "code", "888888");
    // Even an uploaded permit path is sent as "" for a tyre shop.
    put(Form::AutoParts, "transportPermitPath", "/upload/files/1/permit.jpg");
    submitAndSettle();
    EXPECT_EQ(bodyOf(submitPathOf(Form::AutoParts))["transportPermitPath"], "");
}

TEST_F(ShopSubmitTest, WithoutATokenTheLogInOpensWithNoHudAndNoRequest) {
    struct Case {
        const char* name;
        bool record;
    };
    // Two ways to be without a token: no stored user at all, or a stored user with a userId but no
    // token. Both open the log-in page with no HUD and no request.
    for (const Case& c : {Case{"no record", false}, Case{"no token", true}}) {
        SCOPED_TRACE(c.name);
        openComplete(Form::General);
        UserTool::removeUser();
        if (c.record) {
            LoginMember member;
            member.userId = "10001";
            UserTool::addUser(member);
        }
        service.clearRequests();
        submitAndSettle();
        driver->advance(1);
        EXPECT_EQ(stack().back(), "LoginViewController");
        EXPECT_EQ(hudText(), "(none)");
        EXPECT_EQ(service.requestCount(), 0u);
        navigation->popToRootViewController(false);
        driver->pump();
        // removeUser cleared the signed-in member, so it is stored again for the next round.
        LoginMember member;
        member.token = "T-1";
        member.userId = "10001";
        UserTool::addUser(member);
    }
}

TEST_F(ShopSubmitTest, ASuccessShowsTheBarMovesTheTableOnceAndLetsBackLeave) {
    service.setDefault(submitPathOf(Form::General), ok());
    // Starting from a 006 load, the dictionary is filled from the reply's string values, skipping
    // result and desc.
    openLoaded(Form::General, 0, fail("006", "暂无入驻申请"));
    auto reply = applicationReply(Form::General);
    for (auto& [key, value] : reply.items()) {
        if (key != "result" && key != "desc" && value.is_string()) put(Form::General, key, value.get<std::string>());
    }
    put(Form::General, "code", "888888");
    submitAndSettle();
    driver->advance(0.5);
    EXPECT_FALSE(form->statusLabel()->isHidden());
    EXPECT_EQ(form->statusLabel()->currentTitle().value_or(""), "审核中允许修改");
    EXPECT_FALSE(form->statusLabel()->isEnabled());
    EXPECT_EQ(table()->frame().origin.y, 40);
    // A success in this flow sets returnCode to "299", shows the in-review bar, which cannot be
    // tapped, and moves the table to y 40 while the rows stay enabled.
    EXPECT_EQ(form->returnCode().value_or(""), "299");
    EXPECT_TRUE(row({0, 0})->enable);
    // A second success sends again and does not move.
    driver->advance(5);
    submitAndSettle();
    driver->advance(0.5);
    EXPECT_EQ(submits(Form::General), 2u);
    EXPECT_EQ(table()->frame().origin.y, 40);
    driver->advance(5);
    // After a success, back leaves at once without the clearing alert.
    ASSERT_TRUE(back());
    driver->advance(1);
    EXPECT_FALSE(alert());
    EXPECT_EQ(stack().size(), 1u);
}

TEST_F(ShopSubmitTest, ASuccessAfterALoadedStateDoesNotMoveTheTable) {
    service.setDefault(submitPathOf(Form::General), ok());
    // Loading state "3" already put the table at y 40. The success below only retitles the bar,
    // and the phone-row lock from the load stays.
    auto reply = applicationReply(Form::General, "3");
    openLoaded(Form::General, 0, answerWith(reply));
    put(Form::General, "code", "888888");
    EXPECT_EQ(table()->frame().origin.y, 40);
    submitAndSettle();
    driver->advance(0.5);
    EXPECT_EQ(table()->frame().origin.y, 40);
    EXPECT_EQ(form->statusLabel()->currentTitle().value_or(""), "审核中允许修改");
    // The locks of the loaded state stay.
    EXPECT_FALSE(row(form->roles().phone)->enable);
}

TEST_F(ShopSubmitTest, AFailureShowsTheMessageAndChangesNothingElse) {
    // The failure's desc appears in the HUD; the bar, firstCommit, returnCode and table position
    // stay as before the submit.
    service.setDefault(submitPathOf(Form::AutoParts), fail("1404", "代理商编号不存在"));
    openComplete(Form::AutoParts);
    submitAndSettle();
    driver->advance(0.5);
    EXPECT_EQ(hudText(), "代理商编号不存在");
    EXPECT_TRUE(form->statusLabel()->isHidden());
    EXPECT_FALSE(form->firstCommit());
    EXPECT_FALSE(form->returnCode());
    EXPECT_EQ(table()->frame().origin.y, 0);
    // The checks' own changes stay; so do the added keys.
    EXPECT_EQ(param("userId"), "10001");
    EXPECT_EQ(param("clientType"), "1");
}

TEST_F(ShopSubmitTest, TheTickGovernsTheConfirmButtonAndTheTitleOpensTheFormsAgreement) {
    struct Case {
        Form kind;
        std::string name, title, page;
    };
    // Each form links its own agreement: the page title without its brackets, and a URL that is
    // the config's h5 host followed by the form's page path.
    for (const Case& c : {Case{Form::AutoParts, "《汽配申请入驻协议》", "汽配申请入驻协议", "/morvenlife/html/agreement2.html"},
                          Case{Form::General, "《专供店申请入驻协议》", "专供店申请入驻协议", "/morvenlife/html/agreement1.html"}}) {
        SCOPED_TRACE(formName(c.kind));
        openLoaded(c.kind, 0, fail("006", "暂无入驻申请"));
        toFooter();
        // The tick starts on, so the first tap turns it off and greys confirm, and the second tap
        // turns it back on.
        ASSERT_TRUE(driver->tap(form->protocolBtn()).ok());
        EXPECT_FALSE(form->confirmBtn()->isEnabled());
        EXPECT_EQ(form->confirmBtn()->backgroundColor(), UIColorMy::colorFormHexRGB("e1e1e1"));
        ASSERT_TRUE(driver->tap(form->protocolBtn()).ok());
        EXPECT_TRUE(form->confirmBtn()->isEnabled());
        EXPECT_TRUE(form->confirmBtn()->isSelected());
        EXPECT_EQ(form->confirmBtn()->backgroundColor(), UIColorMy::colorFormHexRGB("f75b47"));
        ASSERT_TRUE(driver->tap(by::text(c.name)).ok());
        driver->advance(1);
        auto page = std::dynamic_pointer_cast<ShareShowViewController>(navigation->topViewController());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->shareTitle(), c.title);
        EXPECT_EQ(page->share_url(), foundation::config().h5Host() + c.page);
        navigation->popToRootViewController(false);
        driver->pump();
    }
}

}  // namespace
}  // namespace shoptest
