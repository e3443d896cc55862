// The image loader behind image views and buttons, against a loopback image host.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/environment.h"
#include "platform/base/settings.h"
#include "platform/media/image.h"
#include "platform/net/image_loader.h"
#include "platform/services/image_wiring.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/make.h"
#include "platform/ui/remote_image.h"
#include "support/environment_fixture.h"
#include "support/fake_server.h"
#include "support/image_fixtures.h"

namespace {

namespace ui = platform::ui;
using platform::Image;
using platform::ImagePtr;
using testsupport::Answer;

// Answer::bytes takes its body as a string, so the fixture's byte vector is copied into one byte
// for byte.
std::string asString(const testsupport::ByteVector& bytes) { return std::string(bytes.begin(), bytes.end()); }

// What a view's completion got.
struct Outcome {
    // A counter, not a flag, so the tests can check that a completion ran exactly once.
    int calls = 0;
    std::shared_ptr<const Image> image;
    std::string error;

    // The completion captures `this`. The Outcome must therefore outlive any load that can still
    // call it, which is why each test waits for calls > 0 before it ends.
    std::function<void(std::shared_ptr<const Image>, const std::string&)> completion() {
        return [this](std::shared_ptr<const Image> img, const std::string& why) {
            ++calls;
            image = std::move(img);
            error = why;
        };
    }
};

class ImageWiringTest : public testsupport::EnvironmentTest {
protected:
    // The base SetUp must run first, since it creates the environment that installDefaultServices
    // fills in. "/slow.png" stays pending at the server until release("slow") is called.
    void SetUp() override {
        EnvironmentTest::SetUp();
        server.setDefault("/a.png", Answer::bytes(asString(testsupport::makePng(24, 16)), "image/png"));
        server.setDefault("/b.jpg", Answer::bytes(asString(testsupport::makeJpeg(40, 30)), "image/jpeg"));
        server.setDefault("/slow.png",
                          Answer::bytes(asString(testsupport::makePng(8, 8)), "image/png").heldUntilRelease("slow"));
        server.setDefault("/bg.png", Answer::bytes(asString(testsupport::makePng(50, 20)), "image/png"));
        platform::services::installDefaultServices(environment());
        placeholder = Image::fromPixels(testsupport::solidPixels(2, 2, 200, 200, 200));
    }

    static platform::Size sizeOf(const std::shared_ptr<const Image>& image) {
        // A null image gives a zero size, so a size check works whether or not a load has landed.
        return image ? image->size() : platform::Size{};
    }

