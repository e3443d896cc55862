// The wholesaler form's licence photos against a fake image host: the sheet, the picture as it goes
// up, the request key each photo row stores under, and what a failed or pathless upload leaves.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "form_fixture.h"
#include "foundation/helpers/image_address.h"
#include "foundation/user_store/user_tool.h"
#include "onboarding_kit/application_form/photo_flow.h"
#include "onboarding_kit/form_cells/choice_cells.h"
#include "platform/base/settings.h"
#include "platform/media/codecs.h"
#include "platform/media/image.h"
#include "platform/services/image_picker.h"
#include "platform/services/photo_album.h"
#include "platform/testing/driver.h"
#include "platform/testing/renderer.h"
#include "platform/ui/alert.h"
#include "service_api/onboarding_kit_endpoints.h"
#include "support/image_fixtures.h"
#include "support/upload_replies.h"

namespace wholesalertest {
namespace {

namespace ui = platform::ui;
namespace wo = wholesaler_onboarding;
using ui::IndexPath;

constexpr const char* kFailure = "您当前网络较差，图片上传失败，请更换网络或重新提交";

// Builds a gradient picture of the given size; 1040 by 780 is the default that attach sends, and
// the upload test expects it to arrive halved.
platform::ImagePtr picture(int width, int height) { return platform::Image::fromPixels(testsupport::gradientPixels(width, height)); }

// A success reply whose paths array holds exactly the one path given, so the form has a first path
// to store; its desc is the same text the tests later expect in the HUD.
Answer uploaded(const std::string& path) {
    return Answer::json(ordered_json{{"result", "000"}, {"desc", "上传成功!"}, {"paths", {path}}}.dump());
}

// Every helper here reads the form fixture's form, so each test calls open() or openForm before
// using them.
class FormPhotoTest : public FormTest {
protected:
    // A producer of wine: the business licence, front desk, workshop, production licence and wine rows.
    void open() {
        openForm({chosenModule("酒水", kWineId)}, marketRecord("P1001", "华东酒水批发城", "A01", "李明"));
        pickShopMode("1", "生产商");
    }
    // Returns null, after a non-fatal expectation, when the row is not on screen or its cell is
    // not an image cell; the callers then assert on it or dereference it.
    std::shared_ptr<MVBussinessImageCell> photoCell(int row) {
        auto table = form->tableView();
        const IndexPath path{form->imageSectionIndex(), row};
        auto r = table->rectForRow(path);
        // Aims to put the row 20 points below the top, clamped between 0 and the last offset
        // (content height minus visible height); a row starting at 10 gives -10, which clamps to
        // 0.
        auto scrolled = driver->scrollTo(
            table, {0, std::max(0.0, std::min(r.minY() - 20, table->contentSize().height - table->bounds().height()))});
        // A HUD that blocks touches refuses the scroll; what matters is that the row shows.
        auto shown = table->cellForRow(path);
        EXPECT_TRUE(shown) << "row " << path.description() << " is not shown; the scroll: " << scrolled;
        return std::dynamic_pointer_cast<MVBussinessImageCell>(shown);
    }
    // Reports "(none)" when no HUD is up, so tests can compare strings whether or not a message is
    // showing.
    std::string hudText() {
        auto current = hud().current();
        return current ? current->text : std::string("(none)");
    }
    // Tap, album, picture; waits until the upload has answered.
    void attach(int row, platform::ImagePtr chosen = picture(1040, 780)) {
        // Counting the earlier requests first makes the wait below need exactly one new upload,
        // not any upload already recorded.
        const auto before = server.requestsTo(onboarding_kit::kUploadImagePath).size();
        auto cell = photoCell(row);
        ASSERT_TRUE(cell);
        auto tapped = driver->tap(cell->image1Btn());
        ASSERT_TRUE(tapped) << tapped.reason();
        ASSERT_TRUE(driver->pressAlertButton(onboarding_kit::kPhotoSheetAlbum));
        // Gives the picker a simulated second to present before a picture is picked.
        driver->advance(1);
        ASSERT_TRUE(driver->pickImage(chosen));
        ASSERT_TRUE(waitFor([&] { return server.requestsTo(onboarding_kit::kUploadImagePath).size() == before + 1; }));
        // The wait pumps on each poll so the HUD can change; it ends once the uploading message
        // has been replaced by the success or failure text.
        ASSERT_TRUE(waitFor([&] {
            driver->pump();
            return hudText() != "正在上传图片";
        }));
        driver->advance(0.1);
    }
    // Gives the model behind a photo row, which tests read or change directly.
    std::shared_ptr<BussinessBaseModel> photoRow(int row) { return form->rowAt(form->imageSectionIndex(), row); }
};

// Checks the mapping from a row's image type and title to its parameter key against a table of
// fourteen rows, matched by index to kPhotoTitles; some titles share a key.
TEST_F(FormPhotoTest, EachPhotoRowStoresUnderItsKeyByTypeAndLicenceTitle) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"WholesaleBusinessLicense", "businessLicenseImage"},   {"WholesaleFrontdoor", "frontdoorPath"},
        {"WholesaleShopDisplay", "shopDisplayPath"},            {"WholesaleShopDisplay", "shopDisplayPath"},
        {"WholesaleShopDisplay", "shopDisplayPath"},            {"WholesaleProductionLicense", "productionLicenseImage"},
        {"WholesaleProxyAuthorization", "proxyAuthorizationImage"},
        {"WholesaleTrademarkRegistration", "trademarkRegistrationImage"},
        {"WholesaleProductionLicense", "foodProductionPath"},   {"WholesaleProductionLicense", "foodProductionPath"},
        {"WholesaleProductionLicense", "cosmeticsProductionPath"}, {"WholesaleProductionLicense", "healthProductionPath"},
        {"WholesaleProductionLicense", "wineProductionPath"},   {"WholesaleProductionLicense", "grainProductionPath"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(wo::kPhotoTitles[i]);
        EXPECT_EQ(wo::uploadedPhotoKey(rows[i].first, wo::kPhotoTitles[i]), rows[i].second);
    }
    // Titles checked outside the list: the first two still map, while a type paired with a title
    // it does not cover, or an unknown type, yields no key.
    EXPECT_EQ(wo::uploadedPhotoKey("WholesaleProductionLicense", "食品流通许可证："), "foodProductionPath");
    EXPECT_EQ(wo::uploadedPhotoKey("WholesaleShopDisplay", "门店照片："), "shopDisplayPath");
    EXPECT_FALSE(wo::uploadedPhotoKey("WholesaleProductionLicense", "营业执照副本："));
    EXPECT_FALSE(wo::uploadedPhotoKey("Other", "营业执照副本："));
    // The shipped list gives each row the type the table expects.
    open();
    auto rowsShipped = onboarding_kit::unarchiveGroup(wo::kImageGroupFile);
    ASSERT_TRUE(rowsShipped);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rowsShipped->items.at(i)->imageType, rows[i].first) << i;
}

