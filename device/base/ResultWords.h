// What a transfer's or a restart's result code means, in words for the debug
// trail and for kivoctl's messages alike.
#ifndef KIVO_RESULTWORDS_H
#define KIVO_RESULTWORDS_H

namespace kivo {

// "done" for KIVO_TRANSFER_OK, "unknown error" for a code without words.
// An int, as the library's callers pass one: 356 is no KIVO_TRANSFER_OK.
const char* resultWords(int code);

}  // namespace kivo

#endif
