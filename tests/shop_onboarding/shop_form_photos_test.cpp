// The shop forms' photos: the source sheet, the picker, the 520-px JPEG, the album, and the upload
// with its type and the key it fills, on a fake image host.
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/settings.h"
#include "platform/media/codecs.h"
#include "platform/services/image_picker.h"
#include "platform/services/photo_album.h"
#include "platform/ui/alert.h"
#include "platform/ui/button.h"
#include "shop_form_fixture.h"
#include "onboarding_kit/application_form/photo_flow.h"
#include "support/image_fixtures.h"
#include "support/upload_replies.h"

namespace shoptest {
namespace {

// Every upload goes to this path on the fake image host, and the helpers count and read requests
// there.
constexpr const char* kUploadPath = "/upload/uploadImg";
// The HUD shows this text for every kind of failed upload, including a picture that cannot be
// scaled.
constexpr const char* kFailureText = "您当前网络较差，图片上传失败，请更换网络或重新提交";

// A gradient gives the codec real pixel content at the requested size.
platform::ImagePtr picture(int width, int height) {
    return platform::Image::fromPixels(testsupport::gradientPixels(width, height));
}

// A successful reply carries the stored path as the single entry of the "paths" array.
Answer uploaded(const std::string& path) { return ok(R"("paths":[")" + path + R"("])"); }

class ShopFormPhotoTest : public ShopFormTest {
protected:
    void SetUp() override {
        ShopFormTest::SetUp();
        // This default answers any upload that has no queued reply, so attach() always gets a
        // usable path unless a test enqueues otherwise.
        image.setDefault(kUploadPath, uploaded("/upload/images/x/1.jpg"));
    }
    // Taps photo button `tag` of the row (1 is the visible one), or the avatar without a row.
    void tapPhoto(std::optional<IndexPath> path, int tag = 1) {
        if (!path) {
            ASSERT_TRUE(driver->scrollToTop(table()).ok());
            { auto o = driver->tap(form->photoView()->logoImage()); ASSERT_TRUE(o.ok()) << o.reason(); }
            return;
        }
        auto photo = cellAs<MVBussinessImageCell>(*path);
        ASSERT_TRUE(photo);
        // Only the first button is on screen, so it alone is tapped through the driver.
        if (tag == 1) {
            { auto o = driver->tap(photo->image1Btn()); ASSERT_TRUE(o.ok()) << o.reason(); }
        } else {
            // Buttons 2 and 3 are hidden by the shipped lists; the row reports them all the same.
            form->mvBussinessImageCellDidClickImageWithTag(*photo, tag);
        }
    }
    // The source chosen on the sheet, then the picture picked; waits for the upload when one goes.
    void pick(const std::string& source, const platform::ImagePtr& chosen) {
        ASSERT_TRUE(driver->currentSheet());
        ASSERT_TRUE(driver->pressAlertButton(source).ok());
        // The second advance gives the picker time to appear, and the second lets the scaled
        // picture be handed to the upload.
        driver->advance(1);
        ASSERT_TRUE(driver->visiblePicker());
        ASSERT_TRUE(driver->pickImage(chosen).ok());
        driver->advance(1);
    }
    // One photo all the way: tap, album, picture, the reply.
    void attach(std::optional<IndexPath> path, int tag = 1, platform::ImagePtr chosen = picture(1040, 780)) {
        // Counting earlier requests first makes the wait below mean "this photo's request
        // arrived", not any request.
        const auto before = image.requestsTo(kUploadPath).size();
        tapPhoto(path, tag);
        pick(onboarding_kit::kPhotoSheetAlbum, chosen);
        ASSERT_TRUE(image.waitForRequests(before + 1));
        // The HUD leaves the uploading text once the reply has been handled, either with success
        // or with the failure text.
        ASSERT_TRUE(waitFor([&] { return hudText() != "正在上传图片"; }));
        driver->advance(0.1);
    }
    testsupport::RecordedRequest lastUpload() { return image.requestsTo(kUploadPath).back(); }
    // The photo type travels as a request header, and it is nullopt when the form sends none.
    std::optional<std::string> lastType() { return lastUpload().header("type"); }
    void chooseTyreShop(bool on) {
        // As a category pick does it.
        form->applyCategoryVariant(on ? shop_onboarding::kTyreShopCategory : "汽车维修厂");
        driver->pump();
    }
};

TEST_F(ShopFormPhotoTest, EachPhotoIsSentWithItsTypeAndFillsItsKey) {
    struct Case {
        Form kind;
        int s;
        bool tyre;
        std::optional<IndexPath> path;  // none: the avatar
        int tag;
        std::optional<std::string> type;
        std::string key;  // "" when nothing is stored
    };
    // With the tyre variant the permit row is gone, so door and workshop move up to rows 1 and 2.
    // For the store-type module (s = 1) the general form's photos sit in section 4 instead of 3.
    // Buttons 2 and 3 send no type and fill no key.
    const Case cases[] = {
        {Form::AutoParts, 0, false, std::nullopt, 0, "PjTrademark", "trademarkPath"},
        {Form::AutoParts, 0, false, IndexPath{4, 0}, 1, "PjBusinessLicense", "businessLicensePath"},
        {Form::AutoParts, 0, false, IndexPath{4, 1}, 1, "PjTransportPermitPath", "transportPermitPath"},
        {Form::AutoParts, 0, false, IndexPath{4, 2}, 1, "PjDoor", "doorPath"},
        {Form::AutoParts, 0, false, IndexPath{4, 3}, 1, "PjWorkshopPath", "storePath"},
        {Form::AutoParts, 0, true, IndexPath{4, 0}, 1, "PjBusinessLicense", "businessLicensePath"},
        {Form::AutoParts, 0, true, IndexPath{4, 1}, 1, "PjDoor", "doorPath"},
        {Form::AutoParts, 0, true, IndexPath{4, 2}, 1, "PjWorkshopPath", "storePath"},
        {Form::AutoParts, 0, false, IndexPath{4, 2}, 2, std::nullopt, ""},
        {Form::AutoParts, 0, false, IndexPath{4, 3}, 3, std::nullopt, ""},
        {Form::General, 0, false, std::nullopt, 0, "PjTrademark", "trademarkPath"},
        {Form::General, 0, false, IndexPath{3, 0}, 1, "PjBusinessLicense", "businessLicensePath"},
        {Form::General, 0, false, IndexPath{3, 1}, 1, "PjDoor", "doorPath"},
        {Form::General, 0, false, IndexPath{3, 2}, 1, "PjWorkshopPath", "storePath"},
        {Form::General, 0, false, IndexPath{3, 3}, 1, "HygieneLicenseImage", "hygieneLicensePath"},
        {Form::General, 1, false, IndexPath{4, 0}, 1, "PjBusinessLicense", "businessLicensePath"},
        {Form::General, 1, false, IndexPath{4, 3}, 1, "HygieneLicenseImage", "hygieneLicensePath"},
        {Form::General, 1, false, IndexPath{4, 1}, 2, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(formName(c.kind)) + " s=" + std::to_string(c.s) + (c.tyre ? " tyre " : " ") +
                     (c.path ? c.path->description() : "avatar") + " button " + std::to_string(c.tag));
        openForm(c.kind, c.s);
        if (c.tyre) chooseTyreShop(true);
        const ordered_json before = params();
        // The stored path embeds the type, so each case's reply differs; an untyped upload gets
        // "none".
        const std::string stored = "/upload/images/" + c.type.value_or("none") + "/7.jpg";
        image.enqueue(kUploadPath, uploaded(stored));
        attach(c.path, c.tag);
        EXPECT_EQ(lastType(), c.type);
        EXPECT_EQ(hudText(), "上传成功!");
        // Only the case's key may change, and every other parameter must match the snapshot taken
        // before the upload.
        ordered_json expected = before;
        if (!c.key.empty()) expected[c.key] = stored;
        EXPECT_EQ(params(), expected);
        if (c.path) {
            EXPECT_EQ(row(*c.path)->image1Path.value_or(""), c.key.empty() ? "" : stored);
            // The first button shows the picture at once, whichever button was tapped.
            EXPECT_TRUE(cellAs<MVBussinessImageCell>(*c.path)->image1Btn()->backgroundImageForState(ui::ControlStates::Normal));
        } else {
            EXPECT_TRUE(form->photoView()->logoImage()->backgroundImageForState(ui::ControlStates::Normal));
            EXPECT_FALSE(form->photoView()->logoImage()->imageForState(ui::ControlStates::Normal));
        }
        // Each case opens a fresh form and pops it, with time to settle before the next case
        // opens.
        navigation->popViewController(false);
        driver->advance(3);
    }
}

TEST_F(ShopFormPhotoTest, TheSheetOffersTheCameraOnlyWhenThereIsOne) {
    struct Case {
        std::string camera;
        std::vector<std::string> buttons;
        std::string choice;
        platform::services::ImagePickerSource source;
    };
    using Source = platform::services::ImagePickerSource;
    // Without a camera the sheet drops "拍照", and the album choice uses SavedPhotosAlbum instead of
    // PhotoLibrary.
    const Case cases[] = {
        {"true", {"取消", "拍照", "从相册中选取"}, "拍照", Source::Camera},
        {"true", {"取消", "拍照", "从相册中选取"}, "从相册中选取", Source::PhotoLibrary},
        {"false", {"取消", "从相册中选取"}, "从相册中选取", Source::SavedPhotosAlbum},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.camera + " " + c.choice);
        environment().settings().set("device.camera", c.camera);
        openForm(Form::General);
        tapPhoto(IndexPath{3, 1});
        auto sheet = driver->currentSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->title(), std::optional<std::string>("选择"));
        EXPECT_EQ(sheet->buttonTitles(), c.buttons);
        EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
        // The expected tag is written as section 3 plus row 1 plus 5, which is 9 for this row; the
        // picker's view below carries the same 9.
        EXPECT_EQ(sheet->tag(), 3 + 1 + 5);
        ASSERT_TRUE(driver->pressAlertButton(c.choice).ok());
        driver->advance(1);
        auto picker = driver->visiblePicker();
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->source(), c.source);
        EXPECT_FALSE(picker->allowsEditing());
        EXPECT_EQ(picker->view()->tag(), 9);
        // A cancel changes nothing.
        ASSERT_TRUE(driver->cancelPicker().ok());
        driver->advance(1);
        // After the cancel no screen is left presented and nothing is sent.
        EXPECT_FALSE(driver->presentedScreen());
        EXPECT_EQ(image.requestCount(), 0u);
        navigation->popViewController(false);
        driver->advance(1);
    }
    // The avatar's sheet carries its own tag, and leaves the row photo's position alone.
    environment().settings().set("device.camera", "true");
    openForm(Form::AutoParts);
    tapPhoto(IndexPath{4, 2});
    ASSERT_TRUE(driver->pressAlertButton("取消").ok());
    driver->advance(1);
    tapPhoto(std::nullopt);
    ASSERT_TRUE(driver->currentSheet());
    EXPECT_EQ(driver->currentSheet()->tag(), 9999);
    // The row tapped before the avatar keeps its saved position {4, 2} and button 1, because the
    // avatar uses the separate tag 9999.
    EXPECT_EQ(form->saveImageIndexPath(), (IndexPath{4, 2}));
    EXPECT_EQ(form->imageTag(), 1);
}

