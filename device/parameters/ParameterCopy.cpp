/*
 * Keeps one parameter set and its revision behind one mutex and hands out copies, so no caller
 * reads the shared set after the lock is released.
 */
#include "parameters/ParameterCopy.h"

namespace kivo {

ParameterCopy::ParameterCopy() : values_(ParameterTable::defaults()) {}

ParameterValues ParameterCopy::values() const {
    std::lock_guard lock(mutex_);
    return values_;
}

// Both are read under one lock, so a concurrent replace cannot pair old values with a new
// revision.
ParameterValues ParameterCopy::values(std::optional<uint32_t>& revision) const {
    std::lock_guard lock(mutex_);
    revision = revision_;
    return values_;
}

int32_t ParameterCopy::value(int index) const {
    std::lock_guard lock(mutex_);
    return values_.at(static_cast<std::size_t>(index));
}

// Stores the value without a range check.
void ParameterCopy::set(int index, int32_t value) {
    std::lock_guard lock(mutex_);
    values_.at(static_cast<std::size_t>(index)) = value;
}

void ParameterCopy::replace(const ParameterValues& values, std::optional<uint32_t> revision) {
    std::lock_guard lock(mutex_);
    values_ = values;
    revision_ = revision;
}

void ParameterCopy::setRevision(std::optional<uint32_t> revision) {
    std::lock_guard lock(mutex_);
    revision_ = revision;
}

}  // namespace kivo
