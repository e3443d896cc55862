#pragma once
// A service call that did not succeed, as the caller hears of it: what kind of failure it was, beside
// the code and message that are shown and logged. A screen chooses what to do by the kind (and, for a
// refusal, by the server's code), never by the text of the message.
#include <string>
#include <string_view>
#include <utility>

#include "platform/reactive/error.h"

namespace foundation {

// The code of a successful reply without the data the call needs.
inline constexpr const char* kCodeNoData = "11000";

struct ServiceFailure {
    enum class Kind {
        // No usable reply: no connection, the time-out, a status, content type or body the client does
        // not accept (code "10000").
        Transport,
        // The server answered with a "result" other than "000": code is that result, message its "desc".
        Refused,
        // A reply with no entries (code "404").
        EmptyReply,
        // A reply without "result" (code "404").
        NoResult,
        // A successful reply without the data the call needs (the view models' "没有数据", an upload
        // without a path; code "11000").
        NoData,
    };

    Kind kind = Kind::Transport;
    std::string code;
    std::string message;

    bool isTransport() const { return kind == Kind::Transport; }
    // A refusal whose result is this code, as the server wrote it.
    bool isRefusal(std::string_view result) const { return kind == Kind::Refused && code == result; }
};

// An error record (domain, integer code, details to show) made from a service failure, which it
// keeps as it came: whoever hears the record asks the failure for its kind and code as written.
class FailureRecord : public platform::Error {
public:
    FailureRecord(platform::Error record, ServiceFailure failure)
        : platform::Error(std::move(record)), failure_(std::move(failure)) {}
    const ServiceFailure& failure() const { return failure_; }

private:
    ServiceFailure failure_;
};

// The integer value of a failure's code text, as error records carry it: its leading digits (after
// blanks and a sign), 0 when it has none, clamped instead of overflowing ("011" gives 11).
long integerValueOfCode(std::string_view code);

}  // namespace foundation
