// Image picker and photo album: sources, the square edit, cancel paths and album saves.
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/environment.h"
#include "platform/base/settings.h"
#include "platform/media/bitmap_context.h"
#include "platform/media/codecs.h"
#include "platform/media/image.h"
#include "platform/services/image_picker.h"
#include "platform/services/photo_album.h"
#include "platform/testing/renderer.h"
#include "platform/ui/make.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "support/environment_fixture.h"
#include "support/image_fixtures.h"
#include "support/planted.h"

namespace {

namespace services = platform::services;
namespace ui = platform::ui;
using services::ImagePicker;
using services::ImagePickerSource;
using Strings = std::vector<std::string>;

// Records each delegate callback as a string in arrival order, so tests can compare whole call
// sequences, and keeps every finished PickedMedia for inspection.
struct PickerRecorder : services::ImagePickerDelegate {
    void imagePickerDidFinish(ImagePicker&, const services::PickedMedia& media) override {
        calls.push_back("finish");
        picked.push_back(media);
    }
    void imagePickerDidCancel(ImagePicker&) override { calls.push_back("cancel"); }
    // Records the class name of the screen about to be shown, which lets the camera test see the
    // picker screen appear before its cancel.
    void willShow(ui::NavigationController&, ui::ViewController& shown, bool) override {
        calls.push_back("willShow " + shown.className());
    }
    Strings calls;
    std::vector<services::PickedMedia> picked;
};

// Three bands across: red, green (the middle 300 columns), blue.
platform::ImagePtr bandedImage() {
    platform::Pixels pixels(400, 300);
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) {
            // Four bytes per pixel in RGBA order, so pixel x starts at byte x * 4 of its row.
            std::uint8_t* p = pixels.row(y) + x * 4;
            p[0] = x < 50 ? 255 : 0;
            p[1] = x >= 50 && x < 350 ? 255 : 0;
            p[2] = x >= 350 ? 255 : 0;
            p[3] = 255;
        }
    }
    return platform::Image::fromPixels(std::move(pixels));
}

// Each test gets a fresh picker and recorder. The fixture keeps the only strong reference to the
// delegate, which AFreedDelegateHearsNothing relies on when it drops it.
class PickerTest : public testsupport::EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        recorder = std::make_shared<PickerRecorder>();
        picker = ui::make<ImagePicker>();
        picker->setDelegate(recorder);
    }
    void TearDown() override {
        // The picker is released before the base teardown, so it goes away while the environment
        // it was made in still exists.
        picker.reset();
        EnvironmentTest::TearDown();
    }
    std::shared_ptr<PickerRecorder> recorder;
    std::shared_ptr<ImagePicker> picker;
};

// Only the camera depends on the device.camera setting. The library and the saved-photos album
// stay available when the camera is turned off.
TEST_F(PickerTest, SourcesFollowTheDeviceCamera) {
    EXPECT_TRUE(ImagePicker::sourceAvailable(ImagePickerSource::Camera));
    environment().settings().set("device.camera", "false");
    EXPECT_FALSE(ImagePicker::sourceAvailable(ImagePickerSource::Camera));
    EXPECT_TRUE(ImagePicker::sourceAvailable(ImagePickerSource::PhotoLibrary));
    EXPECT_TRUE(ImagePicker::sourceAvailable(ImagePickerSource::SavedPhotosAlbum));
}

TEST_F(PickerTest, EditingGivesTheCentredSquareAndTheOriginalAsPicked) {
    // The source chosen here is expected to come back unchanged in the picked media.
    picker->setSource(ImagePickerSource::SavedPhotosAlbum);
    picker->setAllowsEditing(true);
    auto original = bandedImage();
    picker->pick(original);
    // Delivery is deferred: nothing reaches the delegate until pump() runs the queued turn.
    EXPECT_TRUE(recorder->calls.empty()) << "never inside the pick";
    pump();
    ASSERT_EQ(recorder->calls, (Strings{"finish"}));
    const auto& media = recorder->picked[0];
    EXPECT_EQ(media.originalImage, original);
    EXPECT_EQ(media.source, ImagePickerSource::SavedPhotosAlbum);
    // Worked example: the 400 x 300 image yields a centred square of side min(400, 300) = 300,
    // starting at column (400 - 300) / 2 = 50. Its columns 0, 150 and 299 are source columns 50,
    // 200 and 349, which lie exactly at the edges and middle of the green band.
    ASSERT_TRUE(media.editedImage);
    EXPECT_EQ(media.editedImage->pixelWidth(), 300);
    EXPECT_EQ(media.editedImage->pixelHeight(), 300);
    auto pixels = media.editedImage->pixels();
    for (int x : {0, 150, 299}) {
        auto c = pixels->colorAt(x, 150);
        EXPECT_EQ(c, (platform::Color{0, 1, 0, 1})) << "column " << x << " lies in the green band";
    }
}

