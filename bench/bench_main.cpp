// The performance figures, each printed as "bench <name> <value> <limit> PASS|FAIL".
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <stb/stb_image_resize.h>
#include <turbojpeg.h>

#include "foundation/user_store/user_tool.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/run_loop.h"
#include "platform/media/bitmap_context.h"
#include "platform/media/codecs.h"
#include "platform/media/image.h"
#include "platform/net/http_client.h"
#include "support/image_fixtures.h"

namespace {

const std::string kJsonData = R"({"phone":"13800000001","password":"e10adc3949ba59abbe56e057f20f883e"})";
const std::vector<std::pair<std::string, std::string>> kHeaders = {
    {"app_key", "apple"},
    {"secret_key", "0123456789ABCDEF0123456789ABCDEF"},
    {"sessionId", "T-1"},
    {"timestamp", "2024-03-02 00:30:05"},
    {"version", "1.0.0"},
};

// A keep-alive loopback server answering every POST with a small JSON envelope.
class LoopbackServer {
public:
    LoopbackServer() {
        server_.set_tcp_nodelay(true);
        server_.set_keep_alive_max_count(1000000);
        server_.Post("/app/bench", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"result":"000","desc":"ok"})", "application/json;charset=UTF-8");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~LoopbackServer() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/app/bench"; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

LoopbackServer& server() {
    static LoopbackServer s;
    return s;
}

platform::Environment& environment() {
    static std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "merchant-bench-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(pattern.data()));
    }();
    static platform::Environment env([] {
        platform::Environment::Options o;
        o.documentsDir = dir / "Documents";
        o.removeDocumentsOnExit = true;
        o.resourcesDir = std::filesystem::path(SOURCE_DIR) / "resources";
        return o;
    }());
    env.log().setSink([](const std::string&) {});
    return env;
}

size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

// The bare keep-alive libcurl POST: one easy handle reused, the same headers and body as the signed POST.
class BareCurlPost {
public:
    BareCurlPost() : easy_(curl_easy_init()), url_(server().url()) {
        for (const auto& [k, v] : kHeaders) headers_ = curl_slist_append(headers_, (k + ": " + v).c_str());
        char* escaped = curl_easy_escape(easy_, kJsonData.c_str(), static_cast<int>(kJsonData.size()));
        body_ = std::string("jsonData=") + escaped;
        curl_free(escaped);
        curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body_.c_str());
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, discard);
    }
    ~BareCurlPost() {
        curl_slist_free_all(headers_);
        curl_easy_cleanup(easy_);
    }
    BareCurlPost(const BareCurlPost&) = delete;
    BareCurlPost& operator=(const BareCurlPost&) = delete;

    bool post() { return curl_easy_perform(easy_) == CURLE_OK; }

private:
    CURL* easy_;
    std::string url_;
    curl_slist* headers_ = nullptr;
    std::string body_;
};

