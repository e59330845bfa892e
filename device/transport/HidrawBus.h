// Where the usb back end finds modules: the hidraw device nodes of plugged-in
// Kivos, the hot-plug changes since it last asked, and opening a node. The
// system's is UdevHidrawBus; tests put a list of their own in its place.
#ifndef KIVO_HIDRAWBUS_H
#define KIVO_HIDRAWBUS_H

#include <string>
#include <vector>

namespace kivo {

class HidrawBus {
public:
    struct Change {
        bool added = false;
        std::string node;
    };

    virtual ~HidrawBus() = default;
    // Device nodes of the modules plugged in now.
    virtual std::vector<std::string> modules() = 0;
    // Modules plugged in or out since the last call; never waits. A removal
    // may name a node that was no module.
    virtual std::vector<Change> changes() = 0;
    // A non-blocking descriptor for reading and writing reports, or -errno.
    virtual int open(const std::string& node) = 0;
};

}  // namespace kivo

#endif
