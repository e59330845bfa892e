// The module's USB vendor and product id (set once, in device/CMakeLists.txt,
// which also writes them into the udev rule).
#ifndef KIVO_USBID_H
#define KIVO_USBID_H

#include <cstdint>
#include <string_view>

namespace kivo::usb {

constexpr uint16_t kVendorId = KIVO_USB_VENDOR_ID;
constexpr uint16_t kProductId = KIVO_USB_PRODUCT_ID;

// True for a HID device's HID_ID property ("BUS:VENDOR:PRODUCT" in hex, as
// "0003:00001209:00000001") naming the module, whatever the bus.
bool isModuleHidId(std::string_view hidId);

}  // namespace kivo::usb

#endif
