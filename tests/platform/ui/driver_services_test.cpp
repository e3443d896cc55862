// The driver's hands on the services: the image picker, map views and the device position, scripted web
// pages, and what the system delivers to the application.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "driver_fixture.h"
#include "platform/media/image.h"
#include "platform/services/image_picker.h"
#include "platform/services/location_service.h"
#include "platform/services/map_kit.h"
#include "platform/services/map_kit_scriptable.h"
#include "platform/services/map_view.h"
#include "platform/services/push_client.h"
#include "platform/services/web_engine.h"
#include "platform/services/web_engine_scripted.h"
#include "platform/services/web_view.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "support/image_fixtures.h"
#include "support/recorders.h"

namespace drivertest {
namespace {

namespace services = platform::services;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Each test gets a shown screen called ServiceScreen to host the service views.
class DriverServicesTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        screen = showScreen("ServiceScreen");
    }
    std::shared_ptr<ui::View> screen;
};

// Every finished pick is stored, and each cancel is counted, so the test can check both outcomes
// on one picker.
class PickerJournal : public services::ImagePickerDelegate {
public:
    std::vector<services::PickedMedia> picked;
    int cancelled = 0;
    void imagePickerDidFinish(services::ImagePicker&, const services::PickedMedia& media) override {
        picked.push_back(media);
    }
    void imagePickerDidCancel(services::ImagePicker&) override { ++cancelled; }
};

// Before any picker is presented, pickImage is refused as Unavailable.
TEST_F(DriverServicesTest, PickerOnScreenPicksOrCancels) {
    EXPECT_EQ(driver->pickImage(platform::Image::fromPixels(testsupport::solidPixels(4, 3, 0, 0, 255))).refusal(),
              Refusal::Unavailable);
    auto journal = std::make_shared<PickerJournal>();
    auto picker = ui::make<services::ImagePicker>();
    picker->setAllowsEditing(true);
    picker->setDelegate(journal);
    root->present(picker, true);
    driver->pump();
    ASSERT_EQ(driver->visiblePicker(), picker);
    // With no source set, the picker is listed as photoLibrary, and setAllowsEditing shows as
    // editing=yes.
    EXPECT_THAT(driver->render(), HasSubstr("ImagePicker source=photoLibrary editing=yes"));

    ASSERT_TRUE(driver->pickImage(platform::Image::fromPixels(testsupport::solidPixels(400, 300, 0, 128, 0))));
    ASSERT_EQ(journal->picked.size(), 1u);
    // With editing on, a 400 × 300 pick yields an edited image 300 wide while the original keeps
    // 400.
    EXPECT_EQ(journal->picked[0].editedImage->pixelWidth(), 300);
    EXPECT_EQ(journal->picked[0].originalImage->pixelWidth(), 400);
    // The picker is still reachable after a pick, so the cancel lands and is counted once.
    ASSERT_TRUE(driver->cancelPicker());
    EXPECT_EQ(journal->cancelled, 1);
}

// Map and location callbacks go into one list, so the test checks their combined order.
// describeCoordinate prints six decimals: 30.2741 becomes 30.274100.
class MapJournal : public services::MapViewDelegate, public services::LocationServiceDelegate {
public:
    std::vector<std::string> calls;
    void mapViewRegionWillChange(services::MapView&, bool animated) override {
        calls.push_back(std::string("willChange") + (animated ? " animated" : ""));
    }
    void mapViewRegionDidChange(services::MapView& view, bool) override {
        calls.push_back("didChange " + services::describeCoordinate(view.centerCoordinate()));
    }
    void mapViewDidTapBlank(services::MapView&, const services::Coordinate& at) override {
        calls.push_back("tap " + services::describeCoordinate(at));
    }
    void locationServiceDidUpdate(services::LocationService&, const services::UserLocation& location) override {
        calls.push_back("fix " + services::describeCoordinate(location.coordinate));
    }
};

