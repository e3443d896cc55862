// Merchant information and the nickname screen against a fake service and image host: when person
// information is asked for, the avatar's pick, upload and registration, and the nickname's save.
#include "account/account_area_fixture.h"

#include "account/change_nickname_view_controller.h"
#include "account/personal_message_view_controller.h"
#include "platform/base/settings.h"
#include "platform/media/image.h"
#include "platform/services/device_info.h"
#include "platform/services/image_picker.h"
#include "platform/services/photo_album.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "platform/ui/table_view.h"
#include "service_api/account_endpoints.h"
#include "service_api/foundation_endpoints.h"
#include "support/image_fixtures.h"
#include "support/upload_replies.h"

namespace accounttest {
namespace {

const std::string kInfo = account::kPersonInfoPath;
const std::string kUpload = foundation::kUploadImagePath;
const std::string kRegister = account::kUpdateUserLogoPath;
const std::string kNickname = account::kUpdateNickNamePath;
// Avatar path served by the fake host; SetUp gives it a default JPEG reply so any fetch of it
// succeeds.
const std::string kAvatarPath = "/upload/images/UserLogo/1.jpg";

class MerchantInformationTest : public AccountAreaTest {
protected:
    void SetUp() override {
        AccountAreaTest::SetUp();
        // A 40×40 JPEG, so a fetched avatar can be decoded.
        auto jpeg = testsupport::makeJpeg(40, 40);
        server.setDefault(kAvatarPath, Answer::bytes(std::string(jpeg.begin(), jpeg.end()), "image/jpeg"));
    }
    // The cell at section 0, row 0 cast to PersonalIconCell; the result is null if that cell is of
    // another type.
    std::shared_ptr<PersonalIconCell> avatarCell(const std::shared_ptr<PersonalMessageViewController>& screen) {
        return std::dynamic_pointer_cast<PersonalIconCell>(screen->tableView()->cellForRow({0, 0}));
    }
    // The sheet's "从相册中选取", then the sample photo.
    void pickFromAlbum(const std::shared_ptr<PersonalMessageViewController>& screen) {
        // Row 0,0 is the avatar row, which opens the picture sheet.
        ASSERT_TRUE(driver->selectRow(screen->tableView(), ui::IndexPath{0, 0}));
        settle();
        ASSERT_TRUE(driver->pressAlertButton("从相册中选取"));
        settle();
        ASSERT_TRUE(driver->pickSamplePhoto());
    }
    // Turns the device camera setting off; the sheet then drops "拍照" and the picker opens the
    // saved-photos album, as the sheet test below shows.
    void noCamera() { environment().settings().set(platform::services::kDeviceCameraSetting, "false"); }
};

// Each case counts info requests over the first opening plus one more appearance: zero when both
// the avatar and the nickname are present, and one per appearance, so two, when either is missing.
TEST_F(MerchantInformationTest, PersonInformationIsAskedForOnlyWhileTheAvatarOrNicknameIsMissing) {
    struct Case {
        bool avatarCached;
        bool nicknameStored;
        std::size_t requests;  // over two appearances
    };
    const Case cases[] = {{true, true, 0}, {true, false, 2}, {false, true, 2}, {false, false, 2}};
    // The reply carries empty values, which change nothing, so a missing value stays missing and
    // the second appearance asks again.
    server.setDefault(kInfo, ok({{"userImage", ""}, {"userNickName", ""}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("avatar ") + (c.avatarCached ? "cached" : "missing") + ", nickname " +
                     (c.nicknameStored ? "stored" : "missing"));
        // storeUser returns the stored record; resetting its nickname and adding it again stores
        // the user without one.
        auto member = storeUser();
        if (!c.nicknameStored) {
            member.nickName.reset();
            UserTool::addUser(member);
        }
        if (c.avatarCached) {
            auto jpeg = testsupport::makeJpeg(8, 8);
            platform::defaults().setBytes(foundation::kUserImage, jpeg);
        } else {
            platform::defaults().remove(foundation::kUserImage);
        }
        // Cleared so the count covers only this case's two appearances.
        server.clearRequests();
        auto screen = openInfo();
        appearAgain();
        waitForReplies();
        settle();
        EXPECT_EQ(server.requestsTo(kInfo).size(), c.requests);
        if (c.requests) {
            // The request body holds only the user id.
            EXPECT_EQ(sentTo(kInfo), (ordered_json{{"userId", "10001"}}));
        }
        navigation->popToRootViewController(false);
        settle();
    }
}

// The first reply has empty values and leaves both the rows and the record untouched; the second
// has real values and fills them.
TEST_F(MerchantInformationTest, TheReplyFillsTheRowsAndTheRecordButEmptyValuesChangeNothing) {
    auto member = storeUser();
    member.nickName.reset();
    UserTool::addUser(member);
    server.enqueue(kInfo, ok({{"userImage", ""}, {"userNickName", ""}}));
    auto screen = openInfo();
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kInfo).size() == 1; }));
    settle();
    EXPECT_EQ(nicknameShown(screen), "");
    EXPECT_FALSE(UserTool::user()->nickName);
    EXPECT_FALSE(platform::defaults().contains(foundation::kUserImage));
    EXPECT_TRUE(screenMatchesGolden());

    server.enqueue(kInfo, ok({{"userImage", kAvatarPath}, {"userNickName", "示例汽配店"}}));
    // Pushing another screen and popping it makes the info screen appear again, and because the
    // nickname is still missing it asks again.
    navigation->pushViewController(ui::make<testsupport::RootScreen>(), false);
    settle();
    navigation->popViewController(false);
    // The avatar bytes reach the defaults only after the image at kAvatarPath has been fetched.
    ASSERT_TRUE(waitUntil([&] { return platform::defaults().bytes(foundation::kUserImage).has_value(); }));
    settle();
    EXPECT_EQ(nicknameShown(screen), "示例汽配店");
    EXPECT_EQ(UserTool::user()->nickName, "示例汽配店");
    // The cell loads the full server URL built from the reply's plain path.
    EXPECT_EQ(avatarCell(screen)->loadedAddress(), server.url(kAvatarPath));
}