TEST_F(ShopFormPhotoTest, ACameraShotIsSavedScaledAnAlbumPickIsNot) {
    environment().settings().set("device.camera", "true");
    auto& album = environment().get<platform::services::PhotoAlbum>();
    openForm(Form::AutoParts);
    tapPhoto(IndexPath{4, 0});
    pick("拍照", picture(1040, 780));
    ASSERT_TRUE(image.waitForRequests(1));
    ASSERT_TRUE(waitFor([&] { return hudText() != "正在上传图片"; }));
    driver->advance(1);
    // Only the camera shot reaches the album, saved at the upload's size, so 1040 × 780 becomes
    // 520 × 390. The album pick that follows adds no second save.
    ASSERT_EQ(album.saves().size(), 1u);
    EXPECT_EQ(album.saves()[0].pixelWidth, 520);
    EXPECT_EQ(album.saves()[0].pixelHeight, 390);
    EXPECT_EQ(driver->statusBarStyle(), ui::StatusBarStyle::LightContent);
    attach(IndexPath{4, 1});
    EXPECT_EQ(album.saves().size(), 1u);
}

TEST_F(ShopFormPhotoTest, TheUploadIsOneJpeg520WideUnderATimeName) {
    struct Case {
        int width, height, scaledHeight;
    };
    openForm(Form::General);
    // The width always becomes 520 and the height scales by 520 / width. So 1040 × 780 gives 390,
    // and 260 × 100 is enlarged to 200.
    for (const Case& c : {Case{1040, 780, 390}, Case{260, 100, 200}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        attach(IndexPath{3, 0}, 1, picture(c.width, c.height));
        auto upload = lastUpload();
        ASSERT_EQ(upload.parts.size(), 1u);
        const auto& part = upload.parts[0];
        EXPECT_EQ(part.name, "files");
        EXPECT_EQ(part.contentType, "image/jpeg");
        // The file name is fourteen digits followed by ".jpg".
        EXPECT_TRUE(std::regex_match(part.fileName, std::regex("[0-9]{14}\\.jpg"))) << part.fileName;
        auto decoded = platform::decodeJpeg(reinterpret_cast<const std::uint8_t*>(part.bytes.data()), part.bytes.size());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, 520);
        EXPECT_EQ(decoded->height, c.scaledHeight);
        // The request carries only the file part; the photo type goes in a header, not in a form
        // field.
        EXPECT_TRUE(upload.fields.empty());
    }
}

