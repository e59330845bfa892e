// The system's hidraw bus, read through libudev: modules found by the
// vendor and product id of their HID device, hot-plug through a udev monitor.
#ifndef KIVO_UDEVHIDRAWBUS_H
#define KIVO_UDEVHIDRAWBUS_H

#include "transport/HidrawBus.h"

struct udev;
struct udev_device;
struct udev_monitor;

namespace kivo {

class UdevHidrawBus final : public HidrawBus {
public:
    UdevHidrawBus();
    ~UdevHidrawBus() override;
    UdevHidrawBus(const UdevHidrawBus&) = delete;
    UdevHidrawBus& operator=(const UdevHidrawBus&) = delete;

    std::vector<std::string> modules() override;
    std::vector<Change> changes() override;
    int open(const std::string& node) override;

private:
    static bool isModule(udev_device* hidraw);

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
};

}  // namespace kivo

#endif