// Row 2 is the first of the three shop display rows, so its type travels as the type header of the
// upload.
TEST_F(FormPhotoTest, APhotoGoesUpScaledUnderItsRowsTypeAndFillsRowAndKey) {
    open();
    server.setDefault(onboarding_kit::kUploadImagePath, uploaded("/upload/images/WholesaleShopDisplay/1.jpg"));
    attach(2);
    auto upload = server.requestsTo(onboarding_kit::kUploadImagePath).back();
    EXPECT_EQ(upload.header("type"), "WholesaleShopDisplay");
    EXPECT_FALSE(upload.header("sign"));
    // The upload is one multipart part named files; the file name's length is pinned at 18
    // characters.
    ASSERT_EQ(upload.parts.size(), 1u);
    EXPECT_EQ(upload.parts[0].name, "files");
    EXPECT_EQ(upload.parts[0].contentType, "image/jpeg");
    EXPECT_EQ(upload.parts[0].fileName.size(), 18u);
    auto decoded = platform::decodeJpeg(reinterpret_cast<const std::uint8_t*>(upload.parts[0].bytes.data()),
                                        upload.parts[0].bytes.size());
    ASSERT_TRUE(decoded);
    // 1040 by 780 halved gives 520 by 390.
    EXPECT_EQ(decoded->width, 520);
    EXPECT_EQ(decoded->height, 390);
    EXPECT_EQ(hudText(), "上传成功!");
    EXPECT_EQ(param("shopDisplayPath"), "/upload/images/WholesaleShopDisplay/1.jpg");
    EXPECT_EQ(photoRow(2)->image1Path, "/upload/images/WholesaleShopDisplay/1.jpg");
    EXPECT_TRUE(photoCell(2)->image1Btn()->currentBackgroundImage()) << "the picture shows at once";
    // The form remembers the row and the button (tag 1, the first image button) that the last
    // photo went to.
    EXPECT_EQ(form->saveImageIndexPath(), (IndexPath{form->imageSectionIndex(), 2}));
    EXPECT_EQ(form->imageTag(), 1);
}

