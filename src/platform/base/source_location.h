#pragma once
// Where a call was written, for timers and queued work that name their origin. std::source_location
// where the standard library has it; clang 14 over GCC 12's library has not (it lacks the builtin that
// library needs), and gets this stand-in on the builtins clang does have.
#include <cstdint>
#include <version>
#if __has_include(<source_location>)
#include <source_location>
#endif

namespace platform {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), int line = __builtin_LINE(),
                                            const char* function = __builtin_FUNCTION()) noexcept {
        SourceLocation here;
        here.file_ = file;
        here.line_ = static_cast<std::uint_least32_t>(line);
        here.function_ = function;
        return here;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr std::uint_least32_t line() const noexcept { return line_; }
    constexpr std::uint_least32_t column() const noexcept { return 0; }
    constexpr const char* function_name() const noexcept { return function_; }

private:
    const char* file_ = "";
    std::uint_least32_t line_ = 0;
    const char* function_ = "";
};
#endif

}  // namespace platform
