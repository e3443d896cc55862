/*
 * Sets up the shop application tests on top of ShopFormTest. SetUp stores a signed-in member, so
 * each load and submit has a user. openLoaded queues the load reply on the fake service, pushes
 * the controller of the form's kind wrapped in EditableForm, and waits for that load, its reply
 * and the bar's half-second move. put and erase reach the request dictionary through the cast in
 * editable(), so they expect a form built that way. bodyOf parses the jsonData field that the fake
 * service recorded, and applicationReply builds a full earlier application that tests then change
 * key by key.
 */
#pragma once
// A shop application form opened by a signed-in merchant: the earlier application comes from a fake
// load reply, the submit goes to the fake service.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/user_store/user_tool.h"
#include "service_api/shop_onboarding_endpoints.h"
#include "shop_form_fixture.h"

namespace shoptest {

// A form whose request dictionary a test may set up directly (for the checks' table).
template <class Base>
class EditableForm : public Base {
public:
    // put goes through the form's own setParam, while putNull and erase write the dictionary
    // directly: putNull stores a JSON null and erase removes the key, so a test can set up a null
    // value and a missing key as separate cases.
    void put(const std::string& key, const std::string& value) { this->setParam(key, value); }
    void putNull(const std::string& key) { (*this->paramDict_)[key] = nullptr; }
    void erase(const std::string& key) { this->paramDict_->erase(key); }
};

// AutoParts uses the autoparts paths; every other kind, General included, uses the seller paths.
inline const char* loadPathOf(Form kind) {
    return kind == Form::AutoParts ? shop_onboarding::kAutopartsApplyDataPath : shop_onboarding::kSellerApplyDataPath;
}
inline const char* submitPathOf(Form kind) {
    return kind == Form::AutoParts ? shop_onboarding::kAutopartsApplyPath : shop_onboarding::kSellerApplyPath;
}

class ShopApplicationTest : public ShopFormTest {
protected:
    void SetUp() override {
        ShopFormTest::SetUp();
        // The member has token "T-1", userId "10001" and kPhone. Load and submit bodies are
        // expected to carry userId "10001", and the log-in tests reach the log-in gate by taking
        // the token away.
        LoginMember member;
        member.token = "T-1";
        member.userId = "10001";
        member.phone = kPhone;
        UserTool::addUser(member);
    }

