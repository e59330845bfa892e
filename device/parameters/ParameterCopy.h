// The PC-side copy of the module's parameters. The caller's thread edits it,
// the link thread replaces it whole after a load; the lock is only ever held
// for a copy of a few dozen bytes. With the values goes the module's revision
// they were read at, which a save names (nothing: the module keeps none).
#ifndef KIVO_PARAMETERCOPY_H
#define KIVO_PARAMETERCOPY_H

#include "parameters/ParameterTable.h"

#include <cstdint>
#include <mutex>
#include <optional>

namespace kivo {

class ParameterCopy {
public:
    ParameterCopy();

    ParameterValues values() const;
    ParameterValues values(std::optional<uint32_t>& revision) const;
    int32_t value(int index) const;
    void set(int index, int32_t value);
    void replace(const ParameterValues& values, std::optional<uint32_t> revision = std::nullopt);
    // After a save: the module's set is now of this revision.
    void setRevision(std::optional<uint32_t> revision);

private:
    mutable std::mutex mutex_;
    ParameterValues values_;
    std::optional<uint32_t> revision_;
};

}  // namespace kivo

#endif
