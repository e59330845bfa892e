#pragma once

#include <string>

namespace kivotest {

// One parameter of the fake library's PC-side copy.
struct FakeParameter {
    std::string name;
    std::string value;
    std::string unit;
    std::string description;
    // The index exists (it counts for the maximum) but getKIVOVariableData
    // fails for it, as when the library cannot deliver the record.
    bool unreadable = false;
};

} // namespace kivotest