// The platform client's POST with the signing headers, waited for on the main run loop as the app does.
bool platformSignedPost(platform::Environment& env, const std::string& url) {
    platform::HttpRequest request;
    request.method = platform::HttpMethod::Post;
    request.url = url;
    for (const auto& [k, v] : kHeaders) request.headers.push_back({k, v});
    request.form = {{"jsonData", kJsonData}};
    bool done = false, ok = false;
    env.get<platform::HttpClient>().send(std::move(request), [&](const platform::HttpResult& r) {
        done = true;
        ok = r.ok() && r.response.json && r.response.json->is_object();
    });
    env.runLoop().waitFor([&] { return done; }, 10);
    return ok;
}

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// One iteration is a pair: a bare POST, then a signed POST, each on its own kept-alive connection.
// The figure is the median of the per-pair ratios, so drift of a shared machine (other work, frequency)
// hits both halves of a pair alike and cancels out.
// The signed POST's reply is read on the client's transfer thread and its completion hops to main. When
// the reply arrives after main has gone to sleep, that hop is one thread wake-up more than the bare POST
// needs, and on an otherwise idle machine a wake-up is a large share of a loopback round trip.
void BM_SignedPostVsCurl(benchmark::State& state) {
    auto& env = environment();
    const std::string url = server().url();
    BareCurlPost bare;
    // Opens both connections before anything is timed.
    if (!bare.post() || !platformSignedPost(env, url)) {
        state.SkipWithError("warm-up failed");
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<double> bareUs, signedUs, ratios;
    const auto pairs = static_cast<std::size_t>(state.max_iterations);
    bareUs.reserve(pairs);
    signedUs.reserve(pairs);
    ratios.reserve(pairs);
    for (auto _ : state) {
        auto t0 = Clock::now();
        bool bareOk = bare.post();
        auto t1 = Clock::now();
        bool signedOk = platformSignedPost(env, url);
        auto t2 = Clock::now();
        if (!bareOk || !signedOk) {
            state.SkipWithError(bareOk ? "platform post failed" : "curl failed");
            break;
        }
        double b = std::chrono::duration<double, std::micro>(t1 - t0).count();
        double s = std::chrono::duration<double, std::micro>(t2 - t1).count();
        bareUs.push_back(b);
        signedUs.push_back(s);
        ratios.push_back(s / b);
    }
    state.counters["bare_us"] = median(bareUs);
    state.counters["signed_us"] = median(signedUs);
    state.counters["ratio"] = median(ratios);
}

void BM_UnarchiveUserRecord(benchmark::State& state) {
    environment();
    LoginMember m;
    for (auto* field : {&m.setPayPassword, &m.token, &m.userId, &m.sessionId, &m.shopType, &m.isOnlineSign,
                        &m.userImage, &m.nickName, &m.phone, &m.pw, &m.balance, &m.discount, &m.image, &m.payment,
                        &m.receipt, &m.deliver}) {
        *field = "value-of-a-typical-length";
    }
    m.isDriver = true;
    UserTool::addUser(m);
    for (auto _ : state) {
        auto user = UserTool::user();
        if (!user) state.SkipWithError("no user");
        benchmark::DoNotOptimize(user);
    }
}

std::vector<std::uint8_t>& bigJpeg() {
    static std::vector<std::uint8_t> jpeg = [] {
        const int w = 4032, h = 3024;
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                auto* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
                p[0] = static_cast<std::uint8_t>(x * 255 / w);
                p[1] = static_cast<std::uint8_t>(y * 255 / h);
                p[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
            }
        }
        tjhandle tj = tjInitCompress();
        unsigned char* out = nullptr;
        unsigned long size = 0;
        tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_420, 90, TJFLAG_FASTDCT);
        std::vector<std::uint8_t> bytes(out, out + size);
        tjFree(out);
        tjDestroy(tj);
        return bytes;
    }();
    return jpeg;
}

void BM_DirectPhotoPipeline(benchmark::State& state) {
    const auto& jpeg = bigJpeg();
    for (auto _ : state) {
        tjhandle d = tjInitDecompress();
        int w = 0, h = 0, sub = 0, cs = 0;
        tjDecompressHeader3(d, jpeg.data(), jpeg.size(), &w, &h, &sub, &cs);
        int sw = TJSCALED(w, (tjscalingfactor{1, 4})), sh = TJSCALED(h, (tjscalingfactor{1, 4}));
        std::vector<std::uint8_t> scaled(static_cast<std::size_t>(sw) * sh * 4);
        tjDecompress2(d, jpeg.data(), jpeg.size(), scaled.data(), sw, 0, sh, TJPF_RGBA, TJFLAG_STOPONWARNING);
        tjDestroy(d);
        int tw = 520, th = static_cast<int>(static_cast<long long>(h) * tw / w);
        std::vector<std::uint8_t> out(static_cast<std::size_t>(tw) * th * 4);
        stbir_resize_uint8(scaled.data(), sw, sh, 0, out.data(), tw, th, 0, 4);
        tjhandle c = tjInitCompress();
        unsigned char* enc = nullptr;
        unsigned long size = 0;
        tjCompress2(c, out.data(), tw, 0, th, TJPF_RGBA, &enc, &size, TJSAMP_420, 90, 0);
        benchmark::DoNotOptimize(size);
        tjFree(enc);
        tjDestroy(c);
    }
}

