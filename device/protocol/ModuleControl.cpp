/*
 * Checks a control command and packs it as a kind byte and a value in thousandths. acceptable
 * comes before encode, since encode does no range check; decode checks only size and kind, so a
 * decoded value still needs acceptable.
 */
#include "protocol/ModuleControl.h"

#include "protocol/Protocol.h"
#include "protocol/TransferFault.h"

#include <cmath>

namespace kivo {

bool ModuleControl::acceptable() const {
    switch (kind) {
    case Kind::Ignition:
    case Kind::Plugged:
        // NaN compares false here and in the ranges below, so it is refused.
        return value == 0.0 || value == 1.0;
    case Kind::InputVoltage:
        return value >= 0.0 && value <= kMaxVolts;
    case Kind::Load:
        return value >= 0.0 && value <= kMaxAmps;
    case Kind::FailNextTransfer:
        return TransferFault::decode(value).has_value();
    case Kind::Status:
    case Kind::Quit:
        return value == 0.0;
    case Kind::Clock:
        // Carried in thousandths as int32.
        return value >= 0.0 && value <= INT32_MAX / 1000.0;
    }
    return false;
}

std::vector<uint8_t> ModuleControl::encode() const {
    std::vector<uint8_t> payload{static_cast<uint8_t>(kind)};
    // Rounds, as a product such as 12.345 times 1000 may land just under the whole number and a
    // plain cast would lose a thousandth.
    protocol::putInt32(payload, static_cast<int32_t>(std::lround(value * 1000.0)));
    return payload;
}

std::optional<ModuleControl> ModuleControl::decode(const std::vector<uint8_t>& payload) {
    // Ignition and Clock must stay the first and last kinds for this test to hold.
    if (payload.size() != 5 || payload[0] < uint8_t(Kind::Ignition) || payload[0] > uint8_t(Kind::Clock)) {
        return std::nullopt;
    }
    return ModuleControl{static_cast<Kind>(payload[0]), protocol::getInt32(payload.data() + 1) / 1000.0};
}

}  // namespace kivo