    // Opens the form (editable) with the load answered by `load`, and lets the reply and the bar's
    // move run.
    std::shared_ptr<ShopFormViewController> openLoaded(Form kind, int s, const Answer& load) {
        service.enqueue(loadPathOf(kind), load);
        std::shared_ptr<ShopFormViewController> made;
        if (kind == Form::AutoParts) {
            made = platform::ui::make<EditableForm<ShopBussinessViewController>>();
        } else {
            made = platform::ui::make<EditableForm<MVNewBussinessInsideViewController>>();
        }
        // AutoParts always pushes kAutoParts. General pushes kStoreType when s is 1, else
        // "0b1c2d3e4f", the same id applicationReply puts in a general reply, so reply and push
        // agree unless a test changes one of them.
        const std::string moduleId = kind == Form::AutoParts ? kAutoParts : (s == 1 ? kStoreType : "0b1c2d3e4f");
        // Counting the loads before the push lets the wait see this open's own request, even when
        // earlier loop rounds already sent loads to the same path.
        const std::size_t before = service.requestsTo(loadPathOf(kind)).size();
        push(made, moduleId, std::string(kind == Form::AutoParts ? "汽配" : "便利店"));
        EXPECT_TRUE(driver->waitFor([&] { return service.requestsTo(loadPathOf(kind)).size() > before; }));
        waitForReplies();
        // Half a second lets the bar's move run to its end, so later checks of the table frame see
        // the final position.
        driver->advance(0.5);
        return form;
    }
    template <class Base>
    EditableForm<Base>& editable() {
        // form must be an EditableForm<Base> whose Base matches its kind, as openLoaded builds it;
        // otherwise the cast gives null.
        return *std::dynamic_pointer_cast<EditableForm<Base>>(form);
    }
    void put(Form kind, const std::string& key, const std::string& value) {
        if (kind == Form::AutoParts) {
            editable<ShopBussinessViewController>().put(key, value);
        } else {
            editable<MVNewBussinessInsideViewController>().put(key, value);
        }
    }
    void erase(Form kind, const std::string& key) {
        if (kind == Form::AutoParts) {
            editable<ShopBussinessViewController>().erase(key);
        } else {
            editable<MVNewBussinessInsideViewController>().erase(key);
        }
    }
    // The body of the n-th request to a path.
    ordered_json bodyOf(const std::string& path, std::size_t n = 0) {
        auto sent = service.requestsTo(path);
        // Asking past the last request gives JSON null instead of throwing, so a check on a
        // missing request just fails its comparison.
        if (n >= sent.size()) return nullptr;
        // A request with no jsonData field also parses to null.
        return ordered_json::parse(sent[n].field("jsonData").value_or("null"));
    }
    std::shared_ptr<ui::Alert> alert() { return driver->currentAlert(); }
    // The bar's left button (the forms' own back button), else the system back button.
    bool back() {
        // The left bar item is tried first; only if that tap fails does the system back button get
        // tapped.
        if (driver->tapBarItem(platform::testing::BarSide::Left).ok()) return true;
        return driver->tapBack().ok();
    }
    // Drags the form to its footer.
    void toFooter() {
        auto t = table();
        // The clamp keeps the offset at 0 when the content is shorter than the table. For example,
        // content 800 tall in bounds 600 tall scrolls to 200, while content 400 tall in bounds 600
        // tall scrolls to 0 and not -200.
        const double maxOffset = std::max(0.0, t->contentSize().height - t->bounds().height());
        EXPECT_TRUE(driver->scrollTo(t, {0, maxOffset}).ok());
    }
    void tapConfirm() {
        toFooter();
        // The confirm button sits in the footer, so the table is scrolled there first. This ASSERT
        // only returns from the helper; the test itself goes on.
        ASSERT_TRUE(driver->tap(form->confirmBtn()).ok());
    }
};

// A complete earlier application of either form (review state "" unless given).
inline ordered_json applicationReply(Form kind, const std::string& status = "") {
    // corporatePhone is kPhone, the same phone SetUp stores for the member, and verifiedStatus
    // takes the given status, so "" means no review state.
    ordered_json r = {{"result", "000"},
                      {"desc", "成功"},
                      {"trademarkPath", "/images/seed/avatar.jpg"},
                      {"moduleId", kind == Form::AutoParts ? kAutoParts : "0b1c2d3e4f"},
                      {"shopName", "示例店"},
                      {"principalName", "王五"},
                      {"corporateName", "赵六"},
                      {"businessLicenseNumber", "91440300MA5"},
                      {"businessLicenseCompanyName", "示例公司"},
                      {"province", "江苏省"},
                      {"city", "南京市"},
                      {"area", "鼓楼区"},
                      {"detailAddress", "鼓楼广场 8号"},
                      {"longitude", "118.78"},
                      {"latitude", "32.06"},
                      {"seller", "A000001"},
                      {"sellerName", "周杰"},
                      {"businessLicensePath", "/images/seed/licence.jpg"},
                      {"doorPath", "/images/seed/door.jpg"},
                      {"storePath", "/images/seed/store.jpg"},
                      {"corporatePhone", kPhone},
                      {"verifiedStatus", status},
                      {"verifiedInfo", ""}};
    // AutoParts adds a category and a transport permit; General adds a hygiene licence and a store
    // type made of two comma-joined types.
    if (kind == Form::AutoParts) {
        r["repairPlantType"] = "汽车维修厂";
        r["transportPermitPath"] = "/images/seed/permit.jpg";
    } else {
        r["hygieneLicensePath"] = "/images/seed/hygiene.jpg";
        r["storeType"] = "便利店,水果店";
    }
    return r;
}

// The reply is dumped to text and handed to the fake service as a JSON body.
inline Answer answerWith(const ordered_json& reply) { return Answer::json(reply.dump()); }

}  // namespace shoptest