    testsupport::FakeServer server;
    std::shared_ptr<const Image> placeholder;
};

TEST_F(ImageWiringTest, SimulatedServicesInstallTheLoader) {
    EXPECT_NE(dynamic_cast<platform::services::LoaderImageSource*>(&environment().get<ui::RemoteImageSource>()),
              nullptr);
}

TEST_F(ImageWiringTest, PlaceholderAtOnceThenTheLoadedImage) {
    auto view = ui::make<ui::ImageView>();
    Outcome outcome;
    view->setImageURL(server.url("/a.png"), placeholder, outcome.completion());
    // The placeholder and URL are set inside the call, before any network answer.
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_EQ(view->imageURL(), server.url("/a.png"));

    ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(sizeOf(view->image()), (platform::Size{24, 16}));
    EXPECT_EQ(outcome.image, view->image());
    EXPECT_TRUE(outcome.error.empty());
    EXPECT_EQ(view->imageURL(), server.url("/a.png")) << "the URL is kept with the loaded image";
}

TEST_F(ImageWiringTest, OfTwoQuickURLsOnlyTheSecondLands) {
    auto view = ui::make<ui::ImageView>();
    Outcome first, second;
    view->setImageURL(server.url("/slow.png"), placeholder, first.completion());
    // Waiting until the server holds the request makes sure the first load is really in flight
    // when the second URL replaces it.
    ASSERT_TRUE(waitFor([&] { return server.heldCount() == 1; }));  // past the disk cache, at the server
    view->setImageURL(server.url("/b.jpg"), placeholder, second.completion());
    ASSERT_TRUE(waitFor([&] { return first.calls > 0 && second.calls > 0; }));
    server.release("slow");

    EXPECT_EQ(sizeOf(view->image()), (platform::Size{40, 30}));
    // The replaced load reports no image and a non-empty error instead of landing in the view.
    EXPECT_EQ(first.image, nullptr);
    EXPECT_FALSE(first.error.empty());
    EXPECT_EQ(second.image, view->image());
    // After the held answer is released and the loop pumped, the first completion has still run
    // only once, and the view keeps the second image.
    pump();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(sizeOf(view->image()), (platform::Size{40, 30}));
}

TEST_F(ImageWiringTest, DirectImageWinsOverALateAnswer) {
    auto view = ui::make<ui::ImageView>();
    Outcome outcome;
    view->setImageURL(server.url("/a.png"), placeholder, outcome.completion());
    auto chosen = Image::fromPixels(testsupport::solidPixels(3, 3, 0, 0, 0));
    // Setting an image directly replaces the pending URL load. That load then completes with no
    // image, and the view keeps the chosen one.
    view->setImage(chosen);
    ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
    EXPECT_EQ(view->image(), chosen);
    EXPECT_EQ(outcome.image, nullptr);
}

TEST_F(ImageWiringTest, FailureKeepsThePlaceholder) {
    auto view = ui::make<ui::ImageView>();
    Outcome outcome;
    // A 404 answer makes the load fail. The view keeps its placeholder and the completion gets an
    // error.
    server.setDefault("/gone.png", Answer::status_only(404));
    view->setImageURL(server.url("/gone.png"), placeholder, outcome.completion());
    ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_EQ(outcome.image, nullptr);
    EXPECT_FALSE(outcome.error.empty());
}

TEST_F(ImageWiringTest, UnusableURLsAskNothing) {
    // An empty URL, a non-HTTP scheme and a relative name are all refused before any request.
    // Their error completion is still posted to a later turn, never run inside setImageURL.
    for (const std::string& url : {std::string(), std::string("ftp://127.0.0.1/a.png"), std::string("a.png")}) {
        SCOPED_TRACE(url);
        auto view = ui::make<ui::ImageView>();
        Outcome outcome;
        view->setImageURL(url, placeholder, outcome.completion());
        EXPECT_EQ(view->image(), placeholder);
        EXPECT_EQ(outcome.calls, 0) << "never inside the call";
        pump();
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.image, nullptr);
        EXPECT_FALSE(outcome.error.empty());
    }
    // Nothing reached the loader's request log or the server for any of the three.
    EXPECT_TRUE(environment().get<platform::ImageLoader>().requestLog().empty());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ImageWiringTest, SecondViewGetsTheImageFromMemoryAtOnce) {
    auto first = ui::make<ui::ImageView>();
    Outcome one;
    first->setImageURL(server.url("/a.png"), placeholder, one.completion());
    ASSERT_TRUE(waitFor([&] { return one.calls > 0; }));

    auto second = ui::make<ui::ImageView>();
    Outcome two;
    second->setImageURL(server.url("/a.png"), placeholder, two.completion());
    // The image is already in the loader's memory cache, so the second view is set inside the call
    // and the server sees only one request.
    EXPECT_EQ(second->image(), first->image()) << "a memory hit shows at once";
    EXPECT_EQ(two.calls, 0) << "its completion comes on the next turn";
    pump();
    EXPECT_EQ(two.calls, 1);
    EXPECT_EQ(two.image, first->image());
    EXPECT_EQ(server.requestsTo("/a.png").size(), 1u);
}

TEST_F(ImageWiringTest, DiskCacheServesAfterMemoryIsCleared) {
    auto view = ui::make<ui::ImageView>();
    Outcome one;
    view->setImageURL(server.url("/a.png"), nullptr, one.completion());
    ASSERT_TRUE(waitFor([&] { return one.calls > 0; }));
    // Only the memory cache is cleared. The next load must come from disk, and the single server
    // request below shows it did.
    environment().get<platform::ImageLoader>().clearMemory();

    auto again = ui::make<ui::ImageView>();
    Outcome two;
    again->setImageURL(server.url("/a.png"), nullptr, two.completion());
    // With a null placeholder and no memory hit, the view stays empty until the disk read
    // completes.
    EXPECT_EQ(again->image(), nullptr) << "no placeholder: nothing until the disk answers";
    ASSERT_TRUE(waitFor([&] { return two.calls > 0; }));
    EXPECT_EQ(sizeOf(again->image()), (platform::Size{24, 16}));
    EXPECT_EQ(server.requestsTo("/a.png").size(), 1u);
}

