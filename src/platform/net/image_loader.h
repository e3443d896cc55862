#pragma once
// Loads images by URL for views: a byte-capped LRU memory cache, a disk cache in the caches folder (one file
// per URL, named by the URL's MD5, written atomically), and at most one download per URL in flight however
// many views ask. Decoding runs on the global queue; completions run on main (a memory hit asked for on main
// completes at once). A failure, undecodable bytes or a picture over the pixel budget ("image.pixelBudget")
// give none and cache nothing; a downloaded picture that is refused logs why, naming its address. Downloads
// follow redirects: they carry nothing of the app's.
//
// Each request gets a token. A view that is rebound to another URL cancels its old token, and that request's
// completion then never runs, even if the shared download finishes later.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/data/files.h"
#include "platform/media/image.h"

namespace platform {

class Environment;
class HttpClient;

class ImageLoader : public std::enable_shared_from_this<ImageLoader> {
public:
    using Token = std::uint64_t;
    using Completion = std::function<void(const ImagePtr& image)>;  // none on failure

    // One entry per load() or download() call, in call order.
    struct Request {
        std::string url;
        std::string placeholder;  // what the caller shows meanwhile (a name), if it said
        bool bypassesCaches = false;  // download()
        bool continueInBackground = false;
    };

    static constexpr std::size_t kDefaultMemoryCapacity = 64u * 1024u * 1024u;
    // Cached files larger than this are not read back.
    static constexpr std::size_t kMaxFileBytes = 16u * 1024u * 1024u;

    // Environment component, over the environment's HTTP client and caches folder ("images" inside it,
    // reached through the caches folder's descriptor). The temporary files of downloads that an earlier
    // process cut short go at once.
    static std::shared_ptr<ImageLoader> create(Environment& env);
    ImageLoader(Environment& env, std::shared_ptr<HttpClient> http, std::shared_ptr<Files> files);
    ~ImageLoader();
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    // Memory, then disk, then the network (one download shared by every request for the URL).
    Token load(const std::string& url, Completion completion, std::string placeholder = {});
    // Straight from the network, bypassing and not filling the caches.
    Token download(const std::string& url, bool continueInBackground, Completion completion);
    // The request's completion will not run. When no request waits for a download any more, it is stopped.
    void cancel(Token token);

    // The memory cache only, without waiting.
    ImagePtr cachedImage(const std::string& url) const;
    // Where the URL's file lives in the disk cache.
    std::filesystem::path diskPathFor(const std::string& url) const;
    void setMemoryCapacity(std::size_t bytes);
    std::size_t memoryCost() const;
    void clearMemory();

    std::vector<Request> requestLog() const;
    void clearRequestLog();

private:
    struct Waiter {
        Token token;
        Completion completion;
    };
    struct Fetch;

    Token addWaiter(const std::shared_ptr<Fetch>& fetch, Completion completion);
    void readDisk(const std::shared_ptr<Fetch>& fetch);
    void onDiskResult(const std::shared_ptr<Fetch>& fetch, ImagePtr image);
    void startDownload(const std::shared_ptr<Fetch>& fetch);
    void finish(const std::shared_ptr<Fetch>& fetch, const ImagePtr& image);
    void remember(const std::string& url, const ImagePtr& image);
    void trimLocked();
    void postToMain(std::function<void()> fn);

    Environment& env_;
    std::shared_ptr<HttpClient> http_;
    std::shared_ptr<Files> files_;  // holds the folder disk_ is reached through
    FileFolder disk_;

    mutable std::mutex mutex_;
    Token nextToken_ = 1;
    std::map<std::string, std::shared_ptr<Fetch>> fetches_;  // cached loads in flight, by URL
    std::map<Token, std::shared_ptr<Fetch>> waiting_;        // every pending request
    std::vector<Request> log_;

    // LRU: most recent first.
    std::size_t memoryCapacity_ = kDefaultMemoryCapacity;
    std::size_t memoryCost_ = 0;
    struct Entry {
        std::string url;
        ImagePtr image;
        std::size_t cost;
    };
    std::list<Entry> lru_;
    std::unordered_map<std::string, std::list<Entry>::iterator> memory_;
};

}  // namespace platform