void BM_AppPhotoPipeline(benchmark::State& state) {
    const auto& jpeg = bigJpeg();
    for (auto _ : state) {
        auto image = platform::Image::fromData(jpeg);
        auto scaled = platform::scaledImageToWidth(image, 520);
        auto encoded = scaled ? platform::encodeJpeg(*scaled, 0.9) : std::nullopt;
        if (!encoded) state.SkipWithError("pipeline failed");
        benchmark::DoNotOptimize(encoded);
    }
}

// One picture in one scan, as cameras write it, and in the 2,090 one-coefficient scans of a valid
// progressive script no encoder writes, each of which would cost the decoder a pass over every block.
const std::vector<std::uint8_t>& scanPicture(bool manyScans) {
    static const platform::Pixels pixels = testsupport::gradientPixels(2448, 2448);
    static const std::vector<std::uint8_t> one = testsupport::makeJpeg(pixels.width, pixels.height);
    static const std::vector<std::uint8_t> many = testsupport::manyScanJpeg(pixels);
    return manyScans ? many : one;
}

// A picture as the image loader takes it: decoded at full size now, or refused.
bool loaderDecodes(const std::vector<std::uint8_t>& bytes) {
    const auto picture = platform::decodeOutsidePicture("bench.jpg", bytes, platform::kDefaultImagePixelBudget, true);
    return picture.image != nullptr;
}

void BM_OneScanJpeg(benchmark::State& state) {
    const auto& bytes = scanPicture(false);  // made before the timing starts
    for (auto _ : state)
        if (!loaderDecodes(bytes)) state.SkipWithError("refused");
}

void BM_ManyScanJpeg(benchmark::State& state) {
    const auto& bytes = scanPicture(true);
    for (auto _ : state)
        if (loaderDecodes(bytes)) state.SkipWithError("decoded");
}

// Collects the median of every benchmark's repetitions, and the counters of single runs.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();  // in the run's time unit
                units[run.run_name.function_name] = run.time_unit;
            }
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                for (const auto& [name, counter] : run.counters) {
                    counters[run.run_name.function_name + "." + name] = counter.value;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double counter(const std::string& name) const {
        auto it = counters.find(name);
        return it == counters.end() ? -1 : it->second;
    }
    double micros(const std::string& name) const {
        auto it = medians.find(name);
        if (it == medians.end()) return -1;
        // The multiplier converts seconds into the run's unit.
        return it->second / benchmark::GetTimeUnitMultiplier(units.at(name)) * 1e6;
    }
    std::map<std::string, double> medians;
    std::map<std::string, benchmark::TimeUnit> units;
    std::map<std::string, double> counters;
};

}  // namespace

BENCHMARK(BM_SignedPostVsCurl)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnarchiveUserRecord)->Repetitions(5)->MinTime(0.2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectPhotoPipeline)->Repetitions(5)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppPhotoPipeline)->Repetitions(5)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneScanJpeg)->Repetitions(5)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyScanJpeg)->Repetitions(5)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    struct Figure {
        std::string name;
        double value;
        double limit;
    };
    std::vector<Figure> figures = {
        {"signed_post_vs_curl", reporter.counter("BM_SignedPostVsCurl.ratio"), 1.3},
        {"unarchive_user_record_us", reporter.micros("BM_UnarchiveUserRecord"), 50},
        {"photo_pipeline_vs_direct",
         reporter.micros("BM_AppPhotoPipeline") / reporter.micros("BM_DirectPhotoPipeline"), 1.5},
        // Refused before it costs what the same picture in one scan costs to decode.
        {"many_scan_jpeg_vs_one_scan", reporter.micros("BM_ManyScanJpeg") / reporter.micros("BM_OneScanJpeg"), 1.0},
    };
    bool allPass = true;
    for (const auto& f : figures) {
        bool pass = f.value > 0 && f.value <= f.limit;
        allPass = allPass && pass;
        std::printf("bench %s %.3f %.3f %s\n", f.name.c_str(), f.value, f.limit, pass ? "PASS" : "FAIL");
    }
    curl_global_cleanup();
    return allPass ? 0 : 1;
}
