#include "PopupValues.h"

#include "kivo/kivolib.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace {

std::string ModeText()
{
    if (!isKIVOConnected())
        return "No device";
    return getKIVOMode() == KIVO_MODE_AUTOMOTIVE ? "Automotive" : "Dumb";
}

} // namespace

std::string FormatReading(double value, char unit)
{
    char text[400]; // room for the widest double with two decimals
    std::snprintf(text, sizeof(text), "%.02f%c", value, unit);
    return text;
}

std::string FormatTemperature(double celsius)
{
    if (!(celsius < KIVO_NO_TEMPERATURE))
        return "---";
    const double whole = std::trunc(celsius);
    const int degrees = whole < INT_MIN ? INT_MIN : static_cast<int>(whole);
    char text[32];
    std::snprintf(text, sizeof(text),
                  "%d\xB0"
                  "C",
                  degrees);
    return text;
}

std::string ReadValueText(int item)
{
    switch (item) {
    case 0:
        return ModeText();
    case 1:
        return FormatReading(getKIVOVIn(), 'V');
    case 2:
        return FormatReading(getKIVOIIn(), 'A');
    case 3:
        return FormatReading(getKIVOVIgnition(), 'V');
    case 4:
        return FormatReading(getKIVOVOut(), 'V');
    case 5:
        return FormatReading(getKIVOIOut(), 'A');
    case 6:
        return FormatReading(getKIVOPOut(), 'W');
    case 7:
        return FormatTemperature(getKIVOTemperature());
    default:
        return {};
    }
}
