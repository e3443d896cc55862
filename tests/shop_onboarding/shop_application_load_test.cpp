// The earlier application: how a load reply refills rows and keys, the review state, the load's
// failures and the back rule.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/helpers/color_helpers.h"
#include "platform/net/image_loader.h"
#include "platform/ui/alert.h"
#include "platform/ui/button.h"
#include "shop_application_fixture.h"

namespace shoptest {
namespace {

// ---- Load apply ----------------------------------------------------------------------------------------

TEST_F(ShopApplicationTest, TheLoadPostsTheUserAndModuleAndEachFormRefillsItsRowsAndKeys) {
    // Each Expect pairs a row's index path with the text, or for photo rows the image path, that
    // the row must show after the load.
    struct Expect {
        IndexPath position;
        std::string text;
    };
    // s picks the general form's module: 1 means the store-type module. AutoParts always uses 0.
    struct Case {
        Form kind;
        int s;
        std::vector<Expect> texts;
        std::vector<Expect> photos;
    };
    // Region joins province, city and area into one text. The detail address "鼓楼广场 8号" is split at
    // its space into the located row and the house-number row, and the seller row shows the name
    // followed by the code in brackets. Row positions differ by form: AutoParts has its category
    // at (0,2) and the licence number alone in section 1, while General has licence number and
    // company in section 2. The photo order in section 4 differs as well.
    const Case cases[] = {
        {Form::AutoParts, 0,
         {{{0, 0}, "示例店"}, {{0, 1}, "王五"}, {{0, 2}, "汽车维修厂"}, {{0, 3}, "赵六"}, {{1, 0}, "91440300MA5"},
          {{2, 0}, "示例公司"}, {{3, 0}, "江苏省南京市鼓楼区"}, {{3, 1}, "鼓楼广场"}, {{3, 2}, "8号"},
          {{3, 3}, "周杰(A000001)"}, {{5, 0}, kPhone}},
         {{{4, 0}, "/images/seed/licence.jpg"}, {{4, 1}, "/images/seed/permit.jpg"}, {{4, 2}, "/images/seed/door.jpg"},
          {{4, 3}, "/images/seed/store.jpg"}}},
        {Form::General, 1,
         {{{0, 0}, "示例店"}, {{0, 1}, "王五"}, {{0, 2}, "赵六"}, {{2, 0}, "91440300MA5"}, {{2, 1}, "示例公司"},
          {{3, 0}, "江苏省南京市鼓楼区"}, {{3, 1}, "鼓楼广场"}, {{3, 2}, "8号"}, {{3, 3}, "周杰(A000001)"}, {{5, 0}, kPhone}},
         {{{4, 0}, "/images/seed/licence.jpg"}, {{4, 1}, "/images/seed/door.jpg"}, {{4, 2}, "/images/seed/store.jpg"},
          {{4, 3}, "/images/seed/hygiene.jpg"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(formName(c.kind));
        auto reply = applicationReply(c.kind);
        // With s 1 the reply's moduleId is changed to kStoreType so that it matches the module
        // openLoaded pushes; the moduleId key check below compares against the reply.
        if (c.s == 1) reply["moduleId"] = kStoreType;
        openLoaded(c.kind, c.s, answerWith(reply));
        const auto sent = bodyOf(loadPathOf(c.kind));
        // The load body must hold exactly these two keys: the member's userId and the module the
        // form was pushed with.
        EXPECT_EQ(sent, (ordered_json{{"userId", "10001"}, {"moduleId", c.s == 1 ? kStoreType : (c.kind == Form::AutoParts ? kAutoParts : "0b1c2d3e4f")}}));
        for (const auto& e : c.texts) {
            SCOPED_TRACE(e.position.description());
            ASSERT_TRUE(row(e.position));
            // value_or("(none)") keeps a row with no text apart from a row whose text is empty.
            EXPECT_EQ(row(e.position)->inputText.value_or("(none)"), e.text);
        }
        for (const auto& e : c.photos) {
            SCOPED_TRACE(e.position.description());
            ASSERT_TRUE(row(e.position));
            EXPECT_EQ(row(e.position)->image1Path.value_or("(none)"), e.text);
        }
        // These keys are copied from the reply unchanged. seller and moduleId are checked on their
        // own below, because the seller row shows a combined text while the key holds only the
        // code.
        for (const char* key : {"trademarkPath", "shopName", "principalName", "corporateName", "businessLicenseNumber",
                                "businessLicenseCompanyName", "province", "city", "area", "detailAddress", "longitude",
                                "latitude", "businessLicensePath", "doorPath", "storePath", "corporatePhone"}) {
            EXPECT_EQ(param(key), reply[key].get<std::string>()) << key;
        }
        EXPECT_EQ(param("seller"), "A000001");
        EXPECT_EQ(param("moduleId"), reply["moduleId"].get<std::string>());
        if (c.kind == Form::AutoParts) {
            EXPECT_EQ(param("repairPlantType"), "汽车维修厂");
            EXPECT_EQ(param("transportPermitPath"), "/images/seed/permit.jpg");
        } else {
            EXPECT_EQ(param("hygieneLicensePath"), "/images/seed/hygiene.jpg");
            EXPECT_EQ(param("storeType"), "便利店,水果店");
            // The store-type row at (1,0) shows the same comma-joined string as its selected
            // title.
            EXPECT_EQ(row({1, 0})->selectedTitle.value_or(""), "便利店,水果店");
        }
        // Nothing loaded with a review state: no bar.
        EXPECT_TRUE(form->statusLabel()->isHidden());
        // An empty verifiedStatus leaves firstCommit false as well as hiding the bar.
        EXPECT_FALSE(form->firstCommit());
        // Popping without animation and pumping closes this form before the next case pushes a
        // fresh one.
        navigation->popViewController(false);
        driver->pump();
    }
}

TEST_F(ShopApplicationTest, EmptyReplyValuesLeaveRowsAndKeysButTheRegionAndPlaceAreRewritten) {
    for (Form kind : {Form::AutoParts, Form::General}) {
        SCOPED_TRACE(formName(kind));
        // A null value, an empty string and the literal "(null)" all leave their key absent. The
        // seller row stays empty even though sellerName is given, because the code is empty. The
        // region and located rows are set to "" since the reply has no address fields.
        ordered_json reply = {{"result", "000"}, {"desc", "成功"}, {"shopName", nullptr}, {"seller", ""}, {"sellerName", "周杰"},
                              {"principalName", "(null)"}, {"verifiedStatus", ""}};
        openLoaded(kind, 0, answerWith(reply));
        EXPECT_EQ(param("shopName"), "(absent)");
        EXPECT_EQ(param("principalName"), "(absent)");
        EXPECT_EQ(param("seller"), "(absent)");
        EXPECT_EQ(row(form->roles().agentCode)->inputText.value_or("(none)"), "(none)");
        EXPECT_EQ(row(form->roles().region)->inputText.value_or("(none)"), "");
        EXPECT_EQ(row(form->roles().located)->inputText.value_or("(none)"), "");
        // The stored phone stays.
        EXPECT_EQ(param("corporatePhone"), kPhone);
        navigation->popViewController(false);
        driver->pump();
    }
}

TEST_F(ShopApplicationTest, TheRegionTextLeavesOutContainedNamesAndTheAddressSplitsAtTheFirstSpace) {
    struct Case {
        std::string province, city, area, address;
        std::string region, located, house;
    };
    // "A B C" splits at the first space only: located gets "A" and the house number gets "B C". A
    // city equal to its province is left out of the region, so "上海市" appears once. An address with
    // no space leaves the house-number row without text, and empty city and area give the province
    // alone.
    const Case cases[] = {
        {"江苏省", "南京市", "鼓楼区", "A B C", "江苏省南京市鼓楼区", "A", "B C"},
        {"上海市", "上海市", "黄浦区", "A", "上海市黄浦区", "A", "(unchanged)"},
        {"上海市", "", "", "", "上海市", "", "(unchanged)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto reply = applicationReply(Form::General);
        reply["province"] = c.province;
        reply["city"] = c.city;
        reply["area"] = c.area;
        reply["detailAddress"] = c.address;
        service.enqueue(loadPathOf(Form::General), answerWith(reply));
        // openForm is used here instead of openLoaded. The wait for any load request relies on
        // clearRequests at the end of each case emptying the log.
        openForm(Form::General);
        ASSERT_TRUE(driver->waitFor([&] { return !service.requestsTo(loadPathOf(Form::General)).empty(); }));
        waitForReplies();
        EXPECT_EQ(row(form->roles().region)->inputText.value_or(""), c.region);
        EXPECT_EQ(row(form->roles().located)->inputText.value_or(""), c.located);
        EXPECT_EQ(row(form->roles().houseNumber)->inputText.value_or("(unchanged)"), c.house);
        navigation->popViewController(false);
        driver->pump();
        // Clearing the log makes the next case's non-empty wait see only its own load.
        service.clearRequests();
    }
}

TEST_F(ShopApplicationTest, TheSellerRowShowsTheNameWithTheCodeOrTheCodeAloneAndTheKeyIsTheCode) {
    struct Case {
        std::string seller, name, shown, key;
    };
    // A name with a code shows "name(code)"; an empty name shows the code alone; an empty code
    // leaves the row without text and the key absent, even when a name is given.
    for (const Case& c : {Case{"A000001", "周杰", "周杰(A000001)", "A000001"}, Case{"A000001", "", "A000001", "A000001"},
                          Case{"", "周杰", "(none)", "(absent)"}}) {
        SCOPED_TRACE(c.seller + "/" + c.name);
        auto reply = applicationReply(Form::AutoParts);
        reply["seller"] = c.seller;
        reply["sellerName"] = c.name;
        openLoaded(Form::AutoParts, 0, answerWith(reply));
        EXPECT_EQ(row(form->roles().agentCode)->inputText.value_or("(none)"), c.shown);
        EXPECT_EQ(param("seller"), c.key);
        navigation->popViewController(false);
        driver->pump();
    }
}

TEST_F(ShopApplicationTest, ATyreShopLosesThePermitRowAnotherCategoryShowsItsPermit) {
    struct Case {
        std::string category;
        std::string permit;
        int photoRows;
        std::string permitKey;
        std::string firstTitle;
    };
    // A tyre-shop category drops the photo section to three rows, removes the permit key and gives
    // the first photo row a combined licence-or-permit title. Another category keeps four rows and
    // the permit. An empty category keeps four rows, but neither the key nor the permit row gets
    // the path.
    const Case cases[] = {
        {"轮胎店（维修或销售）", "/images/seed/permit.jpg", 3, "(absent)", "营业执照或道路运输许可证："},
        {"汽车维修厂", "/images/seed/permit.jpg", 4, "/images/seed/permit.jpg", "营业执照"},
        {"", "/images/seed/permit.jpg", 4, "(absent)", "营业执照"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        auto reply = applicationReply(Form::AutoParts);
        reply["repairPlantType"] = c.category;
        reply["transportPermitPath"] = c.permit;
        openLoaded(Form::AutoParts, 0, answerWith(reply));
        EXPECT_EQ(table()->numberOfRows(4), c.photoRows);
        EXPECT_EQ(param("transportPermitPath"), c.permitKey);
        // find only requires that the title contains firstTitle, so text around it does not
        // matter.
        EXPECT_NE(row({4, 0})->title.value_or("").find(c.firstTitle), std::string::npos);
        if (c.photoRows == 3) {
            // delModel holds the removed permit row, and the asserts below expect it to be left
            // with no path.
            ASSERT_TRUE(form->delModel());
            // The shop front and workshop photos move up with their paths.
            EXPECT_EQ(row({4, 1})->image1Path.value_or(""), "/images/seed/door.jpg");
            EXPECT_EQ(row({4, 2})->image1Path.value_or(""), "/images/seed/store.jpg");
            EXPECT_FALSE(form->delModel()->image1Path);
        } else {
            EXPECT_EQ(row({4, 1})->image1Path.value_or("(none)"), c.category.empty() ? "(none)" : c.permit);
        }
        navigation->popViewController(false);
        driver->pump();
    }
}

TEST_F(ShopApplicationTest, TheStoreTypeIsRestoredOnlyForItsModuleAndReasonsAreAppended) {
    // In both modules the rejection reasons from verifiedInfo end up in resonText, but the
    // storeType key is refilled only for the store-type module (s 1).
    for (int s : {1, 0}) {
        SCOPED_TRACE(s);
        auto reply = applicationReply(Form::General);
        if (s == 1) reply["moduleId"] = kStoreType;
        reply["verifiedInfo"] = "照片不清晰";
        openLoaded(Form::General, s, answerWith(reply));
        EXPECT_EQ(param("storeType"), s == 1 ? "便利店,水果店" : "(absent)");
        if (s == 1) {
            EXPECT_EQ(row({1, 0})->selectedTitle.value_or(""), "便利店,水果店");
        }
        EXPECT_EQ(form->resonText(), "照片不清晰");
        navigation->popViewController(false);
        driver->pump();
    }
}

TEST_F(ShopApplicationTest, OnlyAPlainAvatarPathIsFetchedFromTheImageHost) {
    // Only the first path, a plain path starting with one slash, leads to a fetch, and then as the
    // image host's base URL followed by the path. An empty path, a relative path, a path starting
    // with two slashes, a path containing "@" and a full URL each lead to no request.
    const std::string cases[] = {"/images/modules/a.png", "", "images/a.png", "//evil.example/a.png", "/a@evil.example",
                                 "https://evil.example/a.png"};
    auto& loader = environment().get<platform::ImageLoader>();
    for (const auto& path : cases) {
        SCOPED_TRACE(path);
        // Clearing the loader log per case keeps an earlier case's fetch out of this case's check.
        loader.clearRequestLog();
        auto reply = applicationReply(Form::AutoParts);
        reply["trademarkPath"] = path;
        openLoaded(Form::AutoParts, 0, answerWith(reply));
        std::vector<std::string> asked;
        for (const auto& r : loader.requestLog()) asked.push_back(r.url);
        if (path == "/images/modules/a.png") {
            EXPECT_EQ(asked, std::vector<std::string>{image.baseUrl() + path});
        } else {
            EXPECT_TRUE(asked.empty());
        }
        navigation->popViewController(false);
        driver->pump();
    }
}

// ---- Review state --------------------------------------------------------------------------------------

TEST_F(ShopApplicationTest, EachReviewStateShowsItsBarAndLocksOrUnlocksTheForm) {
    struct Case {
        std::string state;
        std::optional<std::string> bar;  // none: hidden
        bool tappable;
        double y;
        bool locked;
    };
    // "" hides the bar, leaves the table at y 0 and locks nothing. "1" shows a bar that cannot be
    // tapped and leaves the form editable. "2" locks the form. "3", and also an unknown value such
    // as "abc", show the rejected bar, which can be tapped. Whenever a bar shows, the table sits
    // at y 40.
    const Case cases[] = {
        {"", std::nullopt, false, 0, false},
        {"1", "审核中允许修改", false, 40, false},
        {"2", "审核通过不可修改资料", false, 40, true},
        {"3", "审核不通过，请点击查看原因", true, 40, false},
        {"abc", "审核不通过，请点击查看原因", true, 40, false},
    };
    for (const auto& c : cases) {
        for (int s : {0, 1}) {
            SCOPED_TRACE("state \"" + c.state + "\" s=" + std::to_string(s));
            auto reply = applicationReply(Form::General, c.state);
            if (s == 1) reply["moduleId"] = kStoreType;
            openLoaded(Form::General, s, answerWith(reply));
            auto bar = form->statusLabel();
            EXPECT_EQ(bar->isHidden(), !c.bar);
            if (c.bar) {
                EXPECT_EQ(bar->currentTitle().value_or(""), *c.bar);
            }
            EXPECT_EQ(bar->isEnabled(), c.tappable);
            EXPECT_EQ(table()->frame().origin.y, c.y);
            // firstCommit is true exactly when the reply carried a non-empty verifiedStatus.
            EXPECT_EQ(form->firstCommit(), !c.state.empty());
            // With no review state only the bar, frame and firstCommit are checked; the lock
            // checks apply to the other states.
            if (c.state.empty()) {
                navigation->popViewController(false);
                driver->pump();
                continue;
            }
            EXPECT_EQ(form->confirmBtn()->isEnabled(), !c.locked);
            // Confirm is grey e1e1e1 when locked and f75b47 otherwise.
            EXPECT_EQ(form->confirmBtn()->backgroundColor(), UIColorMy::colorFormHexRGB(c.locked ? "e1e1e1" : "f75b47"));
            EXPECT_EQ(form->protocolBtn()->isEnabled(), !c.locked);
            EXPECT_EQ(form->photoView()->logoImage()->isUserInteractionEnabled(), !c.locked);
            for (int section = 0; section < static_cast<int>(form->bussinessArray().size()); ++section) {
                for (int r = 0; r < table()->numberOfRows(section); ++r) {
                    const IndexPath at{section, r};
                    SCOPED_TRACE(at.description());
                    // Under any review state the phone row is disabled, locked or not; the next
                    // test shows the exception for an empty phone.
                    const bool phone = at == form->roles().phone;
                    EXPECT_EQ(row(at)->enable, !c.locked && !phone);
                    // Rows of type "5" also lose their selected state when the form is locked.
                    if (c.locked && row(at)->type == std::optional<std::string>("5")) {
                        EXPECT_FALSE(row(at)->hasSelected);
                    }
                }
            }
            if (c.locked) {
                EXPECT_FALSE(row(form->roles().located)->hasDisable);
                EXPECT_FALSE(row(form->roles().code)->hasDisable);
                if (s == 1) {
                    EXPECT_FALSE(row({1, 0})->hasSelected);
                }
            }
            navigation->popViewController(false);
            driver->pump();
        }
    }
}

TEST_F(ShopApplicationTest, AnEmptyPhoneRowIsNotLockedUnderReview) {
    // With no stored phone and an empty phone in the reply, the phone row has nothing in it and
    // stays enabled even under state "1".
    platform::defaults().remove(foundation::kPhoneStr);
    auto reply = applicationReply(Form::AutoParts, "1");
    reply["corporatePhone"] = "";
    openLoaded(Form::AutoParts, 0, answerWith(reply));
    EXPECT_TRUE(row(form->roles().phone)->enable);
}

TEST_F(ShopApplicationTest, TheRejectedBarShowsTheReasonsAndAnEmptyReasonShowsNothing) {
    // An empty verifiedInfo makes a tap on the rejected bar show no alert at all.
    for (const std::string reasons : {"营业执照照片不清晰", ""}) {
        SCOPED_TRACE(reasons);
        auto reply = applicationReply(Form::General, "3");
        reply["verifiedInfo"] = reasons;
        openLoaded(Form::General, 0, answerWith(reply));
        ASSERT_TRUE(driver->tap(form->statusLabel()).ok());
        if (reasons.empty()) {
            EXPECT_FALSE(alert());
        } else {
            ASSERT_TRUE(alert());
            EXPECT_EQ(alert()->title().value_or(""), "审核失败原因");
            EXPECT_EQ(alert()->message().value_or(""), reasons);
            EXPECT_EQ(alert()->buttonTitles(), std::vector<std::string>{"取消"});
            ASSERT_TRUE(driver->pressAlertButton("取消").ok());
            driver->pump();
        }
        navigation->popViewController(false);
        driver->pump();
    }
}

TEST_F(ShopApplicationTest, AnApprovedFormOpensNoPickerAndSendsNothing) {
    auto reply = applicationReply(Form::AutoParts, "2");
    openLoaded(Form::AutoParts, 0, answerWith(reply));
    // Clearing after the load means any request counted below would come from the taps.
    service.clearRequests();
    // The category row exists only on AutoParts, so role().category is optional and unwrapped
    // here.
    auto category = cellAs<MVBussinessSelectedCell>(form->roles().category.value());
    (void)driver->tap(category->selectedBtn());
    auto region = cellAs<MVBussinessSelectedCell>(form->roles().region);
    (void)driver->tap(region->selectedBtn());
    (void)driver->tap(cell(form->roles().located));
    (void)driver->tap(form->confirmBtn());
    (void)driver->tap(form->photoView()->logoImage());
    // All five taps are ignored: no request is sent, no page is pushed, and no alert or presented
    // controller appears.
    waitForReplies();
    EXPECT_EQ(service.requestCount(), 0u);
    EXPECT_EQ(stack().back(), "ShopBussinessViewController");
    EXPECT_FALSE(alert());
    EXPECT_FALSE(form->presentedViewController());
}

// ---- Failures and the back rule ------------------------------------------------------------------------

TEST_F(ShopApplicationTest, LoadFailuresAlertCloseStayRetryOrStaySilentByCode) {
    // AlertCloses shows an alert tagged 10010 whose button pops the form. AlertStays shows an
    // alert tagged 0 and the form stays. Silent shows no alert and no HUD.
    enum class Then { AlertCloses, AlertStays, Retry, Silent };
    struct Case {
        std::string code;
        std::string message;
        Then then;
    };
    const Case cases[] = {
        {"011", "模块不存在", Then::AlertCloses}, {"010", "登录已失效", Then::AlertCloses},
        {"111", "其他", Then::AlertCloses},       {"012", "稍后再试", Then::AlertStays},
        {"006", "暂无入驻申请", Then::Silent},   {"404", "x", Then::Silent},
        {"999", "y", Then::Silent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        openLoaded(Form::General, 0, fail(c.code, c.message));
        // returnCode records the reply's code in every case, whatever the form does next.
        EXPECT_EQ(form->returnCode().value_or(""), c.code);
        if (c.then == Then::Silent) {
            EXPECT_FALSE(alert());
            EXPECT_EQ(hudText(), "(none)");
            navigation->popViewController(false);
            driver->pump();
            continue;
        }
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->title().value_or(""), "提示");
        EXPECT_EQ(alert()->message().value_or(""), c.message);
        EXPECT_EQ(alert()->tag(), c.then == Then::AlertCloses ? 10010 : 0);
        ASSERT_TRUE(driver->pressAlertButton("我知道了").ok());
        driver->advance(1);
        // A stack of size 1 means only the root is left; size 2 means the form is still on top.
        EXPECT_EQ(stack().size(), c.then == Then::AlertCloses ? 1u : 2u);
        if (stack().size() == 2) {
            navigation->popViewController(false);
            driver->pump();
        }
    }
}

TEST_F(ShopApplicationTest, ATransportFailureOffersARetryThatRebuildsAndLoadsAgain) {
    // The default makes every later load drop as well, so the queued drop and any retry fail until
    // the default is replaced.
    service.setDefault(loadPathOf(Form::General), Answer::dropConnection());
    openLoaded(Form::General, 0, Answer::dropConnection());
    EXPECT_EQ(hudText(), "网络请求失败，请检查您的网络设置");
    ASSERT_TRUE(form->errorView());
    // The default is replaced before the retry tap, so the reload gets a state-"1" application.
    service.setDefault(loadPathOf(Form::General), answerWith(applicationReply(Form::General, "1")));
    ASSERT_TRUE(driver->tap(by::text("重新加载")).ok());
    // The retry shows up as the second load request to the path.
    ASSERT_TRUE(driver->waitFor([&] { return service.requestsTo(loadPathOf(Form::General)).size() >= 2; }));
    waitForReplies();
    driver->advance(0.5);
    EXPECT_EQ(form->statusLabel()->currentTitle().value_or(""), "审核中允许修改");
    EXPECT_EQ(row({0, 0})->inputText.value_or(""), "示例店");
}

TEST_F(ShopApplicationTest, AfterNoApplicationBackAsksBeforeLeaving) {
    // After code 006 the back button is swapped: back asks first with an alert tagged 998. Cancel
    // keeps the form, and confirm pops it.
    openLoaded(Form::General, 0, fail("006", "暂无入驻申请"));
    ASSERT_TRUE(back());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message().value_or(""), "退出当前页面，您所填写的信息将会被清空");
    EXPECT_EQ(alert()->tag(), 998);
    ASSERT_TRUE(driver->pressAlertButton("取消").ok());
    driver->advance(1);
    EXPECT_EQ(stack().size(), 2u);
    ASSERT_TRUE(back());
    ASSERT_TRUE(driver->pressAlertButton("确定").ok());
    driver->advance(1);
    EXPECT_EQ(stack().size(), 1u);
}

TEST_F(ShopApplicationTest, ALateClosingReplyAfterBackShowsNothingAndPopsNothing) {
    // The held reply keeps the load pending while back pops the form. On release, the closing code
    // still sets returnCode, but it shows no alert and does not pop the root.
    service.enqueue(loadPathOf(Form::General), fail("011", "模块不存在").heldUntilRelease());
    openForm(Form::General);
    ASSERT_TRUE(service.waitForHeld(1));
    ASSERT_TRUE(back());
    driver->advance(1);
    EXPECT_EQ(stack().size(), 1u);
    service.release();
    waitForReplies();
    driver->advance(1);
    EXPECT_FALSE(alert());
    EXPECT_EQ(stack().size(), 1u);
    EXPECT_EQ(form->returnCode().value_or(""), "011");
}

TEST_F(ShopApplicationTest, TheBackRuleHoldsAgainAfterTheAgreementPageAndTheHudEndsWhenTheFormGoes) {
    openLoaded(Form::AutoParts, 0, fail("006", "暂无入驻申请"));
    // A 006 load swaps the back button. Pushing the agreement page undoes the swap and hides the
    // HUD, and coming back swaps it again.
    EXPECT_TRUE(form->backSwapped());
    // The test shows this HUD itself, so that leaving the form can be seen to hide it.
    hud().showStatus("正在获取数据");
    toFooter();
    ASSERT_TRUE(driver->tap(by::text("《汽配申请入驻协议》")).ok()) << driver->render();
    driver->advance(1);
    EXPECT_EQ(stack().back(), "ShareShowViewController");
    EXPECT_FALSE(form->backSwapped());
    EXPECT_FALSE(hud().isVisible());
    // The page's own back pops.
    ASSERT_TRUE(back());
    driver->advance(1);
    EXPECT_EQ(stack().back(), "ShopBussinessViewController");
    EXPECT_TRUE(form->backSwapped());
    ASSERT_TRUE(back());
    EXPECT_TRUE(alert());
}

}  // namespace
}  // namespace shoptest

namespace shoptest {
namespace {

// Each review state of the AutoParts form is compared with its own golden screen image.
TEST_F(ShopApplicationTest, EachReviewStateLooksAsItShould) {
    for (const std::string state : {"1", "2", "3"}) {
        SCOPED_TRACE(state);
        openLoaded(Form::AutoParts, 0, answerWith(applicationReply(Form::AutoParts, state)));
        EXPECT_TRUE(screenMatchesGolden("state" + state));
        navigation->popViewController(false);
        driver->pump();
    }
}

}  // namespace
}  // namespace shoptest