TEST_F(ShopFormPhotoTest, AFailedOrPathlessUploadStoresNothingAndKeepsTheEarlierPath) {
    openForm(Form::AutoParts);
    image.enqueue(kUploadPath, uploaded("/upload/images/PjDoor/1.jpg"));
    attach(IndexPath{4, 2});
    ASSERT_EQ(param("doorPath"), "/upload/images/PjDoor/1.jpg");
    // The failures are, in order: an error result, an empty path list, no paths at all, paths
    // given as a string, an empty path, a numeric path, and a bare HTTP 500.
    const Answer failures[] = {
        fail("1101", "缺少图片类型"),
        ok(R"("paths":[])"),
        ok(),
        ok(R"("paths":"/x.jpg")"),
        ok(R"("paths":[""])"),
        ok(R"("paths":[12])"),
        Answer::status_only(500),
    };
    // Each failure follows the earlier success on the same door row, so the earlier path must
    // survive every failure.
    for (const auto& answer : failures) {
        SCOPED_TRACE(answer.body);
        image.enqueue(kUploadPath, answer);
        attach(IndexPath{4, 2});
        EXPECT_EQ(hudText(), kFailureText);
        EXPECT_EQ(param("doorPath"), "/upload/images/PjDoor/1.jpg");
        EXPECT_EQ(row({4, 2})->image1Path, "/upload/images/PjDoor/1.jpg");
        driver->advance(3);
    }
}