// Replies are held while the screen appears three times, then all are released together; the table
// must still end with one row in each of its two sections.
TEST_F(MerchantInformationTest, RepliesHeldOverRepeatedAppearancesLeaveConsistentRows) {
    auto member = storeUser();
    member.nickName.reset();
    UserTool::addUser(member);
    server.setDefault(kInfo, ok({{"userImage", ""}, {"userNickName", "示例汽配店"}}).heldUntilRelease("info"));
    auto screen = openInfo();
    for (int i = 0; i < 2; ++i) {
        appearAgain();
    }
    // Three held requests: the first opening plus the two extra appearances.
    ASSERT_TRUE(server.waitForHeld(3));
    server.release("info");
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 0 && nicknameShown(screen) == "示例汽配店"; }));
    settle();
    EXPECT_EQ(screen->tableView()->numberOfSections(), 2);
    EXPECT_EQ(screen->tableView()->numberOfRows(0), 1);
    EXPECT_EQ(screen->tableView()->numberOfRows(1), 1);
    EXPECT_EQ(UserTool::user()->nickName, "示例汽配店");
    server.closeGate("info");
}

// A protocol-relative URL, an absolute URL and a relative path; none of them may start a fetch, so
// the info request is the only one sent.
TEST_F(MerchantInformationTest, OnlyPlainPathsAreFetched) {
    auto member = storeUser();
    for (const char* path : {"//other.example/a.jpg", "http://x/a.jpg", "images/a.jpg"}) {
        SCOPED_TRACE(path);
        server.clearRequests();
        server.enqueue(kInfo, ok({{"userImage", path}, {"userNickName", ""}}));
        // The nickname is cleared on every pass so each opening sends the info request.
        member.nickName.reset();
        UserTool::addUser(member);
        auto screen = openInfo();
        ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kInfo).size() == 1; }));
        settle();
        EXPECT_EQ(server.requestCount(), 1u) << "nothing but the person information";
        EXPECT_EQ(avatarCell(screen)->loadedAddress(), "");
        navigation->popToRootViewController(false);
        settle();
    }
}