TEST_F(DriverServicesTest, MapPansTapsAndDevicePositionReachTheDelegates) {
    auto kit = std::make_shared<services::ScriptableMapKit>(environment());
    environment().install<services::MapKit>(kit);
    auto journal = std::make_shared<MapJournal>();
    auto map = add<services::MapView>(screen, {0, 64, 375, 400});
    map->setDelegate(journal);
    auto location = services::LocationService::make();
    location->setDelegate(journal);
    location->start();
    driver->pump();
    // Callbacks from creating the map and starting location are cleared, so only the driver's
    // actions below are counted.
    journal->calls.clear();

    ASSERT_TRUE(driver->moveMap(map, {30.2741, 120.1551}));
    ASSERT_TRUE(driver->tapMap({30.28, 120.16}));
    ASSERT_TRUE(driver->setDevicePosition({30.25, 120.17}));
    // moveMap reports willChange without " animated" and then didChange with the new centre.
    // tapMap gives a tap at its coordinate, and setDevicePosition gives a fix.
    EXPECT_THAT(journal->calls, ElementsAre("willChange", "didChange (30.274100, 120.155100)",
                                            "tap (30.280000, 120.160000)", "fix (30.250000, 120.170000)"));
    EXPECT_THAT(driver->render(), HasSubstr("MapView centre=(30.274100, 120.155100) userLocation=hidden"));
    // A latitude of 91 is outside ±90, so the position is refused.
    EXPECT_EQ(driver->setDevicePosition({91, 0}).refusal(), Refusal::Refused);

    // A map under an alert takes no pan.
    ui::Alert::make("提示", "定位失败", {}, "好")->show();
    EXPECT_EQ(driver->moveMap(map, {30, 120}).refusal(), Refusal::Blocked);
}

// Every load is allowed; each request is recorded as its navigation type followed by the URL.
class WebJournal : public services::WebViewDelegate {
public:
    std::vector<std::string> asked;
    bool webViewShouldStartLoad(services::WebView&, const services::WebRequest& request,
                                services::NavigationType type) override {
        asked.push_back(std::string(services::toString(type)) + " " + request.url);
        return true;
    }
};

// With the scripted engine, a load stays pending until engine.finish is called with its id and a
// page title. The dump then shows the URL and that title. A link click first asks the delegate
// with type link, and the new load is shown as loading. clickLink on a view that is not a WebView
// is refused as WrongKind.
TEST_F(DriverServicesTest, LinkClicksGoThroughTheScriptedPage) {
    environment().get<services::WebEngines>().use(services::WebEngineKind::Scripted);
    auto& engine = environment().get<services::ScriptedWebEngine>();
    auto journal = std::make_shared<WebJournal>();
    auto web = add<services::WebView>(screen, {0, 64, 375, 603});
    web->setDelegate(journal);
    services::WebRequest request;
    request.url = request.mainDocumentURL = "https://h5.example.test/agreement";
    web->loadRequest(request);
    driver->pump();
    ASSERT_EQ(engine.pendingLoads().size(), 1u);
    engine.finish(engine.pendingLoads()[0].id, "协议");
    driver->pump();
    EXPECT_THAT(driver->render(), HasSubstr("WebView url=\"https://h5.example.test/agreement\" title=\"协议\""));

    ASSERT_TRUE(driver->clickLink(web, "https://h5.example.test/terms"));
    EXPECT_THAT(journal->asked, ElementsAre("other https://h5.example.test/agreement",
                                            "link https://h5.example.test/terms"));
    std::string dump = driver->render();
    EXPECT_THAT(dump, HasSubstr("WebView url=\"https://h5.example.test/terms\""));
    EXPECT_THAT(dump, HasSubstr(" loading"));
    EXPECT_EQ(driver->clickLink(screen, "https://h5.example.test/x").refusal(), Refusal::WrongKind);
}

