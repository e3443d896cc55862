/*
 * LoaderImageSource adapts the ImageLoader to the toolkit's remote image source. A request made
 * for a view's picture stays in bound_, under its view, slot and state, until the loader completes
 * it. That lets a new binding cancel the old request, and lets the destructor cancel every request
 * still open. installDefaultServices wires this source in only in the simulated mode.
 */
#include "platform/services/image_wiring.h"

#include <utility>

#include "platform/base/environment.h"
#include "platform/base/run_loop.h"
#include "platform/media/image.h"
#include "platform/net/url.h"
#include "platform/services/services_mode.h"

namespace platform::services {

namespace {

bool isWebImageURL(const std::string& url) {
    auto parsed = parseUrl(url);
    return parsed && parsed->hasAuthority && !parsed->host.empty() &&
           (parsed->scheme == "http" || parsed->scheme == "https");
}

}  // namespace

bool LoaderImageSource::SlotOrder::operator()(const SlotKey& a, const SlotKey& b) const {
    const auto& [viewA, slotA, stateA] = a;
    const auto& [viewB, slotB, stateB] = b;
    // owner_before orders weak pointers by their control block, so keys stay ordered consistently
    // even after a view has expired, and no lock is needed.
    if (viewA.owner_before(viewB)) return true;
    if (viewB.owner_before(viewA)) return false;
    return std::tie(slotA, stateA) < std::tie(slotB, stateB);
}

LoaderImageSource::LoaderImageSource(std::shared_ptr<ImageLoader> loader) : loader_(std::move(loader)) {}

LoaderImageSource::~LoaderImageSource() {
    // Every request still bound is cancelled. Their completions are not called from here.
    for (auto& [key, bound] : bound_) loader_->cancel(bound.token);
}

void LoaderImageSource::load(const std::string& url, Completion completion) {
    start(url, std::move(completion), std::nullopt);
}

void LoaderImageSource::loadFor(const ui::RemoteImageRequest& request, Completion completion) {
    SlotKey key{request.view, request.slot, request.state};
    // The old request is cancelled, and its completion is posted with a failure rather than
    // dropped.
    if (auto it = bound_.find(key); it != bound_.end()) {
        // The picture is bound again: its old request is of no use any more.
        Bound old = std::move(it->second);
        bound_.erase(it);
        loader_->cancel(old.token);
        if (old.completion) {
            env().runLoop().post([completion = std::move(old.completion)] {
                completion(nullptr, "replaced by a newer request");
            });
        }
    }
    // A request whose view has already gone is not bound, since nothing can bind that picture
    // again.
    bool anyView = !request.view.expired();
    start(request.url, std::move(completion), anyView ? std::optional<SlotKey>(key) : std::nullopt);
}

ImageLoader::Token LoaderImageSource::start(const std::string& url, Completion completion,
                                            std::optional<SlotKey> slot) {
    if (!isWebImageURL(url)) {
        if (completion) {
            env().runLoop().post([completion = std::move(completion), url] {
                completion(nullptr, url.empty() ? "no URL" : "not an http or https URL");
            });
        }
        // Token 0 stands for "no request made"; the completion, if any, fails on the next turn.
        return 0;
    }
    std::weak_ptr<LoaderImageSource> weakSelf = weak_from_this();
    // Filled in once load() has returned; a memory hit completes inside it, before there is a token.
    auto token = std::make_shared<ImageLoader::Token>(0);
    auto finished = std::make_shared<bool>(false);
    auto done = [weakSelf, slot, token, finished, completion](const ImagePtr& image) {
        *finished = true;
        if (auto self = weakSelf.lock(); self && slot) {
            auto it = self->bound_.find(*slot);
            // The entry is erased only if it still holds this request's token, so a newer request
            // bound to the same slot stays.
            if (it != self->bound_.end() && it->second.token == *token) self->bound_.erase(it);
        }
        if (completion) completion(image, image ? std::string() : "the image could not be loaded");
    };
    *token = loader_->load(url, std::move(done));
    // A memory hit has already finished inside load(), so there is nothing open to bind.
    if (slot && !*finished) bound_[*slot] = Bound{*token, std::move(completion)};
    return *token;
}

void installImageLoaderSource(Environment& env) {
    env.install<ui::RemoteImageSource>(std::make_shared<LoaderImageSource>(env.getShared<ImageLoader>()));
}

void installDefaultServices(Environment& env) {
    // Settings are registered in every mode; the loader-backed image source is installed only in
    // the simulated one.
    registerServiceSettings(env);
    if (servicesMode(env) == ServicesMode::Simulated) installImageLoaderSource(env);
}

}  // namespace platform::services
