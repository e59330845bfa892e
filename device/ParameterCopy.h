// The PC-side copy of the module's parameters. The caller's thread edits it,
// the link thread replaces it whole after a load; the lock is only ever held
// for a copy of a few dozen bytes.
#ifndef KIVO_PARAMETERCOPY_H
#define KIVO_PARAMETERCOPY_H

#include "ParameterTable.h"

#include <mutex>

namespace kivo {

class ParameterCopy {
public:
    ParameterCopy();

    ParameterValues values() const;
    int32_t value(int index) const;
    void set(int index, int32_t value);
    void replace(const ParameterValues& values);

private:
    mutable std::mutex mutex_;
    ParameterValues values_;
};

}  // namespace kivo

#endif