TEST_F(PickerTest, WithoutEditingThereIsNoEditedImageAndTallImagesCropVertically) {
    // Editing is left at its default here, and the result carries no edited image.
    picker->pick(bandedImage());
    pump();
    ASSERT_EQ(recorder->picked.size(), 1u);
    EXPECT_FALSE(recorder->picked[0].editedImage);

    // centredSquare is called directly. A 30 x 70 image keeps its full width and is cut down in
    // height to 30 x 30.
    auto tall = services::centredSquare(platform::Image::fromPixels(testsupport::solidPixels(30, 70, 1, 2, 3)));
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->pixelWidth(), 30);
    EXPECT_EQ(tall->pixelHeight(), 30);
}

TEST_F(PickerTest, CancelAndUnusablePicksEndInDidCancelOnTheNextTurn) {
    // Even a plain cancel is reported only on the next turn.
    picker->cancel();
    EXPECT_TRUE(recorder->calls.empty());
    pump();
    EXPECT_EQ(recorder->calls, (Strings{"cancel"}));

    auto junk = tempDir() / "junk.jpg";
    std::ofstream(junk) << "not a picture";
    // Three more unusable picks follow: a text file with a .jpg name, a cut-off JPEG, and a path
    // that does not exist. Together with the cancel above, that makes four cancels, delivered in
    // order.
    picker->pickFile(junk);
    auto truncated = tempDir() / "cut.jpg";
    auto bytes = testsupport::truncatedJpeg();
    std::ofstream(truncated, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    picker->pickFile(truncated);
    picker->pickFile(tempDir() / "missing.png");
    pump();
    EXPECT_EQ(recorder->calls, (Strings{"cancel", "cancel", "cancel", "cancel"}));
    // Only the first two failures are checked by message. The missing file is counted only through
    // its cancel.
    EXPECT_TRUE(logContains("image picker: junk.jpg is not a JPEG or PNG file"));
    EXPECT_TRUE(logContains("image picker: cut.jpg does not decode"));
}

TEST_F(PickerTest, APngWhoseDataInflatesPastItsHeaderIsRefusedWithoutBeingHeld) {
    auto path = tempDir() / "inflating.png";
    const auto& bytes = testsupport::inflatingPng();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    // peakMemoryGrowth measures the highest memory rise while the lambda runs. The PNG must be
    // refused with less than 64 << 20 bytes (64 MiB) of growth.
    const auto growth = testsupport::peakMemoryGrowth([&] {
        picker->pickFile(path);
        pump();
    });
    EXPECT_LT(growth, 64 << 20);
    EXPECT_EQ(recorder->calls, (Strings{"cancel"}));
    EXPECT_TRUE(logContains("image picker: inflating.png does not decode"));
}

// A PNG whose first IDAT fits its header as zlib, while a CgBI chunk after it has the decoder read all
// its data as raw deflate that runs on into megabytes of zeros: refused for what it costs to read the
// file, no more than picking the sample photo costs.
TEST_F(PickerTest, APngTheDecoderWouldReadOtherwiseCostsNoMoreThanTheSamplePhoto) {
    auto path = tempDir() / "cgbi.png";
    // The helper is passed 4 << 20, that is 4194304.
    const auto bytes = testsupport::pngWithCgbiBetweenItsData(std::uint64_t{4} << 20);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    const auto hostile = testsupport::peakMemoryGrowth([&] {
        picker->pickFile(path);
        pump();
    });
    // The sample photo is measured second, in the same test, and serves as the yardstick for the
    // refused file.
    const auto photo = testsupport::peakMemoryGrowth([&] {
        picker->pickSamplePhoto();
        pump();
    });
    EXPECT_LE(hostile, photo);
    // The refused file cancels, and the sample photo that follows still finishes.
    EXPECT_EQ(recorder->calls, (Strings{"cancel", "finish"}));
    EXPECT_TRUE(logContains("image picker: cgbi.png does not decode"));
}

// A valid progressive JPEG of more scans than encoders write: each scan would cost the decoder a pass
// over every block, so it is refused for what it costs to read the file, no more than picking the same
// picture in one scan costs (the decoder would hold all its coefficients first).
TEST_F(PickerTest, AJpegOfManyScansCostsNoMoreThanTheSamePictureInOneScan) {
    auto write = [&](const std::string& name, const testsupport::ByteVector& bytes) {
        auto path = tempDir() / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    // One scan over kMaxJpegScans is refused, while a file with exactly kMaxJpegScans scans is
    // accepted in the pixel-budget table.
    const auto scans = write("more-scans.jpg", testsupport::manyScanJpeg(1024, 1024, platform::kMaxJpegScans + 1));
    const auto one = write("one.jpg", testsupport::makeJpeg(1024, 1024));
    const auto hostile = testsupport::peakMemoryGrowth([&] {
        picker->pickFile(scans);
        pump();
    });
    const auto oneScan = testsupport::peakMemoryGrowth([&] {
        picker->pickFile(one);
        pump();
    });
    EXPECT_LE(hostile, oneScan);
    EXPECT_EQ(recorder->calls, (Strings{"cancel", "finish"}));
    EXPECT_TRUE(logContains("image picker: more-scans.jpg does not decode"));
}

TEST_F(PickerTest, FilesAndTheSamplePhotoArePicked) {
    auto png = tempDir() / "photo.png";
    // A 40 x 20 PNG with editing on yields an edited square 20 wide. The 800 x 600 sample photo
    // yields one 600 tall.
    auto bytes = testsupport::makePng(40, 20);
    std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
    picker->setAllowsEditing(true);
    picker->pickFile(png);
    picker->pickSamplePhoto();
    pump();
    ASSERT_EQ(recorder->calls, (Strings{"finish", "finish"}));
    EXPECT_EQ(recorder->picked[0].originalImage->pixelWidth(), 40);
    EXPECT_EQ(recorder->picked[0].editedImage->pixelWidth(), 20);
    EXPECT_EQ(recorder->picked[1].originalImage->pixelWidth(), 800);
    EXPECT_EQ(recorder->picked[1].originalImage->pixelHeight(), 600);
    EXPECT_EQ(recorder->picked[1].editedImage->pixelHeight(), 600);
}

TEST_F(PickerTest, APickedFileIsARegularFileWithinThePixelBudgetOrTheReasonWhyNot) {
    // With a budget of 10000 pixels, 100 x 100 = 10000 still fits, so the budget is inclusive. 101
    // x 100 = 10100 and 200 x 100 = 20000 are over it.
    environment().settings().set(platform::kImagePixelBudgetSetting, "10000");
    auto write = [&](const std::string& name, const testsupport::ByteVector& bytes) {
        auto path = tempDir() / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    struct Case {
        std::filesystem::path file;
        // The message in why only has to appear somewhere inside the returned reason, not match it
        // exactly.
        const char* why;  // empty: picked
    };
    const Case cases[] = {
        {write("small.png", testsupport::makePng(100, 100)), ""},
        {write("wide.png", testsupport::makePng(101, 100)), "wide.png is 101 x 100 pixels, more than the 10000"},
        {write("wide.jpg", testsupport::makeJpeg(200, 100)), "wide.jpg is 200 x 100 pixels, more than the 10000"},
        {write("bomb.png", testsupport::blankPng(10000, 10000)), "bomb.png is 10000 x 10000 pixels"},
        {write("open.png", testsupport::pngWithHeaderInsideOpenData()), "open.png does not decode"},
        {write("progressive.jpg", testsupport::progressiveJpeg(100, 100)), ""},
        {write("scans.jpg", testsupport::manyScanJpeg(100, 100, platform::kMaxJpegScans)), ""},
        {write("more-scans.jpg", testsupport::manyScanJpeg(100, 100, platform::kMaxJpegScans + 1)),
         "more-scans.jpg does not decode"},
        {tempDir() / "missing.jpg", "cannot read missing.jpg (no such file)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        recorder->calls.clear();
        // pickFile returns the reason for a refusal right away, or nullopt when the file is
        // accepted. The delegate still hears the outcome only after pump().
        auto why = picker->pickFile(c.file);
        pump();
        // An empty expected reason marks a file that must be picked.
        if (*c.why == '\0') {
            EXPECT_EQ(why, std::nullopt);
            EXPECT_EQ(recorder->calls, (Strings{"finish"}));
        } else {
            ASSERT_TRUE(why);
            EXPECT_NE(why->find(c.why), std::string::npos) << *why;
            EXPECT_EQ(recorder->calls, (Strings{"cancel"}));
        }
    }
    // Neither waited on nor read: a FIFO, a folder.
    for (testsupport::Planted kind : {testsupport::Planted::Fifo, testsupport::Planted::Folder}) {
        SCOPED_TRACE(testsupport::nameOf(kind));
        auto at = tempDir() / "planted.jpg";
        // The same path serves both planted kinds, so whatever the previous iteration left there
        // is removed first.
        std::filesystem::remove_all(at);
        testsupport::plant(kind, at);
        // On main, as a pick is: one that blocked on the FIFO would hang here.
        auto why = picker->pickFile(at);
        // Both a FIFO and a folder are refused, with the file name included in the reason.
        ASSERT_TRUE(why);
        EXPECT_NE(why->find("planted.jpg"), std::string::npos) << *why;
    }
}

TEST_F(PickerTest, APickedPhotoIsDecodedNoLargerThanItIsDrawn) {
    auto photo = tempDir() / "photo.jpg";
    // The JPEG is 2000 x 1500. Its originalImage still reports 2000 pixels wide even when the
    // pixels held are smaller.
    auto bytes = testsupport::makeJpeg(2000, 1500);
    std::ofstream(photo, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(picker->pickFile(photo), std::nullopt);
    pump();
    ASSERT_EQ(recorder->calls, (Strings{"finish"}));
    const auto& original = recorder->picked[0].originalImage;
    EXPECT_EQ(original->pixelWidth(), 2000);
    // Drawn 520 wide, as an application photo is before its upload.
    auto context = platform::BitmapContext::create({520, 390});
    ASSERT_TRUE(context);
    context->drawImage(*original, {0, 0, 520, 390});
    // After a draw at 520 x 390, the image must not hold its full-size pixels. The colour check
    // after it makes sure something was actually drawn.
    EXPECT_FALSE(original->holdsFullSizePixels()) << "decoded at full size";
    EXPECT_NE(context->pixels().colorAt(260, 195), platform::Color::clear());
}

TEST_F(PickerTest, AnUnavailableCameraCancelsWhenShownAndWhenPicked) {
    environment().settings().set("device.camera", "false");
    picker->setSource(ImagePickerSource::Camera);
    // The tag is set before presenting and checked afterwards, to show that the picker view
    // survives the presentation and the cancel.
    picker->view()->setTag(7);
    auto window = ui::make<ui::Window>();
    auto root = ui::make<ui::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    pump();
    root->present(picker, true);
    pump();
    // Presenting with the camera unavailable still shows the picker screen, and then cancels on a
    // later turn.
    EXPECT_EQ(recorder->calls, (Strings{"willShow ImagePickerScreen", "cancel"}));
    EXPECT_EQ(picker->view()->tag(), 7);
    EXPECT_EQ(picker->topViewController()->title(), "相机");
    // The describe() string also has to appear in the rendered window text.
    EXPECT_EQ(picker->describe(), "ImagePicker source=camera editing=no");
    auto screen = platform::testing::render(window);
    EXPECT_NE(screen.find("ImagePicker source=camera editing=no"), std::string::npos) << screen;

    // A direct pick is refused too when the camera source is unavailable, and it logs the reason.
    picker->pick(bandedImage());
    pump();
    EXPECT_EQ(recorder->calls.back(), "cancel");
    EXPECT_TRUE(logContains("source camera unavailable"));
    // The picker is dismissed so that the presentation is taken down before teardown.
    root->dismiss(false);
    pump();
}

TEST_F(PickerTest, AFreedDelegateHearsNothing) {
    picker->pick(bandedImage());
    recorder.reset();
    // Once the only owner has dropped the recorder, the picker must report no delegate and deliver
    // nowhere.
    pump();  // no crash, nothing to hear it
    EXPECT_FALSE(picker->pickerDelegate());
}

// ---- Photo album -----------------------------------------------------------------------------------

class AlbumTest : public testsupport::EnvironmentTest {};

TEST_F(AlbumTest, SavesCompleteNextTurnAndAreRecorded) {
    auto& album = environment().get<services::PhotoAlbum>();
    std::vector<std::string> results;
    // A completion maps success to "ok" and an error to its description, so results reads as a
    // list of outcomes.
    auto completion = [&](const std::optional<platform::Error>& error) {
        results.push_back(error ? error->description() : "ok");
    };
    album.save(bandedImage(), completion);
    // The save completes only on the next turn.
    EXPECT_TRUE(results.empty());
    pump();
    EXPECT_EQ(results, (Strings{"ok"}));

    // The clock moves two seconds between the first and second saves, and this shows up in their
    // wallTime gap.
    advance(2);
    album.setFailure(platform::Error("PhotoAlbum", 3, nlohmann::ordered_json{{"description", "album is full"}}));
    album.save(bandedImage(), completion);
    // While a failure is set, even a null image reports that failure rather than the missing
    // image.
    album.save(nullptr, completion);
    pump();
    EXPECT_EQ(results, (Strings{"ok", "album is full", "album is full"}));

    album.setFailure(std::nullopt);
    // With no failure set, a null image gets its own error.
    album.save(nullptr, completion);
    pump();
    EXPECT_EQ(results.back(), "no image to save");

    const auto& saves = album.saves();
    // All four calls are recorded, including the failed and null ones.
    ASSERT_EQ(saves.size(), 4u);
    EXPECT_EQ(saves[0].pixelWidth, 400);
    EXPECT_EQ(saves[0].pixelHeight, 300);
    // Only the first save succeeded. The second was made while the failure was set.
    EXPECT_TRUE(saves[0].saved);
    EXPECT_EQ(saves[1].wallTime - saves[0].wallTime, platform::secondsToMicros(2));
    EXPECT_FALSE(saves[1].saved);
}

}  // namespace
