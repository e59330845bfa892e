#include "ModuleReader.h"

#include "LiveSample.h"
#include "kivo/kivolib.h"

namespace kivo {
namespace {

constexpr int64_t kRetryMs = 60 * 1000;

} // namespace

ModuleSample ModuleReader::read(const Instant& at)
{
    status_ = ReadStatus();
    followParameterRead(status_.connState, at.monoMs);
    // Our own read of the limits shows as a load in progress; to the record
    // the module is simply there, as no one asked it for a transfer.
    if (reading_ && status_.connState == KIVO_LOADING)
        status_.connState = KIVO_CONNECTED;

    return liveSample(status_, status_.connState, status_.mode, at);
}

void ModuleReader::followParameterRead(uint8_t connection, int64_t monoMs)
{
    if (reading_) {
        const unsigned char state = getKIVOLoadingSettingsState();
        if (state < KIVO_TRANSFER_OK && connection == KIVO_LOADING)
            return;
        reading_ = false;
        if (state == KIVO_TRANSFER_OK) {
            limits_.vinOff = parameterValue("VIN_OFF", vinOffIndex_) / 1000.0; // millivolts
            limits_.tempLimit = parameterValue("TEMP_LIMIT", tempLimitIndex_);
            haveLimits_ = true;
        } else {
            retryAtMs_ = monoMs + kRetryMs;
        }
        return;
    }
    // Gone, or restarted (its parameters may have changed): read them again.
    if (connection == KIVO_DISCONNECTED || connection == KIVO_RESTARTING) {
        haveLimits_ = false;
        limits_ = ModuleLimits{};
        retryAtMs_ = 0;
        return;
    }
    if (haveLimits_ || connection != KIVO_CONNECTED || monoMs < retryAtMs_)
        return;
    reading_ = startKIVOLoadingSettings(false, 0);
    if (!reading_)
        retryAtMs_ = monoMs + kRetryMs;
}

double ModuleReader::parameterValue(const char* name, int& index)
{
    char found[KIVO_NAME_SIZE];
    char value[KIVO_VALUE_SIZE];
    if (index < 0) {
        for (int i = 0; i < getKIVOMaxVariableCnt() && index < 0; ++i) {
            if (getKIVOVariableData(i, found, nullptr, nullptr, nullptr) && std::string_view(found) == name)
                index = i;
        }
    }
    if (index < 0 || !getKIVOVariableData(index, nullptr, value, nullptr, nullptr))
        return NAN;
    char* end = nullptr;
    const double number = std::strtod(value, &end);
    return end != value && *end == '\0' ? number : NAN;
}

} // namespace kivo
