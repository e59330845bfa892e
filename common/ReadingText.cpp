#include "ReadingText.h"

#include "kivo/kivolib.h"

#include <climits>
#include <cmath>
#include <cstdio>

std::string FormatReading(double value)
{
    // Cut at 127 characters, as the status page's texts always were.
    char text[128];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string FormatTemperature(double value) { return value >= KIVO_NO_TEMPERATURE ? "---" : FormatReading(value); }

std::string FormatPopupReading(double value, char unit)
{
    char text[400]; // room for the widest double with two decimals
    std::snprintf(text, sizeof text, "%.02f%c", value, unit);
    return text;
}

std::string FormatPopupTemperature(double celsius)
{
    if (!(celsius < KIVO_NO_TEMPERATURE))
        return "---";
    const double whole = std::trunc(celsius);
    const int degrees = whole < INT_MIN ? INT_MIN : static_cast<int>(whole);
    char text[32];
    std::snprintf(text, sizeof text,
                  "%d\xB0"
                  "C",
                  degrees);
    return text;
}
