// The seam between the link and a module: one request frame out, the reply
// frame's bytes back. One implementation per back end.
#ifndef KIVO_TRANSPORT_H
#define KIVO_TRANSPORT_H

#include <cstdint>
#include <optional>
#include <vector>

namespace kivo {

class Transport {
public:
    virtual ~Transport() = default;
    // nowMs is the link's clock. Nothing back means no module answered.
    virtual std::optional<std::vector<uint8_t>> exchange(const std::vector<uint8_t>& request, int64_t nowMs) = 0;
};

}  // namespace kivo

#endif
