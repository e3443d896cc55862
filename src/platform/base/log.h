#pragma once
// Free-form log lines with secrets masked: values under secret keys in logged JSON, and every
// registered secret value wherever it appears in a line. Header values and bodies are never logged.
// Each entry is one line with controls and hidden marks escaped (text::printable), wherever it goes.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform {

class Log {
public:
    using Sink = std::function<void(const std::string& line)>;
    Log();

    // Masks, makes it one printable line (text::printable), then hands it to the sink, or without one
    // writes it to the file descriptor (standard error unless writeTo named another). Captured lines are
    // the same.
    void line(std::string_view text);
    // A message followed by a masked, compact JSON rendering of value.
    void json(std::string_view message, const nlohmann::ordered_json& value);

    void setSink(Sink sink);
    // Where lines go without a sink: an open file descriptor the caller keeps open.
    void writeTo(int fd);
    // Every line also lands here (tests read it); off by default.
    void setCapture(bool on);
    std::vector<std::string> captured() const;
    void clearCaptured();

    // A key is secret when it contains any registered fragment, case-insensitively.
    void addSecretKey(std::string fragment);
    // Registered values are replaced by "***" anywhere in a line. Empty values are ignored.
    void addSecretValue(std::string value);
    bool isSecretKey(std::string_view key) const;

    std::string mask(std::string_view text) const;
    nlohmann::ordered_json maskJson(const nlohmann::ordered_json& value) const;

    // How logged JSON objects and arrays print, for the whole process (json() and describe()). A format
    // gets the value with its secret keys already masked and describes each member through `member`.
    // An empty format restores the compact JSON.
    using Describer = std::function<std::string(const nlohmann::ordered_json& value)>;
    using JsonFormat = std::function<std::string(const nlohmann::ordered_json& masked, const Describer& member)>;
    void setObjectFormat(JsonFormat format);
    void setArrayFormat(JsonFormat format);
    // A value as the console shows it, secret keys masked: an object or array through its format
    // (compact JSON without one); a text as it is; a number in its shortest form; a boolean as 1 or 0,
    // as the phone prints boolean numbers; null as "<null>".
    std::string describe(const nlohmann::ordered_json& value) const;

private:
    mutable std::mutex mutex_;
    Sink sink_;
    int fd_ = 2;  // standard error
    bool capture_ = false;
    std::vector<std::string> captured_;
    std::vector<std::string> secretKeys_;
    std::vector<std::string> secretValues_;
    JsonFormat objectFormat_;
    JsonFormat arrayFormat_;
};

// Logs through the current environment's log; without one, printable and unmasked to standard error.
void logLine(std::string_view text);

}  // namespace platform
