// What a transfer's or a restart's result code means, in words for the debug
// trail and for kivoctl's messages alike.
#ifndef KIVO_RESULTWORDS_H
#define KIVO_RESULTWORDS_H

#include <cstdint>

namespace kivo {

// "done" for KIVO_TRANSFER_OK, "unknown error" for a code without words.
const char* resultWords(uint8_t code);

}  // namespace kivo

#endif