// enqueue serves a reply for one request only, so each attach takes the next answer in turn.
TEST_F(FormPhotoTest, FailedPathlessAndUnknownTypeUploadsStoreNothing) {
    open();
    server.enqueue(onboarding_kit::kUploadImagePath, uploaded("/upload/images/WholesaleFrontdoor/1.jpg"));
    attach(1);
    ASSERT_EQ(param("frontdoorPath"), "/upload/images/WholesaleFrontdoor/1.jpg");
    // Three ways to store nothing: an error code, a success with no paths, and a success with an
    // empty paths array.
    for (const Answer& answer : {fail("1101", "缺少图片类型"), ok({}), ok({{"paths", ordered_json::array()}})}) {
        SCOPED_TRACE(answer.body);
        // Letting three seconds pass clears the previous HUD, so hudText reflects this attempt
        // only.
        driver->advance(3);
        server.enqueue(onboarding_kit::kUploadImagePath, answer);
        attach(1);
        EXPECT_EQ(hudText(), kFailure);
        EXPECT_EQ(param("frontdoorPath"), "/upload/images/WholesaleFrontdoor/1.jpg");
        EXPECT_EQ(photoRow(1)->image1Path, "/upload/images/WholesaleFrontdoor/1.jpg");
    }
    // A row of a type no key belongs to shows its photo and stores nothing.
    driver->advance(3);
    // A type that uploadedPhotoKey does not know still gets the path in the row, but no parameter
    // is written; the fixture's param reports a missing key as "(absent)".
    photoRow(0)->imageType = "SomethingElse";
    server.enqueue(onboarding_kit::kUploadImagePath, uploaded("/upload/images/x/2.jpg"));
    attach(0);
    EXPECT_EQ(photoRow(0)->image1Path, "/upload/images/x/2.jpg");
    EXPECT_EQ(param("businessLicenseImage"), "(absent)") << "no key for an unknown type";
}

// Each entry from uploadReplies pairs a reply with the path it should store, or with nothing when
// the upload should count as failed.
TEST_F(FormPhotoTest, OnlyAReplyWithAUsableFirstPathStoresThePhoto) {
    open();
    server.enqueue(onboarding_kit::kUploadImagePath, uploaded("/upload/images/WholesaleFrontdoor/1.jpg"));
    attach(1);
    for (const auto& reply : testsupport::uploadReplies("/upload/images/WholesaleFrontdoor/2.jpg")) {
        SCOPED_TRACE(reply.what);
        driver->advance(3);
        const std::string earlierPath = param("frontdoorPath");
        // Keeps the shown image so the end of the loop can compare it by identity: the image
        // should be the same exactly when nothing was stored.
        const auto earlierPhoto = photoCell(1)->image1Btn()->currentBackgroundImage();
        ASSERT_TRUE(earlierPhoto);
        server.enqueue(onboarding_kit::kUploadImagePath, reply.answer);
        attach(1);
        EXPECT_EQ(hudText(), reply.stored ? "上传成功!" : kFailure);
        EXPECT_EQ(param("frontdoorPath"), reply.stored.value_or(earlierPath));
        EXPECT_EQ(photoRow(1)->image1Path, reply.stored.value_or(earlierPath));
        EXPECT_EQ(photoCell(1)->image1Btn()->currentBackgroundImage() == earlierPhoto, !reply.stored)
            << "the earlier photo stays after a failed upload";
    }
}

TEST_F(FormPhotoTest, APictureThatCannotBeScaledSendsNothingAndALockedRowTakesNoTap) {
    open();
    // A pick with no image fails before any request: the failure message shows and the upload path
    // has no requests.
    form->didPickPhoto(0, std::nullopt, nullptr);
    EXPECT_EQ(hudText(), kFailure);
    EXPECT_TRUE(server.requestsTo(onboarding_kit::kUploadImagePath).empty());
    driver->advance(3);

    // The row is locked in its model, then reloaded and pumped so that the cell on screen is
    // rebuilt from the changed model.
    photoRow(0)->enable = false;
    form->tableView()->reloadData();
    driver->pump();
    auto cell = photoCell(0);
    EXPECT_FALSE(driver->tap(cell->image1Btn()));
    // Calling the delegate method directly bypasses the disabled button, testing that the form
    // itself checks the lock.
    form->mvBussinessImageCellDidClickImageWithTag(*cell, 1);
    EXPECT_FALSE(driver->currentSheet()) << "a locked row opens no sheet even when it reports";
}

