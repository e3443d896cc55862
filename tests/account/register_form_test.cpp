// The registration and reset form on the registration screen: its fields, layout, checks, keys and
// agreement row.
#include "account/register_fixture.h"

#include "foundation/helpers/color_helpers.h"
#include "foundation/web/loading_web_view_controller.h"
#include "platform/ui/label.h"
#include "platform/ui/text_types.h"

namespace registertest {
namespace {

using platform::Rect;

// Fixture for the form tests. Each opened form gets a completed block that only records what it is
// given, so a submit that passes the checks never reaches the server. The submit test confirms
// this by expecting zero requests at its end.
class RegisterFormTest : public RegisterScreenTest {
protected:
    // The registration screen with the form's hand-over captured instead of sent.
    std::shared_ptr<RegisterScrollView> openForm(Screen which = Screen::Register) {
        // The screen is kept in a member so tests such as the reset one can read its title after
        // openForm returns.
        screen = open(which);
        auto form = formOf(screen);
        // Each submit that passes every check appends one params object here. Tests therefore
        // clear handedOver between cases or compare its size.
        form->setCompletedBlock([this](ordered_json params) { handedOver.push_back(std::move(params)); });
        return form;
    }
    std::shared_ptr<ShopBaseViewController> screen;
    std::vector<ordered_json> handedOver;
};

// Layout, colours, fonts, texts, images and states of the registration form empty and filled in, and
// of the reset form.
TEST_F(RegisterFormTest, TheFormsLook) {
    // The goldens are compared with the styled option, first for the empty form and then after all
    // four fields are typed.
    auto form = openForm();
    EXPECT_TRUE(screenMatchesGolden("register_empty", testsupport::kStyled));
    fill(form, kPhone, "888888", "123456", "123456");
    EXPECT_TRUE(screenMatchesGolden("register_filled", testsupport::kStyled));
    // The pop is unanimated and the pump settles it, so the reset screen is pushed onto the root
    // rather than onto the registration screen.
    navigation->popViewController(false);
    driver->pump();

    openForm(Screen::Reset);
    EXPECT_TRUE(screenMatchesGolden("reset_empty", testsupport::kStyled));
}

// What the looks' goldens do not show: keys, tags, the form's own frame and scrolling.
TEST_F(RegisterFormTest, FieldsAreSetUpAndLaidOutOnceAtTheScreenWidth) {
    auto form = openForm();
    // The form fills the window, so the goldens' window frames are the form's own.
    EXPECT_EQ(form->convertRectTo(form->bounds(), nullptr), Rect(0, 0, 375, 667));
    // Expected setup for one field. Tags 0 to 3 follow the order in which the return key walks the
    // fields, and only the last field has Done.
    struct Row {
        std::shared_ptr<LoginText> field;
        int tag;
        ui::KeyboardType keyboard;
        ui::ReturnKeyType returnKey;
        bool secure;
    };
    const Row rows[] = {
        {form->phoneText(), 0, ui::KeyboardType::PhonePad, ui::ReturnKeyType::Next, false},
        {form->codeText(), 1, ui::KeyboardType::NumberPad, ui::ReturnKeyType::Next, false},
        {form->passwordText(), 2, ui::KeyboardType::Default, ui::ReturnKeyType::Next, true},
        {form->repasswordText(), 3, ui::KeyboardType::Default, ui::ReturnKeyType::Done, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tag);
        ASSERT_TRUE(row.field);
        EXPECT_EQ(row.field->tag(), row.tag);
        EXPECT_EQ(row.field->keyboardType(), row.keyboard);
        EXPECT_EQ(row.field->returnKeyType(), row.returnKey);
        EXPECT_EQ(row.field->isSecureTextEntry(), row.secure);
    }
    // The form's code button and the one the code field hands out are the same object, so a tap on
    // either reaches the same control.
    EXPECT_EQ(form->codeBtn(), form->codeText()->getCodeBtn());
    // The content is 529 high inside the 667-high window.
    EXPECT_EQ(form->contentSize().height, 529);
    EXPECT_TRUE(form->hasSubView());

    // Laid out once: a later layout pass leaves moved views where they are.
    form->registerBtn()->setFrame(Rect(0, 0, 10, 10));
    form->setNeedsLayout();
    driver->pump();
    EXPECT_EQ(form->registerBtn()->frame(), Rect(0, 0, 10, 10));
}

TEST_F(RegisterFormTest, ThePhoneStartsWithTheStoredRecordsPhone) {
    {
        auto form = openForm();
        EXPECT_EQ(form->phoneText()->text(), "");
        navigation->popViewController(false);
        driver->pump();
    }
    // A stored record with a different phone; the next form must take its phone from this record.
    storeUser("13900000009");
    auto form = openForm();
    EXPECT_EQ(form->phoneText()->text(), "13900000009");
}

TEST_F(RegisterFormTest, SubmitChecksInOrderAndHandsOverTheDigest) {
    struct Case {
        const char* name;
        bool tick;
        const char* phone;
        const char* code;
        const char* password;
        const char* repeat;
        const char* message;  // null: handed over
    };
    // Cases run in order on one form, and the tick state carries over between them. The tick is
    // checked before the fields. A single space counts as a phone, so the next complaint is the
    // empty code. Length is counted in UTF-16 units: five CJK characters fail, but three emoji
    // (six units) pass.
    const Case cases[] = {
        {"cleared tick before anything", false, "", "", "", "", "请勾选用户注册协议"},
        {"cleared tick with a full form", false, kPhone, "888888", "123456", "123456", "请勾选用户注册协议"},
        {"no phone", true, "", "", "", "", "手机号码不能为空!"},
        {"a space is a phone", true, " ", "", "", "", "验证码不能为空!"},
        {"no password", true, kPhone, "888888", "", "", "密码不能为空!"},
        {"no repeat", true, kPhone, "888888", "123456", "", "确认密码不能为空!"},
        {"five-character password", true, kPhone, "888888", "12345", "123456", "密码不能少于6位!"},
        {"five-character repeat", true, kPhone, "888888", "123456", "12345", "密码不能少于6位!"},
        {"five CJK characters", true, kPhone, "888888", "密码密码密", "密码密码密", "密码不能少于6位!"},
        {"repeat differs", true, kPhone, "888888", "123456", "1234567", "两次输入密码不一致!"},
        {"six units of emoji pass", true, kPhone, "888888", "😀😀😀", "😀😀😀", nullptr},
        {"all good", true, kPhone, "888888", "123456", "123456", nullptr},
    };
    auto form = openForm();
    auto tick = form->registAddmit()->tick();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        handedOver.clear();
        // A tap toggles the tick, so it is tapped only when its current state differs from the
        // case's.
        if (tick->isSelected() != c.tick) {
            ASSERT_TRUE(driver->tap(tick));
        }
        fill(form, c.phone, c.code, c.password, c.repeat);
        // The history size taken here shows that a passing submit adds no HUD record at all.
        auto before = hud().history().size();
        // With the tick cleared the button ignores touches; the repeat field's return key still submits.
        if (c.tick) {
            ASSERT_TRUE(driver->tap(form->registerBtn()));
        } else {
            ASSERT_TRUE(driver->focus(form->repasswordText()));
            ASSERT_TRUE(driver->pressReturn());
        }
        if (c.message) {
            ASSERT_TRUE(shown());
            EXPECT_EQ(shown()->kind, ui::ProgressHUD::Kind::Error);
            EXPECT_EQ(shown()->text, c.message);
            EXPECT_TRUE(handedOver.empty());
        } else {
            EXPECT_EQ(hud().history().size(), before);
            ASSERT_EQ(handedOver.size(), 1u);
            // ordered_json keeps insertion order and the comparison uses dump(), so the
            // handed-over keys must arrive as phone, password, code.
            ordered_json expected = {{"phone", c.phone}, {"password", UserTool::md5(c.password)}, {"code", c.code}};
            EXPECT_EQ(handedOver[0].dump(), expected.dump());
        }
        EXPECT_FALSE(driver->firstResponder()) << "the submit ends editing";
    }
    // The password is handed over as the MD5 digest that UserTool::md5 produces, never as plain
    // text.
    EXPECT_EQ(UserTool::md5("123456"), kDigest123456);
    // No request at all, because openForm replaced the completed block.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(RegisterFormTest, ReturnMovesToTheNextFieldAndSubmitsFromTheRepeat) {
    auto form = openForm();
    fill(form, kPhone, "888888", "123456", "123456");
    // Focus starts on the phone field. Each return should then move to the next field in tag
    // order.
    ASSERT_TRUE(driver->focus(form->phoneText()));
    const std::vector<std::shared_ptr<ui::TextField>> order = {form->codeText(), form->passwordText(),
                                                               form->repasswordText()};
    for (const auto& next : order) {
        ASSERT_TRUE(driver->pressReturn());
        // The cast lets the field be compared with the driver's first responder, which is typed as
        // a Responder.
        EXPECT_EQ(driver->firstResponder(), std::static_pointer_cast<ui::Responder>(next));
    }
    EXPECT_TRUE(handedOver.empty());
    // Only the return in the repeat field submits. The three returns before it handed nothing
    // over.
    ASSERT_TRUE(driver->pressReturn());
    ASSERT_EQ(handedOver.size(), 1u);
    EXPECT_EQ(handedOver[0]["password"], kDigest123456);
    EXPECT_FALSE(driver->firstResponder());
}

TEST_F(RegisterFormTest, TheTickSwitchesTheSubmitButtonBetweenTakingAndIgnoringTouches) {
    auto form = openForm();
    auto tick = form->registAddmit()->tick();
    auto submit = form->registerBtn();
    EXPECT_TRUE(tick->isSelected());
    // Normal and selected states use two different images. Only the selected state lets the button
    // take touches.
    EXPECT_EQ(tick->imageNameForState(ui::ControlStates::Normal), "BecomeSeller_emty");
    EXPECT_EQ(tick->imageNameForState(ui::ControlStates::Selected), "BecomeSeller_tick");
    EXPECT_EQ(*submit->backgroundColor(), UIColorMy::colorFormHexRGB("f75b47"));
    fill(form, kPhone, "888888", "123456", "123456");

    ASSERT_TRUE(driver->tap(tick));
    EXPECT_FALSE(tick->isSelected());
    EXPECT_FALSE(submit->isUserInteractionEnabled());
    EXPECT_EQ(*submit->backgroundColor(), UIColorMy::colorFormHexRGB("e1e1e1"));
    auto shownBefore = hud().history().size();
    // The driver reports false because the button no longer takes touches, and neither the HUD nor
    // the hand-over changes.
    EXPECT_FALSE(driver->tap(submit)) << "an ignoring button takes no tap";
    EXPECT_EQ(hud().history().size(), shownBefore);
    EXPECT_TRUE(handedOver.empty());

    ASSERT_TRUE(driver->tap(tick));
    EXPECT_TRUE(tick->isSelected());
    EXPECT_TRUE(submit->isUserInteractionEnabled());
    EXPECT_EQ(*submit->backgroundColor(), UIColorMy::colorFormHexRGB("f75b47"));
    ASSERT_TRUE(driver->tap(submit));
    EXPECT_EQ(handedOver.size(), 1u);
}

TEST_F(RegisterFormTest, TheAgreementTextOpensTheAgreementPage) {
    auto form = openForm();
    // The label itself takes no touches; a finger on it lands on the button over the texts.
    auto title = driver->find(by::text(account::kAgreementTitle));
    ASSERT_TRUE(title) << title.reason();
    // The label's bounds are turned into window coordinates so the tap lands at its centre. The
    // touch goes to whatever view is topmost there.
    Rect onScreen = title.get()->convertRectTo(title.get()->bounds(), nullptr);
    auto tapped = driver->tapAt({onScreen.minX() + onScreen.size.width / 2, onScreen.minY() + onScreen.size.height / 2});
    ASSERT_TRUE(tapped) << tapped.reason();
    // Half a second lets the push animation of the agreement page finish.
    driver->advance(0.5);
    auto web = std::dynamic_pointer_cast<LoadingWebViewController>(navigation->topViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->subTitleStr(), "用户注册协议");
    // The page URL is built from the h5Host setting that the fixture's configure sets to kH5Host.
    EXPECT_EQ(web->requestURLstr(), kH5Host + "/morvenlife/html/admin6-4-2.html");
    EXPECT_TRUE(form->registAddmit()->tick()->isSelected()) << "the text is not the tick";
}

TEST_F(RegisterFormTest, TheResetFormHasNoAgreementButSubmitsWithTheTickStillSelected) {
    auto form = openForm(Screen::Reset);
    EXPECT_EQ(screen->title(), "忘记密码");
    // On the reset form the agreement row is hidden, but its tick stays selected. Without that,
    // the submit below would be refused by the tick check.
    EXPECT_TRUE(form->registAddmit()->isHidden());
    EXPECT_TRUE(form->registAddmit()->tick()->isSelected());
    EXPECT_FALSE(driver->exists(by::text(account::kAgreementTitle)));
    EXPECT_EQ(form->registerBtn()->currentTitle(), "密码找回");
    fill(form, kPhone, "888888", "123456", "123456");
    ASSERT_TRUE(driver->tap(form->registerBtn()));
    EXPECT_EQ(handedOver.size(), 1u);
}

}  // namespace
}  // namespace registertest