TEST_F(ShopFormPhotoTest, OnlyAReplyWithAUsableFirstPathStoresThePhotoOnARowOrTheAvatar) {
    struct Target {
        std::optional<IndexPath> path;  // none: the avatar
        std::string key;
    };
    const Target targets[] = {{IndexPath{4, 2}, "doorPath"}, {std::nullopt, "trademarkPath"}};
    openForm(Form::AutoParts);
    auto shown = [&](const Target& target) {
        auto button = target.path ? cellAs<MVBussinessImageCell>(*target.path)->image1Btn() : form->photoView()->logoImage();
        return button->backgroundImageForState(ui::ControlStates::Normal);
    };
    for (const auto& target : targets) {
        // An earlier photo, then every reply in turn on the same button.
        attach(target.path);
        // uploadReplies lists replies with a description, an answer and the path it should store,
        // or none when it should fail.
        for (const auto& reply : testsupport::uploadReplies("/upload/images/x/2.jpg")) {
            SCOPED_TRACE(reply.what + (target.path ? " on " + target.path->description() : " on the avatar"));
            const std::string earlierPath = param(target.key);
            const auto earlierPhoto = shown(target);
            ASSERT_TRUE(earlierPhoto);
            image.enqueue(kUploadPath, reply.answer);
            attach(target.path);
            EXPECT_EQ(hudText(), reply.stored ? "上传成功!" : kFailureText);
            EXPECT_EQ(param(target.key), reply.stored.value_or(earlierPath));
            if (target.path) {
                EXPECT_EQ(row(*target.path)->image1Path, reply.stored.value_or(earlierPath));
            }
            // Comparing the image pointers shows the button's picture is replaced exactly when a
            // path is stored.
            EXPECT_EQ(shown(target) == earlierPhoto, !reply.stored) << "the earlier photo stays after a failed upload";
            driver->advance(3);
        }
    }
}

TEST_F(ShopFormPhotoTest, APictureThatCannotBeScaledSendsNothing) {
    openForm(Form::General);
    // 1 × 100 drawn 520 wide would be 52 000 high, past the largest picture there may be.
    tapPhoto(IndexPath{3, 0});
    pick(onboarding_kit::kPhotoSheetAlbum, picture(1, 100));
    driver->pump();
    // Scaling fails before any request, and the HUD still shows the usual failure text.
    EXPECT_EQ(hudText(), kFailureText);
    driver->advance(1);
    EXPECT_EQ(image.requestCount(), 0u);
    // The key stays absent, not empty, because no upload ever came back.
    EXPECT_EQ(param("businessLicensePath"), "(absent)");
    // preparePhoto also gives nothing for a missing picture.
    EXPECT_FALSE(onboarding_kit::preparePhoto(nullptr, false));
}

TEST_F(ShopFormPhotoTest, AReshownPermitPhotoIsSentAgain) {
    openForm(Form::AutoParts);
    image.enqueue(kUploadPath, uploaded("/upload/images/PjTransportPermitPath/1.jpg"));
    attach(IndexPath{4, 1});
    ASSERT_EQ(param("transportPermitPath"), "/upload/images/PjTransportPermitPath/1.jpg");
    chooseTyreShop(true);
    // What the submit's check does while the permit row is hidden.
    const_cast<ordered_json&>(form->paramDict())["transportPermitPath"] = "";
    chooseTyreShop(false);
    // Showing the permit row again refills the key from the path the row still holds, so the photo
    // is sent with the form again.
    EXPECT_EQ(param("transportPermitPath"), "/upload/images/PjTransportPermitPath/1.jpg");
    EXPECT_EQ(row({4, 1})->image1Path, "/upload/images/PjTransportPermitPath/1.jpg");
}

}  // namespace
}  // namespace shoptest
