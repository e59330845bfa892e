// kivoctl's --since and --until on arbitrary text, in UTC: a time it takes
// (from 1970 to the year 9999), printed and read again, is the same second.
#include "TimeText.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr std::int64_t kNowMs = 1797595200000; // 2026-12-18 12:00 UTC
constexpr std::int64_t kYear10000Ms = 253402300800000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool utc = [] { return setenv("TZ", "UTC0", 1) == 0; }();
    if (!utc) std::abort();
    tzset();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int64_t> ms = ParseTimeArgument(text, kNowMs);
    if (!ms) return 0;
    if (*ms >= 0 && *ms < kYear10000Ms) {
        const std::optional<std::int64_t> again = ParseTimeArgument(LocalIsoTime(*ms), kNowMs);
        if (!again || *again != *ms - *ms % 1000) std::abort();
    }
    return 0;
}
