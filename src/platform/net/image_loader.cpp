#include "platform/net/image_loader.h"

#include <utility>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/queues.h"
#include "platform/base/run_loop.h"
#include "platform/base/settings.h"
#include "platform/crypto/digest.h"
#include "platform/media/image_sources.h"
#include "platform/net/http_client.h"
#include "platform/net/url.h"

namespace platform {

struct ImageLoader::Fetch {
    std::string url;
    bool cached = true;  // false for download(): no disk, no memory
    std::vector<Waiter> waiters;
    bool downloading = false;
    HttpRequestHandle handle;
};

std::shared_ptr<ImageLoader> ImageLoader::create(Environment& env) {
    auto loader = std::make_shared<ImageLoader>(env, env.getShared<HttpClient>(), env.getShared<Files>());
    // Nothing of this process writes there yet. A copy run on another data folder may share a caches
    // folder set by the settings; a file of its taken here only costs it that picture's cache entry.
    loader->disk_.removeLeftoverTemporaries();
    return loader;
}

ImageLoader::ImageLoader(Environment& env, std::shared_ptr<HttpClient> http, std::shared_ptr<Files> files)
    : env_(env), http_(std::move(http)), files_(std::move(files)), disk_(files_->caches(), "images") {}

ImageLoader::~ImageLoader() = default;

void ImageLoader::postToMain(std::function<void()> fn) { env_.runLoop().post(std::move(fn)); }

ImageLoader::Token ImageLoader::addWaiter(const std::shared_ptr<Fetch>& fetch, Completion completion) {
    // Caller holds mutex_.
    const Token token = nextToken_++;
    fetch->waiters.push_back({token, std::move(completion)});
    waiting_[token] = fetch;
    return token;
}

ImageLoader::Token ImageLoader::load(const std::string& url, Completion completion, std::string placeholder) {
    std::shared_ptr<Fetch> fetch;
    ImagePtr hit;
    Token token = 0;
    {
        std::lock_guard lock(mutex_);
        log_.push_back({url, std::move(placeholder), false, false});
        if (auto found = memory_.find(url); found != memory_.end()) {
            lru_.splice(lru_.begin(), lru_, found->second);
            hit = found->second->image;
            token = nextToken_++;  // nothing to wait for, so nothing to cancel
        } else if (url.empty()) {
            token = nextToken_++;
        } else if (auto inFlight = fetches_.find(url); inFlight != fetches_.end()) {
            return addWaiter(inFlight->second, std::move(completion));
        } else {
            fetch = std::make_shared<Fetch>();
            fetch->url = url;
            fetches_[url] = fetch;
            token = addWaiter(fetch, std::move(completion));
        }
    }
    if (fetch) {
        readDisk(fetch);
    } else if (hit && env_.runLoop().isMainThread()) {
        // A memory hit on main completes at once, so a reused view shows its image without a blank turn.
        if (completion) completion(hit);
    } else {
        postToMain([completion = std::move(completion), hit] {
            if (completion) completion(hit);
        });
    }
    return token;
}

ImageLoader::Token ImageLoader::download(const std::string& url, bool continueInBackground, Completion completion) {
    auto fetch = std::make_shared<Fetch>();
    fetch->url = url;
    fetch->cached = false;
    Token token;
    {
        std::lock_guard lock(mutex_);
        log_.push_back({url, {}, true, continueInBackground});
        token = addWaiter(fetch, std::move(completion));
    }
    startDownload(fetch);
    return token;
}

void ImageLoader::cancel(Token token) {
    HttpRequestHandle toCancel;
    bool stop = false;
    {
        std::lock_guard lock(mutex_);
        auto it = waiting_.find(token);
        if (it == waiting_.end()) return;
        auto fetch = it->second;
        waiting_.erase(it);
        std::erase_if(fetch->waiters, [&](const Waiter& w) { return w.token == token; });
        if (fetch->waiters.empty() && fetch->downloading) {
            toCancel = fetch->handle;
            stop = true;
            // A later load of the URL must not join a download that is being stopped.
            if (auto f = fetches_.find(fetch->url); f != fetches_.end() && f->second == fetch) fetches_.erase(f);
        }
    }
    // Outside the lock: the client may report the cancellation at once.
    if (stop) toCancel.cancel();
}

void ImageLoader::readDisk(const std::shared_ptr<Fetch>& fetch) {
    std::weak_ptr<ImageLoader> weak = weak_from_this();
    env_.queues().global()->async([weak, fetch] {
        auto self = weak.lock();
        if (!self) return;
        const std::string name = md5Hex(fetch->url);
        ImagePtr image;
        FileRead read = self->disk_.read(name, kMaxFileBytes);
        if (read.bytes) {
            image = Image::decodeNow(std::move(*read.bytes), 1.0, imagePixelBudget(self->env_.settings()));
            // Undecodable: not worth keeping. A file left behind fails the same way next time.
            if (!image) (void)self->disk_.remove(name);
        } else if (!read.missing) {
            (void)self->disk_.remove(name);  // unreadable or too large; as above if it stays
        }
        self->postToMain([weak, fetch, image] {
            if (auto s = weak.lock()) s->onDiskResult(fetch, image);
        });
    });
}

void ImageLoader::onDiskResult(const std::shared_ptr<Fetch>& fetch, ImagePtr image) {
    if (image) {
        remember(fetch->url, image);
        finish(fetch, image);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (fetch->waiters.empty()) {
            // Everyone cancelled while the disk was read: no download for nobody.
            if (auto it = fetches_.find(fetch->url); it != fetches_.end() && it->second == fetch) fetches_.erase(it);
            return;
        }
    }
    startDownload(fetch);
}

void ImageLoader::startDownload(const std::shared_ptr<Fetch>& fetch) {
    HttpRequest request;
    request.method = HttpMethod::Get;
    request.url = fetch->url;
    request.mode = HttpReplyMode::Bytes;
    // A picture may have moved; the request carries nothing of the app's to take along.
    request.followRedirects = true;
    std::weak_ptr<ImageLoader> weak = weak_from_this();
    {
        std::lock_guard lock(mutex_);
        fetch->downloading = true;
    }
    HttpRequestHandle handle = http_->send(std::move(request), [weak, fetch](const HttpResult& result) {
        auto self = weak.lock();
        if (!self) return;
        if (!result.ok()) {
            self->finish(fetch, nullptr);
            return;
        }
        auto bytes = std::make_shared<std::vector<std::uint8_t>>(result.response.body);
        self->env_.queues().global()->async([weak, fetch, bytes] {
            auto s = weak.lock();
            if (!s) return;
            auto picture =
                decodeOutsidePicture(loggableAddress(fetch->url), *bytes, imagePixelBudget(s->env_.settings()), true);
            // The client logged the request; a refusal after it would otherwise go unsaid.
            if (!picture.image) s->env_.log().line("image loader: " + picture.refusal);
            ImagePtr image = std::move(picture.image);
            if (image && fetch->cached) {
                // The file is in place before anyone hears of the image. A failed write only costs a
                // later download.
                if (s->disk_.ensureExists()) {
                    (void)s->disk_.write(md5Hex(fetch->url), std::span<const std::uint8_t>(*bytes));
                }
            }
            s->postToMain([weak, fetch, image] {
                auto loader = weak.lock();
                if (!loader) return;
                if (image && fetch->cached) loader->remember(fetch->url, image);
                loader->finish(fetch, image);
            });
        });
    });
    std::lock_guard lock(mutex_);
    fetch->handle = handle;
}

void ImageLoader::finish(const std::shared_ptr<Fetch>& fetch, const ImagePtr& image) {
    env_.get<ImageSources>().fetched(fetch->url, image);
    std::vector<Waiter> waiters;
    {
        std::lock_guard lock(mutex_);
        if (auto it = fetches_.find(fetch->url); it != fetches_.end() && it->second == fetch) fetches_.erase(it);
        waiters = std::exchange(fetch->waiters, {});
        for (const auto& w : waiters) waiting_.erase(w.token);
        fetch->downloading = false;
    }
    for (const auto& w : waiters)
        if (w.completion) w.completion(image);
}

void ImageLoader::remember(const std::string& url, const ImagePtr& image) {
    std::lock_guard lock(mutex_);
    const std::size_t cost = std::max<std::size_t>(image->costInBytes(), 1);
    if (auto it = memory_.find(url); it != memory_.end()) {
        memoryCost_ -= it->second->cost;
        lru_.erase(it->second);
        memory_.erase(it);
    }
    if (cost > memoryCapacity_) return;  // would push out everything else
    lru_.push_front({url, image, cost});
    memory_[url] = lru_.begin();
    memoryCost_ += cost;
    trimLocked();
}

void ImageLoader::trimLocked() {
    while (memoryCost_ > memoryCapacity_ && !lru_.empty()) {
        memoryCost_ -= lru_.back().cost;
        memory_.erase(lru_.back().url);
        lru_.pop_back();
    }
}

ImagePtr ImageLoader::cachedImage(const std::string& url) const {
    std::lock_guard lock(mutex_);
    auto it = memory_.find(url);
    return it == memory_.end() ? nullptr : it->second->image;
}

std::filesystem::path ImageLoader::diskPathFor(const std::string& url) const { return disk_.dir() / md5Hex(url); }

void ImageLoader::setMemoryCapacity(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    memoryCapacity_ = bytes;
    trimLocked();
}

std::size_t ImageLoader::memoryCost() const {
    std::lock_guard lock(mutex_);
    return memoryCost_;
}

void ImageLoader::clearMemory() {
    std::lock_guard lock(mutex_);
    lru_.clear();
    memory_.clear();
    memoryCost_ = 0;
}

std::vector<ImageLoader::Request> ImageLoader::requestLog() const {
    std::lock_guard lock(mutex_);
    return log_;
}

void ImageLoader::clearRequestLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

}  // namespace platform