TEST_F(MerchantInformationTest, TheSheetOffersTheCameraOnlyWhenThereIsOne) {
    storeUser();
    // With an avatar cached and the nickname stored by storeUser, opening the screen sends no info
    // request, as the first test shows.
    platform::defaults().setBytes(foundation::kUserImage, testsupport::makeJpeg(8, 8));
    struct Case {
        bool camera;
        std::vector<std::string> buttons;
        platform::services::ImagePickerSource album;
    };
    // With a camera, "拍照" is added and the album opens the photo library; without one, it opens
    // the saved-photos album.
    const Case cases[] = {
        {true, {"取消", "拍照", "从相册中选取"}, platform::services::ImagePickerSource::PhotoLibrary},
        {false, {"取消", "从相册中选取"}, platform::services::ImagePickerSource::SavedPhotosAlbum},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.camera ? "camera" : "no camera");
        environment().settings().set(platform::services::kDeviceCameraSetting, c.camera ? "true" : "false");
        auto screen = openInfo();
        ASSERT_TRUE(driver->selectRow(screen->tableView(), ui::IndexPath{0, 0}));
        settle();
        auto sheet = driver->currentSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->title(), "选择");
        EXPECT_EQ(sheet->tag(), 255);
        EXPECT_EQ(sheet->buttonTitles(), c.buttons);
        // The destructive index 0 falls on "取消", the first title.
        EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
        ASSERT_TRUE(driver->pressAlertButton("从相册中选取"));
        settle();
        auto picker = driver->visiblePicker();
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->source(), c.album);
        EXPECT_TRUE(picker->allowsEditing());
        ASSERT_TRUE(driver->cancelPicker());
        settle();
        EXPECT_FALSE(driver->visiblePicker());
        // Cancelling the picker must leave the status bar light.
        EXPECT_EQ(driver->statusBarStyle(), ui::StatusBarStyle::LightContent);
        navigation->popToRootViewController(false);
        settle();
    }
    // "取消" does nothing.
    auto screen = openInfo();
    // A fresh screen checks that "取消" opens no picker.
    ASSERT_TRUE(driver->selectRow(screen->tableView(), ui::IndexPath{0, 0}));
    settle();
    ASSERT_TRUE(driver->pressAlertButton("取消"));
    settle();
    EXPECT_FALSE(driver->visiblePicker());
}

TEST_F(MerchantInformationTest, TheUploadSendsA100SquareJpegAndRegistersItsPath) {
    noCamera();
    storeUser();
    platform::defaults().setBytes(foundation::kUserImage, testsupport::makeJpeg(8, 8));
    auto screen = openInfo();
    // One upload reply carrying the path, then one registration reply, consumed in that order.
    server.enqueue(kUpload, ok({{"paths", ordered_json::array({kAvatarPath})}}));
    server.enqueue(kRegister, ok());
    // History length taken before the pick, so the outcome and status lookups see only what this
    // upload shows.
    const auto from = hud().history().size();
    pickFromAlbum(screen);
    EXPECT_EQ(waitForOutcome(from), "上传成功!");
    auto status = shownSince(from);
    ASSERT_FALSE(status.empty());
    // The first status shown during the upload uses the Clear mask.
    EXPECT_EQ(status.front().text, "正在上传头像");
    EXPECT_EQ(status.front().mask, ui::ProgressHUD::Mask::Clear);

    auto uploads = server.requestsTo(kUpload);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].header("type"), "UserLogo");
    ASSERT_EQ(uploads[0].parts.size(), 1u);
    const auto& part = uploads[0].parts[0];
    EXPECT_EQ(part.name, "files");
    EXPECT_EQ(part.contentType, "image/jpeg");
    // Only the length is compared with the timestamp pattern: 14 characters for yyyyMMddHHmmss
    // plus 4 for ".jpg" gives 18.
    EXPECT_EQ(part.fileName.size(), std::string("yyyyMMddHHmmss.jpg").size()) << part.fileName;
    // The uploaded part is decoded and must be 100×100, whatever the size of the sample photo.
    auto image = platform::Image::decodeNow(std::vector<std::uint8_t>(part.bytes.begin(), part.bytes.end()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 100);
    EXPECT_EQ(image->pixelHeight(), 100);
    // Registration sends the path from the upload reply together with the user id.
    EXPECT_EQ(sentTo(kRegister), (ordered_json{{"path", kAvatarPath}, {"userId", "10001"}}));
    EXPECT_EQ(avatarCell(screen)->loadedAddress(), server.url(kAvatarPath));
    // The photo came from the album, so nothing is saved to it.
    EXPECT_TRUE(environment().get<platform::services::PhotoAlbum>().saves().empty()) << "only camera photos are saved";
}