// Application callbacks are recorded in order. A remote notification's completion, when given, is
// answered with NewData, which app.fetchResults() then lists.
class AppJournal : public ui::ApplicationDelegate {
public:
    std::vector<std::string> calls;
    void didReceiveRemoteNotification(ui::Application&, const nlohmann::ordered_json& payload,
                                      FetchCompletion completion) override {
        // ordered_json keeps keys in insertion order, and dump() without an indent prints compact
        // JSON with no spaces.
        calls.push_back("remote " + payload.dump());
        if (completion) completion(ui::FetchResult::NewData);
    }
    void didReceiveLocalNotification(ui::Application&, const ui::LocalNotification& n) override {
        calls.push_back("local " + n.alertBody);
    }
    void willResignActive(ui::Application&) override { calls.push_back("resign"); }
    void didEnterBackground(ui::Application&) override { calls.push_back("background"); }
    void willEnterForeground(ui::Application&) override { calls.push_back("foreground"); }
    void didBecomeActive(ui::Application&) override { calls.push_back("active"); }
};

TEST_F(DriverServicesTest, SystemDeliveriesReachTheApplicationDelegate) {
    auto& app = environment().get<ui::Application>();
    auto journal = std::make_shared<AppJournal>();
    app.setDelegate(journal);
    app.launch();
    // Entries from launch are cleared, so only the deliveries below are checked.
    journal->calls.clear();

    ASSERT_TRUE(driver->receiveRemoteNotification({{"aps", {{"alert", "新订单"}}}}, true));
    ui::LocalNotification reminder;
    reminder.alertBody = "记得发货";
    ASSERT_TRUE(driver->receiveLocalNotification(reminder));
    ASSERT_TRUE(driver->sendToBackground());
    // The application is already in the background, so a second sendToBackground is refused as
    // Unavailable.
    EXPECT_EQ(driver->sendToBackground().refusal(), Refusal::Unavailable);
    // Leaving the background produces two calls, foreground and then active, matching resign and
    // background on the way in.
    ASSERT_TRUE(driver->bringToForeground());
    EXPECT_THAT(journal->calls, ElementsAre("remote {\"aps\":{\"alert\":\"新订单\"}}", "local 记得发货", "resign",
                                            "background", "foreground", "active"));
    EXPECT_THAT(app.fetchResults(), ElementsAre(ui::FetchResult::NewData));
}

TEST_F(DriverServicesTest, PushEventsComeFromTheScriptableClient) {
    // With no scriptable push client installed yet, push connection events are refused as
    // Unavailable.
    EXPECT_EQ(driver->pushConnection(pt::PushConnectionEvent::Setup).refusal(), Refusal::Unavailable);
    auto push = std::make_shared<services::ScriptablePushClient>(environment());
    environment().install<services::PushClient>(push);
    testsupport::NotificationRecorder events({services::kPushDidSetupNotification,
                                              services::kPushDidRegisterNotification,
                                              services::kPushDidLoginNotification});
    auto& app = environment().get<ui::Application>();
    auto journal = std::make_shared<AppJournal>();
    app.setDelegate(journal);

    // Each connection event posts its own notification in the order sent. The Registered event's
    // argument becomes the client's registrationId.
    ASSERT_TRUE(driver->pushConnection(pt::PushConnectionEvent::Setup));
    ASSERT_TRUE(driver->pushConnection(pt::PushConnectionEvent::Registered, "reg-1"));
    ASSERT_TRUE(driver->pushConnection(pt::PushConnectionEvent::LoggedIn));
    EXPECT_THAT(events.names(), ElementsAre(services::kPushDidSetupNotification,
                                            services::kPushDidRegisterNotification,
                                            services::kPushDidLoginNotification));
    EXPECT_EQ(push->registrationId(), "reg-1");

    ui::LocalNotification reminder;
    reminder.alertBody = "有新订单";
    push->scheduleLocalNotification(reminder);
    // A notification scheduled through the push client is delivered once fireLocalNotifications
    // runs, reaching the application delegate as a local notification.
    auto fired = driver->fireLocalNotifications();
    ASSERT_TRUE(fired);
    EXPECT_EQ(fired.count(), 1);
    EXPECT_THAT(journal->calls, Contains("local 有新订单"));

    push->showInForeground(reminder, std::string("order"));
    // A notification shown in the foreground is listed in the dump with its body.
    EXPECT_THAT(driver->render(), HasSubstr("LocalNotification at front: body=\"有新订单\""));
}

}  // namespace
}  // namespace drivertest
