/*
 * Turns down every exchange at once, without reading the request.
 */
#include "transport/NoneTransport.h"

namespace kivo {

std::optional<std::vector<uint8_t>> NoneTransport::exchange(const std::vector<uint8_t>&, int64_t) {
    return std::nullopt;
}

}  // namespace kivo
