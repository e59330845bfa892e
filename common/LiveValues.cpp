#include "LiveValues.h"

#include "kivo/kivolib.h"

LiveValues ReadLiveNumbers(std::uint8_t connState)
{
    LiveValues v;
    v.readings = {getKIVOVIn(),         getKIVOIIn(),       getKIVOVOut(), getKIVOIOut(),
                  getKIVOTemperature(), getKIVOVIgnition(), getKIVOPOut(), getKIVOVThump()};
    for (int i = 0; i < 10; ++i)
        v.timers[static_cast<std::size_t>(i)] = getKIVOTimer(i);
    for (int i = 30; i >= 0; --i)
        v.debugBytes[static_cast<std::size_t>(i)] = getKIVODbgByte(i);
    v.state = connState == 0 ? 0 : getKIVOStateMachine();
    v.inputFlags = static_cast<std::uint16_t>(getKIVOInputFlags());
    v.outputFlags = static_cast<std::uint16_t>(getKIVOOutputFlags());
    return v;
}
