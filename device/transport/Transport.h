// The seam between the link and a module: one request frame out, the reply
// frame's bytes back. One implementation per back end.
#ifndef KIVO_TRANSPORT_H
#define KIVO_TRANSPORT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

class Transport {
public:
    virtual ~Transport() = default;
    // nowMs is the link's clock. Nothing back means no module answered.
    virtual std::optional<std::vector<uint8_t>> exchange(const std::vector<uint8_t>& request, int64_t nowMs) = 0;
    // Why the last exchange brought nothing back, for the debug trail; empty
    // after an answer or when the back end cannot tell. Asked on the link's thread.
    virtual std::string whyNoReply() const { return {}; }
};

}  // namespace kivo

#endif
