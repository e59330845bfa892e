// Times as kivoctl reads them from its command line (--since, --until), and
// as kivoctl and kivod write them: ISO 8601 in local time with the offset
// from UTC.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

// Milliseconds since 1970 UTC for "now", a span before now ("90s", "30m",
// "2h", "7d", "2w") or a date and time in ISO 8601: "2026-12-18",
// "2026-12-18 14:00", "2026-12-18T14:00:05", with seconds' fractions and
// with "Z" or an offset ("+01:00", "+0100", "-05") taken as given, else as
// local time. Nothing for any other text.
std::optional<std::int64_t> ParseTimeArgument(const std::string& text, std::int64_t nowMs);

// "2026-12-17T23:30:01+01:00".
std::string LocalIsoTime(const std::tm& local);
std::string LocalIsoTime(std::int64_t wallMs);

// "0:42:10", "27:03:00": hours, minutes and seconds of a span.
std::string DurationText(std::int64_t ms);
