// An injected transfer failure for the simulated module, as scenarios and
// Control frames carry it: one number.
#ifndef KIVO_TRANSFERFAULT_H
#define KIVO_TRANSFERFAULT_H

#include <cstdint>
#include <optional>
#include <string_view>

namespace kivo {

// Which transfer an injected failure hits.
enum class TransferKind : uint8_t { Any = 0, Save = 1, Load = 2 };

// An injected failure: the next transfer of a kind fails halfway, the module
// refusing one parameter exchange or, with linkLost, its reply to it lost as
// on a bad cable. Carried as one number: the kind, plus 4 when the link is lost.
struct TransferFault {
    TransferKind kind = TransferKind::Any;
    bool linkLost = false;

    double encode() const { return static_cast<double>(static_cast<int>(kind) + (linkLost ? 4 : 0)); }
    static std::optional<TransferFault> decode(double value);
    // "save", "load" or "any"; nothing for another word.
    static std::optional<TransferKind> kindNamed(std::string_view word);
};

}  // namespace kivo

#endif
