#include "TimeText.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace {

constexpr std::int64_t kSecondMs = 1000;

struct Reader {
    const std::string& text;
    size_t at = 0;

    bool Done() const { return at == text.size(); }
    bool Take(char c)
    {
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    // Exactly `digits` decimal digits.
    std::optional<int> Number(size_t digits)
    {
        int value = 0;
        for (size_t i = 0; i < digits; ++i) {
            if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at])))
                return std::nullopt;
            value = value * 10 + (text[at++] - '0');
        }
        return value;
    }
};

bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month)
{
    constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : kDays[static_cast<size_t>(month - 1)];
}

// "2h": a whole number and one unit letter, before now.
std::optional<std::int64_t> span(const std::string& text)
{
    constexpr std::array<std::pair<char, std::int64_t>, 5> kUnits = {
        {{'s', 1}, {'m', 60}, {'h', 3600}, {'d', 86400}, {'w', 7 * 86400}}};
    // Nine digits of weeks still fit in 64 bits of milliseconds.
    if (text.size() < 2 || text.size() > 10)
        return std::nullopt;
    std::int64_t count = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return std::nullopt;
        count = count * 10 + (text[i] - '0');
    }
    for (const auto& [letter, seconds] : kUnits) {
        if (text.back() == letter)
            return count * seconds * kSecondMs;
    }
    return std::nullopt;
}

std::optional<std::int64_t> dateTime(const std::string& text)
{
    Reader in{text};
    std::tm fields{};
    const auto year = in.Number(4);
    if (!year || !in.Take('-'))
        return std::nullopt;
    const auto month = in.Number(2);
    if (!month || *month < 1 || *month > 12 || !in.Take('-'))
        return std::nullopt;
    const auto day = in.Number(2);
    if (!day || *day < 1 || *day > daysInMonth(*year, *month))
        return std::nullopt;
    fields.tm_year = *year - 1900;
    fields.tm_mon = *month - 1;
    fields.tm_mday = *day;
    std::int64_t fractionMs = 0;
    std::optional<int> offsetMinutes;
    if (!in.Done()) {
        if (!in.Take('T') && !in.Take(' '))
            return std::nullopt;
        const auto hour = in.Number(2);
        if (!hour || *hour > 23 || !in.Take(':'))
            return std::nullopt;
        const auto minute = in.Number(2);
        if (!minute || *minute > 59)
            return std::nullopt;
        fields.tm_hour = *hour;
        fields.tm_min = *minute;
        if (in.Take(':')) {
            const auto second = in.Number(2);
            if (!second || *second > 59)
                return std::nullopt;
            fields.tm_sec = *second;
            if (in.Take('.') || in.Take(',')) {
                std::int64_t scale = 100;
                bool any = false;
                while (auto digit = in.Number(1)) {
                    fractionMs += *digit * scale;
                    scale /= 10;
                    any = true;
                }
                if (!any)
                    return std::nullopt;
            }
        }
        if (in.Take('Z')) {
            offsetMinutes = 0;
        } else if (const bool plus = in.Take('+'); plus || in.Take('-')) {
            const auto hours = in.Number(2);
            if (!hours || *hours > 23)
                return std::nullopt;
            int minutes = 0;
            if (!in.Done()) {
                in.Take(':');
                const auto m = in.Number(2);
                if (!m || *m > 59)
                    return std::nullopt;
                minutes = *m;
            }
            offsetMinutes = (plus ? 1 : -1) * (*hours * 60 + minutes);
        }
        if (!in.Done())
            return std::nullopt;
    }
    std::time_t seconds = 0;
    if (offsetMinutes) {
        seconds = timegm(&fields) - static_cast<std::time_t>(*offsetMinutes) * 60;
    } else {
        // The zone's rules say whether summer time applies.
        fields.tm_isdst = -1;
        seconds = std::mktime(&fields);
    }
    return static_cast<std::int64_t>(seconds) * kSecondMs + fractionMs;
}

} // namespace

std::optional<std::int64_t> ParseTimeArgument(const std::string& text, std::int64_t nowMs)
{
    if (text == "now")
        return nowMs;
    if (const auto before = span(text))
        return nowMs - *before;
    return dateTime(text);
}

std::string LocalIsoTime(const std::tm& local)
{
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string iso = text;
    iso.insert(iso.size() - 2, ":");
    return iso;
}

std::string LocalIsoTime(std::int64_t wallMs)
{
    // Whole seconds, rounded down also before 1970.
    const std::int64_t seconds = wallMs >= 0 ? wallMs / kSecondMs : -((-wallMs + kSecondMs - 1) / kSecondMs);
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    return LocalIsoTime(local);
}

std::string DurationText(std::int64_t ms)
{
    const std::int64_t seconds = (ms < 0 ? 0 : ms) / kSecondMs;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}
