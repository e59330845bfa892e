/*
 * Turns a popup item number into its current value as text, asking the device library afresh on
 * each call. The numbers follow the order of the built-in look's labels, from "Mode:" to "Temp:".
 */
#include "PopupValues.h"

#include "ReadingText.h"
#include "kivo/kivolib.h"

namespace {

std::string ModeText()
{
    if (!isKIVOConnected())
        return "No device";
    // Any mode other than automotive shows as "Dumb".
    return getKIVOMode() == KIVO_MODE_AUTOMOTIVE ? "Automotive" : "Dumb";
}

} // namespace

std::string ReadValueText(int item)
{
    switch (item) {
    case 0:
        return ModeText();
    case 1:
        return FormatPopupReading(getKIVOVIn(), 'V');
    case 2:
        return FormatPopupReading(getKIVOIIn(), 'A');
    case 3:
        return FormatPopupReading(getKIVOVIgnition(), 'V');
    case 4:
        return FormatPopupReading(getKIVOVOut(), 'V');
    case 5:
        return FormatPopupReading(getKIVOIOut(), 'A');
    case 6:
        return FormatPopupReading(getKIVOPOut(), 'W');
    case 7:
        return FormatPopupTemperature(getKIVOTemperature());
    default:
        return {};
    }
}