TEST_F(ImageWiringTest, ButtonBackgroundLoadsFromAURL) {
    auto button = ui::Button::withType(ui::ButtonType::Custom);
    Outcome outcome;
    button->setBackgroundImageURL(server.url("/bg.png"), ui::ControlStates::Normal, nullptr, outcome.completion());
    EXPECT_EQ(button->backgroundImageForState(ui::ControlStates::Normal), nullptr);
    ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
    // The background for the Normal state is set from the URL, and the URL is recorded for that
    // state. The image slot stays untouched.
    EXPECT_EQ(sizeOf(button->backgroundImageForState(ui::ControlStates::Normal)), (platform::Size{50, 20}));
    EXPECT_EQ(button->backgroundImageURLForState(ui::ControlStates::Normal), server.url("/bg.png"));
    EXPECT_EQ(button->imageForState(ui::ControlStates::Normal), nullptr) << "only the background";

    Outcome image;
    // The image slot for Highlighted loads on its own, apart from the Normal background.
    button->setImageURL(server.url("/a.png"), ui::ControlStates::Highlighted, placeholder, image.completion());
    ASSERT_TRUE(waitFor([&] { return image.calls > 0; }));
    EXPECT_EQ(sizeOf(button->imageForState(ui::ControlStates::Highlighted)), (platform::Size{24, 16}));
}

TEST_F(ImageWiringTest, OneOffDownloadCompletesWithAnImageOrNone) {
    server.setDefault("/qr.png", Answer::bytes(asString(testsupport::makePng(64, 64)), "image/png"));
    server.setDefault("/not-an-image", Answer::text("hello"));
    auto& loader = environment().get<platform::ImageLoader>();
    struct Case {
        std::string path;
        std::optional<platform::Size> size;
    };
    for (const Case& c : {Case{"/qr.png", platform::Size{64, 64}}, Case{"/missing.png", std::nullopt},
                          Case{"/not-an-image", std::nullopt}}) {
        SCOPED_TRACE(c.path);
        bool done = false;
        ImagePtr got;
        // The completion gets a null image both for a 404 and for a body that is not an image.
        loader.download(server.url(c.path), true, [&](const ImagePtr& image) {
            done = true;
            got = image;
        });
        ASSERT_TRUE(waitFor([&] { return done; }));
        if (c.size) {
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->size(), *c.size);
        } else {
            EXPECT_EQ(got, nullptr);
        }
    }
    // After a successful one-off download, the loader's cache still has nothing for that URL.
    EXPECT_EQ(loader.cachedImage(server.url("/qr.png")), nullptr) << "one-off downloads are not cached";
}

// Scriptable services keep the toolkit's recording source, which tests answer by hand.
class ImageWiringScriptableTest : public testsupport::EnvironmentTest {
protected:
    // In scriptable mode, installDefaultServices leaves the toolkit's RecordingImageSource in
    // place instead of installing the loader.
    void configure(platform::Environment::Options& options) override { options.settings["services.mode"] = "scriptable"; }
};

TEST_F(ImageWiringScriptableTest, FakeSourceRecordsViewStateURLAndPlaceholder) {
    platform::services::installDefaultServices(environment());
    auto& source = dynamic_cast<ui::RecordingImageSource&>(environment().get<ui::RemoteImageSource>());
    auto placeholder = Image::fromPixels(testsupport::solidPixels(2, 2, 1, 2, 3));
    auto button = ui::Button::withType(ui::ButtonType::Custom);
    auto view = ui::make<ui::ImageView>();
    Outcome outcome;
    button->setBackgroundImageURL("http://127.0.0.1/banner.png", ui::ControlStates::Normal);
    view->setImageURL("http://127.0.0.1/avatar.png", placeholder, outcome.completion());

    // Requests are recorded in call order. Each holds a weak reference to its view, the slot, the
    // control state and the placeholder given.
    ASSERT_EQ(source.requests().size(), 2u);
    auto& bg = source.requests()[0];
    EXPECT_EQ(bg.view.lock(), button);
    EXPECT_EQ(bg.slot, ui::RemoteImageSlot::ButtonBackground);
    EXPECT_EQ(bg.state, ui::ControlStates::Normal);
    EXPECT_EQ(bg.placeholder, nullptr);
    auto& avatar = source.requests()[1];
    EXPECT_EQ(avatar.view.lock(), view);
    EXPECT_EQ(avatar.slot, ui::RemoteImageSlot::Image);
    EXPECT_EQ(avatar.placeholder, placeholder);

    auto answer = Image::fromPixels(testsupport::solidPixels(5, 5, 9, 9, 9));
    // Answering the avatar URL returns 1, and within the call it sets the view's image and runs
    // its completion once.
    EXPECT_EQ(source.answer("http://127.0.0.1/avatar.png", answer), 1u);
    EXPECT_EQ(view->image(), answer);
    EXPECT_EQ(outcome.calls, 1);
}

}  // namespace