TEST_F(MerchantInformationTest, AnUploadWithoutAUsablePathRegistersNothing) {
    noCamera();
    storeUser();
    platform::defaults().setBytes(foundation::kUserImage, testsupport::makeJpeg(8, 8));
    // A missing key, an empty array, a null entry, a number and an absolute URL; none of them
    // gives a usable path.
    const ordered_json replies[] = {
        ordered_json::object(),
        {{"paths", ordered_json::array()}},
        {{"paths", ordered_json::array({nullptr})}},
        {{"paths", ordered_json::array({42})}},
        {{"paths", ordered_json::array({"http://elsewhere/a.jpg"})}},
    };
    auto screen = openInfo();
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.dump());
        server.enqueue(kUpload, ok(reply));
        const auto from = hud().history().size();
        pickFromAlbum(screen);
        EXPECT_EQ(waitForOutcome(from), "您当前网络较差，图片上传失败，请更换网络或重新提交");
        // After a failure the HUD no longer blocks touches, so the next pick can go ahead.
        EXPECT_FALSE(hud().blocksTouches());
        EXPECT_TRUE(server.requestsTo(kRegister).empty());
        EXPECT_EQ(avatarCell(screen)->loadedAddress(), "");
        settle(3);
    }
}

// testsupport::uploadReplies pairs each upload answer with the path it should register, or none.
TEST_F(MerchantInformationTest, OnlyAReplyWithAUsableFirstPathRegistersTheAvatar) {
    noCamera();
    storeUser();
    const auto cached = testsupport::makeJpeg(8, 8);
    platform::defaults().setBytes(foundation::kUserImage, cached);
    auto screen = openInfo();
    // Default registration reply, so every reply with a usable path can register.
    server.setDefault(kRegister, ok());
    for (const auto& reply : testsupport::uploadReplies(kAvatarPath)) {
        SCOPED_TRACE(reply.what);
        // Cleared per case so the registration check sees only this case's requests.
        server.clearRequests();
        server.enqueue(kUpload, reply.answer);
        const auto from = hud().history().size();
        pickFromAlbum(screen);
        EXPECT_EQ(waitForOutcome(from), reply.stored ? "上传成功!" : "您当前网络较差，图片上传失败，请更换网络或重新提交");
        EXPECT_FALSE(hud().blocksTouches());
        if (!reply.stored) {
            EXPECT_TRUE(server.requestsTo(kRegister).empty());
            EXPECT_EQ(avatarCell(screen)->loadedAddress(), "");
            // A failed upload keeps the previously cached avatar bytes.
            EXPECT_EQ(platform::defaults().bytes(foundation::kUserImage), cached) << "the earlier avatar stays";
        } else {
            EXPECT_EQ(sentTo(kRegister), (ordered_json{{"path", *reply.stored}, {"userId", "10001"}}));
            EXPECT_EQ(avatarCell(screen)->loadedAddress(), server.url(*reply.stored));
        }
        settle(3);
    }
}

// The upload succeeds but registration loses its connection: the generic upload failure is shown
// and the cached avatar stays.
TEST_F(MerchantInformationTest, AFailedRegistrationKeepsTheOldAvatar) {
    noCamera();
    storeUser();
    auto cached = testsupport::makeJpeg(8, 8);
    platform::defaults().setBytes(foundation::kUserImage, cached);
    auto screen = openInfo();
    server.enqueue(kUpload, ok({{"paths", ordered_json::array({kAvatarPath})}}));
    server.enqueue(kRegister, Answer::dropConnection());
    const auto from = hud().history().size();
    pickFromAlbum(screen);
    EXPECT_EQ(waitForOutcome(from), "您当前网络较差，图片上传失败，请更换网络或重新提交");
    settle();
    EXPECT_EQ(avatarCell(screen)->loadedAddress(), "");
    EXPECT_EQ(platform::defaults().bytes(foundation::kUserImage), cached);

    // The transport failure of the upload itself says so in the client's words.
    server.enqueue(kUpload, Answer::dropConnection());
    // A new history mark for the second pick, whose upload itself loses its connection.
    const auto again = hud().history().size();
    pickFromAlbum(screen);
    EXPECT_EQ(waitForOutcome(again), "网络请求超时");
}

