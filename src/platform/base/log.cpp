/*
 * Masks and emits log lines. line masks registered secret values, escapes the result to one
 * printable line, stores it when capture is on, then hands it to the sink or writes it to the
 * descriptor. json and describe first replace values under secret keys through maskJson, render
 * through an installed object or array format or as compact JSON, and end in line, which masks
 * secret values in the rendered text. Settings are copied under the instance mutex, and sinks and
 * formats run outside it; descriptor writes share one lock across every Log.
 */
#include "platform/base/log.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/base/environment.h"
#include "platform/base/text.h"

namespace platform {

namespace {
// Anything nested deeper than this is replaced whole by "***", which bounds maskJson's recursion
// on deeply nested input.
constexpr int kMaxMaskDepth = 256;

// One line is one write(2) of its text and newline, under one lock for the whole process: lines of
// several threads (and of several environments) never interleave.
void writeLine(int fd, std::string_view text) {
    static std::mutex writeMutex;
    std::string out;
    out.reserve(text.size() + 1);
    out.append(text);
    out.push_back('\n');
    std::lock_guard lock(writeMutex);
    const char* p = out.data();
    std::size_t left = out.size();
    // Continues after a partial write and retries one interrupted by a signal; any other error
    // drops the rest of the line.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // nowhere else to report it
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace

// Keys containing "password", "secret" or "token", in any case, are secret from the start;
// addSecretKey adds more fragments.
Log::Log() : secretKeys_{"password", "secret", "token"} {}

void Log::line(std::string_view text) {
    // Escaped after masking, so a secret is found as it was registered; one entry stays one line.
    std::string masked = text::printable(mask(text), text::PrintableForm::LogLine);
    Sink sink;
    int fd = STDERR_FILENO;
    {
        std::lock_guard lock(mutex_);
        if (capture_) captured_.push_back(masked);
        // Sink and descriptor are copied under the lock and used after it, so a sink that logs
        // again does not block on mutex_, and a concurrent setSink does not change the sink
        // mid-call.
        sink = sink_;
        fd = fd_;
    }
    if (sink) {
        sink(masked);
    } else {
        writeLine(fd, masked);
    }
}

void Log::writeTo(int fd) {
    std::lock_guard lock(mutex_);
    fd_ = fd;
}

void Log::json(std::string_view message, const nlohmann::ordered_json& value) {
    bool formatted = false;
    {
        std::lock_guard lock(mutex_);
        // Only a value whose kind has a format goes through describe; e.g. an array with only an
        // object format set is dumped as compact JSON, objects inside it included.
        formatted = (value.is_object() && objectFormat_) || (value.is_array() && arrayFormat_);
    }
    std::string text(message);
    text += ' ';
    // The dump replaces invalid UTF-8 instead of throwing, so a bad string still gets logged.
    text += formatted ? describe(value)
                      : maskJson(value).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    line(text);
}

void Log::setObjectFormat(JsonFormat format) {
    std::lock_guard lock(mutex_);
    objectFormat_ = std::move(format);
}

void Log::setArrayFormat(JsonFormat format) {
    std::lock_guard lock(mutex_);
    arrayFormat_ = std::move(format);
}

std::string Log::describe(const nlohmann::ordered_json& value) const {
    JsonFormat objectFormat;
    JsonFormat arrayFormat;
    {
        std::lock_guard lock(mutex_);
        objectFormat = objectFormat_;
        arrayFormat = arrayFormat_;
    }
    // The formats run without the lock: they may log or ask for secret keys themselves.
    Describer member = [&](const nlohmann::ordered_json& v) -> std::string {
        using Json = nlohmann::ordered_json;
        // member calls itself, so a format that describes children through it applies the same
        // rules at every level; key masking was done once, on the whole value, before this walk.
        if (v.is_object() && objectFormat) return objectFormat(v, member);
        if (v.is_array() && arrayFormat) return arrayFormat(v, member);
        if (v.is_string()) return v.get<std::string>();
        // e.g. true prints as 1; numbers and other remaining values go through the compact dump.
        if (v.is_boolean()) return v.get<bool>() ? "1" : "0";
        if (v.is_null()) return "<null>";
        return v.dump(-1, ' ', false, Json::error_handler_t::replace);
    };
    return member(maskJson(value));
}

void Log::setSink(Sink sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

void Log::setCapture(bool on) {
    std::lock_guard lock(mutex_);
    capture_ = on;
}

std::vector<std::string> Log::captured() const {
    std::lock_guard lock(mutex_);
    return captured_;
}

void Log::clearCaptured() {
    std::lock_guard lock(mutex_);
    captured_.clear();
}

void Log::addSecretKey(std::string fragment) {
    // An empty fragment is dropped: find of an empty string matches at position 0, which would
    // make every key secret.
    if (fragment.empty()) return;
    std::lock_guard lock(mutex_);
    // Stored lowered because isSecretKey lowers the key before its substring search.
    secretKeys_.push_back(text::asciiLower(fragment));
}

void Log::addSecretValue(std::string value) {
    if (value.empty()) return;
    // A secret inside logged JSON appears escaped ("a\"b", and "\/" where slashes are escaped),
    // so those spellings are secret too.
    std::string escaped = nlohmann::ordered_json(value).dump(-1, ' ', false,
                                                             nlohmann::ordered_json::error_handler_t::replace);
    // Drops the two quotes the dump puts around a string, leaving the escaped body.
    escaped = escaped.substr(1, escaped.size() - 2);
    std::string slashEscaped;
    for (char c : escaped) {
        // Every slash gets a backslash before it, so a/b is also registered as a\/b.
        if (c == '/') slashEscaped += '\\';
        slashEscaped += c;
    }
    std::lock_guard lock(mutex_);
    for (std::string* form : {&value, &escaped, &slashEscaped}) {
        // Forms already registered are skipped, so a value with nothing to escape is stored once.
        if (std::find(secretValues_.begin(), secretValues_.end(), *form) == secretValues_.end()) {
            secretValues_.push_back(*form);
        }
    }
    // Longest first, so a secret that contains another is masked whole.
    std::sort(secretValues_.begin(), secretValues_.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

bool Log::isSecretKey(std::string_view key) const {
    std::string k = text::asciiLower(key);
    std::lock_guard lock(mutex_);
    // Substring match, so with the default fragments the keys "accessToken" and "Password2" are
    // both secret.
    return std::any_of(secretKeys_.begin(), secretKeys_.end(),
                       [&](const std::string& f) { return k.find(f) != std::string::npos; });
}

std::string Log::mask(std::string_view text) const {
    std::string out(text);
    std::lock_guard lock(mutex_);
    for (const auto& secret : secretValues_) {
        std::size_t pos = 0;
        // Resumes after the inserted "***", so a replacement is not searched again for the same
        // secret, even one made of asterisks.
        while ((pos = out.find(secret, pos)) != std::string::npos) {
            out.replace(pos, secret.size(), "***");
            pos += 3;
        }
    }
    return out;
}

nlohmann::ordered_json Log::maskJson(const nlohmann::ordered_json& value) const {
    std::function<nlohmann::ordered_json(const nlohmann::ordered_json&, int)> walk =
        [&](const nlohmann::ordered_json& v, int depth) -> nlohmann::ordered_json {
        if (depth > kMaxMaskDepth) return "***";
        if (v.is_object()) {
            nlohmann::ordered_json out = nlohmann::ordered_json::object();
            for (auto it = v.begin(); it != v.end(); ++it) {
                // A secret key's value is masked whole whatever its type: {"token": {"a": 1}}
                // becomes {"token": "***"}; other values are walked one level deeper.
                out[it.key()] = isSecretKey(it.key()) ? nlohmann::ordered_json("***") : walk(it.value(), depth + 1);
            }
            return out;
        }
        if (v.is_array()) {
            nlohmann::ordered_json out = nlohmann::ordered_json::array();
            for (const auto& e : v) out.push_back(walk(e, depth + 1));
            return out;
        }
        // Scalars come back unchanged; secret values inside strings are masked later, when the
        // rendered text passes through line.
        return v;
    };
    return walk(value, 0);
}

void logLine(std::string_view text) {
    if (Environment* e = Environment::currentOrNull()) {
        e->log().line(text);
    } else {
        writeLine(STDERR_FILENO, text::printable(text, text::PrintableForm::LogLine));
    }
}

}  // namespace platform
