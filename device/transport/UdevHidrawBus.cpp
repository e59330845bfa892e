/*
 * Finds modules among the system's hidraw devices in two ways: a full scan of what is present, and
 * a monitor that queues hot-plug events until they are asked for. Both judge a device by its HID
 * parent. If udev or the monitor cannot be set up, the lists come back empty instead of failing.
 */
#include "transport/UdevHidrawBus.h"

#include "protocol/UsbId.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libudev.h>

namespace kivo {

UdevHidrawBus::UdevHidrawBus() : udev_(udev_new()) {
    if (udev_ == nullptr) return;
    // The "udev" source delivers events after the daemon has applied its rules, so a node's
    // permissions are already set when its event arrives.
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    // A monitor that could not be filtered or started is dropped at once; a null monitor_ is how
    // changes() knows there are no events.
    if (monitor_ != nullptr && (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
                                udev_monitor_enable_receiving(monitor_) < 0)) {
        udev_monitor_unref(monitor_);
        monitor_ = nullptr;
    }
}

UdevHidrawBus::~UdevHidrawBus() {
    if (monitor_ != nullptr) udev_monitor_unref(monitor_);
    if (udev_ != nullptr) udev_unref(udev_);
}

bool UdevHidrawBus::isModule(udev_device* hidraw) {
    // The parent belongs to the hidraw device and is released with it, so it must not be
    // unreferenced here.
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
    const char* hidId = hid == nullptr ? nullptr : udev_device_get_property_value(hid, "HID_ID");
    return hidId != nullptr && usb::isModuleHidId(hidId);
}

std::vector<std::string> UdevHidrawBus::modules() {
    std::vector<std::string> nodes;
    if (udev_ == nullptr) return nodes;
    udev_enumerate* enumerate = udev_enumerate_new(udev_);
    if (enumerate == nullptr) return nodes;
    udev_enumerate_add_match_subsystem(enumerate, "hidraw");
    udev_enumerate_scan_devices(enumerate);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
        udev_device* device = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry));
        // A device may vanish between the scan and this lookup.
        if (device == nullptr) continue;
        const char* node = udev_device_get_devnode(device);
        // The node's text belongs to the device, so it is copied before the unref below.
        if (node != nullptr && isModule(device)) nodes.emplace_back(node);
        udev_device_unref(device);
    }
    udev_enumerate_unref(enumerate);
    return nodes;
}

std::vector<HidrawBus::Change> UdevHidrawBus::changes() {
    std::vector<Change> seen;
    if (monitor_ == nullptr) return seen;
    // The monitor's socket is non-blocking: this returns null once drained.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        if (action != nullptr && node != nullptr) {
            // A removal is passed on unchecked, since the parent that would identify the device
            // may be gone as well. Actions other than add and remove are ignored.
            if (std::strcmp(action, "remove") == 0)
                seen.push_back({false, node});
            else if (std::strcmp(action, "add") == 0 && isModule(device))
                seen.push_back({true, node});
        }
        udev_device_unref(device);
    }
    return seen;
}

int UdevHidrawBus::open(const std::string& node) {
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // Turns errno into the negative result that callers tell apart from a descriptor.
    return fd >= 0 ? fd : -errno;
}

}  // namespace kivo