TEST_F(MerchantInformationTest, TheNicknameScreenPostsWhatWasTypedAndStoresWhatTheServiceSays) {
    storeUser();
    auto screen = push(ui::make<ChangeNicknameViewController>());
    auto form = screen->nicknameView();
    // The field starts with the stored nickname.
    EXPECT_EQ(form->textField()->text(), "示例汽配店");
    EXPECT_TRUE(screenMatchesGolden());

    // An empty field is refused on the client with "请输入昵称", and no request is sent.
    fill(form->textField(), "");
    auto from = hud().history().size();
    ASSERT_TRUE(driver->tap(form->saveBtn()));
    EXPECT_EQ(waitForOutcome(from), "请输入昵称");
    EXPECT_EQ(server.requestCount(), 0u);
    navigation->popToRootViewController(false);
    settle();

    struct Case {
        const char* typed;
        Answer reply;
        const char* stored;
    };
    // The typed text is sent as typed, spaces included; the record stores the service's
    // newNickName when it is non-empty, and the typed text otherwise.
    const Case cases[] = {
        {"  ", ok({{"newNickName", "店"}}), "店"},
        {" 新的店名 ", ok({{"newNickName", "新的店名"}}), "新的店名"},
        {"另一个", ok({{"newNickName", ""}}), "另一个"},
        {"第三个", ok(), "第三个"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.typed);
        screen = push(ui::make<ChangeNicknameViewController>());
        form = screen->nicknameView();
        server.enqueue(kNickname, c.reply);
        fill(form->textField(), c.typed);
        from = hud().history().size();
        // The return key submits just as the save button does.
        ASSERT_TRUE(driver->pressReturn());
        EXPECT_EQ(waitForOutcome(from), "修改成功");
        // Requests are not cleared between cases, so case i's request is the i-th one sent to
        // kNickname.
        EXPECT_EQ(sentTo(kNickname, i), (ordered_json{{"userId", "10001"}, {"newNickName", c.typed}}));
        EXPECT_EQ(UserTool::user()->nickName, c.stored);
        settle();
        // A successful save returns to the root screen.
        EXPECT_EQ(stack(), (std::vector<std::string>{"RootScreen"}));
    }

    // A refusal leaves the screen with the text as typed.
    screen = push(ui::make<ChangeNicknameViewController>());
    form = screen->nicknameView();
    server.enqueue(kNickname, refused("1009", "昵称格式不正确"));
    fill(form->textField(), "坏!名字");
    from = hud().history().size();
    ASSERT_TRUE(driver->tap(form->saveBtn()));
    EXPECT_EQ(waitForOutcome(from), "昵称格式不正确");
    // After a refusal the field keeps the text exactly as typed.
    EXPECT_EQ(form->textField()->text(), "坏!名字");
    EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(MerchantInformationTest, TheNicknameFormIsLaidOutOnceUnderItsRule) {
    ui::Screen::main().setSize({375, 667});
    storeUser();
    auto screen = push(ui::make<ChangeNicknameViewController>());
    auto form = screen->nicknameView();
    // On a 375-point-wide screen the field has a 10-point inset on each side: 375 − 20 = 355.
    EXPECT_EQ(form->textField()->frame(), platform::Rect(10, 40, 355, 50));
    EXPECT_EQ(form->warningLabel()->frame().y(), 110);
    EXPECT_GT(form->warningLabel()->frame().height(), 0);
    EXPECT_EQ(form->saveBtn()->frame(),
              platform::Rect(30, form->warningLabel()->frame().maxY() + 20, 315, 53));
    EXPECT_EQ(form->warningLabel()->text(), "用户昵称规则：可使用中文、大写英文、小写中文、数字、下划线及其组合");
}

}  // namespace
}  // namespace accounttest
