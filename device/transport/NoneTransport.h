// The "none" back end: no module is ever attached.
#ifndef KIVO_NONETRANSPORT_H
#define KIVO_NONETRANSPORT_H

#include "transport/Transport.h"

namespace kivo {

class NoneTransport final : public Transport {
public:
    std::optional<std::vector<uint8_t>> exchange(const std::vector<uint8_t>& request, int64_t nowMs) override;
    std::string whyNoReply() const override { return "the back end none has no module"; }
};

}  // namespace kivo

#endif
