/*
 * Decodes the numbers and words that stand for injected transfer failures.
 */
#include "protocol/TransferFault.h"

#include <cmath>

namespace kivo {

std::optional<TransferFault> TransferFault::decode(double value) {
    // Written as a negated range test so that NaN fails too; 3 is refused because it names no
    // kind, while 5 gives Save with linkLost.
    if (!(value >= 0.0 && value <= 6.0) || value != std::floor(value) || value == 3.0) return std::nullopt;
    const int code = static_cast<int>(value);
    return TransferFault{static_cast<TransferKind>(code % 4), code >= 4};
}

std::optional<TransferKind> TransferFault::kindNamed(std::string_view word) {
    if (word == "save") return TransferKind::Save;
    if (word == "load") return TransferKind::Load;
    if (word == "any") return TransferKind::Any;
    return std::nullopt;
}

}  // namespace kivo
