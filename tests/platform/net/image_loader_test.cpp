/*
 * Tests the image loader against a local fake server, checking where each picture comes from
 * (memory, the disk folder or the network), that each request's completion runs once and on the
 * main thread, and what gets refused or cached. The fixture serves a 24 × 16 PNG at /a.png and a
 * 40 × 30 JPEG at /b.jpg by default. Individual tests queue held answers to keep a download in
 * flight until it is released. Each request writes into a shared LoadResult through completionFor,
 * and tests poll it with waitFor, then pump so that a late or second completion would show.
 * restartEnvironment gives fresh services over the same disk folder.
 */
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/base/run_loop.h"
#include "platform/base/settings.h"
#include "platform/media/codecs.h"
#include "platform/media/image.h"
#include "platform/media/image_sources.h"
#include "platform/net/image_loader.h"
#include "support/environment_fixture.h"
#include "support/fake_server.h"
#include "support/image_fixtures.h"

using namespace platform;
using testsupport::Answer;
using testsupport::ByteVector;

namespace {

// Answer::bytes takes a string, so fixture bytes are copied into one, char for char.
std::string asString(const ByteVector& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Reads the whole file as raw bytes; a file that cannot be opened reads as empty, so a comparison
// with png_ then fails rather than throwing.
ByteVector readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return ByteVector((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What one request's completion saw.
struct LoadResult {
    // done lets completionFor catch a second call, onMain records the thread the completion ran
    // on, and image stays null when the loader gives none.
    bool done = false;
    bool onMain = false;
    ImagePtr image;
};

class ImageLoaderTest : public testsupport::EnvironmentTest {
protected:
    // The bytes served at /a.png are kept in png_ so tests can compare the cache file with exactly
    // what was served.
    void SetUp() override {
        EnvironmentTest::SetUp();
        png_ = testsupport::makePng(24, 16);
        server_.setDefault("/a.png", Answer::bytes(asString(png_), "image/png"));
        server_.setDefault("/b.jpg", Answer::bytes(asString(testsupport::makeJpeg(40, 30)), "image/jpeg"));
    }

    // Both lookups go through the environment, so after restartEnvironment they reach the new
    // services rather than the old ones.
    ImageLoader& loader() { return environment().get<ImageLoader>(); }
    // Where the screen dumps say a picture came from.
    ImageSources& sources() { return environment().get<ImageSources>(); }

    // Goes through server_.url so each request names this server's address; placeholder defaults
    // to empty, and the request log stores it as given.
    ImageLoader::Token load(const std::string& path, const std::shared_ptr<LoadResult>& out,
                            const std::string& placeholder = {}) {
        return loader().load(server_.url(path), completionFor(out), placeholder);
    }
    // The closure holds out by shared pointer, so a completion arriving after the test's checks
    // still writes into live memory; the EXPECT_FALSE turns any second call for one request into a
    // test failure.
    ImageLoader::Completion completionFor(const std::shared_ptr<LoadResult>& out) {
        RunLoop* loop = &environment().runLoop();
        return [out, loop](const ImagePtr& image) {
            EXPECT_FALSE(out->done) << "one completion per request";
            out->done = true;
            out->onMain = loop->isMainThread();
            out->image = image;
        };
    }
    // A failed wait is recorded but out is still returned, so callers assert on done or image
    // themselves.
    std::shared_ptr<LoadResult> loadAndWait(const std::string& path) {
        auto out = std::make_shared<LoadResult>();
        load(path, out);
        EXPECT_TRUE(waitFor([&] { return out->done; }));
        return out;
    }

    // The server's counts of requests and held answers are how tests tell a network load from a
    // memory or disk one.
    testsupport::FakeServer server_;
    ByteVector png_;
};

}  // namespace

// The first load must reach the network once, land both in memory and on disk, and be attributed
// to its last path part, "a.png".
TEST_F(ImageLoaderTest, MemoryThenDiskThenNetwork) {
    auto first = loadAndWait("/a.png");
    ASSERT_TRUE(first->image);
    EXPECT_TRUE(first->onMain);
    EXPECT_EQ(first->image->pixelWidth(), 24);
    EXPECT_EQ(server_.requestCount(), 1u);
    // Equal pointers: the memory cache keeps the very image object that was delivered.
    EXPECT_EQ(loader().cachedImage(server_.url("/a.png")), first->image);
    const auto file = loader().diskPathFor(server_.url("/a.png"));
    EXPECT_EQ(file.filename().string().size(), 32u) << "named by the URL's MD5";
    EXPECT_EQ(readFile(file), png_) << "the file holds the bytes as downloaded";
    EXPECT_EQ(sources().sourceOf(first->image.get()), "a.png");

    // Memory: at once, on main.
    auto fromMemory = std::make_shared<LoadResult>();
    // No wait here, because a memory hit completes before load returns, so done is already true on
    // the next line.
    load("/a.png", fromMemory);
    EXPECT_TRUE(fromMemory->done);
    EXPECT_EQ(fromMemory->image, first->image);

    // Disk: after the memory is gone, and in a new environment over the same folder.
    loader().clearMemory();
    // After clearMemory the next load can only be served from disk, which requestCount staying at
    // 1 at the end confirms.
    EXPECT_FALSE(loader().cachedImage(server_.url("/a.png")));
    auto fromDisk = loadAndWait("/a.png");
    ASSERT_TRUE(fromDisk->image);
    EXPECT_TRUE(fromDisk->onMain);
    // The new environment starts with an empty memory cache, so this load must also come from the
    // disk folder.
    restartEnvironment();
    auto afterRestart = loadAndWait("/a.png");
    ASSERT_TRUE(afterRestart->image);
    EXPECT_EQ(afterRestart->image->pixelWidth(), 24);
    EXPECT_EQ(sources().sourceOf(afterRestart->image.get()), "a.png") << "known from the disk too";
    EXPECT_EQ(server_.requestCount(), 1u) << "no download after the first";
}

// Writes two dot-prefixed ".tmp-" files, one beside the real entry and one for another name, plus
// one plain entry, then checks that a restart removes only the temporary ones.
TEST_F(ImageLoaderTest, TemporaryFilesOfDownloadsCutShortGoAtTheNextLaunch) {
    ASSERT_TRUE(loadAndWait("/a.png")->image);
    const auto entry = loader().diskPathFor(server_.url("/a.png"));
    const auto folder = entry.parent_path();
    const std::string cutShort[] = {"." + entry.filename().string() + ".tmp-AbC123", ".0123abcd.tmp-x9Y8z7"};
    for (const auto& name : cutShort) std::ofstream(folder / name) << "half a picture";
    std::ofstream(folder / "0123abcd") << "an entry of another address";

    // Creating the loader is what clears the folder, so the checks below only hold once loader()
    // has run.
    restartEnvironment();
    (void)loader();  // made at launch, as the services make it
    for (const auto& name : cutShort) EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
    EXPECT_TRUE(std::filesystem::exists(folder / "0123abcd"));
    // The real entry keeps its bytes and still serves without a new request.
    EXPECT_EQ(readFile(entry), png_);
    ASSERT_TRUE(loadAndWait("/a.png")->image);
    EXPECT_EQ(server_.requestCount(), 1u) << "the entry still serves";
}

// Three loads start while the held answer keeps the single request open; heldCount reaching 1
// shows the server has it, so the fourth load joins an existing download rather than racing to
// start one.
TEST_F(ImageLoaderTest, ConcurrentLoadsShareOneDownload) {
    server_.enqueue("/b.jpg", Answer::bytes(asString(testsupport::makeJpeg(40, 30)), "image/jpeg").heldUntilRelease("b"));
    std::vector<std::shared_ptr<LoadResult>> outs;
    for (int i = 0; i < 3; ++i) {
        outs.push_back(std::make_shared<LoadResult>());
        load("/b.jpg", outs.back());
    }
    ASSERT_TRUE(waitFor([&] { return server_.heldCount() == 1; }));
    auto late = std::make_shared<LoadResult>();
    load("/b.jpg", late);  // joins the download in flight
    server_.release("b");
    outs.push_back(late);
    ASSERT_TRUE(waitFor([&] {
        for (auto& o : outs)
            if (!o->done) return false;
        return true;
    }));
    // Pumping after all are done flushes posted work, so a duplicate completion would trip
    // completionFor's check before the counts are read.
    pump();
    EXPECT_EQ(server_.requestCount(), 1u);
    for (auto& o : outs) {
        ASSERT_TRUE(o->image);
        // All four results share one decoded image object, not merely equal pixels.
        EXPECT_EQ(o->image, outs[0]->image);
        EXPECT_TRUE(o->onMain);
    }
}

// Cancelling one of two waiters on the same download drops only that waiter; the other still gets
// its image once the held answer is released.
TEST_F(ImageLoaderTest, CancelledTokensNeverComplete) {
    // A reused cell: bound to /b.jpg, then rebound to /a.png before /b.jpg arrives.
    server_.enqueue("/b.jpg", Answer::bytes(asString(testsupport::makeJpeg(40, 30)), "image/jpeg").heldUntilRelease("b"));
    auto stale = std::make_shared<LoadResult>();
    auto sharing = std::make_shared<LoadResult>();
    const auto staleToken = load("/b.jpg", stale);
    load("/b.jpg", sharing);  // another view still wants /b.jpg
    ASSERT_TRUE(waitFor([&] { return server_.heldCount() == 1; }));
    loader().cancel(staleToken);
    // /a.png completes while /b.jpg is still held, so one stalled download does not block loads of
    // other addresses.
    auto fresh = loadAndWait("/a.png");
    server_.release("b");
    ASSERT_TRUE(waitFor([&] { return sharing->done; }));
    pump();
    EXPECT_TRUE(fresh->image);
    EXPECT_TRUE(sharing->image);
    EXPECT_FALSE(stale->done) << "a cancelled request's completion never runs";
    loader().cancel(staleToken);  // twice, harmless
}

// With its only waiter cancelled, the released answer is neither delivered nor cached, and the
// next request for the address goes to the server again, for a count of two.
TEST_F(ImageLoaderTest, CancellingTheLastWaiterStopsTheDownload) {
    server_.enqueue("/b.jpg", Answer::bytes(asString(testsupport::makeJpeg(40, 30)), "image/jpeg").heldUntilRelease("b"));
    auto out = std::make_shared<LoadResult>();
    const auto token = load("/b.jpg", out);
    ASSERT_TRUE(waitFor([&] { return server_.heldCount() == 1; }));
    loader().cancel(token);
    server_.release("b");
    pump();
    EXPECT_FALSE(out->done);
    EXPECT_FALSE(loader().cachedImage(server_.url("/b.jpg")));
    // A later request starts afresh.
    auto again = loadAndWait("/b.jpg");
    EXPECT_TRUE(again->image);
    EXPECT_EQ(server_.requestCount(), 2u);
}

TEST_F(ImageLoaderTest, FailuresGiveNoneAndCacheNothing) {
    // Pictures of 24 × 16 pass; the budget's cases are over it.
    environment().settings().set(kImagePixelBudgetSetting, "1000");
    const ByteVector truncated = testsupport::truncatedJpeg();
    struct Case {
        const char* what;
        Answer answer;
    };
    const Case cases[] = {
        {"not found", Answer::status_only(404)},
        {"server error", [&] {
             // A full valid PNG body sent with status 500, so only the status can cause the
             // refusal.
             Answer a = Answer::bytes(asString(png_), "image/png");
             a.status = 500;
             return a;
         }()},
        {"not an image", Answer::bytes("<html>sorry</html>", "text/html")},
        {"truncated jpeg", Answer::bytes(asString(truncated), "image/jpeg")},
        {"dropped connection", Answer::dropConnection()},
        {"png over the pixel budget", Answer::bytes(asString(testsupport::makePng(50, 30)), "image/png")},
        {"jpeg over the pixel budget", Answer::bytes(asString(testsupport::makeJpeg(50, 30)), "image/jpeg")},
        {"10000 x 10000 png", Answer::bytes(asString(testsupport::blankPng(10000, 10000)), "image/png")},
        {"png with a second header inside its open image data",
         Answer::bytes(asString(testsupport::pngWithHeaderInsideOpenData()), "image/png")},
    };
    // Each case gets its own address, /fail0 to /fail8, so nothing from one case can serve
    // another.
    int index = 0;
    for (const Case& c : cases) {
        const std::string path = "/fail" + std::to_string(index++);
        server_.setDefault(path, c.answer);
        auto first = loadAndWait(path);
        EXPECT_TRUE(first->done) << c.what;
        EXPECT_FALSE(first->image) << c.what;
        EXPECT_TRUE(first->onMain) << c.what;
        EXPECT_FALSE(loader().cachedImage(server_.url(path))) << c.what;
        EXPECT_FALSE(std::filesystem::exists(loader().diskPathFor(server_.url(path)))) << c.what;
        // The image sources record the failure even though nothing is cached.
        EXPECT_TRUE(sources().failed(server_.url(path))) << c.what;
        // A second load must reach the server again, because failures are not remembered as cache
        // entries.
        const auto before = server_.requestCount();
        loadAndWait(path);
        EXPECT_EQ(server_.requestCount(), before + 1) << c.what << ": nothing remembered, so it asks again";
    }
    // A refused or empty URL also just gives none.
    auto empty = std::make_shared<LoadResult>();
    // This call passes no placeholder; an empty address still completes, with no image.
    loader().load("", completionFor(empty));
    ASSERT_TRUE(waitFor([&] { return empty->done; }));
    EXPECT_FALSE(empty->image);
}

// The first server answers 302 with a Location on a second server; the request reaching the second
// server may carry only Host and Accept.
TEST_F(ImageLoaderTest, APictureFollowsARedirectAndTakesNothingAlong) {
    testsupport::FakeServer other;
    other.setDefault("/a.png", Answer::bytes(asString(png_), "image/png"));
    server_.setDefault("/moved.png", Answer::text("", "text/plain", 302).withHeader("Location", other.url("/a.png")));
    auto out = loadAndWait("/moved.png");
    ASSERT_TRUE(out->image);
    const auto reached = other.requests();
    ASSERT_EQ(reached.size(), 1u);
    for (const auto& [name, value] : reached[0].headers) {
        EXPECT_TRUE(name == "Host" || name == "Accept") << name << " went along";
    }
}

// peakMemoryGrowth measures the highest growth while the lambda runs; both load and download must
// refuse, and the run must stay under 64 << 20 bytes, that is 64 MiB.
TEST_F(ImageLoaderTest, APictureWhoseDataInflatesPastItsHeaderIsRefusedWithoutBeingHeld) {
    server_.setDefault("/inflating.png", Answer::bytes(asString(testsupport::inflatingPng()), "image/png"));
    const auto growth = testsupport::peakMemoryGrowth([&] {
        auto loaded = loadAndWait("/inflating.png");
        EXPECT_TRUE(loaded->done);
        EXPECT_FALSE(loaded->image);
        auto downloaded = std::make_shared<LoadResult>();
        loader().download(server_.url("/inflating.png"), false, completionFor(downloaded));
        EXPECT_TRUE(waitFor([&] { return downloaded->done; }));
        EXPECT_FALSE(downloaded->image);
    });
    EXPECT_LT(growth, 64 << 20);
    // The refused picture also leaves no file in the disk folder.
    EXPECT_FALSE(std::filesystem::exists(loader().diskPathFor(server_.url("/inflating.png"))));
}

// A downloaded picture that is refused says why in one log line, in the words a picked file's refusal
// gives, naming its address as the HTTP client's lines do (without the query); a picture shown logs none.
TEST_F(ImageLoaderTest, ARefusedPictureLogsWhyNamingItsAddress) {
    // 6000 × 5000 = 30000000 pixels, above the 24000000 limit named in the expected line.
    server_.setDefault("/big.png", Answer::bytes(asString(testsupport::blankPng(6000, 5000)), "image/png"));
    server_.setDefault("/cgbi.png",
                       Answer::bytes(asString(testsupport::pngWithCgbiBetweenItsData(1 << 20)), "image/png"));
    // Progressive JPEGs of as many scans as may be decoded, and one more.
    server_.setDefault("/scans.jpg",
                       Answer::bytes(asString(testsupport::manyScanJpeg(64, 64, kMaxJpegScans)), "image/jpeg"));
    server_.setDefault("/more-scans.jpg",
                       Answer::bytes(asString(testsupport::manyScanJpeg(64, 64, kMaxJpegScans + 1)), "image/jpeg"));
    struct Case {
        const char* path;
        std::string why;  // empty: shown
    };
    // Each case is fetched once by load and once by download, so a refusal is expected as two
    // identical lines; the /big.png case asks with a query, yet its line names the address without
    // it.
    const Case cases[] = {
        {"/big.png?size=large",
         server_.url("/big.png") + " is 6000 x 5000 pixels, more than the 24000000 pixels a picture may have"},
        {"/cgbi.png", server_.url("/cgbi.png") + " does not decode"},
        {"/more-scans.jpg", server_.url("/more-scans.jpg") + " does not decode"},
        {"/scans.jpg", ""},
        {"/a.png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Clearing the captured log for each case keeps one case's lines out of the next case's
        // count.
        environment().log().clearCaptured();
        auto loaded = loadAndWait(c.path);
        auto downloaded = std::make_shared<LoadResult>();
        loader().download(server_.url(c.path), false, completionFor(downloaded));
        ASSERT_TRUE(waitFor([&] { return downloaded->done; }));
        EXPECT_EQ(loaded->image != nullptr, c.why.empty());
        EXPECT_EQ(downloaded->image != nullptr, c.why.empty());
        std::vector<std::string> refusals;
        // Only lines containing "image loader" count, so other components' log lines do not
        // disturb the comparison.
        for (const auto& line : logLines())
            if (line.find("image loader") != std::string::npos) refusals.push_back(line);
        if (c.why.empty()) {
            EXPECT_TRUE(refusals.empty()) << refusals.front();
        } else {
            EXPECT_EQ(refusals, std::vector<std::string>(2, "image loader: " + c.why));
        }
    }
}

// Garbage is placed at the disk path before any load; the loader must fall back to one download
// and overwrite the file with the served bytes.
TEST_F(ImageLoaderTest, UnreadableCacheFileIsReplaced) {
    const std::string url = server_.url("/a.png");
    const auto file = loader().diskPathFor(url);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "garbage, not an image";
    auto out = loadAndWait("/a.png");
    ASSERT_TRUE(out->image);
    EXPECT_EQ(server_.requestCount(), 1u);
    EXPECT_EQ(readFile(file), png_);
}

// download always goes to the server: it yields a new image object even with /a.png cached, and
// its result is kept neither in memory nor on disk.
TEST_F(ImageLoaderTest, DownloadBypassesTheCaches) {
    auto cached = loadAndWait("/a.png");
    ASSERT_TRUE(cached->image);
    auto out = std::make_shared<LoadResult>();
    loader().download(server_.url("/a.png"), true, completionFor(out));
    ASSERT_TRUE(waitFor([&] { return out->done; }));
    ASSERT_TRUE(out->image);
    EXPECT_TRUE(out->onMain);
    EXPECT_NE(out->image, cached->image);
    EXPECT_EQ(server_.requestCount(), 2u);

    // Nothing of a download lands in the caches.
    auto fresh = std::make_shared<LoadResult>();
    // With false passed, nothing lands in the caches either.
    loader().download(server_.url("/b.jpg"), false, completionFor(fresh));
    ASSERT_TRUE(waitFor([&] { return fresh->done; }));
    EXPECT_TRUE(fresh->image);
    EXPECT_FALSE(loader().cachedImage(server_.url("/b.jpg")));
    EXPECT_FALSE(std::filesystem::exists(loader().diskPathFor(server_.url("/b.jpg"))));
}

// Each call is logged as it is made, in call order, including an empty address and a null
// completion; a download is logged as bypassing caches, and with true passed it also shows
// continueInBackground.
TEST_F(ImageLoaderTest, RequestLogKeepsUrlsAndPlaceholders) {
    auto a = std::make_shared<LoadResult>();
    load("/a.png", a, "avatar_default");
    loader().download(server_.url("/b.jpg"), true, nullptr);
    loader().load("", nullptr, "shop_placeholder");
    const auto log = loader().requestLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].url, server_.url("/a.png"));
    EXPECT_EQ(log[0].placeholder, "avatar_default");
    EXPECT_FALSE(log[0].bypassesCaches);
    EXPECT_EQ(log[1].url, server_.url("/b.jpg"));
    EXPECT_TRUE(log[1].bypassesCaches);
    EXPECT_TRUE(log[1].continueInBackground);
    EXPECT_EQ(log[2].placeholder, "shop_placeholder");
    // Waits for both real fetches to finish, so no request is still running when the log is
    // cleared and the test ends.
    ASSERT_TRUE(waitFor([&] { return a->done && server_.requestCount() == 2; }));
    pump();
    loader().clearRequestLog();
    EXPECT_TRUE(loader().requestLog().empty());
}

// memoryCost grows with each image kept, so one is the cost of /a.png and two - one is the cost of
// /b.jpg.
TEST_F(ImageLoaderTest, MemoryCacheIsByteCappedLeastRecentlyUsedFirst) {
    auto a = loadAndWait("/a.png");
    const std::size_t one = loader().memoryCost();
    ASSERT_GT(one, 0u);
    auto b = loadAndWait("/b.jpg");
    const std::size_t two = loader().memoryCost();
    ASSERT_GT(two, one);
    // Touch /a.png, then shrink so only one fits: /b.jpg, the least recent, goes.
    EXPECT_EQ(loader().cachedImage(server_.url("/a.png")), a->image);
    auto touch = std::make_shared<LoadResult>();
    load("/a.png", touch);
    // The cap is the larger of the two costs, so either image alone fits but not both. For
    // example, costs of 100 and 300 total 400 against a cap of 300. Since /a.png was used last,
    // /b.jpg is evicted.
    loader().setMemoryCapacity(std::max(one, two - one));
    EXPECT_TRUE(loader().cachedImage(server_.url("/a.png")));
    EXPECT_FALSE(loader().cachedImage(server_.url("/b.jpg")));
    EXPECT_LE(loader().memoryCost(), std::max(one, two - one));
    // An image larger than the whole cache is not kept, but still delivered.
    loader().setMemoryCapacity(1);
    loader().clearMemory();
    auto big = loadAndWait("/b.jpg");
    EXPECT_TRUE(big->image);
    EXPECT_FALSE(loader().cachedImage(server_.url("/b.jpg")));
    EXPECT_EQ(loader().memoryCost(), 0u);
}
