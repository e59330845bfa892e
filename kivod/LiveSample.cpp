#include "LiveSample.h"

#include "kivo/kivolib.h"

namespace kivo {

ModuleSample liveSample(const LiveValues& values, uint8_t connection, uint8_t mode, const Instant& at)
{
    using R = LiveValues::Reading;
    ModuleSample sample;
    sample.at = at;
    sample.connection = connection;
    sample.mode = mode;
    sample.state = values.state;
    sample.inputFlags = values.inputFlags;
    sample.outputFlags = values.outputFlags;
    sample.vin = values.readings[R::VIn];
    sample.iin = values.readings[R::IIn];
    sample.vout = values.readings[R::VOut];
    sample.iout = values.readings[R::IOut];
    sample.pout = values.readings[R::POut];
    sample.vign = values.readings[R::VIgn];
    sample.vthump = values.readings[R::VThump];
    const double temperature = values.readings[R::Temp];
    sample.temperature = temperature < KIVO_NO_TEMPERATURE ? temperature : NAN;
    return sample;
}

} // namespace kivo
