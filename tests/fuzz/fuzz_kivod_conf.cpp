// kivod's configuration file: any bytes either give values inside their
// ranges or are refused with "FILE:LINE: ", never anything in between.
#include "DaemonConfig.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace kivo;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    DaemonConfig config;
    std::string error;
    if (!parseDaemonConfig(text, "f", config, error)) {
        if (error.rfind("f:", 0) != 0)
            std::abort();
        return 0;
    }
    const bool inRange = config.intervalMs >= 1000 && config.intervalMs <= 60000 && config.pollMs >= 20 &&
                         config.pollMs <= 1000 && config.commitMs >= 1000 && config.commitMs <= 300000 &&
                         config.keepRawMs > 0 && config.keepMinuteMs > 0 && config.keepHourMs > 0 &&
                         config.crankWindowMs >= 1000 && config.idleAmps >= 0.0 && config.idleAmps <= 20.0;
    if (!inRange)
        std::abort();
    return 0;
}