TEST_F(FormPhotoTest, TheSheetOffersTheCameraOnlyWhenThereIsOneAndOnlyCameraShotsAreSaved) {
    using Source = platform::services::ImagePickerSource;
    // One case per camera setting and sheet choice: the buttons the sheet should list, the picker
    // source that choice should open, and how many album saves should follow.
    struct Case {
        std::string camera;
        std::vector<std::string> buttons;
        std::string choice;
        Source source;
        std::size_t saved;
    };
    const std::vector<Case> cases = {
        {"true", {"取消", "拍照", "从相册中选取"}, "拍照", Source::Camera, 1},
        {"true", {"取消", "拍照", "从相册中选取"}, "从相册中选取", Source::PhotoLibrary, 0},
        {"false", {"取消", "从相册中选取"}, "从相册中选取", Source::SavedPhotosAlbum, 0},
    };
    server.setDefault(onboarding_kit::kUploadImagePath, uploaded("/upload/images/WholesaleFrontdoor/3.jpg"));
    auto& album = environment().get<platform::services::PhotoAlbum>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.camera + " " + c.choice);
        // Set before each open, so every case builds a fresh form under its own camera setting.
        environment().settings().set("device.camera", c.camera);
        const std::size_t savedBefore = album.saves().size();
        open();
        auto cell = photoCell(1);
        ASSERT_TRUE(driver->tap(cell->image1Btn()));
        auto sheet = driver->currentSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->title(), std::optional<std::string>("选择"));
        EXPECT_EQ(sheet->buttonTitles(), c.buttons);
        ASSERT_TRUE(driver->pressAlertButton(c.choice));
        driver->advance(1);
        auto picker = driver->visiblePicker();
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->source(), c.source);
        ASSERT_TRUE(driver->pickImage(picture(1040, 780)));
        // Any request will do here, because each case clears the recorded requests at its end.
        ASSERT_TRUE(waitFor([&] { return !server.requestsTo(onboarding_kit::kUploadImagePath).empty(); }));
        ASSERT_TRUE(waitFor([&] {
            driver->pump();
            return hudText() != "正在上传图片";
        }));
        driver->advance(1);
        // Only a camera shot adds to the album; album picks add nothing.
        EXPECT_EQ(album.saves().size() - savedBefore, c.saved);
        EXPECT_EQ(param("frontdoorPath"), "/upload/images/WholesaleFrontdoor/3.jpg");
        // Clearing requests, popping the screen and resetting the form leaves nothing from this
        // case for the next.
        server.clearRequests();
        navigation->popViewController(false);
        driver->advance(3);
        form.reset();
    }
}

// A brand owner with the health-products module has five photo rows; four photos go up from the
// album. A settlement-cycle pick runs the photo rules, which keep all four, and the rows on screen
// show them in the very next print, not the empty "add" picture until they are scrolled away and back.
TEST_F(FormPhotoTest, TheUploadedPhotosStayOnScreenThroughASettlementCyclePick) {
    // This module and mode give five photo rows, checked by title before any upload.
    openForm({chosenModule("保健品", kHealthId)}, marketRecord("P1001", "华东酒水批发城", "A01", "李明"));
    pickShopMode("3", "品牌商");
    ASSERT_EQ(photoTitles(), (std::vector<std::string>{"营业执照副本：", "前台照片：", "门店照片：",
                                                       "商标注册证或受理通知书图片：", "保健品生产(经营)许可证："}));
    std::vector<std::string> paths;
    for (int row = 0; row < 4; ++row) {
        // Row 0 gets .../1.jpg, row 3 gets .../4.jpg; the fifth row is left empty.
        paths.push_back("/upload/images/wholesale/" + std::to_string(row + 1) + ".jpg");
        server.enqueue(onboarding_kit::kUploadImagePath, uploaded(paths.back()));
        attach(row);
        ASSERT_EQ(hudText(), "上传成功!") << row;
        // Three seconds clear the success HUD before the next row is tapped.
        driver->advance(3);
    }

    // The settlement picker loads its options from this reply; picking the first should set
    // settlementType to its key "1".
    server.setDefault(onboarding_kit::kSelectDataPath,
                      ok({{"data", ordered_json::parse(R"([{"key":"1","value":"周结"},{"key":"3","value":"月结"}])")}}));
    ASSERT_TRUE(rows().tapPicker({3, 3}));
    waitForRequestsTo(onboarding_kit::kSelectDataPath, 1);
    ASSERT_TRUE(driver->tap(platform::testing::by::text("周结")));
    driver->pump();
    ASSERT_EQ(param("settlementType"), "1");

    // The next print, with the five photo rows below the settlement row: each photo in its row, the
    // "add" picture only in the fifth.
    const std::string printed = driver->render();
    for (const auto& path : paths) {
        // Each uploaded path must show in the print as its image address in a background-url.
        EXPECT_NE(printed.find("background-url=" + foundation::imageAddressForPath(path).value_or("?")), std::string::npos)
            << path << "\n" << printed;
    }
    std::size_t adds = 0;
    // Searching again from one past each hit counts every occurrence of the add picture, which
    // only the empty fifth row should show.
    for (auto at = printed.find("background=add1@2x"); at != std::string::npos; at = printed.find("background=add1@2x", at + 1)) {
        ++adds;
    }
    EXPECT_EQ(adds, 1u) << printed;
    // The models keep the paths as well, so the pick changed neither the screen nor the stored
    // values.
    for (int row = 0; row < 4; ++row) EXPECT_EQ(photoRow(row)->image1Path, paths[static_cast<std::size_t>(row)]);
}

}  // namespace
}  // namespace wholesalertest
